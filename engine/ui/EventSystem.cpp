/*
 * Turns one pointer's state per frame into press, drag and click events for handlers in the UI
 * tree. OnInput places the root canvases, reads the pointer source and passes the state to
 * Process, which runs BeginPress, MovePress and EndPress. data_ carries the press through these
 * steps: its target objects are chosen at press time and not searched for again as the pointer
 * moves, and pressing_ tells whether a press is under way.
 */
#include "engine/ui/EventSystem.h"

#include <array>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ComponentCast.h"
#include "engine/ui/UIGraph.h"

namespace engine {
namespace {
class InputPointer : public PointerSource {
public:
    PointerState Read() override {
        PointerState s;
        s.position = Vec2(Input::mousePosition());
        s.held = Input::GetMouseButton(0);
        s.pressed = Input::GetMouseButtonDown(0);
        s.released = Input::GetMouseButtonUp(0);
        return s;
    }
};
} // namespace

EventSystem::EventSystem() : source_(std::make_shared<InputPointer>()) {}
EventSystem::EventSystem(std::shared_ptr<PointerSource> source) : source_(std::move(source)) {}

void EventSystem::SetPointerSource(std::shared_ptr<PointerSource> source) {
    source_ = std::move(source);
}

EventSystem* EventSystem::Current() {
    return Application::HasCurrent() ? Application::Current().GetSystem<EventSystem>() : nullptr;
}

bool EventSystem::IsPointerOverUI() {
    EventSystem* es = Current();
    if (!es) return false;
    // One raycast answers all calls in a frame, until Process sees the pointer move and sets
    // overFrame_ to -1.
    if (es->overFrame_ != Time::frameCount()) {
        es->overFrame_ = Time::frameCount();
        es->overUI_ = es->RaycastAt(es->lastPosition_) != nullptr;
    }
    return es->overUI_;
}

GameObject* EventSystem::RaycastAt(Vec2 p) {
    UIGraph& graph = UIGraph::Shared();
    graph.EnsureFresh();
    return graph.Raycast(p);
}

void EventSystem::OnInput() {
    // Keeps the canvases' world placement current in runs that draw nothing (a camera canvas
    // follows its camera).
    const Vec2 screen = Canvas::ScreenSize();
    for (Canvas* c : Canvas::RootCanvasesInOrder())
        c->UpdateRoot(screen);
    if (source_) Process(source_->Read());
}

void EventSystem::OnSceneUnloading(Scene&) {
    // The press ends without up or end-drag events; the references to objects are dropped with it.
    pressing_ = false;
    data_ = {};
}

void EventSystem::Process(const PointerState& s) {
    if (s.position != lastPosition_) overFrame_ = -1;
    lastPosition_ = s.position;
    if (s.pressed && pressing_) EndPress(s.position); // a release we never saw
    if (s.pressed) BeginPress(s.position);
    // A press and release in one frame passes through all three steps. Moving comes before ending,
    // so travel in the last frame can still start a drag.
    if (pressing_ && (s.held || s.released)) MovePress(s.position);
    if (pressing_ && (s.released || !s.held)) EndPress(s.position);
}

GameObject* EventSystem::FindHandler(GameObject* object, unsigned mask) {
    GameObject* found = nullptr;
    // Passing found for both results works because a zero maskB leaves b untouched.
    FindHandlers(object, mask, found, 0, found);
    return found;
}

void EventSystem::FindHandlers(GameObject* object, unsigned maskA, GameObject*& a, unsigned maskB,
                               GameObject*& b) {
    a = nullptr;
    if (maskB) b = nullptr;
    // One walk up finds the nearest object for each mask, and the two may differ: a press can go
    // to a child while the drag goes to an ancestor.
    for (GameObject* g = object; g && (!a || (maskB && !b)); g = g->parent()) {
        for (auto& c : g->components()) {
            auto* h = ComponentCast::To<PointerHandler>(c.get());
            if (!h) continue;
            unsigned events = h->pointerEvents();
            if (!(events & (maskA | maskB)) || !c->isActiveAndEnabled()) continue;
            if (!a && (events & maskA)) a = g;
            if (maskB && !b && (events & maskB)) b = g;
        }
    }
}

bool EventSystem::Send(GameObject* object, PointerHandler::Event event, PointerEventData& data) {
    if (!object || object->IsDestroyed()) return false;
    // Handlers may add or remove components: hold the ones to call first.
    std::array<std::shared_ptr<Component>, 8> nearby;
    // Takes the ninth handler onwards; up to eight need no allocation.
    std::vector<std::shared_ptr<Component>> more;
    size_t count = 0;
    for (auto& c : object->components()) {
        auto* h = ComponentCast::To<PointerHandler>(c.get());
        if (!h || !(h->pointerEvents() & event)) continue;
        if (count < nearby.size())
            nearby[count] = c;
        else
            more.push_back(c);
        ++count;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        Component* c = i < nearby.size() ? nearby[i].get() : more[i - nearby.size()].get();
        // Asked again right before the call, since an earlier handler may have switched this one
        // off.
        if (!c->isActiveAndEnabled()) continue;
        auto* h = ComponentCast::To<PointerHandler>(c);
        any = true;
        switch (event) {
        case PointerHandler::kPointerDown:
            h->OnPointerDown(data);
            break;
        case PointerHandler::kPointerUp:
            h->OnPointerUp(data);
            break;
        case PointerHandler::kPointerClick:
            h->OnPointerClick(data);
            break;
        case PointerHandler::kBeginDrag:
            h->OnBeginDrag(data);
            break;
        case PointerHandler::kDrag:
            h->OnDrag(data);
            break;
        case PointerHandler::kEndDrag:
            h->OnEndDrag(data);
            break;
        default:
            break;
        }
    }
    return any;
}

void EventSystem::BeginPress(Vec2 p) {
    data_ = {};
    data_.position = data_.pressPosition = p;
    GameObject* hit = RaycastAt(p);
    GameObject *press = nullptr, *drag = nullptr;
    FindHandlers(hit, PointerHandler::kPointerDown | PointerHandler::kPointerClick, press,
                 PointerHandler::kDrags, drag);
    data_.hit = hit ? RefTo(hit) : Ref<GameObject>();
    data_.pointerPress = press ? RefTo(press) : Ref<GameObject>();
    data_.pointerDrag = drag ? RefTo(drag) : Ref<GameObject>();
    data_.eligibleForClick = press != nullptr;
    // Set even when nothing was hit, so the press is followed to its release with empty targets.
    pressing_ = true;
    if (press) Send(press, PointerHandler::kPointerDown, data_);
}

void EventSystem::MovePress(Vec2 p) {
    data_.delta = p - data_.position;
    data_.position = p;
    GameObject* drag = data_.pointerDrag.Get();
    if (!drag) return;
    if (!data_.dragging && glm::length(p - data_.pressPosition) >= dragThreshold) {
        data_.dragging = true;
        GameObject* press = data_.pointerPress.Get();
        // Once a drag starts, a different pressed object gets its up event and loses the click.
        // When one object takes both, it stays pressed and can still be clicked.
        if (press && press != drag) {
            Send(press, PointerHandler::kPointerUp, data_);
            data_.eligibleForClick = false;
            data_.pointerPress.Reset();
        }
        Send(drag, PointerHandler::kBeginDrag, data_);
        // The first drag event covers the whole way from the press point. With a threshold of 10
        // and moves from (0, 0) to (4, 0) to (12, 0) it reports (12, 0), not (8, 0).
        data_.delta = p - data_.pressPosition;
        if (data_.pointerDrag) Send(drag, PointerHandler::kDrag, data_);
        return;
    }
    if (data_.dragging && data_.delta != Vec2(0)) Send(drag, PointerHandler::kDrag, data_);
}

void EventSystem::EndPress(Vec2 p) {
    data_.position = p;
    pressing_ = false;
    if (GameObject* press = data_.pointerPress.Get()) {
        Send(press, PointerHandler::kPointerUp, data_);
        if (data_.eligibleForClick && data_.pointerPress) {
            // The click counts only if the search from the release point ends at the pressed
            // object.
            GameObject* over = FindHandler(RaycastAt(p), PointerHandler::kPointerClick);
            if (over == press) Send(press, PointerHandler::kPointerClick, data_);
        }
    }
    if (data_.dragging) {
        if (GameObject* drag = data_.pointerDrag.Get()) Send(drag, PointerHandler::kEndDrag, data_);
    }
    // Cleared last, so up, click and end-drag handlers can still see that a drag took place.
    data_.dragging = false;
}

} // namespace engine
