// Device, receiver and director entries driving a real IQ device that plays a generated recording:
// what a host does with an open device, and what reaches it through the directors.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/CoreRadioIqDevice.h"
#include "flatapi/KestruneDeviceEntries.h"
#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

namespace {

using namespace std::chrono_literals;
using namespace veltrix::testing;

constexpr auto kTimeout = 30s;
constexpr double kRate = 1'000'000.0;
constexpr uint64_t kCentreHz = 100'000'000;
constexpr double kSeconds = 2.5;
constexpr double kAmOffsetHz = 200'000.0;
constexpr double kAmToneHz = 1000.0;
constexpr double kNfmOffsetHz = -300'000.0;
constexpr double kNfmToneHz = 700.0;
constexpr double kAudioRate = 48000.0;

// Argument-null reports through the registered callbacks.
struct Reports {
    static inline std::mutex mutex;
    static inline std::vector<std::string> messages;
    static void ArgumentNull(const char* message, const char*) {
        std::lock_guard lock(mutex);
        messages.emplace_back(message != nullptr ? message : "");
    }
    static void Other(const char* message, const char*) {
        std::lock_guard lock(mutex);
        messages.emplace_back(std::string("<other> ") + (message != nullptr ? message : ""));
    }
    static void Register() {
        std::lock_guard lock(mutex);
        messages.clear();
        SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(&Other, &ArgumentNull, &Other);
    }
    static std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(messages, {});
    }
};

// What the host functions of the directors received, per receiver id.
struct Host {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline std::map<uint64_t, std::vector<float>> audio;
    static inline std::map<uint64_t, int> powerReports;
    static inline std::vector<uint32_t> positions;
    static inline uint32_t length = 0;
    static inline bool ended = false;

    static void Reset() {
        std::lock_guard lock(mutex);
        audio.clear();
        powerReports.clear();
        positions.clear();
        length = 0;
        ended = false;
    }
    static void Audio(uint64_t id, void* samples, uint32_t count, uint32_t) {
        std::lock_guard lock(mutex);
        const auto* s = static_cast<const float*>(samples);
        audio[id].insert(audio[id].end(), s, s + count);
        changed.notify_all();
    }
    static void Power(uint64_t id, float, float, float) {
        std::lock_guard lock(mutex);
        ++powerReports[id];
        changed.notify_all();
    }
    static void Playback(uint64_t, uint32_t lengthSeconds, uint32_t positionSeconds, uint32_t isEnded) {
        std::lock_guard lock(mutex);
        length = lengthSeconds;
        positions.push_back(positionSeconds);
        ended = ended || isEnded != 0;
        changed.notify_all();
    }
    template <typename Predicate>
    static bool WaitFor(Predicate predicate) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kTimeout, predicate);
    }
};

// The engine-side audio hooks that the engine root would bind: one audio input per receiver.
struct AudioHooks {
    std::mutex mutex;
    audioinput_t nextInput = 1;
    std::map<audioinput_t, uint32_t> volume;
    std::map<audioinput_t, bool> mute;
    int removed = 0;

    ICoreRadioDevice::CreateAudioInputFunction create = [this](audioinput_t& id, bool) {
        std::lock_guard lock(mutex);
        id = nextInput++;
        return true;
    };
    ICoreRadioDevice::RemoveAudioInputFunction remove = [this](audioinput_t) {
        std::lock_guard lock(mutex);
        ++removed;
        return true;
    };
    ICoreRadioDevice::AudioInputVolumeFunction setVolume = [this](audioinput_t id, uint32_t percent) {
        std::lock_guard lock(mutex);
        volume[id] = percent;
        return true;
    };
    ICoreRadioDevice::AudioInputMuteFunction setMute = [this](audioinput_t id, bool on) {
        std::lock_guard lock(mutex);
        mute[id] = on;
        return true;
    };
    ICoreRadioDevice::AudioFunction audio = [](audioinput_t, float*, uint32_t) {};

