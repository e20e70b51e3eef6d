#pragma once
#include <string>

// What the success window shows after a pass.
struct SSucessInfo {
    std::string szCurHz;  // badge image path of the current page
    std::string szCurJb;  // cup image path of the current page
    std::string szNextJb; // locked cup image path of the page after it
    float fProg = 0;      // progress through the current page, 0 to 1
    int nBallID = 0;      // achievement level 0–3
    int nPageID = 0;      // the current page, counted from 1
    int nHzID = 0;        // the current page's badge grade
    std::string szPgName;
};
