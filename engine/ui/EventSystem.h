#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/System.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/PointerSource.h"

namespace engine {

// Routes the primary pointer to the UI, once per frame (System::OnInput; add it after the
// InputSystem so it sees this frame's input).
//
// A press goes to the top-most raycast target under it: the nearest object at or above the
// target that handles presses gets PointerDown, and PointerUp when the pointer goes up;
// PointerClick follows when the release is over the same handler. A press that moves at least
// dragThreshold pixels becomes a drag of the nearest object at or above the target that handles
// drags (a ScrollRect): BeginDrag, Drag for each move, EndDrag at the release; the press handler
// then gets PointerUp at once and no click. The pointer's state is only read, never consumed:
// the game's own polling of Input sees every press, over UI or not.
class EventSystem : public System {
public:
    // Reads engine Input.
    EventSystem();
    explicit EventSystem(std::shared_ptr<PointerSource> source);

    // Reference pixels a press must move to start a drag.
    float dragThreshold = 10.0f;

    void SetPointerSource(std::shared_ptr<PointerSource> source);

    void OnInput() override;
    void OnSceneUnloading(Scene& old) override;
    // One frame's pointer state, routed (what OnInput does with the source's state).
    void Process(const PointerState& state);

    // The press being routed; null when the pointer is up.
    const PointerEventData* currentPointer() const { return pressing_ ? &data_ : nullptr; }
    // The top-most UI raycast target at a screen point, from the UI as last drawn.
    GameObject* RaycastAt(Vec2 screenPoint);

    // The event system of the running application (nullptr without one).
    static EventSystem* Current();
    // Whether the pointer is over a UI raycast target now; false without an event system.
    static bool IsPointerOverUI();

    // The nearest object at or above `object` with an enabled handler for any event of `mask`.
    static GameObject* FindHandler(GameObject* object, unsigned mask);
    // Calls one event on every enabled handler of it on `object`; false if there was none.
    static bool Send(GameObject* object, PointerHandler::Event event, PointerEventData& data);

private:
    // Both searches in one walk up (maskB 0: only the first).
    static void FindHandlers(GameObject* object, unsigned maskA, GameObject*& a, unsigned maskB,
                             GameObject*& b);
    void BeginPress(Vec2 position);
    void MovePress(Vec2 position);
    void EndPress(Vec2 position);

    std::shared_ptr<PointerSource> source_;
    PointerEventData data_;
    bool pressing_ = false;
    Vec2 lastPosition_{0, 0};
    int64_t overFrame_ = -1;
    bool overUI_ = false;
};

} // namespace engine
