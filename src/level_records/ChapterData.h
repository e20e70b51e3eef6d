#pragma once
#include <string>

namespace engine {
class FieldVisitor;
}

// One placed object of a chapter.
struct ChapterData {
    int nType = 0;
    std::string szName;
    int nShape = 0;
    float fXPos = 0, fYPos = 0;
    float fXScale = 1, fYScale = 1;
    float fRotation = 0;  // degrees about z
    float fYRotation = 0; // degrees about y; 180 shows the piece mirrored
    bool bHelpObj = false;
    std::string szParams;

    void Reflect(engine::FieldVisitor& v);
};
