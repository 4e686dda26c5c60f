#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/SwigDirector.h"

namespace kestrune::flat {

// How one argument of a callback's Execute crosses the flat layer, the same for every director:
// a bool as 1 or 0 (any non-zero value coming back is true), an enumeration as a signed 32-bit
// value, an engine text as its own NUL-terminated buffer (a null text coming back is reported),
// everything else unchanged.
template <typename T, typename = void>
struct FlatArgument {
    using Flat = T;
    static Flat ToFlat(T value) { return value; }
    static T FromFlat(Flat value) { return value; }
};

template <>
struct FlatArgument<bool> {
    using Flat = unsigned int;
    static Flat ToFlat(bool value) { return value ? 1u : 0u; }
    static bool FromFlat(Flat value) { return value != 0; }
};

template <typename E>
struct FlatArgument<E, std::enable_if_t<std::is_enum_v<E>>> {
    using Flat = int32_t;
    static Flat ToFlat(E value) { return static_cast<int32_t>(value); }
    static E FromFlat(Flat value) { return static_cast<E>(static_cast<std::underlying_type_t<E>>(value)); }
};

template <>
struct FlatArgument<const std::string&> {
    using Flat = const char*;
    static Flat ToFlat(const std::string& value) { return value.c_str(); }
    static std::string FromFlat(Flat value) { return Text(value); }
};

}  // namespace kestrune::flat

// The common part of the directors: an implementation of one callback interface that keeps one
// host function pointer (null until the host connects one) and forwards Execute to it, with the
// arguments converted as kestrune::flat::FlatArgument says; with no function connected it does what
// the interface's own Execute does (nothing).
//
// Function is the host function's type as the flat entries declare it: the one that the
// conversion rules give for the arguments of the interface's Execute.
//
// The pointer is read by engine threads while the host may connect another one, so it is kept as
// one indivisible value: a call sees either the old or the new function.
template <typename Interface, typename Function, typename Operation = decltype(&Interface::Execute)>
class CoreRadioFlatDirector;

template <typename InterfaceT, typename Function, typename... Args>
class CoreRadioFlatDirector<InterfaceT, Function, void (InterfaceT::*)(Args...)> : public InterfaceT,
                                                                                   public Swig::Director {
    static_assert(std::is_same_v<Function, void (*)(typename kestrune::flat::FlatArgument<Args>::Flat...)>,
                  "the host function takes the flat form of Execute's arguments");

public:
    using Interface = InterfaceT;
    using HostFunction = Function;

    CoreRadioFlatDirector() { swig_init_callbacks(); }

    // Stores the host function, replacing the earlier one; null disconnects.
    void swig_connect_director(HostFunction function) { _host.store(function, std::memory_order_release); }
    void swig_init_callbacks() { _host.store(nullptr, std::memory_order_release); }

    // Hands the call to the host function on the calling engine thread; texts reach it as the
    // buffers of the engine strings themselves, valid only during the call.
    void Execute(Args... args) override {
        if (const HostFunction host = _host.load(std::memory_order_acquire)) {
            host(kestrune::flat::FlatArgument<Args>::ToFlat(args)...);
        } else {
            Interface::Execute(args...);
        }
    }

private:
    std::atomic<HostFunction> _host{nullptr};
};
