#pragma once

// The desktop side of one engine callback interface. Constructing a callback object creates the
// engine-side object (its director); a class that overrides Execute also gets a libffi closure
// whose code address is connected as the director's host function, with the object itself as the
// closure's data, so the engine's calls reach that object's Execute on the engine's thread. Any
// number of objects can be live at once, each with its own closure. A class that does not
// override Execute connects nothing: the engine's calls then do what the interface's own Execute
// does (nothing).
//
// Execute's arguments are the interface's: flags arrive as bool and enumeration numbers as the
// enumeration. Whatever Execute throws is caught and logged, since nothing may unwind into the
// engine.
//
// Teardown disconnects the closure, deletes the engine-side object and frees the closure. The
// owner must make sure first that no engine object still holds the callback (remove the receiver
// or close the device, or register another callback): the engine's setters wait for calls in
// flight, so after that no call can arrive.

#include <ffi.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

#include "EngineCall.h"
#include "EngineProxy.h"

namespace veltrix::native {

namespace callback_detail {

template <typename T>
ffi_type* FfiType() {
    if constexpr (std::is_pointer_v<T>) {
        return &ffi_type_pointer;
    } else if constexpr (std::is_same_v<T, float>) {
        return &ffi_type_float;
    } else if constexpr (std::is_same_v<T, double>) {
        return &ffi_type_double;
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return &ffi_type_uint64;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return &ffi_type_sint64;
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return &ffi_type_uint32;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return &ffi_type_sint32;
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        return &ffi_type_uint16;
    } else {
        static_assert(sizeof(T) == 0, "no libffi type for this flat argument");
        return nullptr;
    }
}

template <typename Cpp, typename Flat>
Cpp FromFlat(Flat value) {
    if constexpr (std::is_same_v<Cpp, bool>) {
        return value != 0;
    } else {
        return static_cast<Cpp>(value);
    }
}

template <typename Flat, typename Cpp>
Flat ToFlat(Cpp value) {
    if constexpr (std::is_same_v<Cpp, bool>) {
        return value ? 1 : 0;
    } else {
        return static_cast<Flat>(value);
    }
}

// The host function type of a director_connect entry: its second parameter.
template <typename Connect>
struct HostFunctionOf;
template <typename R, typename Object, typename Host>
struct HostFunctionOf<R (*)(Object, Host)> {
    using Type = Host;
};
template <typename Host>
struct FlatArgumentsOf;
template <typename... Flat>
struct FlatArgumentsOf<void (*)(Flat...)> {
    using Type = std::tuple<Flat...>;
};

void LogCallbackFailure(const char* kind, const char* what) noexcept;

}  // namespace callback_detail

// Tag for constructors of classes that override Execute.
struct ConnectExecute {};

// Kind: the entries of one callback interface (New, Delete, Connect, ExecuteExplicit, kClassName).
template <typename Kind, typename Signature>
class EngineCallback;

template <typename Kind, typename... Args>
class EngineCallback<Kind, void(Args...)> : public EngineProxy<EngineCallback<Kind, void(Args...)>> {
    using Base = EngineProxy<EngineCallback<Kind, void(Args...)>>;
    using HostFunction =
        typename callback_detail::HostFunctionOf<std::remove_cv_t<decltype(Kind::Connect)>>::Type;
    using FlatArguments = typename callback_detail::FlatArgumentsOf<HostFunction>::Type;
    static_assert(std::tuple_size_v<FlatArguments> == sizeof...(Args), "one flat argument per argument");

public:
    static constexpr const char* kClassName = Kind::kClassName;

    // A callback that receives nothing: no closure is connected.
    EngineCallback() : Base(Kind::New(), true) {}
    EngineCallback(const EngineCallback&) = delete;
    EngineCallback& operator=(const EngineCallback&) = delete;
    virtual ~EngineCallback() {
        if (closure_ != nullptr) {
            try {
                Kind::Connect(this->Address(), nullptr);
            } catch (...) {
            }
        }
        this->Dispose();
        if (closure_ != nullptr) {
            ffi_closure_free(closure_);
        }
    }

    // What the interface itself does: the engine's own Execute (nothing), after which an argument
    // the engine refused is raised.
    virtual void Execute(Args... args) {
        ExecuteExplicit(std::index_sequence_for<Args...>{}, args...);
        Checked();
    }

    bool IsConnected() const { return closure_ != nullptr; }

    static void DeleteEngineObject(void* address) { Kind::Delete(address); }

protected:
    EngineCallback(ConnectExecute, bool connect) : EngineCallback() {
        if (!connect) {
            return;
        }
        void* code = nullptr;
        closure_ = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
        if (closure_ == nullptr) {
            throw OutOfMemoryError("No closure could be made for the engine callback");
        }
        if (ffi_prep_closure_loc(closure_, Cif(), &Handler, this, code) != FFI_OK) {
            ffi_closure_free(closure_);
            closure_ = nullptr;
            throw SystemError("The engine callback's closure could not be prepared");
        }
        Kind::Connect(this->Address(), reinterpret_cast<HostFunction>(code));
    }

private:
    template <size_t... I>
    void ExecuteExplicit(std::index_sequence<I...>, Args... args) {
        Kind::ExecuteExplicit(this->Address(),
                              callback_detail::ToFlat<std::tuple_element_t<I, FlatArguments>>(args)...);
    }

    // One call interface per callback kind, built once.
    static ffi_cif* Cif() {
        static struct Built {
            ffi_type* types[sizeof...(Args) + 1];
            ffi_cif cif;
            Built() {
                FillTypes(types, std::index_sequence_for<Args...>{});
                ffi_prep_cif(&cif, FFI_DEFAULT_ABI, sizeof...(Args), &ffi_type_void, types);
            }
        } built;
        return &built.cif;
    }

    template <size_t... I>
    static void FillTypes(ffi_type** types, std::index_sequence<I...>) {
        ((types[I] = callback_detail::FfiType<std::tuple_element_t<I, FlatArguments>>()), ...);
    }

    static void Handler(ffi_cif*, void*, void** arguments, void* data) {
        auto* self = static_cast<EngineCallback*>(data);
        try {
            Dispatch(self, arguments, std::index_sequence_for<Args...>{});
        } catch (const std::exception& e) {
            callback_detail::LogCallbackFailure(Kind::kClassName, e.what());
        } catch (...) {
            callback_detail::LogCallbackFailure(Kind::kClassName, "unknown exception");
        }
    }
    template <size_t... I>
    static void Dispatch(EngineCallback* self, void** arguments, std::index_sequence<I...>) {
        self->Execute(callback_detail::FromFlat<Args>(
            *static_cast<std::tuple_element_t<I, FlatArguments>*>(arguments[I]))...);
    }

    ffi_closure* closure_ = nullptr;
};

// Base for a class of the desktop side that may override Execute: a closure is connected exactly
// when Derived does override it (decided at compile time).
template <typename Derived, typename Callback>
class ConnectedCallback : public Callback {
protected:
    ConnectedCallback() : Callback(ConnectExecute{}, Overrides()) {}

private:
    static constexpr bool Overrides() {
        return !std::is_same_v<decltype(&Derived::Execute), decltype(&Callback::Execute)>;
    }
};

}  // namespace veltrix::native
