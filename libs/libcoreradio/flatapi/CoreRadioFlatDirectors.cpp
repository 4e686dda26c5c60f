// Flat entries of the 21 callback interfaces: each interface gets a director made, deleted,
// invoked (through the virtual Execute or the interface's own one) and connected to a host
// function. The five entries are the same for every interface but for the interface's name and
// the flat form of Execute's arguments, so one definition below makes them all.

#include <tuple>
#include <type_traits>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneDeviceEntries.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceDisconnectedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceIqCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceParamsChangedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioDeviceRemoteInformationCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverAudioCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverAudioFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverDisconnectedCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverGainCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverHdrModeCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverMainDisplayFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverMpxFftCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverOverloadCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverPlaybackStatsCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverPowerMeasurementCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverRdsConstellationCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverRdsUpdateCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverSamOffsetCallback.h"
#include "flatapi/SwigDirector_ICoreRadioReceiverWfmStereoCallback.h"

namespace {

using kestrune::flat::FlatArgument;
using kestrune::flat::Self;

// The body of the Execute entries: the object checked (a null one is reported with className),
// the flat arguments converted back in order (so a null text is reported before anything is
// called), and Execute called through the virtual call or, with ownExecute, the interface's own.
template <bool ownExecute, typename Interface, typename Operation = decltype(&Interface::Execute)>
struct ExecuteEntry;

// Matching on the member pointer type takes Execute's signature apart: Args become its exact
// parameter types, so the flat parameters and the conversions below follow from the interface
// itself. It fits an Execute that returns void, is not const and has no overloads; for another
// signature the primary template stays without a definition and the entry does not compile.
template <bool ownExecute, typename Interface, typename... Args>
struct ExecuteEntry<ownExecute, Interface, void (Interface::*)(Args...)> {
    // The pack flat holds one value for each parameter of Execute, in its flat type. For an
    // Execute(uint64_t, bool) it is a uint64_t and an unsigned int, and a 2 passed as the second
    // reaches Execute as true.
    static void Run(Interface* object, const char* className, typename FlatArgument<Args>::Flat... flat) {
        // The object is checked ahead of the conversions, so when both the object and a text are
        // null, it is the object that gets reported.
        Interface& callback = Self(object, className);
        // The braces matter: a braced list is evaluated from left to right, while the order of
        // arguments in a parenthesised call is unspecified, so with several null texts the first
        // one is reported. std::decay_t turns const std::string& into std::string, which makes the
        // tuple own the text; a reference element would be left pointing at the temporary that
        // FromFlat returned.
        std::tuple<std::decay_t<Args>...> arguments{FlatArgument<Args>::FromFlat(flat)...};
        // std::apply spreads the tuple over the lambda's parameters. The tuple is passed as an
        // lvalue, which auto& needs in order to bind to its elements, and the converted texts live
        // in it until Execute has returned, but not longer.
        std::apply(
            [&callback](auto&... argument) {
                // The choice is made at compile time, so an instantiation holds just one of the
                // two calls.
                if constexpr (ownExecute) {
                    // Naming the class turns virtual dispatch off, so a connected host function is
                    // not called here. A host function can therefore ask for the interface's own
                    // behaviour on the same object without ending up in itself again, which the
                    // virtual call would cause.
                    callback.Interface::Execute(argument...);
                } else {
                    // On a director this arrives in CoreRadioFlatDirector::Execute, which calls
                    // the connected host function or, without one, the interface's own Execute.
                    // The arguments are made flat a second time on that way, so a bool that came
                    // in as 2 reaches the host function as 1.
                    callback.Execute(argument...);
                }
            },
            arguments);
    }
};

// The body of the director_connect entries: an object made by another class than the director is
// left alone.
template <typename Director>
void ConnectDirector(typename Director::Interface* object, const char* className,
                     typename Director::HostFunction function) {
    // Self comes first because dynamic_cast gives null for a null pointer too, and a missing
    // object would then pass silently like an object of another class. The cast is needed since
    // the host holds a pointer to the interface, which knows nothing of the director's function
    // pointer.
    if (auto* director = dynamic_cast<Director*>(&Self(object, className))) {
        // A null function is passed on as it is and disconnects the host, after which the virtual
        // Execute falls back to the interface's own.
        director->swig_connect_director(function);
    }
}

}  // namespace

// Removes the parentheses around a list. The lists have to be parenthesised to pass through
// KESTRUNE_DIRECTOR_ENTRIES as one argument despite their commas; written before such a list, this
// macro turns (line, count) into line, count.
#define KESTRUNE_DIRECTOR_UNPACK(...) __VA_ARGS__

