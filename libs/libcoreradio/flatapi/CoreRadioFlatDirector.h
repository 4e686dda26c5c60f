#pragma once

#include <atomic>

#include "flatapi/SwigDirector.h"

// The common part of the directors: an implementation of one callback interface that keeps one
// host function pointer (null until the host connects one) and forwards Execute to it.
//
// The pointer is read by engine threads while the host may connect another one, so it is kept as
// one indivisible value: a call sees either the old or the new function.
template <typename Interface, typename Function>
class CoreRadioFlatDirector : public Interface, public Swig::Director {
public:
    using HostFunction = Function;

    CoreRadioFlatDirector() { swig_init_callbacks(); }

    // Stores the host function, replacing the earlier one; null disconnects.
    void swig_connect_director(HostFunction function) { _host.store(function, std::memory_order_release); }
    void swig_init_callbacks() { _host.store(nullptr, std::memory_order_release); }

protected:
    HostFunction Host() const { return _host.load(std::memory_order_acquire); }

private:
    std::atomic<HostFunction> _host{nullptr};
};
