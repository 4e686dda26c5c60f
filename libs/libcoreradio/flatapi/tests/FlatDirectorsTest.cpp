// The directors of the callback interfaces through their flat entries: made, invoked, connected,
// disconnected and deleted; how each kind of argument reaches the host function.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "flatapi/KestruneDeviceEntries.h"
#include "interfaces/CoreRadioCallbackInvoke.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace flat_directors_test {

namespace {

// Argument errors reported through the registered callbacks during one test.
struct Reports {
    // Static because the registered callbacks are plain function pointers with no context to carry
    // an object. The list is therefore shared by every test of the process, and a test has to call
    // Register first to be free of messages left by an earlier one.
    static inline std::vector<std::string> nullMessages;
    static void ArgumentNull(const char* message, const char*) {
        // A null message is kept as an empty text, since building a std::string from a null
        // pointer is undefined.
        nullMessages.emplace_back(message ? message : "");
    }
    // The other two kinds land in the same list under a marker. An empty list thus rules out a
    // report of any of the three kinds, and a comparison with "null string" fails when the wrong
    // kind was raised.
    static void Other(const char*, const char*) { nullMessages.emplace_back("<other>"); }
    static void Register() {
        nullMessages.clear();
        // The null-argument callback takes the middle slot of the three; swapping the order would
        // turn the expected messages into "<other>".
        SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(&Other, &ArgumentNull, &Other);
    }
};

// A host function of any director's signature: counts its calls and keeps the last arguments.
template <typename F>
struct HostProbe;
// The specialisation takes the director's HostFunction type apart into its parameter list, so Call
// has exactly that signature and &Probe::Call connects without a cast. The state belongs to the
// signature, not to the director: interfaces with equal signatures share one probe.
template <typename... A>
struct HostProbe<void (*)(A...)> {
    static inline int calls = 0;
    // Pointers are kept as bare addresses. What they point to is not copied, so a test may compare
    // the address later but should not rely on the contents.
    static inline std::tuple<std::decay_t<A>...> last;
    static void Call(A... args) {
        ++calls;
        last = std::tuple<std::decay_t<A>...>(args...);
    }
};

// Chooses values that an entry accepts and that still tell something: text must not be null,
// because the entries that take text refuse null and call nothing, while 2 is a non-zero flag
// value other than 1.
template <typename T>
T SampleArgument() {
    // This test has to come before the general pointer test, which also matches const char* and
    // would hand over nullptr.
    if constexpr (std::is_same_v<T, const char*>) {
        return "text";
    } else if constexpr (std::is_pointer_v<T>) {
        return nullptr;
    } else {
        return T(2);
    }
}

// Calls an Execute entry (void(*)(I*, A...)) with a sample value for every argument.
template <typename F>
struct ExecuteCaller;
// Splits an entry's type into the object pointer and the remaining parameters, so that only the
// latter are filled with samples.
template <typename I, typename... A>
struct ExecuteCaller<void (*)(I*, A...)> {
    // The pack expands to one sample per parameter. An entry taking (I*, uint64_t, const char*,
    // float) would be called as entry(object, 2, "text", 2.0f).
    static void Call(void (*entry)(I*, A...), I* object) { entry(object, SampleArgument<A>()...); }
};

// The entries are template arguments declared auto, so each keeps its own exact signature and a
// director whose entries do not fit together fails to compile.
template <typename DirectorT, auto NewEntry, auto DeleteEntry, auto ExecuteEntry, auto ExplicitEntry,
          auto ConnectEntry>
struct DirectorEntries {
    using Director = DirectorT;
    using Probe = HostProbe<typename Director::HostFunction>;
    static auto New() { return NewEntry(); }
    template <typename I>
    static void Delete(I* object) {
        DeleteEntry(object);
    }
    template <typename I>
    static void Execute(I* object) {
        // decltype of an auto template argument gives the plain function pointer type, which is
        // what the specialisation of ExecuteCaller matches.
        ExecuteCaller<decltype(ExecuteEntry)>::Call(ExecuteEntry, object);
    }
    template <typename I>
    static void ExecuteExplicit(I* object) {
        ExecuteCaller<decltype(ExplicitEntry)>::Call(ExplicitEntry, object);
    }
    template <typename I>
    static void Connect(I* object, typename Director::HostFunction function) {
        ConnectEntry(object, function);
    }
};

// Builds the names by token pasting. For ICoreRadioDeviceIqCallback it declares
// ICoreRadioDeviceIqCallbackEntries, which uses new_ICoreRadioDeviceIqCallback and, for the
// explicit call, ICoreRadioDeviceIqCallback_ExecuteSwigExplicitICoreRadioDeviceIqCallback.
#define KESTRUNE_DIRECTOR(I)                                                                   \
    struct I##Entries : DirectorEntries<SwigDirector_##I, &new_##I, &delete_##I, &I##_Execute, \
                                        &I##_ExecuteSwigExplicit##I, &I##_director_connect> {  \
        static constexpr const char* kName = #I;                                               \
    };
