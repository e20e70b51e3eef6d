#pragma once
#include <string>

#include "src/level/BaseObject.h"

// A hint picture ("helpimg/" + "helpImg") that pulses until the player first sets off a hint
// piece of the chapter; then it fades out and stays hidden in every later play of that chapter
// (preference "help_" + chapter id).
class Helper : public BaseObject {
public:
    BP_TYPE_NAME("Helper")

    static constexpr float kFadeS = 0.5f;
    static constexpr float kFadeTo = 0.1f;

    // The preference that remembers the chapter's hints as hidden.
    static std::string PrefKey(int nChId) { return "help_" + std::to_string(nChId); }

    bool IsHide() const { return _bIsHide; }

    // Faded over kFadeS (isBuf) or at once, then inactive; once per play.
    void doHide(bool isBuf) override;

    void Start() override;
    void onLoadData() override;
    bool onMakeData() override;

private:
    bool _bIsHide = false;
};
