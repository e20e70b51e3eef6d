#pragma once
#include "src/ui/BaseUI.h"

// The row of in-game buttons shown during play: pause, restart, skip (after a rewarded advert)
// and sound on/off.
class UIBtns : public BaseUI {
public:
    BP_TYPE_NAME("UIBtns")

    // Advert id of the rewarded skip.
    static constexpr int kSkipAdId = 1;

    // Loads the button pictures and sets the sound button.
    void ShowImage();
    // The sound button's picture from the music's mute state.
    void SetSoundBtn();
    // Music and effects both follow the opposite of the music's present mute state.
    void ToggleSound();
    // Rewarded advert; only a completed one skips the chapter.
    void RewardedSkip();

    void Start() override;
};
