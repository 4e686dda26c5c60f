#pragma once

// The errors that the engine reports through its registered callbacks, one C++ exception class
// per kind, and the failures of binding the engine library itself.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrix::native {

enum class EngineErrorKind {
    Application,
    Arithmetic,
    DivideByZero,
    IndexOutOfRange,
    InvalidCast,
    InvalidOperation,
    IO,
    NullReference,
    OutOfMemory,
    Overflow,
    System,
    Argument,
    ArgumentNull,
    ArgumentOutOfRange,
};

// The class name of each kind ("ArgumentNullError", ...), as the full text of an error shows it.
const char* EngineErrorKindName(EngineErrorKind kind);

class EngineError : public std::exception {
public:
    EngineError(EngineErrorKind kind, std::optional<std::string> message,
                std::optional<std::string> parameterName = std::nullopt,
                std::shared_ptr<const EngineError> inner = nullptr);

    EngineErrorKind Kind() const { return kind_; }
    // The message as the engine gave it; absent when the engine passed none.
    const std::optional<std::string>& Message() const { return message_; }
    // Only the argument kinds carry one.
    const std::optional<std::string>& ParameterName() const { return parameterName_; }
    // The error that was already pending on the thread when this one was reported.
    const std::shared_ptr<const EngineError>& Inner() const { return inner_; }

    const char* what() const noexcept override { return message_ ? message_->c_str() : ""; }
    // Kind, message and parameter of this error followed by those of its inner errors.
    std::string FullText() const;

    // Throws this error as its most derived class.
    [[noreturn]] virtual void Raise() const = 0;

private:
    EngineErrorKind kind_;
    std::optional<std::string> message_;
    std::optional<std::string> parameterName_;
    std::shared_ptr<const EngineError> inner_;
};

#define VELTRIX_ENGINE_ERROR(Name, Base, Kind)                                                           \
    class Name : public Base {                                                                           \
    public:                                                                                              \
        explicit Name(std::optional<std::string> message, std::optional<std::string> parameter = {},     \
                      std::shared_ptr<const EngineError> inner = nullptr)                                \
            : Base(EngineErrorKind::Kind, std::move(message), std::move(parameter), std::move(inner)) {} \
        [[noreturn]] void Raise() const override { throw *this; }                                        \
                                                                                                         \
    protected:                                                                                           \
        using Base::Base;                                                                                \
    };

VELTRIX_ENGINE_ERROR(ApplicationError, EngineError, Application)
VELTRIX_ENGINE_ERROR(ArithmeticError, EngineError, Arithmetic)
VELTRIX_ENGINE_ERROR(DivideByZeroError, EngineError, DivideByZero)
VELTRIX_ENGINE_ERROR(IndexOutOfRangeError, EngineError, IndexOutOfRange)
VELTRIX_ENGINE_ERROR(InvalidCastError, EngineError, InvalidCast)
VELTRIX_ENGINE_ERROR(InvalidOperationError, EngineError, InvalidOperation)
VELTRIX_ENGINE_ERROR(IOError, EngineError, IO)
VELTRIX_ENGINE_ERROR(NullReferenceError, EngineError, NullReference)
VELTRIX_ENGINE_ERROR(OutOfMemoryError, EngineError, OutOfMemory)
VELTRIX_ENGINE_ERROR(OverflowError, EngineError, Overflow)
VELTRIX_ENGINE_ERROR(SystemError, EngineError, System)
VELTRIX_ENGINE_ERROR(ArgumentError, EngineError, Argument)
// Both are argument errors, so a caller may catch either kind as ArgumentError.
VELTRIX_ENGINE_ERROR(ArgumentNullError, ArgumentError, ArgumentNull)
VELTRIX_ENGINE_ERROR(ArgumentOutOfRangeError, ArgumentError, ArgumentOutOfRange)

#undef VELTRIX_ENGINE_ERROR

// The engine library could not be loaded under any of the names tried.
class LibraryNotFoundError : public std::runtime_error {
public:
    LibraryNotFoundError(const std::string& library, std::vector<std::string> attempts);
    const std::vector<std::string>& Attempts() const { return attempts_; }

private:
    std::vector<std::string> attempts_;
};

// The engine library is loaded but does not export the entry.
class EntryNotFoundError : public std::runtime_error {
public:
    EntryNotFoundError(const std::string& entry, const std::string& library);
    const std::string& Entry() const { return entry_; }

private:
    std::string entry_;
};

}  // namespace veltrix::native
