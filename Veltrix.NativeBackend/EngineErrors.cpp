/*
 * Turns engine errors and library binding failures into readable text. An EngineError keeps its
 * kind, optional message, optional parameter name and a shared link to an earlier error, and
 * FullText walks that chain. The two binding errors compose their message once, at construction,
 * and also keep the raw details for callers.
 */
#include "EngineErrors.h"

namespace veltrix::native {

const char* EngineErrorKindName(EngineErrorKind kind) {
    switch (kind) {
        case EngineErrorKind::Application:
            return "ApplicationError";
        case EngineErrorKind::Arithmetic:
            return "ArithmeticError";
        case EngineErrorKind::DivideByZero:
            return "DivideByZeroError";
        case EngineErrorKind::IndexOutOfRange:
            return "IndexOutOfRangeError";
        case EngineErrorKind::InvalidCast:
            return "InvalidCastError";
        case EngineErrorKind::InvalidOperation:
            return "InvalidOperationError";
        case EngineErrorKind::IO:
            return "IOError";
        case EngineErrorKind::NullReference:
            return "NullReferenceError";
        case EngineErrorKind::OutOfMemory:
            return "OutOfMemoryError";
        case EngineErrorKind::Overflow:
            return "OverflowError";
        case EngineErrorKind::System:
            return "SystemError";
        case EngineErrorKind::Argument:
            return "ArgumentError";
        case EngineErrorKind::ArgumentNull:
            return "ArgumentNullError";
        case EngineErrorKind::ArgumentOutOfRange:
            return "ArgumentOutOfRangeError";
    }
    // Reached only by a value that matches no enumerator. Without a default label, compilers can
    // warn when a new kind lacks a case.
    return "EngineError";
}

EngineError::EngineError(EngineErrorKind kind, std::optional<std::string> message,
                         std::optional<std::string> parameterName, std::shared_ptr<const EngineError> inner)
    : kind_(kind),
      message_(std::move(message)),
      parameterName_(std::move(parameterName)),
      inner_(std::move(inner)) {}

// A kind of ArgumentOutOfRange with message "Value is less than zero" and parameter "count" gives
// "ArgumentOutOfRangeError: Value is less than zero (parameter 'count')". A missing message leaves
// the part after the colon empty.
std::string EngineError::FullText() const {
    std::string text = EngineErrorKindName(kind_);
    text += ": ";
    text += message_.value_or("");
    if (parameterName_ && !parameterName_->empty()) {
        text += " (parameter '" + *parameterName_ + "')";
    }
    if (inner_) {
        // Recursion appends the whole chain, newest error first, and stops at the error with no
        // inner one.
        text += " ---> " + inner_->FullText();
    }
    return text;
}

namespace {

std::string JoinAttempts(const std::string& library, const std::vector<std::string>& attempts) {
    std::string text = "The engine library '" + library + "' could not be loaded";
    // Attempts keep their order: "a" and "b" add "; a; b". With none, the opening sentence stands
    // alone.
    for (const auto& attempt : attempts) {
        text += "; " + attempt;
    }
    return text;
}

}  // namespace

// The base class is initialized before attempts_, so the text is joined while attempts still holds
// its strings and only then are they moved away.
LibraryNotFoundError::LibraryNotFoundError(const std::string& library, std::vector<std::string> attempts)
    : std::runtime_error(JoinAttempts(library, attempts)), attempts_(std::move(attempts)) {}

EntryNotFoundError::EntryNotFoundError(const std::string& entry, const std::string& library)
    : std::runtime_error("The entry '" + entry + "' was not found in the engine library '" + library + "'"),
      entry_(entry) {}

}  // namespace veltrix::native