// The five entries of interface I; PARAMETERS is the flat argument list of its Execute (after the
// object), ARGUMENTS the names in it. The Execute entries take what the host function takes.
#define KESTRUNE_DIRECTOR_ENTRIES(I, PARAMETERS, ARGUMENTS)                                                 \
    static_assert(                                                                                          \
        std::is_same_v<SwigDirector_##I::HostFunction, void (*)(KESTRUNE_DIRECTOR_UNPACK PARAMETERS)>);     \
    KESTRUNE_ENTRY I* new_##I() {                                                                           \
        return KESTRUNE_CALL({ return static_cast<I*>(new SwigDirector_##I()); });                          \
    }                                                                                                       \
    KESTRUNE_ENTRY void delete_##I(I* object) {                                                             \
        KESTRUNE_CALL({ delete object; });                                                                  \
    }                                                                                                       \
    KESTRUNE_ENTRY void I##_Execute(I* object, KESTRUNE_DIRECTOR_UNPACK PARAMETERS) {                       \
        KESTRUNE_CALL(                                                                                      \
            { ExecuteEntry<false, I>::Run(object, #I " * is null", KESTRUNE_DIRECTOR_UNPACK ARGUMENTS); }); \
    }                                                                                                       \
    KESTRUNE_ENTRY void I##_ExecuteSwigExplicit##I(I* object, KESTRUNE_DIRECTOR_UNPACK PARAMETERS) {        \
        KESTRUNE_CALL(                                                                                      \
            { ExecuteEntry<true, I>::Run(object, #I " * is null", KESTRUNE_DIRECTOR_UNPACK ARGUMENTS); });  \
    }                                                                                                       \
    KESTRUNE_ENTRY void I##_director_connect(I* object, SwigDirector_##I::HostFunction callback) {          \
        KESTRUNE_CALL({ ConnectDirector<SwigDirector_##I>(object, #I " * is null", callback); });           \
    }

// The interface's name becomes part of the exported names and of the null message: this use makes
// new_ICoreRadioReceiverFftCallback, ICoreRadioReceiverFftCallback_Execute and the text
// "ICoreRadioReceiverFftCallback * is null". The static_assert compares the types in PARAMETERS
// with those derived from Execute, so a changed Execute stops the build until its list here
// follows. It does not look at ARGUMENTS, which are passed on by position: swapping two names of
// the same type, such as lengthSeconds and positionSeconds further down, would compile and
// exchange the values.
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverFftCallback, (uint64_t receiverId, void* line, uint32_t count),
                          (receiverId, line, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverAudioFftCallback,
                          (uint64_t receiverId, void* line, uint32_t count), (receiverId, line, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverMpxFftCallback, (uint64_t receiverId, void* line, uint32_t count),
                          (receiverId, line, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverAudioCallback,
                          (uint64_t receiverId, void* samples, uint32_t count, unsigned int muted),
                          (receiverId, samples, count, muted))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverMainDisplayFftCallback,
                          (uint64_t receiverId, void* line, uint32_t count), (receiverId, line, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverPowerMeasurementCallback,
                          (uint64_t receiverId, float sMeter, float powerDbm, float aboveNoise),
                          (receiverId, sMeter, powerDbm, aboveNoise))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverGainCallback,
                          (uint64_t receiverId, float gain, uint32_t gainReduction),
                          (receiverId, gain, gainReduction))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverOverloadCallback, (uint64_t receiverId, unsigned int overloaded),
                          (receiverId, overloaded))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverHdrModeCallback, (uint64_t receiverId, unsigned int hdr),
                          (receiverId, hdr))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverDisconnectedCallback, (uint64_t receiverId), (receiverId))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverPlaybackStatsCallback,
                          (uint64_t receiverId, uint32_t lengthSeconds, uint32_t positionSeconds,
                           unsigned int ended),
                          (receiverId, lengthSeconds, positionSeconds, ended))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverWfmStereoCallback, (uint64_t receiverId, unsigned int stereo),
                          (receiverId, stereo))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverRdsConstellationCallback,
                          (uint64_t receiverId, void* points, uint32_t count), (receiverId, points, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverRdsUpdateCallback,
                          (uint64_t receiverId, int32_t type, uint16_t pi, const char* programService,
                           const char* radioText, const char* programType, unsigned int isAText),
                          (receiverId, type, pi, programService, radioText, programType, isAText))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioReceiverSamOffsetCallback, (uint64_t receiverId, float offsetHz),
                          (receiverId, offsetHz))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceFftCallback, (void* line, uint32_t count), (line, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceIqCallback, (void* samples, uint32_t count), (samples, count))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceDisconnectedCallback, (uint32_t reason), (reason))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceRemoteInformationCallback,
                          (uint32_t usersCount, uint32_t queuePosition, uint32_t ethernetLinkSpeed,
                           int32_t wifiRssi),
                          (usersCount, queuePosition, ethernetLinkSpeed, wifiRssi))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceNetworkStatisticsCallback,
                          (uint64_t bitrate, uint32_t roundTripTime), (bitrate, roundTripTime))
KESTRUNE_DIRECTOR_ENTRIES(ICoreRadioDeviceParamsChangedCallback, (int32_t which), (which))
