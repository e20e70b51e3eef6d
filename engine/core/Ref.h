#pragma once
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

[[noreturn]] void DeadRefAccess(const char* typeName);

// A weak reference to an engine object. It tests false once the object is destroyed, and
// dereferencing a false Ref stops the program with a message instead of touching freed memory.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : weak_(p), raw_(p.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : weak_(other.weak_), raw_(other.raw_) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const std::shared_ptr<U>& p) : weak_(p), raw_(p.get()) {}

    bool alive() const { return raw_ && !weak_.expired() && !raw_->IsDestroyed(); }
    explicit operator bool() const { return alive(); }

    // The object, or nullptr when it is gone.
    T* Get() const { return alive() ? raw_ : nullptr; }
    T* operator->() const {
        if (!alive()) DeadRefAccess(typeid(T).name());
        return raw_;
    }
    T& operator*() const { return *operator->(); }
    std::shared_ptr<T> Lock() const { return alive() ? weak_.lock() : nullptr; }

    // The same object seen as another type; empty when it is not one.
    template <class U>
    Ref<U> As() const {
        if (!alive()) return {};
        return Ref<U>(std::dynamic_pointer_cast<U>(weak_.lock()));
    }

    void Reset() {
        weak_.reset();
        raw_ = nullptr;
    }

    // Identity, not liveness: two Refs to the same (possibly gone) object are equal.
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(raw_) == static_cast<const void*>(o.raw_);
    }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return !alive(); }

private:
    template <class U>
    friend class Ref;
    std::weak_ptr<T> weak_;
    T* raw_ = nullptr;
};

// A Ref to an object the caller holds directly (e.g. `this`).
template <class T>
Ref<T> RefTo(T* object) {
    if (!object) return {};
    return Ref<T>(std::static_pointer_cast<T>(object->shared_from_this()));
}

} // namespace engine