    void Install(ICoreRadioDevice* device) {
        ICoreRadioDevice_SetCreateAudioInputCallback(device, &create);
        ICoreRadioDevice_SetRemoveAudioInputCallback(device, &remove);
        ICoreRadioDevice_SetAudioInputVolumeCallback(device, &setVolume);
        ICoreRadioDevice_SetAudioInputMuteCallback(device, &setMute);
        ICoreRadioDevice_SetAudioCallback(device, &audio);
    }
};

class FlatDeviceEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TempDir>("veltrix-flat-device");
        path = dir->File("stations.wav").string();
        IqWavOptions options;
        options.sampleRate = static_cast<uint32_t>(kRate);
        options.format = WavSampleFormat::S16;
        options.centreFrequencyHz = static_cast<uint32_t>(kCentreHz);
        SignalGenerator generator(kRate);
        generator.AddAm(kAmOffsetHz, 0.3, kAmToneHz, 0.8);
        generator.AddNfm(kNfmOffsetHz, 0.3, kNfmToneHz, 2500.0);
        generator.AddNoise(-70.0);
        IqWavWriter writer(path, options);
        std::vector<complex_t> block(100'000);
        for (size_t done = 0; done < static_cast<size_t>(kRate * kSeconds); done += block.size()) {
            generator.Generate(block.data(), block.size());
            writer.Write(std::span<const complex_t>(block));
        }
        writer.Close();
    }
    static void TearDownTestSuite() { dir.reset(); }

    void SetUp() override {
        Reports::Register();
        Host::Reset();
        hooks.Install(device);
        ASSERT_EQ(ICoreRadioDevice_Open(device, path.c_str(), 0), 0);
    }
    void TearDown() override {
        ICoreRadioDevice_Stop(device);
        ICoreRadioDevice_Close(device);
    }

    // Adds a receiver tuned to centre + offset with the demodulator and bandwidth given, and starts it.
    uint64_t AddReceiver(double offsetHz, ICoreRadioReceiver::Demodulator demodulator, uint32_t bandwidth) {
        uint64_t id = 0;
        EXPECT_EQ(ICoreRadioDevice_AddReceiver(device, &id), 1u);
        EXPECT_EQ(ICoreRadioDevice_SetReceiverDemodulator(device, id, static_cast<int32_t>(demodulator)), 1u);
        EXPECT_EQ(ICoreRadioDevice_SetReceiverBandwidth(device, id, bandwidth), 1u);
        EXPECT_EQ(
            ICoreRadioDevice_SetReceiverTuneOffset(device, id, static_cast<int64_t>(kCentreHz + offsetHz)),
            1u);
        ICoreRadioDevice_StartReceiver(device, id);
        return id;
    }

    static inline std::unique_ptr<TempDir> dir;
    static inline std::string path;
    AudioHooks hooks;
    CoreRadioWavRecordingFileSource source;
    CoreRadioIqDevice concrete{source, 50};
    ICoreRadioDevice* device = &concrete;
};

