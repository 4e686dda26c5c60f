#pragma once

// The error that the engine reported on this thread and that the calling proxy operation has not
// raised yet. The engine calls its registered error callbacks on the thread that is inside the
// entry, so each thread has its own slot; the process-wide count lets the common case (nothing
// pending anywhere) cost one atomic read.

#include <atomic>
#include <memory>

#include "EngineErrors.h"

namespace veltrix::native {

class SWIGPendingException {
public:
    // True when this thread has an error waiting.
    static bool Pending();
    // Records an error for this thread; throws ApplicationError (leaving the slot as it was) when
    // one is already waiting, since that one would otherwise be lost.
    static void Set(std::shared_ptr<const EngineError> error);
    // Takes this thread's error, or returns null.
    static std::shared_ptr<const EngineError> Retrieve();
    // Number of threads with an error waiting.
    static int Count();
};

// The pending test that follows every entry that can refuse an argument.
inline void RaisePendingEngineError() {
    if (SWIGPendingException::Pending()) {
        if (auto error = SWIGPendingException::Retrieve()) {
            error->Raise();
        }
    }
}

}  // namespace veltrix::native
