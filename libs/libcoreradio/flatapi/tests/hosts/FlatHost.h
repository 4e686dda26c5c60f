// What every host of the engine library that reaches it only through dlopen/dlsym shares, as a
// program of another language would reach it: the library's entries it calls, bound by name, and
// the recordings it plays from a file device.

#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/SignalGenerator.h"
#include "testing/WavFiles.h"

namespace flat_host {

// The handlers a host hands to the library's callback objects.
using AudioHost = void (*)(uint64_t, void*, uint32_t, uint32_t);
using FlagHost = void (*)(uint64_t, uint32_t);
using RdsHost = void (*)(uint64_t, int32_t, uint16_t, const char*, const char*, const char*, uint32_t);
using RowHost = void (*)(uint64_t, void*, uint32_t);
using IqHost = void (*)(void*, uint32_t);
using StatsHost = void (*)(uint64_t, uint32_t, uint32_t, uint32_t);

// One row per entry: symbol name, result type, and argument list in its own parentheses, so that
// the commas inside it reach X as a single macro argument. Engine expands the list twice, to
// declare the pointers and to bind them, so a new entry needs only a new row. The library's
// objects are passed as plain void*, so the compiler cannot tell a device from a receiver or a
// callback object; it does check handlers, since a director_connect row names the handler type it
// accepts.
#define FLAT_HOST_ENTRIES(X)                                                                            \
    X(new_CoreRadio, void*, (void))                                                                     \
    X(delete_CoreRadio, void, (void*))                                                                  \
    X(CoreRadio_OpenDevice, uint32_t, (void*, const char*, uint32_t, const char*, uint32_t, uint64_t*)) \
    X(CoreRadio_CloseDevice, uint32_t, (void*, uint64_t))                                               \
    X(CoreRadio_GetDevice, void*, (void*, uint64_t))                                                    \
    X(ICoreRadioDevice_Start, uint32_t, (void*))                                                        \
    X(ICoreRadioDevice_Stop, uint32_t, (void*))                                                         \
    X(ICoreRadioDevice_GetDeviceSampleRate, double, (void*))                                            \
    X(ICoreRadioDevice_SetDeviceSampleRate, uint32_t, (void*, double))                                  \
    X(ICoreRadioDevice_SetDeviceRepeatEnable, uint32_t, (void*, uint32_t))                              \
    X(ICoreRadioDevice_AddReceiver, uint32_t, (void*, uint64_t*))                                       \
    X(ICoreRadioDevice_RemoveReceiver, uint32_t, (void*, uint64_t))                                     \
    X(ICoreRadioDevice_StartReceiver, void, (void*, uint64_t))                                          \
    X(ICoreRadioDevice_StopReceiver, void, (void*, uint64_t))                                           \
    X(ICoreRadioDevice_GetReceiver, void*, (void*, uint64_t))                                           \
    X(ICoreRadioDevice_SetReceiverDemodulator, uint32_t, (void*, uint64_t, int32_t))                    \
    X(ICoreRadioDevice_SetReceiverTuneOffset, uint32_t, (void*, uint64_t, int64_t))                     \
    X(ICoreRadioDevice_SetReceiverBandwidth, uint32_t, (void*, uint64_t, uint32_t))                     \
    X(ICoreRadioDevice_SetReceiverAudioWfmStereoEnable, uint32_t, (void*, uint64_t, uint32_t))          \
    X(ICoreRadioDevice_SetReceiverAudioLimitersEnable, uint32_t, (void*, uint64_t, uint32_t))           \
    X(ICoreRadioDevice_SetReceiverRdsDecoderEnable, uint32_t, (void*, uint64_t, uint32_t))              \
    X(ICoreRadioDevice_ResetReceiverRdsDecoder, uint32_t, (void*, uint64_t))                            \
    X(ICoreRadioDevice_SetMainDisplayFftSize, void, (void*, uint32_t))                                  \
    X(ICoreRadioDevice_SetMainDisplayFftPerSecond, void, (void*, uint32_t))                             \
    X(ICoreRadioDevice_SetIqCallback, void, (void*, void*))                                             \
    X(ICoreRadioDevice_SetIqCallbackEnabled, void, (void*, uint32_t))                                   \
    X(ICoreRadioReceiver_IsStarted, uint32_t, (void*))                                                  \
    X(ICoreRadioReceiver_SetAudioCallback, void, (void*, void*))                                        \
    X(ICoreRadioReceiver_SetWfmStereoCallback, void, (void*, void*))                                    \
    X(ICoreRadioReceiver_SetRdsUpdateCallback, void, (void*, void*))                                    \
    X(ICoreRadioReceiver_SetMainDisplayFftCallback, void, (void*, void*))                               \
    X(ICoreRadioReceiver_SetDisplayFftCallback, void, (void*, void*))                                   \
    X(ICoreRadioReceiver_SetAudioFftCallback, void, (void*, void*))                                     \
    X(ICoreRadioReceiver_SetMpxFftCallback, void, (void*, void*))                                       \
    X(ICoreRadioReceiver_SetAuxDisplayFftEnabled, void, (void*, uint32_t))                              \
    X(ICoreRadioReceiver_SetAudioFftEnabled, void, (void*, uint32_t))                                   \
    X(ICoreRadioReceiver_SetMpxFftEnabled, void, (void*, uint32_t))                                     \
    X(ICoreRadioReceiver_SetAuxDisplayFftPerSecond, void, (void*, uint32_t))                            \
    X(ICoreRadioReceiver_SetAuxDisplayFftOutputWidth, void, (void*, uint32_t))                          \
    X(ICoreRadioReceiver_SetAuxDisplayFftSize, void, (void*, uint32_t))                                 \
    X(ICoreRadioReceiver_SetAuxDisplayFftTopLevel, void, (void*, int32_t))                              \
    X(ICoreRadioReceiver_SetAuxDisplayFftBottomLevel, void, (void*, int32_t))                           \
    X(ICoreRadioReceiver_SetAuxDisplayPreFilterEnable, void, (void*, uint32_t))                         \
    X(ICoreRadioReceiver_SetAuxDisplayCenterOffset, void, (void*, int64_t, uint32_t))                   \
    X(ICoreRadioReceiver_GetInputSampleRate, double, (void*))                                           \
    X(new_ICoreRadioReceiverAudioCallback, void*, (void))                                               \
    X(delete_ICoreRadioReceiverAudioCallback, void, (void*))                                            \
    X(ICoreRadioReceiverAudioCallback_director_connect, void, (void*, AudioHost))                       \
    X(new_ICoreRadioReceiverWfmStereoCallback, void*, (void))                                           \
    X(delete_ICoreRadioReceiverWfmStereoCallback, void, (void*))                                        \
    X(ICoreRadioReceiverWfmStereoCallback_director_connect, void, (void*, FlagHost))                    \
    X(new_ICoreRadioReceiverRdsUpdateCallback, void*, (void))                                           \
    X(delete_ICoreRadioReceiverRdsUpdateCallback, void, (void*))                                        \
    X(ICoreRadioReceiverRdsUpdateCallback_director_connect, void, (void*, RdsHost))                     \
    X(new_ICoreRadioReceiverMainDisplayFftCallback, void*, (void))                                      \
    X(delete_ICoreRadioReceiverMainDisplayFftCallback, void, (void*))                                   \
    X(ICoreRadioReceiverMainDisplayFftCallback_director_connect, void, (void*, RowHost))                \
    X(new_ICoreRadioReceiverFftCallback, void*, (void))                                                 \
    X(delete_ICoreRadioReceiverFftCallback, void, (void*))                                              \
    X(ICoreRadioReceiverFftCallback_director_connect, void, (void*, RowHost))                           \
    X(new_ICoreRadioReceiverAudioFftCallback, void*, (void))                                            \
    X(delete_ICoreRadioReceiverAudioFftCallback, void, (void*))                                         \
    X(ICoreRadioReceiverAudioFftCallback_director_connect, void, (void*, RowHost))                      \
    X(new_ICoreRadioReceiverMpxFftCallback, void*, (void))                                              \
    X(delete_ICoreRadioReceiverMpxFftCallback, void, (void*))                                           \
    X(ICoreRadioReceiverMpxFftCallback_director_connect, void, (void*, RowHost))                        \
    X(new_ICoreRadioDeviceIqCallback, void*, (void))                                                    \
    X(delete_ICoreRadioDeviceIqCallback, void, (void*))                                                 \
    X(ICoreRadioDeviceIqCallback_director_connect, void, (void*, IqHost))                               \
    X(CoreRadio_GetLastOpenError, char*, (void*))                                                       \
    X(CoreRadio_SetAudioMasterMute, void, (void*, uint32_t))                                            \
    X(ICoreRadioDevice_SetReceiverAudioVolume, uint32_t, (void*, uint64_t, uint32_t))                   \
    X(ICoreRadioDevice_SetReceiverAudioMute, uint32_t, (void*, uint64_t, uint32_t))                     \
    X(SWIGRegisterStringCallback_coreradiobackend, void, (char* (*)(const char*)))                      \
    X(ICoreRadioReceiver_SetPlaybackStatsCallback, void, (void*, void*))                                \
    X(new_ICoreRadioReceiverPlaybackStatsCallback, void*, (void))                                       \
    X(delete_ICoreRadioReceiverPlaybackStatsCallback, void, (void*))                                    \
    X(ICoreRadioReceiverPlaybackStatsCallback_director_connect, void, (void*, StatsHost))

// The library's entries, bound by name; an entry the library does not export fails the load.
struct Engine {
// Makes each row a data member that is called like the function it names. The row for
// CoreRadio_CloseDevice becomes uint32_t(*CoreRadio_CloseDevice) (void*, uint64_t) = nullptr, so a
// call with the wrong number of arguments does not compile.
#define FLAT_HOST_DECLARE_ENTRY(name, result, arguments) result(*name) arguments = nullptr;
    // All of these pointers are null until Load has bound them, so no entry may be called before
    // that.
    FLAT_HOST_ENTRIES(FLAT_HOST_DECLARE_ENTRY)
#undef FLAT_HOST_DECLARE_ENTRY
    void* library = nullptr;