// The host opens the recording and starts it, adds two receivers through the device entries,
// tunes them, registers its directors through the receiver entries, plays the file from its start
// to its end and hears each station's tone.
TEST_F(FlatDeviceEntries, ReceiversOverARecordingReportThroughDirectors) {
    EXPECT_EQ(ICoreRadioDevice_GetDeviceCenterFrequency(device), kCentreHz);
    EXPECT_EQ(ICoreRadioDevice_GetDeviceSampleRate(device), kRate);
    EXPECT_EQ(ICoreRadioDevice_GetSource(device), &source);
    EXPECT_EQ(ICoreRadioDevice_SupportsStreamSeeking(device), 1u);
    EXPECT_EQ(ICoreRadioDevice_GetSupportsAudioFft(device), 1u);

    // Antenna lists are new containers, each the caller's.
    auto* antennas1 = ICoreRadioDevice_GetAvailableAntennas(device);
    auto* antennas2 = ICoreRadioDevice_GetAvailableAntennas(device);
    ASSERT_NE(antennas1, nullptr);
    EXPECT_NE(antennas1, antennas2);
    EXPECT_EQ(*antennas1, *antennas2);
    delete_CoreRadioStringList(antennas1);
    delete_CoreRadioStringList(antennas2);

    // Repeating until the host is ready, so that the file does not end before.
    EXPECT_EQ(ICoreRadioDevice_SetDeviceRepeatEnable(device, 1), 1u);
    ASSERT_EQ(ICoreRadioDevice_Start(device), 1u);

    const uint64_t am = AddReceiver(kAmOffsetHz, ICoreRadioReceiver::Am, 8000);
    const uint64_t nfm = AddReceiver(kNfmOffsetHz, ICoreRadioReceiver::Nfm, 12500);
    EXPECT_EQ(am, 1u);
    EXPECT_EQ(nfm, 2u);
    ICoreRadioReceiver* amReceiver = ICoreRadioDevice_GetReceiver(device, am);
    ICoreRadioReceiver* nfmReceiver = ICoreRadioDevice_GetReceiver(device, nfm);
    ASSERT_NE(amReceiver, nullptr);
    ASSERT_NE(nfmReceiver, nullptr);
    EXPECT_EQ(ICoreRadioDevice_GetReceiver(device, 99), nullptr);
    EXPECT_EQ(ICoreRadioReceiver_GetReceiverId(nfmReceiver), nfm);
    EXPECT_EQ(ICoreRadioReceiver_IsStarted(amReceiver), 1u);
    EXPECT_EQ(ICoreRadioReceiver_GetDemodulator(amReceiver), static_cast<int32_t>(ICoreRadioReceiver::Am));
    EXPECT_EQ(ICoreRadioReceiver_GetDemodulator(nfmReceiver), static_cast<int32_t>(ICoreRadioReceiver::Nfm));
    EXPECT_EQ(ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_1(amReceiver),
              ICoreRadioReceiver_GetDesiredInputBandwidth__SWIG_0(amReceiver, 7));
    ICoreRadioReceiver_SetContextId(amReceiver, 7);
    EXPECT_EQ(ICoreRadioReceiver_GetContextId(amReceiver), 7u);

    // Settings of an id the device does not have change nothing and answer false.
    EXPECT_EQ(ICoreRadioDevice_SetReceiverBandwidth(device, 99, 5000), 0u);
    EXPECT_EQ(ICoreRadioDevice_SetReceiverAudioMute(device, 99, 1), 0u);
    // The audio settings go through the device's audio hooks, bools as any non-zero value.
    EXPECT_EQ(ICoreRadioDevice_SetReceiverAudioVolume(device, am, 35), 1u);
    EXPECT_EQ(ICoreRadioDevice_SetReceiverAudioMute(device, nfm, 2), 1u);
    {
        std::lock_guard lock(hooks.mutex);
        EXPECT_EQ(hooks.volume[ICoreRadioReceiver_GetAudioInputId(amReceiver)], 35u);
        EXPECT_TRUE(hooks.mute[ICoreRadioReceiver_GetAudioInputId(nfmReceiver)]);
    }

    auto* audio = new_ICoreRadioReceiverAudioCallback();
    ICoreRadioReceiverAudioCallback_director_connect(audio, &Host::Audio);
    auto* power = new_ICoreRadioReceiverPowerMeasurementCallback();
    ICoreRadioReceiverPowerMeasurementCallback_director_connect(power, &Host::Power);
    auto* playback = new_ICoreRadioReceiverPlaybackStatsCallback();
    ICoreRadioReceiverPlaybackStatsCallback_director_connect(playback, &Host::Playback);
    for (ICoreRadioReceiver* receiver : {amReceiver, nfmReceiver}) {
        ICoreRadioReceiver_SetAudioCallback(receiver, audio);
        ICoreRadioReceiver_SetPowerMeasurementCallback(receiver, power);
    }
    ICoreRadioReceiver_SetPlaybackStatsCallback(amReceiver, playback);

    // From the start to the end of the file.
    EXPECT_EQ(ICoreRadioDevice_SetDeviceSeek(device, 0), 1u);
    EXPECT_EQ(ICoreRadioDevice_SetDeviceRepeatEnable(device, 0), 1u);
    ASSERT_TRUE(Host::WaitFor([] { return Host::ended; })) << "playback did not reach the end";
    EXPECT_EQ(ICoreRadioDevice_Stop(device), 1u);

    // Teardown as a host does it: unset, then delete.
    for (ICoreRadioReceiver* receiver : {amReceiver, nfmReceiver}) {
        ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
        ICoreRadioReceiver_SetPowerMeasurementCallback(receiver, nullptr);
    }
    ICoreRadioReceiver_SetPlaybackStatsCallback(amReceiver, nullptr);
    delete_ICoreRadioReceiverAudioCallback(audio);
    delete_ICoreRadioReceiverPowerMeasurementCallback(power);
    delete_ICoreRadioReceiverPlaybackStatsCallback(playback);

    std::lock_guard lock(Host::mutex);
    EXPECT_EQ(Host::length, 2u);  // whole seconds of the recording
    ASSERT_FALSE(Host::positions.empty());
    EXPECT_EQ(*std::max_element(Host::positions.begin(), Host::positions.end()), 2u);
    EXPECT_GT(Host::powerReports[am], 0);
    EXPECT_GT(Host::powerReports[nfm], 0);
    for (const auto& [id, toneHz] : {std::pair{am, kAmToneHz}, std::pair{nfm, kNfmToneHz}}) {
        SCOPED_TRACE(::testing::Message() << "receiver " << id);
        const std::vector<float> left = Deinterleave(Host::audio[id], 2, 0);
        ASSERT_GT(left.size(), static_cast<size_t>(kAudioRate * 1.5));
        const auto settled = SkipSeconds(left, kAudioRate, 0.5);
        EXPECT_NEAR(FindToneFrequency(settled, kAudioRate, 100.0, 5000.0), toneHz, 2.0);
        EXPECT_GT(
            ToneSnr(settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 5000.0, .toneHz = toneHz}).snrDb,
            20.0);
    }
    EXPECT_TRUE(Reports::Take().empty());

    EXPECT_EQ(ICoreRadioDevice_RemoveReceiver(device, am), 1u);
    EXPECT_EQ(ICoreRadioDevice_RemoveReceiver(device, am), 0u);
    EXPECT_EQ(ICoreRadioDevice_GetReceiver(device, am), nullptr);
}

