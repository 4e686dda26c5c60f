// A stand-in for libKestrune.so that exports only the three registrations and the 30 constant
// getters, and counts every call. Tests load it in place of the engine to see how the bridge
// binds: what it asks for, how often and in which order.

#include <atomic>
#include <cstdlib>
#include <cstring>

#define STUB_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> registrations[3];
constexpr int kLogSize = 4096;
std::atomic<int> logLength{0};
int getterLog[kLogSize];

void Record(int getter) {
    const int at = logLength.fetch_add(1);
    if (at < kLogSize) {
        getterLog[at] = getter;
    }
}

using StringFactory = char* (*)(const char*);
std::atomic<StringFactory> factory{nullptr};

char* MakeText(const char* text) {
    StringFactory f = factory.load();
    return f ? f(text) : nullptr;
}

}  // namespace

using ErrorCallback = void (*)(const char*);
using ArgumentCallback = void (*)(const char*, const char*);

STUB_ENTRY void SWIGRegisterExceptionCallbacks_coreradiobackend(ErrorCallback, ErrorCallback, ErrorCallback,
                                                                ErrorCallback, ErrorCallback, ErrorCallback,
                                                                ErrorCallback, ErrorCallback, ErrorCallback,
                                                                ErrorCallback, ErrorCallback) {
    registrations[0].fetch_add(1);
}
STUB_ENTRY void SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(ArgumentCallback, ArgumentCallback,
                                                                        ArgumentCallback) {
    registrations[1].fetch_add(1);
}
STUB_ENTRY void SWIGRegisterStringCallback_coreradiobackend(StringFactory f) {
    factory.store(f);
    registrations[2].fetch_add(1);
}

// The getters in the order the engine publishes the constants; each returns its position (or its
// position as text), so a reader can tell the values apart.
#define STUB_INT(index, name)     \
    STUB_ENTRY int name##_get() { \
        Record(index);            \
        return 1000 + index;      \
    }
#define STUB_TEXT(index, name)           \
    STUB_ENTRY char* name##_get() {      \
        Record(index);                   \
        return MakeText("text " #index); \
    }
STUB_INT(0, TCPPORT_MIN)
STUB_INT(1, TCPPORT_MAX)
STUB_TEXT(2, DEFAULT_PORT)
STUB_TEXT(3, DEFAULT_IP)
STUB_TEXT(4, DEFAULT_SAMPLERATE)
STUB_TEXT(5, DEFAULT_FREQUENCY)
STUB_TEXT(6, DEFAULT_BIAST)
STUB_TEXT(7, DEFAULT_ANTENNA)
STUB_TEXT(8, DEFAULT_RFNOTCH)
STUB_TEXT(9, DEFAULT_DABNOTCH)
STUB_TEXT(10, DEFAULT_LNASTATE)
STUB_TEXT(11, DEFAULT_IFGR)
STUB_TEXT(12, DEFAULT_IFAGC)
STUB_TEXT(13, DEFAULT_SETPOINT)
STUB_TEXT(14, DEFAULT_AGCATTACK)
STUB_TEXT(15, DEFAULT_AGCDECAY)
STUB_TEXT(16, DEFAULT_AGCDECAYDELAY)
STUB_TEXT(17, DEFAULT_AGCDECAYTHRESHOLD)
STUB_TEXT(18, DEFAULT_PPMCORRECTION)
STUB_INT(19, IFGR_MIN)
STUB_INT(20, IFGR_MAX)
STUB_INT(21, IFAGC_MIN)
STUB_INT(22, IFAGC_MAX)
STUB_TEXT(23, DEFAULT_CLIENTS)
STUB_INT(24, MAX_CLIENTS)
STUB_INT(25, MIN_SETPOINT)
STUB_INT(26, MAX_SETPOINT)
STUB_INT(27, MIN_AGCPARAMS)
STUB_INT(28, MAX_AGCPARAMS)
STUB_INT(29, MAX_DECAYTHRESHOLD)

// What the tests read back.
STUB_ENTRY int KestruneStubRegistrations(int which) {
    return registrations[which].load();
}
STUB_ENTRY int KestruneStubGetterLog(int* out, int capacity) {
    const int length = logLength.load();
    for (int i = 0; i < length && i < capacity && i < kLogSize; ++i) {
        out[i] = getterLog[i];
    }
    return length;
}
