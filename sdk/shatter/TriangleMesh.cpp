/*
 * Keeps triangles that know their neighbours, and improves them by swapping the diagonal of two
 * adjacent ones. The constructor links the faces, MakeDelaunay queues all the inner edges, and
 * Insert splits a face and queues the edges around the new point; both leave the flipping to
 * Legalize. Locate must come before Insert, because Insert does not check that the point lies
 * inside the face. Face indices stay valid as the mesh grows, but splits and flips change which
 * corners a face holds.
 */
#include "sdk/shatter/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <unordered_map>

namespace shatter {
namespace {

// Positive when d lies inside the circle through the counter-clockwise triangle abc.
double InCircle(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d) {
    // Working relative to d keeps the numbers small far from the origin. The result grows with the
    // fourth power of the size, which is why Legalize scales its threshold the same way.
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
           (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

// A directed edge as one number, so a-b and b-a differ. The casts through 32 bits keep a sign from
// spilling into the upper half.
std::uint64_t Key(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

} // namespace

TriangleMesh::TriangleMesh(DPoly points, const std::vector<Tri>& triangles, double eps)
    : points_(std::move(points)), eps_(eps) {
    std::unordered_map<std::uint64_t, EdgeRef> edges;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        Face f;
        for (int i = 0; i < 3; ++i) {
            f.v[i] = triangles[t][static_cast<std::size_t>(i)];
            f.n[i] = -1;
        }
        tris_.push_back(f);
        for (int i = 0; i < 3; ++i) edges[Key(f.v[i], f.v[(i + 1) % 3])] = {static_cast<int>(t), i};
    }
    // Two counter-clockwise neighbours run along their shared edge in opposite directions, so the
    // reversed key finds the face across. An edge without a partner stays -1, and that marks it as
    // a polygon edge that must not be flipped.
    for (Face& f : tris_)
        for (int i = 0; i < 3; ++i) {
            const auto it = edges.find(Key(f.v[(i + 1) % 3], f.v[i]));
            if (it != edges.end()) f.n[i] = it->second.face;
        }
}

DPoly TriangleMesh::TrianglePoints(std::size_t i) const {
    const Face& f = tris_[i];
    return {points_[static_cast<std::size_t>(f.v[0])], points_[static_cast<std::size_t>(f.v[1])],
            points_[static_cast<std::size_t>(f.v[2])]};
}

void TriangleMesh::SetNeighbour(int face, int oldFace, int newFace) {
    if (face < 0) return;
    for (int& n : tris_[static_cast<std::size_t>(face)].n)
        if (n == oldFace) n = newFace;
}

// Each inner edge is queued from both of its faces; the second visit just tests whatever edge is
// in that slot by then.
void TriangleMesh::MakeDelaunay() {
    std::vector<EdgeRef> stack;
    for (std::size_t t = 0; t < tris_.size(); ++t)
        for (int i = 0; i < 3; ++i)
            if (tris_[t].n[i] >= 0) stack.push_back({static_cast<int>(t), i});
    Legalize(stack);
}

int TriangleMesh::Locate(glm::dvec2 p, double margin) const {
    for (std::size_t t = 0; t < tris_.size(); ++t) {
        const Face& f = tris_[t];
        bool inside = true;
        double nearest = INFINITY;
        for (int i = 0; i < 3 && inside; ++i) {
            const glm::dvec2 a = points_[static_cast<std::size_t>(f.v[i])];
            const glm::dvec2 b = points_[static_cast<std::size_t>(f.v[(i + 1) % 3])];
            const double len = glm::length(b - a);
            const double d = len > 0.0 ? PolygonMath::Orient(a, b, p) / len : -1.0;
            if (d < 0.0) inside = false;
            nearest = std::min(nearest, d);
        }
        // The first face that holds p decides: if p is too close to its edges the answer is -1,
        // without trying further faces.
        if (inside) return nearest > std::max(margin, eps_) ? static_cast<int>(t) : -1;
    }
    return -1;
}

void TriangleMesh::Insert(int tri, glm::dvec2 p) {
    const int pi = static_cast<int>(points_.size());
    points_.push_back(p);
    // A copy, since the slot is overwritten and push_back may move the array.
    const Face old = tris_[static_cast<std::size_t>(tri)];
    const int a = old.v[0], b = old.v[1], c = old.v[2];
    const int t0 = tri, t1 = static_cast<int>(tris_.size()), t2 = t1 + 1;
    // The first part reuses the old slot, so the neighbour across a-b needs no update; the other
    // two are relinked below. With 4 faces and tri = 1, the parts become faces 1, 4 and 5.
    tris_[static_cast<std::size_t>(t0)] = Face{{a, b, pi}, {old.n[0], t1, t2}};
    tris_.push_back(Face{{b, c, pi}, {old.n[1], t2, t0}});
    tris_.push_back(Face{{c, a, pi}, {old.n[2], t0, t1}});
    SetNeighbour(old.n[1], tri, t1);
    SetNeighbour(old.n[2], tri, t2);
    // Edge 0 of each part is a side of the old triangle. The spokes to the new point need no test
    // at this stage.
    std::vector<EdgeRef> stack{{t0, 0}, {t1, 0}, {t2, 0}};
    Legalize(stack);
}

void TriangleMesh::Legalize(std::vector<EdgeRef>& stack) {
    // Each flip makes the mesh strictly more Delaunay, so this ends; the cap guards rounding.
    std::size_t budget = 64 * tris_.size() + 1024;
    while (!stack.empty() && budget-- > 0) {
        const EdgeRef e = stack.back();
        stack.pop_back();
        const int t = e.face;
        Face& f = tris_[static_cast<std::size_t>(t)];
        const int u = f.n[e.edge];
        if (u < 0) continue; // the polygon's own edge
        const int a = f.v[e.edge], b = f.v[(e.edge + 1) % 3], c = f.v[(e.edge + 2) % 3];
        Face& g = tris_[static_cast<std::size_t>(u)];
        int j = -1;
        for (int k = 0; k < 3; ++k)
            if (g.v[k] == b && g.v[(k + 1) % 3] == a) j = k;
        if (j < 0) continue;
        const int d = g.v[(j + 2) % 3];
        const glm::dvec2 pa = points_[static_cast<std::size_t>(a)], pb = points_[static_cast<std::size_t>(b)],
                         pc = points_[static_cast<std::size_t>(c)], pd = points_[static_cast<std::size_t>(d)];
        const double scale = std::max({glm::length(pa - pd), glm::length(pb - pd), glm::length(pc - pd)});
        // Four points on one circle, such as a square's corners, suit either diagonal. The margin
        // stops rounding from flipping such a pair back and forth.
        if (InCircle(pa, pb, pc, pd) <= 1e-10 * scale * scale * scale * scale) continue;
        // The new diagonal c-d must leave a and b on opposite sides, by more than rounding.
        const double cd = glm::length(pd - pc);
        if (cd <= 0.0 || PolygonMath::Orient(pc, pd, pa) / cd >= -eps_ || PolygonMath::Orient(pc, pd, pb) / cd <= eps_)
            continue;
        // Read the outer neighbours before f and g are overwritten. After the flip a-d belongs to
        // t and b-c to u, so only the faces across those two edges need relinking; those across
        // c-a and d-b keep their neighbour's index.
        const int x1 = f.n[(e.edge + 1) % 3], x2 = f.n[(e.edge + 2) % 3];
        const int y1 = g.n[(j + 1) % 3], y2 = g.n[(j + 2) % 3];
        f = Face{{c, a, d}, {x2, y1, u}};
        g = Face{{d, b, c}, {y2, x1, t}};
        SetNeighbour(y1, u, t);
        SetNeighbour(x1, t, u);
        // The four outer sides now face new triangles and are tested again; edge 2 of both is the
        // new diagonal, so it is left out.
        stack.push_back({t, 0});
        stack.push_back({t, 1});
        stack.push_back({u, 0});
        stack.push_back({u, 1});
    }
}

} // namespace shatter