// Null texts, references and hooks are reported with their messages and reach nothing; a null id
// to open gives a failure code, not 0 (which means opened).
TEST_F(FlatDeviceEntries, NullArgumentsAreReportedAndChangeNothing) {
    EXPECT_NE(ICoreRadioDevice_Open(device, nullptr, 0), 0);
    EXPECT_EQ(ICoreRadioDevice_AddReceiver(device, nullptr), 0u);
    const uint64_t id = AddReceiver(kAmOffsetHz, ICoreRadioReceiver::Am, 8000);
    ICoreRadioReceiver* receiver = ICoreRadioDevice_GetReceiver(device, id);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(ICoreRadioDevice_AddReceiverNotch(device, id, nullptr, 100, 0), 0u);
    ICoreRadioReceiver_AddNotch(receiver, nullptr, 100, 0);
    ICoreRadioReceiver_OnIqReady__SWIG_0(receiver, nullptr);
    ICoreRadioReceiver_OnIqReady__SWIG_2(receiver, nullptr);
    ICoreRadioReceiver_OnRemoteRdsUpdateReady(receiver, nullptr);
    ICoreRadioReceiver_SetInternalAudioCallback(receiver, nullptr);
    ICoreRadioReceiver_SetInternalRdsUpdateCallback(receiver, nullptr);
    ICoreRadioDevice_SetAudioRoutingCallback(device, nullptr);
    ICoreRadioDevice_SetAudioInputOutputGainEnabledCallback(device, nullptr);
    ICoreRadioReceiver_Start(nullptr);
    EXPECT_EQ(
        Reports::Take(),
        (std::vector<std::string>{
            "null string",
            "receiverid_t * is null",
            "receivernotch_t * is null",
            "receivernotch_t & is null",
            "CoreRadioBuffer< complex_t > & is null",
            "CoreRadioSharedBuffer< complex_t > & is null",
            "CoreRadioRdsGroupDecoderUpdate const & is null",
            "std::function< void (receiverid_t,float const *,uint32_t) > const & is null",
            "std::function< void (receiverid_t,receivercontext_t,CoreRadioRdsGroupDecoderUpdate const &) > "
            "const & is null",
            "std::function< bool (audioinput_t,CoreRadioAudioRoutingProcessor::RoutingMode) > const & is "
            "null",
            "std::function< bool (audioinput_t,bool) > const & is null",
            "ICoreRadioReceiver * is null",
        }));
    // The hooks set before are still the ones the device uses.
    EXPECT_EQ(ICoreRadioDevice_SetReceiverAudioVolume(device, id, 50), 1u);
    uint32_t notch = 0;
    EXPECT_EQ(ICoreRadioDevice_AddReceiverNotch(device, id, &notch, 100, 0), 1u);
    EXPECT_EQ(ICoreRadioDevice_RemoveReceiverNotch(device, id, notch), 1u);
}