// A line here only declares the struct. The interface is tested once its Entries type also stands
// in AllDirectors below, so a new one needs both.
KESTRUNE_DIRECTOR(ICoreRadioReceiverFftCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverAudioFftCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverMpxFftCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverAudioCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverMainDisplayFftCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverPowerMeasurementCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverGainCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverOverloadCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverHdrModeCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverDisconnectedCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverPlaybackStatsCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverWfmStereoCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverRdsConstellationCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverRdsUpdateCallback)
KESTRUNE_DIRECTOR(ICoreRadioReceiverSamOffsetCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceFftCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceIqCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceDisconnectedCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceRemoteInformationCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceNetworkStatisticsCallback)
KESTRUNE_DIRECTOR(ICoreRadioDeviceParamsChangedCallback)

using AllDirectors = ::testing::Types<
    ICoreRadioReceiverFftCallbackEntries, ICoreRadioReceiverAudioFftCallbackEntries,
    ICoreRadioReceiverMpxFftCallbackEntries, ICoreRadioReceiverAudioCallbackEntries,
    ICoreRadioReceiverMainDisplayFftCallbackEntries, ICoreRadioReceiverPowerMeasurementCallbackEntries,
    ICoreRadioReceiverGainCallbackEntries, ICoreRadioReceiverOverloadCallbackEntries,
    ICoreRadioReceiverHdrModeCallbackEntries, ICoreRadioReceiverDisconnectedCallbackEntries,
    ICoreRadioReceiverPlaybackStatsCallbackEntries, ICoreRadioReceiverWfmStereoCallbackEntries,
    ICoreRadioReceiverRdsConstellationCallbackEntries, ICoreRadioReceiverRdsUpdateCallbackEntries,
    ICoreRadioReceiverSamOffsetCallbackEntries, ICoreRadioDeviceFftCallbackEntries,
    ICoreRadioDeviceIqCallbackEntries, ICoreRadioDeviceDisconnectedCallbackEntries,
    ICoreRadioDeviceRemoteInformationCallbackEntries, ICoreRadioDeviceNetworkStatisticsCallbackEntries,
    ICoreRadioDeviceParamsChangedCallbackEntries>;

// Makes the test names carry the interface instead of a bare index, so a failure can be read
// without counting through the type list.
struct DirectorName {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};

// Holds no state of its own; it exists to carry the type parameter, and everything a round needs
// is set up in the test body.
template <typename T>
class FlatDirector : public ::testing::Test {};
TYPED_TEST_SUITE(FlatDirector, AllDirectors, DirectorName);

// One director through its whole life: made silent, connected, invoked through the virtual and
// the interface's own Execute, disconnected, deleted.
TYPED_TEST(FlatDirector, LifeCycleThroughTheFiveEntries) {
    using E = TypeParam;
    using Probe = typename E::Probe;
    Reports::Register();
    // Needed although each type runs once: a director with the same signature may have run before
    // and left its count in the shared probe.
    Probe::calls = 0;

    auto* object = E::New();
    ASSERT_NE(object, nullptr);
    // The entry hands out the interface pointer; the cast shows that the object behind it really
    // is the director class and not another implementation.
    EXPECT_NE(dynamic_cast<typename E::Director*>(object), nullptr);

    E::Execute(object);  // nothing connected: nothing happens
    EXPECT_EQ(Probe::calls, 0);

    // The same object is used before and after connecting, so the count going from 0 to 1 can only
    // come from the connection.
    E::Connect(object, &Probe::Call);
    E::Execute(object);
    EXPECT_EQ(Probe::calls, 1);
    E::ExecuteExplicit(object);  // the interface's own Execute: never the host
    EXPECT_EQ(Probe::calls, 1);

    // A null function disconnects. The count staying at 1 on the next call shows that the old
    // function is no longer held.
    E::Connect(object, nullptr);
    E::Execute(object);
    EXPECT_EQ(Probe::calls, 1);

    E::Delete(object);
    // The null pointer is cast because Delete deduces its interface type from the argument, which
    // a bare nullptr cannot supply. Deleting null must also leave no report, which the next line
    // checks.
    E::Delete(static_cast<decltype(object)>(nullptr));
    EXPECT_TRUE(Reports::nullMessages.empty());
}