    // Opens the library and then fills the pointers in the order of the list, throwing
    // std::runtime_error at the first failure. It must have returned before a host calls any
    // entry; the receiver order tests do this once for the whole suite, before the first fixture
    // is set up. Nothing here closes the library again, so the bound addresses stay usable for the
    // rest of the process.
    void Load(const char* path) {
        // RTLD_NOW resolves the library's own undefined functions at once, so a missing dependency
        // fails here and not at some later call in the middle of a test. RTLD_LOCAL keeps its
        // symbols out of the lookup for libraries loaded afterwards, which leaves the handle as
        // the way to reach them.
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // dlerror describes the latest dl failure and clears it when read, so it is read here
            // before any other dl call is made.
            throw std::runtime_error(std::string("cannot load the engine: ") + dlerror());
        }
// The member and the string looked up come from the same token, so they cannot drift apart: a row
// turns into Bind(CoreRadio_CloseDevice, "CoreRadio_CloseDevice").
#define FLAT_HOST_BIND_ENTRY(name, result, arguments) Bind(name, #name);
        // A throw part way through leaves the earlier rows bound and, on a first load, the later
        // ones still null, so an Engine whose Load threw must not be used.
        FLAT_HOST_ENTRIES(FLAT_HOST_BIND_ENTRY)
#undef FLAT_HOST_BIND_ENTRY
    }

