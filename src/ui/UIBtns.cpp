/*
 * Wires the in-game buttons to the pause window, the application's flow operations and the sound
 * manager. The click handlers hold a Ref to this window and test it first, because a click or an
 * advert's answer may arrive after the window is gone.
 */
#include "src/ui/UIBtns.h"

#include <memory>

#include "engine/ui/Image.h"
#include "src/resmgr/ShowRes.h"
#include "src/sound/SoundManager.h"
#include "src/ui/UIManager.h"
#include "src/ui/UIPause.h"
#include "src/ui/WindowServices.h"

void UIBtns::Start() {
    ShowImage();
    engine::Ref<UIBtns> self = Self<UIBtns>();
    Bind("btnPause", [self] {
        if (!self || !self->_gameUI) return;
        if (auto pause = self->_gameUI->GetUIWindow<UIPause>()) pause->Open(0.5f, nullptr);
    });
    Bind("btnReset", [self] {
        if (IGameFlow* app = self ? self->App() : nullptr) app->Restart();
    });
    Bind("btnSkip", [self] {
        if (self) self->RewardedSkip();
    });
    Bind("btnSound", [self] {
        if (self) self->ToggleSound();
    });
}

void UIBtns::ShowImage() {
    LoadImages(
        {{"uiimg/btnSkip", "btnSkip"}, {"uiimg/btnReset1", "btnReset"}, {"uiimg/btnPause", "btnPause"}});
    SetSoundBtn();
}

void UIBtns::SetSoundBtn() {
    SoundManager* sm = SoundManager::Instance();
    // Without a sound manager the button shows the open picture.
    const bool muted = sm && sm->bgMute();
    if (resmgr::ShowRes* show = showRes())
        show->ShowImg(muted ? "uiimg/btnSoundClose" : "uiimg/btnSoundOpen",
                      ChildCom<engine::Image>("btnSound"));
}

void UIBtns::ToggleSound() {
    if (SoundManager* sm = SoundManager::Instance()) {
        // Effects take the music's new state whatever their own was: with music muted and effects
        // on, one click leaves both on.
        const bool mute = !sm->bgMute();
        sm->bgMute(mute);
        sm->seMute(mute);
    }
    SetSoundBtn();
}

void UIBtns::RewardedSkip() {
    engine::Ref<UIBtns> self = Self<UIBtns>();
    WindowServices::DoLoadAd(kSkipAdId, [self](int code) {
        if (code != 0) return;
        // A rewarded video closed without its reward answers 1 or 2 before its closing 0: that
        // 0 earns no skip.
        auto unrewarded = std::make_shared<bool>(false);
        // The callback can run several times for one advert, so the flag is shared between runs:
        // answers 1 then 0 leave it set and skip nothing, while a lone 0 skips the chapter.
        WindowServices::DoShowAd(kSkipAdId, [self, unrewarded](int shown) {
            if (shown != 0) *unrewarded = true;
            if (shown != 0 || *unrewarded || !self) return;
            if (IGameFlow* app = self->App()) app->Skip();
        });
    });
}
