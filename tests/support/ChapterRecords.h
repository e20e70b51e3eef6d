#pragma once
#include <string>

#include "src/level/BaseObject.h"
#include "src/level_records/ChapterData.h"

// A chapter record of a kind, with the defaults of a new record, placed at (x, y).
inline ChapterData Rec(int nType, const std::string& name, float x, float y, const std::string& params = "",
                       int nShape = 0) {
    ChapterData d = BaseObject::initData(nType);
    d.szName = name;
    d.fXPos = x;
    d.fYPos = y;
    d.szParams = params;
    d.nShape = nShape;
    return d;
}
