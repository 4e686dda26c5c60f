/*
 * Holds at most one engine error per thread in a thread-local slot, beside a process-wide count of
 * filled slots. Set fills the slot and then raises the count; Retrieve empties it and lowers the
 * count.
 */
#include "SWIGPendingException.h"

#include <mutex>

namespace veltrix::native {

namespace {

thread_local std::shared_ptr<const EngineError> pendingException;
std::atomic<int> numExceptionsPending{0};
std::mutex exceptionsLock;

}  // namespace

bool SWIGPendingException::Pending() {
    // A positive count may come from another thread, so this thread's slot has the last word.
    return numExceptionsPending.load(std::memory_order_acquire) > 0 && pendingException != nullptr;
}

void SWIGPendingException::Set(std::shared_ptr<const EngineError> error) {
    if (pendingException) {
        throw ApplicationError(
            "FATAL: An earlier pending exception from unmanaged code was missed and thus not thrown (" +
                pendingException->FullText() + ")",
            std::nullopt, std::move(error));
    }
    pendingException = std::move(error);
    std::lock_guard lock(exceptionsLock);
    numExceptionsPending.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<const EngineError> SWIGPendingException::Retrieve() {
    if (numExceptionsPending.load(std::memory_order_acquire) <= 0 || !pendingException) {
        return nullptr;
    }
    auto error = std::move(pendingException);
    pendingException = nullptr;
    std::lock_guard lock(exceptionsLock);
    // With errors waiting on two threads, the first Retrieve takes the count from 2 to 1, and the
    // other thread's error stays pending.
    numExceptionsPending.fetch_sub(1, std::memory_order_release);
    return error;
}

int SWIGPendingException::Count() {
    return numExceptionsPending.load(std::memory_order_acquire);
}

}  // namespace veltrix::native
