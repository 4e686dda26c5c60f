#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "interfaces/CoreRadioCallbackInvoke.h"

namespace coreradio_callback_detail {

// One call through a slot that is running on this thread; the frames form a list from the
// innermost call outwards, so a slot can tell the calls of its own thread from those of others.
struct ActiveSlotCall {
    const void* slot;
    const ActiveSlotCall* outer;
};

// In the static TLS block (see CoreRadioCallbackInvoke.h).
[[gnu::tls_model("initial-exec")]] inline thread_local const ActiveSlotCall* activeSlotCalls = nullptr;

inline uint32_t ActiveCallsOnThisThread(const void* slot) {
    uint32_t count = 0;
    for (const ActiveSlotCall* call = activeSlotCalls; call != nullptr; call = call->outer) {
        if (call->slot == slot) {
            ++count;
        }
    }
    return count;
}

}  // namespace coreradio_callback_detail

// Holds one callback object pointer that engine threads call while the host may replace it.
//
// Set (and assignment) stores the new pointer and returns only when every call that is still
// running on the previous object has returned, so the host may delete an object as soon as the
// setter that removed it returns. Calls that start while a setter waits wait for that setter and
// then use the new object, so a busy callback cannot hold a setter back for ever. A setter called
// from inside a call of the same slot on the same thread (a callback that removes itself) does
// not wait for its own call.
//
// Reading the pointer (conversion, Get, comparison with nullptr) needs no lock; calling through
// the slot (Invoke, or CoreRadioInvokeCallback with the slot) is what the guard covers.
template <typename Callback>
class CoreRadioCallbackSlot {
public:
    CoreRadioCallbackSlot() = default;
    CoreRadioCallbackSlot(const CoreRadioCallbackSlot&) = delete;
    CoreRadioCallbackSlot& operator=(const CoreRadioCallbackSlot&) = delete;

    CoreRadioCallbackSlot& operator=(Callback* callback) {
        Set(callback);
        return *this;
    }

    void Set(Callback* callback) {
        std::unique_lock lock(_mutex);
        _callback.store(callback, std::memory_order_release);
        const uint32_t own = coreradio_callback_detail::ActiveCallsOnThisThread(this);
        if (_calls == own) {
            return;
        }
        ++_waitingSetters;
        _changed.wait(lock, [&] { return _calls == own; });
        --_waitingSetters;
        if (_waitingSetters == 0) {
            lock.unlock();
            _changed.notify_all();  // calls held back while the setter waited
        }
    }

    Callback* Get() const { return _callback.load(std::memory_order_acquire); }
    operator Callback*() const { return Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    // Calls Execute(args...) on the current object under the guard. Returns true when an
    // overriding Execute ran (see CoreRadioInvokeCallback), false when the slot is empty or its
    // object keeps the interface's empty default.
    template <typename... Args>
    bool Invoke(Args&&... args) const {
        if (Get() == nullptr) {
            return false;
        }
        Callback* callback = nullptr;
        {
            std::unique_lock lock(_mutex);
            if (_waitingSetters != 0 && coreradio_callback_detail::ActiveCallsOnThisThread(this) == 0) {
                _changed.wait(lock, [&] { return _waitingSetters == 0; });
            }
            callback = _callback.load(std::memory_order_relaxed);
            if (callback == nullptr) {
                return false;
            }
            ++_calls;
        }
        const CallScope scope(*this);
        return CoreRadioInvokeCallback(callback, std::forward<Args>(args)...);
    }

private:
    // Marks the call as running on this thread and ends it when the call returns or throws.
    class CallScope {
    public:
        explicit CallScope(const CoreRadioCallbackSlot& slot)
            : _slot(slot), _frame{&slot, coreradio_callback_detail::activeSlotCalls} {
            coreradio_callback_detail::activeSlotCalls = &_frame;
        }
        ~CallScope() {
            coreradio_callback_detail::activeSlotCalls = _frame.outer;
            std::unique_lock lock(_slot._mutex);
            --_slot._calls;
            if (_slot._waitingSetters != 0) {
                lock.unlock();
                _slot._changed.notify_all();
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        const CoreRadioCallbackSlot& _slot;
        coreradio_callback_detail::ActiveSlotCall _frame;
    };

    std::atomic<Callback*> _callback{nullptr};
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    mutable uint32_t _calls = 0;  // calls running on the object(s) taken from this slot
    uint32_t _waitingSetters = 0;
};

// Calls the slot's object under its guard; see CoreRadioCallbackSlot::Invoke.
template <typename Callback, typename... Args>
bool CoreRadioInvokeCallback(const CoreRadioCallbackSlot<Callback>& slot, Args&&... args) {
    return slot.Invoke(std::forward<Args>(args)...);
}