// The state a host keeps per registered callback, freed when the callback is deleted. The audio
// host function below works on it for a while, so that calls are in flight when the host unsets.
struct HostContext {
    std::vector<double> sums;
    std::atomic<int> entered{0};
};
std::atomic<HostContext*> currentContext{nullptr};

void SlowAudio(uint64_t, void* samples, uint32_t count, uint32_t) {
    HostContext* context = currentContext.load();
    if (context == nullptr) {
        return;
    }
    context->entered.fetch_add(1);
    const auto* s = static_cast<const float*>(samples);
    double sum = 0.0;
    for (int pass = 0; pass < 16; ++pass) {
        for (uint32_t i = 0; i < count; ++i) {
            sum += static_cast<double>(s[i]) * s[i];
        }
    }
    context->sums.push_back(sum);  // after the host deleted the context, this is caught
}

// While the recording plays (repeating), the host keeps making, registering, unregistering and
// deleting directors and the state behind them, on callbacks of the receiver's worker thread and
// of the source's thread. Unsetting waits for calls in flight, so no call touches what the host
// deleted afterwards (the sanitizer would report it).
TEST_F(FlatDeviceEntries, UnsetAndDeleteWhilePlaying) {
    EXPECT_EQ(ICoreRadioDevice_SetDeviceRepeatEnable(device, 1), 1u);
    ASSERT_EQ(ICoreRadioDevice_Start(device), 1u);
    const uint64_t id = AddReceiver(kAmOffsetHz, ICoreRadioReceiver::Am, 8000);
    ICoreRadioReceiver* receiver = ICoreRadioDevice_GetReceiver(device, id);
    ASSERT_NE(receiver, nullptr);

    size_t delivered = 0;
    for (int round = 0; round < 200; ++round) {
        auto* context = new HostContext();
        currentContext = context;
        auto* audio = new_ICoreRadioReceiverAudioCallback();
        ICoreRadioReceiverAudioCallback_director_connect(audio, &SlowAudio);
        auto* power = new_ICoreRadioReceiverPowerMeasurementCallback();
        ICoreRadioReceiverPowerMeasurementCallback_director_connect(power, &Host::Power);
        auto* playback = new_ICoreRadioReceiverPlaybackStatsCallback();
        ICoreRadioReceiverPlaybackStatsCallback_director_connect(playback, &Host::Playback);
        ICoreRadioReceiver_SetAudioCallback(receiver, audio);
        ICoreRadioReceiver_SetPowerMeasurementCallback(receiver, power);
        ICoreRadioReceiver_SetPlaybackStatsCallback(receiver, playback);
        if (round % 20 == 0) {
            // Now and then until an audio call has begun, so that it is still running while the
            // host unsets below.
            veltrix::testing::WaitUntil([&] { return context->entered.load() != 0; }, kTimeout);
        }
        ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
        ICoreRadioReceiver_SetPowerMeasurementCallback(receiver, nullptr);
        ICoreRadioReceiver_SetPlaybackStatsCallback(receiver, nullptr);
        delete_ICoreRadioReceiverAudioCallback(audio);
        delete_ICoreRadioReceiverPowerMeasurementCallback(power);
        delete_ICoreRadioReceiverPlaybackStatsCallback(playback);
        currentContext = nullptr;
        delivered += context->sums.size();
        delete context;
    }
    EXPECT_EQ(ICoreRadioDevice_Stop(device), 1u);
    EXPECT_GE(delivered, 10u);
    EXPECT_TRUE(Reports::Take().empty());
}

}  // namespace
