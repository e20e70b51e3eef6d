#pragma once
#include <string>

#include "src/level_records/ChapterCfg.h"

// Checks a value typed into the property panel before it reaches a record. Each returns "" when
// the value is taken (and stored into the record or the settings), else the message that says
// why it is refused; a refused value changes nothing.
class FieldCheck {
public:
    // Record fields by name: szName, nShape, fXPos, fYPos, fXScale, fYScale, fRotation,
    // fYRotation, bHelpObj. nType is fixed by the palette.
    static std::string SetRecordField(ChapterData& rec, const std::string& field, const std::string& text);
    // id, fWidthAdd, fHeightAdd, fCoinsCD, fBaseScore, fCoinsScore.
    static std::string SetSetting(ChapterCfg& cfg, const std::string& field, const std::string& text);
    // A parameter of the record's kind checked by its form; a free key only for its characters.
    // An empty value removes the key.
    static std::string SetParam(ChapterData& rec, const std::string& key, const std::string& text);

    // Positions and sizes beyond this many world units are refused as typing slips.
    static constexpr float kMaxCoordinate = 1000.0f;
    static constexpr float kMaxScale = 100.0f;
};
