#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
} // namespace engine

namespace account {

// The account layer's own login screen, drawn with the engine's UI toolkit over whatever the game
// shows: a panel with "游客登录" (create a guest account) and "取消" (back out). It only reports
// which button was pressed; the account layer does the rest.
//
// Layout on the 1080 × 1920 reference screen: "游客登录" centred at (540, 1000), "取消" at
// (540, 1200), each 560 × 140.
class LoginScreen : public engine::Behaviour {
public:
    BP_TYPE_NAME("account.LoginScreen")

    enum class Choice { Guest, Cancel };

    static constexpr const char* kObjectName = "AccountLogin";
    static constexpr int kSortingOrder = 1000; // above every canvas of the game

    // Builds the screen as a root object of the current scene.
    static engine::Ref<LoginScreen> Show(std::function<void(Choice)> onChoice);

    // While the guest account is being made: buttons off, the status line says so.
    void SetBusy(const std::string& status);
    void Close();

private:
    void Choose(Choice c);

    std::function<void(Choice)> _onChoice;
    engine::Ref<engine::Button> _btnGuest, _btnCancel;
    engine::Ref<engine::Text> _txtStatus;
};

} // namespace account