// Engine code tells a director with a host function from one without: only the first counts as
// reporting, so an engine-side function behind the same report still gets it otherwise.
TEST(FlatDirectors, OnlyAConnectedDirectorCountsAsReporting) {
    using Probe = HostProbe<SwigDirector_ICoreRadioReceiverWfmStereoCallback::HostFunction>;
    Probe::calls = 0;
    ICoreRadioReceiverWfmStereoCallback* director = new_ICoreRadioReceiverWfmStereoCallback();
    // The return value tells whether a host function was reached; without a connection it is false
    // and the probe is not touched.
    EXPECT_FALSE(CoreRadioInvokeCallback(director, uint64_t{4}, true));
    ICoreRadioReceiverWfmStereoCallback_director_connect(director, &Probe::Call);
    EXPECT_TRUE(CoreRadioInvokeCallback(director, uint64_t{4}, true));
    EXPECT_EQ(Probe::calls, 1);
    // The bool given as true arrives as the number 1, beside the unchanged 64-bit value 4.
    EXPECT_EQ(Probe::last, std::make_tuple(uint64_t{4}, 1u));
    delete_ICoreRadioReceiverWfmStereoCallback(director);
}

// How the flat arguments reach the host: bools as 1 or 0 whatever non-zero value came in,
// enumerations as signed values, pointers and numbers unchanged.
TEST(FlatDirectors, ArgumentsReachTheHostConverted) {
    Reports::Register();
    {
        using Probe = HostProbe<SwigDirector_ICoreRadioReceiverAudioCallback::HostFunction>;
        auto* audio = new_ICoreRadioReceiverAudioCallback();
        ICoreRadioReceiverAudioCallback_director_connect(audio, &Probe::Call);
        float samples[4] = {};
        // Pairs of the flag passed in and the one expected. 2 is there because its lowest bit is
        // clear: masking with 1 would give 0, while a test against zero gives 1.
        for (const auto& [in, out] : {std::pair{2u, 1u}, std::pair{0xffffffffu, 1u}, std::pair{0u, 0u}}) {
            ICoreRadioReceiverAudioCallback_Execute(audio, 7, samples, 4, in);
            // Comparing the address shows that the host receives the caller's own sample buffer
            // and not a copy of it.
            EXPECT_EQ(Probe::last, std::make_tuple(uint64_t{7}, static_cast<void*>(samples), 4u, out)) << in;
        }
        delete_ICoreRadioReceiverAudioCallback(audio);
    }
    {
        using Probe = HostProbe<SwigDirector_ICoreRadioReceiverPlaybackStatsCallback::HostFunction>;
        auto* stats = new_ICoreRadioReceiverPlaybackStatsCallback();
        ICoreRadioReceiverPlaybackStatsCallback_director_connect(stats, &Probe::Call);
        // Two neighbouring counts that differ by one, 120 and 119, would expose swapped arguments;
        // the flag 5 must come out as 1.
        ICoreRadioReceiverPlaybackStatsCallback_Execute(stats, 1, 120, 119, 5);
        EXPECT_EQ(Probe::last, std::make_tuple(uint64_t{1}, 120u, 119u, 1u));
        delete_ICoreRadioReceiverPlaybackStatsCallback(stats);
    }
    {
        using Probe = HostProbe<SwigDirector_ICoreRadioDeviceRemoteInformationCallback::HostFunction>;
        auto* info = new_ICoreRadioDeviceRemoteInformationCallback();
        ICoreRadioDeviceRemoteInformationCallback_director_connect(info, &Probe::Call);
        // The last argument is negative, so a conversion to an unsigned type on the way would not
        // compare equal to -67 in the host's signed parameter.
        ICoreRadioDeviceRemoteInformationCallback_Execute(info, 3, 0, 1000, -67);
        EXPECT_EQ(Probe::last, std::make_tuple(3u, 0u, 1000u, -67));
        delete_ICoreRadioDeviceRemoteInformationCallback(info);
    }
    {
        using Probe = HostProbe<SwigDirector_ICoreRadioDeviceParamsChangedCallback::HostFunction>;
        auto* changed = new_ICoreRadioDeviceParamsChangedCallback();
        ICoreRadioDeviceParamsChangedCallback_director_connect(changed, &Probe::Call);
        // The enumeration arrives as its signed 32-bit number, here 17.
        ICoreRadioDeviceParamsChangedCallback_Execute(changed, 17);
        EXPECT_EQ(Probe::last, std::make_tuple(int32_t{17}));
        delete_ICoreRadioDeviceParamsChangedCallback(changed);
    }
    {
        using Probe = HostProbe<SwigDirector_ICoreRadioDeviceNetworkStatisticsCallback::HostFunction>;
        auto* statistics = new_ICoreRadioDeviceNetworkStatisticsCallback();
        ICoreRadioDeviceNetworkStatisticsCallback_director_connect(statistics, &Probe::Call);
        // 6000000000 does not fit in 32 bits; cut down to them it would arrive as 1705032704.
        ICoreRadioDeviceNetworkStatisticsCallback_Execute(statistics, 6000000000ull, 42);
        EXPECT_EQ(Probe::last, std::make_tuple(uint64_t{6000000000ull}, 42u));
        delete_ICoreRadioDeviceNetworkStatisticsCallback(statistics);
    }
    // One check covers all the blocks above, since the list was cleared only once, before the
    // first of them.
    EXPECT_TRUE(Reports::nullMessages.empty());
}

