/*
 * Keeps the list of enabled drawable components and sorts it for drawing. OnEnable appends a
 * component and notes its slot; OnDisable and the destructor both take it out through Unlist,
 * which may reorder the list. InDrawOrder therefore builds a freshly sorted copy on each call. The
 * list holds plain pointers and owns nothing.
 */
#include "engine/render/RenderComponent.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::vector<RenderComponent*>& Registry() {
    static std::vector<RenderComponent*> list;
    return list;
}
constexpr size_t kNoSlot = static_cast<size_t>(-1);
} // namespace

ScreenMapping ScreenMapping::Of(const Mat4& w, const Mat4& l) {
    // Only the x and y rows of the view and the x, y and translation columns of the object count.
    auto row = [&](int r, const Vec4& c) { return w[0][r] * c.x + w[1][r] * c.y + w[2][r] * c.z + w[3][r] * c.w; };
    return {row(0, l[0]), row(1, l[0]), row(0, l[1]), row(1, l[1]), row(0, l[3]), row(1, l[3])};
}

float RenderComponent::depth() const {
    Transform* t = transform();
    return t ? t->position().z : 0.0f;
}

void RenderComponent::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("sortingOrder", sortingOrder);
}

void RenderComponent::OnEnable() {
    // A second enable must not list the component twice, as slot_ can follow only one entry.
    if (slot_ != kNoSlot) return;
    auto& list = Registry();
    slot_ = list.size();
    list.push_back(this);
}

RenderComponent::~RenderComponent() { Unlist(); }

void RenderComponent::OnDisable() { Unlist(); }

void RenderComponent::Unlist() {
    if (slot_ == kNoSlot) return;
    auto& list = Registry();
    RenderComponent* last = list.back();
    // The last entry fills the gap, so nothing has to shift: removing A from A, B, C leaves C, B.
    // When this component is itself the last, the writes change nothing, and slot_ is cleared only
    // afterwards.
    list[slot_] = last;
    last->slot_ = slot_;
    list.pop_back();
    slot_ = kNoSlot;
}

const std::vector<RenderComponent*>& RenderComponent::Enabled() { return Registry(); }

std::vector<RenderComponent*> RenderComponent::InDrawOrder() {
    struct Key {
        int order;
        float depth;
        uint64_t id;
        RenderComponent* c;
    };
    std::vector<Key> keys;
    keys.reserve(Registry().size());
    for (RenderComponent* c : Registry()) keys.push_back({c->sortingOrder, c->depth(), c->instanceId(), c});
    // The id settles ties, so the result does not depend on how Unlist shuffled the list.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth; // farther first; nearer covers it
        return a.id < b.id;
    });
    std::vector<RenderComponent*> out;
    out.reserve(keys.size());
    for (auto& k : keys) out.push_back(k.c);
    return out;
}

} // namespace engine
