#pragma once

// The binding table: one static stub per flat entry of libKestrune.so, under the entry's own name,
// with the entry's C signature (generated from the engine's declarations at build time). A stub
// binds its entry by name on first use and keeps the address; the library itself is loaded, and
// the error callbacks and string factory registered with it, by the first stub call of the
// process. A text result comes back as std::optional<std::string> (null stays null) and its
// buffer is freed.
//
// Stubs never test for an engine error that the call reported: the proxies do (see
// SWIGPendingException). A failure to load the library or to find an entry is thrown from the
// stub (LibraryNotFoundError, EntryNotFoundError).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "EngineErrors.h"

namespace veltrix::native {

namespace binding {

// Throws the failure of the one-time load and registration, running it first if needed.
void EnsureInitialised();
// The address of the named entry, bound into the slot on first use.
void* Bind(std::atomic<void*>& slot, const char* name);
// Takes a text made by the string factory: decoded and freed.
std::optional<std::string> TakeText(char* text);

template <typename R>
struct StubResult {
    using Type = R;
};
template <>
struct StubResult<char*> {
    using Type = std::optional<std::string>;
};

template <typename Name, bool registration, typename Signature>
struct Stub;

template <typename Name, bool registration, typename R, typename... A>
struct Stub<Name, registration, R(A...)> {
    static inline std::atomic<void*> slot{nullptr};

    static typename StubResult<R>::Type Call(A... arguments) {
        // The registrations are what the initialisation itself calls.
        if constexpr (!registration) {
            EnsureInitialised();
        }
        void* address = slot.load(std::memory_order_acquire);
        if (address == nullptr) {
            address = Bind(slot, Name::text);
        }
        auto entry = reinterpret_cast<R (*)(A...)>(address);
        if constexpr (std::is_same_v<R, char*>) {
            return TakeText(entry(arguments...));
        } else {
            return entry(arguments...);
        }
    }
};

namespace names {
#define X(name, result, arguments)                 \
    struct name {                                  \
        static constexpr const char* text = #name; \
    };
#define X_REGISTRATION X
#include "nativebackend/KestruneBindingTable.inc"
#undef X
#undef X_REGISTRATION
}  // namespace names

// Test hooks: how often the library was looked for, and the names tried.
int LoadAttempts();

}  // namespace binding

// The engine's published limits and defaults, filled all at once, in table order, on the first
// read of any of them.
struct EngineConstants {
    int32_t TCPPORT_MIN;
    int32_t TCPPORT_MAX;
    std::string DEFAULT_PORT;
    std::string DEFAULT_IP;
    std::string DEFAULT_SAMPLERATE;
    std::string DEFAULT_FREQUENCY;
    std::string DEFAULT_BIAST;
    std::string DEFAULT_ANTENNA;
    std::string DEFAULT_RFNOTCH;
    std::string DEFAULT_DABNOTCH;
    std::string DEFAULT_LNASTATE;
    std::string DEFAULT_IFGR;
    std::string DEFAULT_IFAGC;
    std::string DEFAULT_SETPOINT;
    std::string DEFAULT_AGCATTACK;
    std::string DEFAULT_AGCDECAY;
    std::string DEFAULT_AGCDECAYDELAY;
    std::string DEFAULT_AGCDECAYTHRESHOLD;
    std::string DEFAULT_PPMCORRECTION;
    int32_t IFGR_MIN;
    int32_t IFGR_MAX;
    int32_t IFAGC_MIN;
    int32_t IFAGC_MAX;
    std::string DEFAULT_CLIENTS;
    int32_t MAX_CLIENTS;
    int32_t MIN_SETPOINT;
    int32_t MAX_SETPOINT;
    int32_t MIN_AGCPARAMS;
    int32_t MAX_AGCPARAMS;
    int32_t MAX_DECAYTHRESHOLD;
};

class coreradiobackend {
public:
    coreradiobackend() = delete;

#define X(name, result, arguments) \
    static constexpr auto name = &binding::Stub<binding::names::name, false, result arguments>::Call;
#define X_REGISTRATION(name, result, arguments) \
    static constexpr auto name = &binding::Stub<binding::names::name, true, result arguments>::Call;
#include "nativebackend/KestruneBindingTable.inc"
#undef X
#undef X_REGISTRATION

    // All 30 constants; the first use fills them and a failure then is thrown again on every use.
    static const EngineConstants& Constants();

#define VELTRIX_ENGINE_CONSTANT(name) \
    static auto name() {              \
        return Constants().name;      \
    }
    VELTRIX_ENGINE_CONSTANT(TCPPORT_MIN)
    VELTRIX_ENGINE_CONSTANT(TCPPORT_MAX)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_PORT)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_IP)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_SAMPLERATE)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_FREQUENCY)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_BIAST)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_ANTENNA)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_RFNOTCH)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_DABNOTCH)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_LNASTATE)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_IFGR)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_IFAGC)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_SETPOINT)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_AGCATTACK)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_AGCDECAY)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_AGCDECAYDELAY)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_AGCDECAYTHRESHOLD)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_PPMCORRECTION)
    VELTRIX_ENGINE_CONSTANT(IFGR_MIN)
    VELTRIX_ENGINE_CONSTANT(IFGR_MAX)
    VELTRIX_ENGINE_CONSTANT(IFAGC_MIN)
    VELTRIX_ENGINE_CONSTANT(IFAGC_MAX)
    VELTRIX_ENGINE_CONSTANT(DEFAULT_CLIENTS)
    VELTRIX_ENGINE_CONSTANT(MAX_CLIENTS)
    VELTRIX_ENGINE_CONSTANT(MIN_SETPOINT)
    VELTRIX_ENGINE_CONSTANT(MAX_SETPOINT)
    VELTRIX_ENGINE_CONSTANT(MIN_AGCPARAMS)
    VELTRIX_ENGINE_CONSTANT(MAX_AGCPARAMS)
    VELTRIX_ENGINE_CONSTANT(MAX_DECAYTHRESHOLD)
#undef VELTRIX_ENGINE_CONSTANT
};

}  // namespace veltrix::native
