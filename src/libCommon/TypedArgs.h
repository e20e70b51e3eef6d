#pragma once
#include <any>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "src/libCommon/ObjectArray.h"

namespace libCommon {

// Packs typed callback arguments into an ObjectArray when an event is scheduled and hands them
// back, in order and converted to their declared types, when it runs. Values are copied at
// packing time; C strings are copied as std::string so that a caller's buffer may change or go.
class TypedArgs {
public:
    template <class T> struct Stored {
        using type = std::decay_t<T>;
        static type Keep(type v) { return v; }
        static const type& Give(const type& v) { return v; }
    };

    template <class... Ts> static ObjectArray Pack(Ts... pm) {
        return ObjectArray{std::any(Stored<Ts>::Keep(std::move(pm)))...};
    }

    // Throws std::bad_any_cast or std::invalid_argument when `a` does not hold the arguments (the
    // schedulers catch it at their pump).
    template <class... Ts> static void Call(const std::function<void(Ts...)>& cb, const ObjectArray& a) {
        if (a.size() < sizeof...(Ts))
            throw std::invalid_argument("delay event has fewer arguments than its callback");
        CallWith<Ts...>(cb, a, std::index_sequence_for<Ts...>{});
    }

private:
    template <class... Ts, size_t... I>
    static void CallWith(const std::function<void(Ts...)>& cb, const ObjectArray& a,
                         std::index_sequence<I...>) {
        cb(Stored<Ts>::Give(std::any_cast<const typename Stored<Ts>::type&>(a[I]))...);
    }
};

template <class C>
requires std::is_same_v < std::remove_cv_t<C>,
char > struct TypedArgs::Stored<C*> {
    using type = std::string;
    static type Keep(const char* v) { return v ? std::string(v) : std::string(); }
    // The stored string itself is not const, so a char* callback may write into its copy.
    static C* Give(const type& v) { return const_cast<C*>(v.c_str()); }
};

} // namespace libCommon