    // F is deduced from the member, which gives the cast below exactly the pointer type declared
    // by the row. The reference is needed for the address to be stored in the member and not in a
    // copy.
    template <typename F>
    void Bind(F& entry, const char* name) {
        void* address = dlsym(library, name);
        // A symbol may in principle have the value null, but an exported function does not, so a
        // null result is enough to mean missing and dlerror need not be consulted.
        if (address == nullptr) {
            throw std::runtime_error(std::string("entry not exported: ") + name);
        }
        // POSIX requires this conversion from an object pointer to a function pointer to work for
        // dlsym. The symbol carries no signature, so nothing compares the row's types with the
        // library's: a row that disagrees still binds, and calling it is undefined behaviour.
        entry = reinterpret_cast<F>(address);
    }
};

#undef FLAT_HOST_ENTRIES

// Gives all callers the same Engine, so one Load serves every test in the program. Asking for it
// does not load anything.
inline Engine& Kestrune() {
    // A static local of an inline function is one object across all source files that include this
    // header, and its construction on first use is thread-safe.
    static Engine engine;
    return engine;
}

// Writes tenths of a second of the generator's signal to a 16-bit IQ recording tuned to centreHz.
inline void WriteIqRecording(const std::string& path, veltrix::testing::SignalGenerator& generator,
                             uint32_t rate, uint32_t centreHz, int tenths) {
    using namespace veltrix::testing;
    IqWavOptions options;
    // This has to be the rate the generator was built for, as nothing here resamples. A station
    // 200000 Hz off the centre, generated at 1000000 samples per second but labelled 500000, would
    // be read as lying 100000 Hz off.
    options.sampleRate = rate;
    options.format = WavSampleFormat::S16;
    // The generator works with offsets from the centre, and only this field ties them to real
    // frequencies: with a centre of 96000000, an offset of -200000 stands for 95800000 Hz.
    options.centreFrequencyHz = centreHz;
    IqWavWriter writer(path, options);
    // A tenth of a second of samples, 100000 at a rate of 1000000. The division drops any
    // remainder, so a rate that is not a multiple of 10 gives a slightly shorter recording.
    std::vector<complex_t> block(rate / 10);
    // One buffer is reused for every block, so memory does not grow with the length. The order
    // tests pass 30 tenths: 30 blocks of 100000 samples make 3 seconds. Zero or a negative count
    // writes no samples.
    for (int i = 0; i < tenths; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    // Finishes the recording before returning, because the caller goes on to open it by its path.
    // An exception from the loop skips this call.
    writer.Close();
}

}  // namespace flat_host
