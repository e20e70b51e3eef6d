#pragma once
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// dynamic_cast from a Component to T, remembered per concrete type. The UI asks "is this a
// Graphic / a pointer handler?" of every component it passes many times a frame; a
// dynamic_cast compares type names, while the answer (and where the T part sits inside the
// object) is the same for every object of one concrete type. Main thread only.
class ComponentCast {
public:
    template <class T> static T* To(Component* c) {
        if (!c) return nullptr;
        const std::type_info* type = &typeid(*c);
        auto& known = Known<T>();
        for (auto& [t, offset] : known)
            if (t == type)
                return offset == kNot ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
        T* cast = dynamic_cast<T*>(c);
        known.emplace_back(type, cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(c) : kNot);
        return cast;
    }

private:
    static constexpr std::ptrdiff_t kNot = static_cast<std::ptrdiff_t>(1) << 40;
    template <class T> static std::vector<std::pair<const std::type_info*, std::ptrdiff_t>>& Known() {
        static std::vector<std::pair<const std::type_info*, std::ptrdiff_t>> known;
        return known;
    }
};

} // namespace engine