// A probe of its own for the one signature with texts: HostProbe would keep only the pointers,
// while this copies the contents during the call so that they can be compared afterwards.
struct RdsHost {
    static inline int calls = 0;
    static inline std::vector<std::string> texts;
    // The start values of type, pi and isAText differ from what a delivery brings (2, 0xC201 and
    // 1), so a field that was never written cannot pass as delivered.
    static inline int32_t type = -1;
    static inline uint16_t pi = 0;
    static inline uint32_t isAText = 9;
    static void Call(uint64_t, int32_t updateType, uint16_t piCode, const char* ps, const char* rt,
                     const char* pty, uint32_t flag) {
        ++calls;
        type = updateType;
        pi = piCode;
        // Building the strings relies on none of the pointers being null; the entries have to stop
        // such a call before it gets here.
        texts = {ps, rt, pty};
        isAText = flag;
    }
};

// The RDS update entries check their three texts in order, report the first null one once and
// then call nothing; the host gets the texts themselves.
TEST(FlatDirectors, RdsUpdateTextsAreCheckedAndPassedThrough) {
    // One director stays connected through all rounds, so when the explicit entry leaves the host
    // uncalled, that is not for want of a connection.
    auto* rds = new_ICoreRadioReceiverRdsUpdateCallback();
    ICoreRadioReceiverRdsUpdateCallback_director_connect(rds, &RdsHost::Call);
    struct Case {
        const char* ps;
        const char* rt;
        const char* pty;
        bool delivered;
    };
    // Empty texts are valid and delivered; only null is refused. The null stands in the middle, in
    // all three places and at the end, so each position is reached as well as the case where
    // several are null at once.
    for (const Case& c : {Case{"VELTRIX ", "Radio text", "Pop Music", true}, Case{"", "", "", true},
                          Case{"PS", nullptr, "PTY", false}, Case{nullptr, nullptr, nullptr, false},
                          Case{"PS", "RT", nullptr, false}}) {
        for (bool explicitCall : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (c.ps ? c.ps : "(null)") << " explicit=" << explicitCall);
            // Clears the list for every round; otherwise the exact comparison below would see the
            // messages of earlier cases too.
            Reports::Register();
            RdsHost::calls = 0;
            if (explicitCall) {
                ICoreRadioReceiverRdsUpdateCallback_ExecuteSwigExplicitICoreRadioReceiverRdsUpdateCallback(
                    rds, 3, 2, 0xC201, c.ps, c.rt, c.pty, 2);
            } else {
                ICoreRadioReceiverRdsUpdateCallback_Execute(rds, 3, 2, 0xC201, c.ps, c.rt, c.pty, 2);
            }
            if (!c.delivered) {
                // The list must hold exactly one message, even when all three texts are null. This
                // applies to the explicit entry as well, which checks its texts although it never
                // reaches the host.
                EXPECT_EQ(Reports::nullMessages, std::vector<std::string>{"null string"});
                EXPECT_EQ(RdsHost::calls, 0);
            } else if (explicitCall) {
                EXPECT_TRUE(Reports::nullMessages.empty());
                EXPECT_EQ(RdsHost::calls, 0);
            } else {
                EXPECT_TRUE(Reports::nullMessages.empty());
                // Fatal on purpose: the fields below are static and keep their values between
                // rounds, so without a call they would show an earlier delivery.
                ASSERT_EQ(RdsHost::calls, 1);
                EXPECT_EQ(RdsHost::type, 2);
                EXPECT_EQ(RdsHost::pi, 0xC201);
                EXPECT_EQ(RdsHost::texts, (std::vector<std::string>{c.ps, c.rt, c.pty}));
                EXPECT_EQ(RdsHost::isAText, 1u);
            }
        }
    }
    delete_ICoreRadioReceiverRdsUpdateCallback(rds);
}

// A null callback object is reported instead of being used.
TEST(FlatDirectors, NullObjectIsReported) {
    Reports::Register();
    // Two calls, one report each. The null function in the second is itself allowed, as it means
    // disconnecting, so what is reported there is the missing object.
    ICoreRadioReceiverGainCallback_Execute(nullptr, 1, 1.0f, 0);
    ICoreRadioReceiverGainCallback_director_connect(nullptr, nullptr);
    EXPECT_EQ(Reports::nullMessages.size(), 2u);
}

}  // namespace

}  // namespace flat_directors_test
