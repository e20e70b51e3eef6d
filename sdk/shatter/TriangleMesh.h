#pragma once
#include <vector>

#include "sdk/shatter/EarClipper.h"
#include "sdk/shatter/PolygonMath.h"

namespace shatter {

// A triangulation of a simple polygon that takes new points inside it. The polygon's edges are
// kept (never flipped); every other edge is flipped until the mesh is Delaunay, so inserted
// points give well-shaped triangles rather than slivers.
class TriangleMesh {
public:
    // `triangles` must triangulate the polygon `points` (as EarClipper gives them).
    TriangleMesh(DPoly points, const std::vector<Tri>& triangles, double eps);

    // Flips edges until no unconstrained edge is locally non-Delaunay.
    void MakeDelaunay();
    // Index of the triangle that holds p at least `margin` away from its edges, or -1 (outside
    // the polygon, or too close to an edge to split cleanly).
    int Locate(glm::dvec2 p, double margin) const;
    // Splits triangle `tri` (from Locate) at p into three and restores the Delaunay property.
    void Insert(int tri, glm::dvec2 p);

    const DPoly& points() const { return points_; }
    std::size_t triangleCount() const { return tris_.size(); }
    DPoly TrianglePoints(std::size_t i) const;

private:
    struct Face {
        int v[3];
        int n[3]; // n[i]: the face across edge v[i] -> v[i + 1], -1 on the polygon's boundary
    };
    struct EdgeRef {
        int face, edge;
    };
    void Legalize(std::vector<EdgeRef>& stack);
    void SetNeighbour(int face, int oldFace, int newFace);

    DPoly points_;
    std::vector<Face> tris_;
    double eps_;
};

} // namespace shatter
