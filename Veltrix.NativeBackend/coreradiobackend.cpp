#include "coreradiobackend.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "SWIGPendingException.h"

namespace veltrix::native {

namespace {

constexpr const char* kLibraryName = "Kestrune";

std::atomic<void*> libraryHandle{nullptr};
std::atomic<int> loadAttempts{0};

// The library has no path of its own: the loader's search finds it (LD_LIBRARY_PATH, then the
// program's RUNPATH, which names $ORIGIN, then the system folders). This runs in code linked into
// the program, so it is the program's RUNPATH that counts.
void* LoadLibrary() {
    loadAttempts.fetch_add(1, std::memory_order_relaxed);
    const std::string name = kLibraryName;
    const std::string tries[] = {name + ".so", "lib" + name + ".so", name, "lib" + name};
    std::vector<std::string> messages;
    for (const auto& file : tries) {
        // dlmopen into the base namespace is dlopen, but it is never wrapped: the sanitizers
        // interpose dlopen, and the loader would then take their runtime for the caller and
        // search with its run path instead of the program's.
        if (void* handle = dlmopen(LM_ID_BASE, file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            return handle;
        }
        const char* error = dlerror();
        std::string message = error ? error : file + ": unknown loader error";
        if (std::find(messages.begin(), messages.end(), message) == messages.end()) {
            messages.push_back(std::move(message));
        }
    }
    throw LibraryNotFoundError(name, std::move(messages));
}

void* LibraryHandle() {
    void* handle = libraryHandle.load(std::memory_order_acquire);
    if (handle != nullptr) {
        return handle;
    }
    void* loaded = LoadLibrary();
    if (!libraryHandle.compare_exchange_strong(handle, loaded, std::memory_order_acq_rel)) {
        dlclose(loaded);
        return handle;
    }
    return loaded;
}

// The callbacks that the engine calls on the thread inside an entry. Nothing may unwind into the
// engine, so each one catches everything; the raise operations retrieve first, so Set cannot
// refuse, and an allocation failure is the only thing that could be dropped here.
template <typename Error>
void SetPending(const char* message, const char* parameter, bool foldInner) noexcept {
    try {
        auto earlier = SWIGPendingException::Retrieve();
        std::optional<std::string> text;
        if (message) {
            text = message;
        }
        std::optional<std::string> name;
        if (parameter) {
            name = parameter;
        }
        std::shared_ptr<const EngineError> error;
        if (foldInner) {
            if (earlier) {
                text = text.value_or("") + " Inner Exception: " + earlier->Message().value_or("");
            }
            error = std::make_shared<Error>(std::move(text), std::move(name));
        } else {
            error = std::make_shared<Error>(std::move(text), std::move(name), std::move(earlier));
        }
        SWIGPendingException::Set(std::move(error));
    } catch (...) {
    }
}

extern "C" {

static void SetPendingApplicationException(const char* m) noexcept {
    SetPending<ApplicationError>(m, nullptr, false);
}
static void SetPendingArithmeticException(const char* m) noexcept {
    SetPending<ArithmeticError>(m, nullptr, false);
}
static void SetPendingDivideByZeroException(const char* m) noexcept {
    SetPending<DivideByZeroError>(m, nullptr, false);
}
static void SetPendingIndexOutOfRangeException(const char* m) noexcept {
    SetPending<IndexOutOfRangeError>(m, nullptr, false);
}
static void SetPendingInvalidCastException(const char* m) noexcept {
    SetPending<InvalidCastError>(m, nullptr, false);
}
static void SetPendingInvalidOperationException(const char* m) noexcept {
    SetPending<InvalidOperationError>(m, nullptr, false);
}
static void SetPendingIOException(const char* m) noexcept {
    SetPending<IOError>(m, nullptr, false);
}
static void SetPendingNullReferenceException(const char* m) noexcept {
    SetPending<NullReferenceError>(m, nullptr, false);
}
static void SetPendingOutOfMemoryException(const char* m) noexcept {
    SetPending<OutOfMemoryError>(m, nullptr, false);
}
static void SetPendingOverflowException(const char* m) noexcept {
    SetPending<OverflowError>(m, nullptr, false);
}
static void SetPendingSystemException(const char* m) noexcept {
    SetPending<SystemError>(m, nullptr, false);
}
static void SetPendingArgumentException(const char* m, const char* p) noexcept {
    SetPending<ArgumentError>(m, p, false);
}
static void SetPendingArgumentNullException(const char* m, const char* p) noexcept {
    SetPending<ArgumentNullError>(m, p, true);
}
static void SetPendingArgumentOutOfRangeException(const char* m, const char* p) noexcept {
    SetPending<ArgumentOutOfRangeError>(m, p, true);
}

// Every text result of the engine is a copy made here, freed by the stub that receives it.
static char* CreateString(const char* text) noexcept {
    return text ? strdup(text) : nullptr;
}

}  // extern "C"

std::exception_ptr RunInitialisation() noexcept {
    try {
        coreradiobackend::SWIGRegisterExceptionCallbacks_coreradiobackend(
            SetPendingApplicationException, SetPendingArithmeticException, SetPendingDivideByZeroException,
            SetPendingIndexOutOfRangeException, SetPendingInvalidCastException,
            SetPendingInvalidOperationException, SetPendingIOException, SetPendingNullReferenceException,
            SetPendingOutOfMemoryException, SetPendingOverflowException, SetPendingSystemException);
        coreradiobackend::SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(
            SetPendingArgumentException, SetPendingArgumentNullException,
            SetPendingArgumentOutOfRangeException);
        coreradiobackend::SWIGRegisterStringCallback_coreradiobackend(CreateString);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

namespace binding {

// A function-local static: its initialisation runs once, and threads arriving meanwhile wait. The
// outcome, failure included, is kept, so a missing library is looked for only once.
void EnsureInitialised() {
    static const std::exception_ptr failure = RunInitialisation();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void* Bind(std::atomic<void*>& slot, const char* name) {
    void* handle = LibraryHandle();
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        // The slot stays empty, so the next call looks again.
        throw EntryNotFoundError(name, kLibraryName);
    }
    slot.store(address, std::memory_order_release);
    return address;
}

std::optional<std::string> TakeText(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result(text);
    std::free(text);
    return result;
}

int LoadAttempts() {
    return loadAttempts.load(std::memory_order_relaxed);
}

}  // namespace binding

namespace {

std::string ConstantText(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

struct ConstantsState {
    EngineConstants values{};
    std::exception_ptr failure;
};

ConstantsState FillConstants() noexcept {
    ConstantsState state;
    try {
        using B = coreradiobackend;
        auto& v = state.values;
        v.TCPPORT_MIN = B::TCPPORT_MIN_get();
        v.TCPPORT_MAX = B::TCPPORT_MAX_get();
        v.DEFAULT_PORT = ConstantText(B::DEFAULT_PORT_get());
        v.DEFAULT_IP = ConstantText(B::DEFAULT_IP_get());
        v.DEFAULT_SAMPLERATE = ConstantText(B::DEFAULT_SAMPLERATE_get());
        v.DEFAULT_FREQUENCY = ConstantText(B::DEFAULT_FREQUENCY_get());
        v.DEFAULT_BIAST = ConstantText(B::DEFAULT_BIAST_get());
        v.DEFAULT_ANTENNA = ConstantText(B::DEFAULT_ANTENNA_get());
        v.DEFAULT_RFNOTCH = ConstantText(B::DEFAULT_RFNOTCH_get());
        v.DEFAULT_DABNOTCH = ConstantText(B::DEFAULT_DABNOTCH_get());
        v.DEFAULT_LNASTATE = ConstantText(B::DEFAULT_LNASTATE_get());
        v.DEFAULT_IFGR = ConstantText(B::DEFAULT_IFGR_get());
        v.DEFAULT_IFAGC = ConstantText(B::DEFAULT_IFAGC_get());
        v.DEFAULT_SETPOINT = ConstantText(B::DEFAULT_SETPOINT_get());
        v.DEFAULT_AGCATTACK = ConstantText(B::DEFAULT_AGCATTACK_get());
        v.DEFAULT_AGCDECAY = ConstantText(B::DEFAULT_AGCDECAY_get());
        v.DEFAULT_AGCDECAYDELAY = ConstantText(B::DEFAULT_AGCDECAYDELAY_get());
        v.DEFAULT_AGCDECAYTHRESHOLD = ConstantText(B::DEFAULT_AGCDECAYTHRESHOLD_get());
        v.DEFAULT_PPMCORRECTION = ConstantText(B::DEFAULT_PPMCORRECTION_get());
        v.IFGR_MIN = B::IFGR_MIN_get();
        v.IFGR_MAX = B::IFGR_MAX_get();
        v.IFAGC_MIN = B::IFAGC_MIN_get();
        v.IFAGC_MAX = B::IFAGC_MAX_get();
        v.DEFAULT_CLIENTS = ConstantText(B::DEFAULT_CLIENTS_get());
        v.MAX_CLIENTS = B::MAX_CLIENTS_get();
        v.MIN_SETPOINT = B::MIN_SETPOINT_get();
        v.MAX_SETPOINT = B::MAX_SETPOINT_get();
        v.MIN_AGCPARAMS = B::MIN_AGCPARAMS_get();
        v.MAX_AGCPARAMS = B::MAX_AGCPARAMS_get();
        v.MAX_DECAYTHRESHOLD = B::MAX_DECAYTHRESHOLD_get();
    } catch (...) {
        state.failure = std::current_exception();
    }
    return state;
}

}  // namespace

const EngineConstants& coreradiobackend::Constants() {
    static const ConstantsState state = FillConstants();
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    return state.values;
}

}  // namespace veltrix::native
