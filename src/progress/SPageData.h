#pragma once
#include <string>
#include <vector>

// What the home screen and the achievement window show of one page.
struct SPageData {
    std::string szPageName;
    std::string szHzName; // badge image path
    std::string szJbName; // cup image path
    int nHzId = 0;        // badge grade 1–5 when open, 0 when locked
    bool bIsOpen = false;
    std::vector<int> lstXingNum; // stars of each chapter slot of the page
};
