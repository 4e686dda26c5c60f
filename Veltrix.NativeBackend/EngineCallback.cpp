/*
 * Writes a failed callback handler's kind and message to standard error, without throwing.
 */
#include "EngineCallback.h"

namespace veltrix::native::callback_detail {

void LogCallbackFailure(const char* kind, const char* what) noexcept {
    std::fprintf(stderr, "veltrix: a %s handler failed: %s\n", kind, what);
}

}  // namespace veltrix::native::callback_detail
