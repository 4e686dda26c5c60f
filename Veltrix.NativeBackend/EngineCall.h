#pragma once

// Small helpers for proxy operations whose entry can refuse an argument: the pending test right
// after the call, before anything is built from the result.

#include <optional>
#include <string>
#include <utility>

#include "SWIGPendingException.h"

namespace veltrix::native {

template <typename T>
T Checked(T result) {
    RaisePendingEngineError();
    return result;
}

inline void Checked() {
    RaisePendingEngineError();
}

// A text result after the pending test; the engine gives a text for every element it has.
inline std::string CheckedText(std::optional<std::string> text) {
    RaisePendingEngineError();
    return std::move(text).value_or(std::string());
}

}  // namespace veltrix::native
