#pragma once

#include <utility>

// The callback interfaces' empty default Execute marks that it ran, so a caller can tell an
// object that really reports (its class overrides Execute) from one that keeps the default:
// calling the empty default has no effect, so calling first and asking afterwards is the same as
// asking first.

namespace coreradio_callback_detail {
// The engine's thread_locals stay in the static TLS block: in a library loaded with dlopen they
// would otherwise live in a block the C library allocates per thread and frees, once the thread has
// ended, from whichever thread next takes its cached stack - a hand-over under the C library's own
// lock that ThreadSanitizer cannot see. The few bytes fit the room the C library keeps for this.
[[gnu::tls_model("initial-exec")]] inline thread_local bool defaultExecuteRan = false;
}  // namespace coreradio_callback_detail

// Called by the empty default Execute of every callback interface.
inline void CoreRadioMarkDefaultExecute() {
    coreradio_callback_detail::defaultExecuteRan = true;
}

// Calls callback->Execute(args...) when the callback is set. Engine objects that hold a callback
// for the host keep it in a CoreRadioCallbackSlot and pass the slot here instead of the pointer,
// which makes the call under the slot's guard (interfaces/CoreRadioCallbackSlot.h). Returns true when an
// overriding Execute ran, false when the callback is null or keeps the interface's empty default.
template <typename Callback, typename... Args>
bool CoreRadioInvokeCallback(Callback* callback, Args&&... args) {
    if (callback == nullptr) {
        return false;
    }
    const bool outer = coreradio_callback_detail::defaultExecuteRan;
    coreradio_callback_detail::defaultExecuteRan = false;
    callback->Execute(std::forward<Args>(args)...);
    const bool overridden = !coreradio_callback_detail::defaultExecuteRan;
    coreradio_callback_detail::defaultExecuteRan = outer;
    return overridden;
}
