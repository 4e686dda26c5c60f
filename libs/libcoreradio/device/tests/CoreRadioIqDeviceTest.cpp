// The IQ device over a synthetic source: open results, the channel plan, the receiver table,
// the sample path (full IQ, wideband blanker), report routing, several AM receivers end to end
// with blocking input, and teardown of a device that still runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "device/CoreRadioIqDevice.h"
#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"
#include "interfaces/ICoreRadioDeviceIqCallback.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"
#include "interfaces/ICoreRadioReceiverHdrModeCallback.h"
#include "interfaces/ICoreRadioReceiverOverloadCallback.h"
#include "interfaces/ICoreRadioReceiverPlaybackStatsCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "testing/DeviceTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/SyntheticIqSource.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_iq_device_test {

namespace {

using veltrix::devicetest::AddReceivers;
using veltrix::devicetest::AudioCapture;
using veltrix::devicetest::ExpectStationHeard;
using veltrix::devicetest::kStations;
using veltrix::devicetest::kTimeout;
using veltrix::devicetest::Receivers;
using veltrix::devicetest::ThreeAmStations;
using veltrix::testing::SignalGenerator;
using veltrix::testing::SyntheticIqSource;

constexpr double kRate = 2'000'000.0;
constexpr uint64_t kCentre = 100'000'000;
// With kRate this makes 100000 samples per buffer, which the device rounds up to 100008; that
// number recurs below as the block length.
constexpr uint32_t kBufferMs = 50;

// A synthetic source whose Open answers a chosen code.
class ScriptedSource : public SyntheticIqSource {
public:
    ScriptedSource(Config config, Generator generator, uint32_t openResult = 0)
        : SyntheticIqSource(std::move(config), std::move(generator)), _openResult(openResult) {}
    // The real open runs first and its failure wins, so a source that is already open still
    // answers 2. Only a successful open is replaced by the scripted code, which means that the
    // base source is then open although the device is told otherwise.
    uint32_t Open(const std::string& id, uint32_t option) override {
        const uint32_t result = SyntheticIqSource::Open(id, option);
        return result != 0 ? result : _openResult;
    }

private:
    uint32_t _openResult;
};

// A total of 0 stands for a source without an end: the tests that keep it stop the device
// themselves, while those that pass a total can wait for the source to finish.
SyntheticIqSource::Config SourceConfig(bool blocking, uint32_t blockLength = 100008, uint64_t total = 0) {
    SyntheticIqSource::Config config;
    config.sampleRate = kRate;
    config.centerFrequency = kCentre;
    config.blockLength = blockLength;
    config.blockingInput = blocking;
    config.totalSamples = total;
    return config;
}

// Audio inputs as the audio manager would hand them out; records what the device asks for.
struct AudioInputs {
    // Audio may arrive on another thread than the test's, so the callbacks and LiveCount take this
    // lock.
    std::mutex mutex;
    std::set<audioinput_t> live;
    // Input ids count up and are not given out twice, unlike receiver ids, which the device
    // reuses. A removed input therefore cannot be mistaken for a later one.
    audioinput_t next = 1;
    std::map<audioinput_t, uint32_t> volume;
    std::map<audioinput_t, uint64_t> frames;
    bool lastBlocking = false;

    // The callbacks hold a pointer to this object, so it has to live longer than the device. Mute,
    // routing and output device are left out; the test of receiver ids needs the missing mute
    // function to see a refusal.
    void Install(ICoreRadioDevice& device) {
        device.SetCreateAudioInputCallback([this](audioinput_t& id, bool blocking) {
            std::lock_guard<std::mutex> lock(mutex);
            id = next++;
            live.insert(id);
            lastBlocking = blocking;
            return true;
        });
        device.SetRemoveAudioInputCallback([this](audioinput_t id) {
            std::lock_guard<std::mutex> lock(mutex);
            // Erasing an unknown id, or the same one twice, gives false, so live mirrors exactly
            // which inputs the device still holds.
            return live.erase(id) == 1;
        });
        device.SetAudioInputVolumeCallback([this](audioinput_t id, uint32_t percent) {
            std::lock_guard<std::mutex> lock(mutex);
            volume[id] = percent;
            return true;
        });
        device.SetAudioCallback([this](audioinput_t id, float*, uint32_t count) {
            std::lock_guard<std::mutex> lock(mutex);
            frames[id] += count;
        });
    }
    size_t LiveCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return live.size();
    }
};

TEST(IqDevice, OpenResultsMapTheSourceCodes) {
    struct Case {
        uint32_t source;
        uint32_t device;
    };
    // Code 0 stays 0, and codes 1 and 3 to 14 are moved up by 100. Code 2 becomes 1, as does 15,
    // which stands beyond the last mapped code.
    const Case cases[] = {{0, 0},   {1, 101}, {2, 1},    {3, 103},  {4, 104},  {5, 105},  {6, 106},  {7, 107},
                          {8, 108}, {9, 109}, {10, 110}, {11, 111}, {12, 112}, {13, 113}, {14, 114}, {15, 1}};
    for (const Case& c : cases) {
        ScriptedSource source(
            SourceConfig(false), [](complex_t*, uint32_t) {}, c.source);
        CoreRadioIqDevice device(source, kBufferMs);
        // Each code is tried through a real open and through the static mapping, so a device that
        // bypassed the mapping would show up too.
        EXPECT_EQ(device.Open("x", 0), c.device) << "source result " << c.source;
        EXPECT_EQ(CoreRadioIqDeviceBase::MapSourceOpenResult(c.source), c.device);
    }
    // An open source answers 2, which the device reports as 1.
    ScriptedSource source(SourceConfig(false), [](complex_t*, uint32_t) {});
    CoreRadioIqDevice device(source, kBufferMs);
    EXPECT_EQ(device.Open("x", 0), 0u);
    EXPECT_EQ(device.Open("x", 0), 1u);
}

TEST(IqDevice, BlockLengthsAndChannelPlan) {
    // 2 MS/s over 50 ms is 100000 samples and 2.048 MS/s is 102400. Both results are 8 higher, the
    // next multiple of 24. A rate of 0, as before a source is open, gives length 0.
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateBlockLength(2'000'000.0, 50), 100008u);
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateBlockLength(2'048'000.0, 50), 102408u);
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateBlockLength(0.0, 50), 0u);

    // The receiver's channel rate after start: device rate / 2^e with e the largest exponent that
    // keeps the wanted bandwidth (24 kHz AM, 250 kHz WFM), the last halving done by the receiver.
    struct Case {
        double rate;
        ICoreRadioReceiver::Demodulator demodulator;
        double channelRate;
        uint32_t receiverStages;
    };
    // 2 MHz / 64 is 31250, and another halving would give 15625, too little for 24 kHz. For WFM 2
    // MHz / 8 is exactly 250000, which still counts as enough. At 500 kHz a single halving
    // suffices and the receiver is left with no stage of its own. 10 MHz / 256 is 39062.5.
    const Case cases[] = {
        {2'000'000.0, ICoreRadioReceiver::Am, 31250.0, 1},
        {2'000'000.0, ICoreRadioReceiver::Wfm, 250000.0, 1},
        {500'000.0, ICoreRadioReceiver::Wfm, 250000.0, 0},
        {10'000'000.0, ICoreRadioReceiver::Usb, 39062.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " demodulator " + std::to_string(c.demodulator));
        SyntheticIqSource::Config config = SourceConfig(false);
        config.sampleRate = c.rate;
        // Only the plan is examined, so the samples can be silence.
        SyntheticIqSource source(config, [](complex_t* s, uint32_t n) {
            std::fill(s, s + n, complex_t{0, 0});
        });
        AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
        CoreRadioIqDevice device(source, kBufferMs);
        audio.Install(device);
        ASSERT_EQ(device.Open("x", 0), 0u);
        receiverid_t id = 0;
        ASSERT_TRUE(device.AddReceiver(&id));
        ASSERT_TRUE(device.SetReceiverDemodulator(id, c.demodulator));
        // StartDevice sets up the pipeline and starts the receivers without needing the source to
        // deliver; Start, used in other tests, brings the source up as well.
        ASSERT_TRUE(device.StartDevice());
        // The channel rate and stage count belong to the concrete class, not to the interface that
        // GetReceiver returns. The pointer stays good after StopDevice, since stopping keeps the
        // receiver in the table.
        auto* receiver = dynamic_cast<CoreRadioIqReceiver*>(device.GetReceiver(id));
        ASSERT_NE(receiver, nullptr);
        EXPECT_DOUBLE_EQ(receiver->GetInputSampleRate(), c.channelRate);
        EXPECT_EQ(receiver->GetExtraStages(), c.receiverStages);
        EXPECT_TRUE(receiver->IsStarted());
        device.StopDevice();
        EXPECT_FALSE(receiver->IsStarted());
    }
    // The exponents are those of the rows above: 2^6 = 64, 2^3 = 8 and 2^1 = 2. They count all
    // halvings, including the one the receiver may do.
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateDecimationExponent(2'000'000.0, 24000.0), 6u);
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateDecimationExponent(2'000'000.0, 250000.0), 3u);
    EXPECT_EQ(CoreRadioIqDeviceBase::CalculateDecimationExponent(500'000.0, 250000.0), 1u);
}

TEST(IqDevice, ReceiverIdsAndOperationsOnUnknownIds) {
    SyntheticIqSource source(SourceConfig(false), [](complex_t*, uint32_t) {});
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device(source, kBufferMs);
    ASSERT_EQ(device.Open("x", 0), 0u);

    receiverid_t id = 0;
    EXPECT_FALSE(device.AddReceiver(nullptr));
    // Without an audio input there is no receiver, and the id stays free.
    EXPECT_FALSE(device.AddReceiver(&id));
    // The failed attempt must not leave a half-built receiver under id 1, so a setting for that id
    // is refused.
    EXPECT_FALSE(device.SetReceiverAudioVolume(1, 10));

    audio.Install(device);
    receiverid_t ids[3] = {};
    for (receiverid_t& r : ids) {
        ASSERT_TRUE(device.AddReceiver(&r));
    }
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 3u);
    // The device tells the audio side whether the source delivers blocking input; the blocking
    // test further down expects true here.
    EXPECT_FALSE(audio.lastBlocking);
    // Removing a receiver gives back its audio input and frees its id. The next receiver takes the
    // gap, 2, rather than 4, but gets a fresh audio input: the live ones are then 1, 3 and 4.
    EXPECT_TRUE(device.RemoveReceiver(2));
    EXPECT_FALSE(device.RemoveReceiver(2));
    EXPECT_EQ(audio.LiveCount(), 2u);
    ASSERT_TRUE(device.AddReceiver(&id));
    EXPECT_EQ(id, 2u);

    // The audio-output settings go to the receiver's own audio input.
    ASSERT_TRUE(device.SetReceiverAudioVolume(3, 42));
    // The volume is looked up by the audio input's id, taken from the receiver, because the two
    // numberings are independent.
    EXPECT_EQ(audio.volume[device.GetReceiver(3)->GetAudioInputId()], 42u);
    EXPECT_FALSE(device.SetReceiverAudioMute(3, false));  // no mute function installed

    const receiverid_t unknown = 9;
    // A value no receiver would give here, so that a write by the failing AddReceiverNotch call is
    // noticed below.
    uint32_t notch = 77;
    // The calls are kept as functions so that one loop can check them. A new setting that takes a
    // receiver id belongs in this list.
    const std::vector<std::function<bool()>> operations = {
        [&] { return device.SetReceiverBandwidth(unknown, 5000); },
        [&] { return device.SetReceiverDemodulator(unknown, ICoreRadioReceiver::Usb); },
        [&] { return device.SetReceiverTuneOffset(unknown, 100'100'000); },
        [&] { return device.SetReceiverAudioFilterEnable(unknown, true); },
        [&] { return device.SetReceiverAudioLimitersEnable(unknown, true); },
        [&] { return device.SetReceiverAudioAmLowCut(unknown, 100); },
        [&] { return device.SetReceiverAudioSsbLowCut(unknown, 100); },
        [&] { return device.SetReceiverAudioWfmStereoEnable(unknown, true); },
        [&] { return device.SetReceiverAudioWfmDeemphasisIndex(unknown, 50); },
        [&] { return device.SetReceiverAudioWfmLowCut(unknown, 30); },
        [&] { return device.SetReceiverAudioWfmHighCut(unknown, 15000); },
        [&] { return device.SetReceiverAudioNfmLowCut(unknown, 300); },
        [&] { return device.SetReceiverAgcEnable(unknown, true); },
        [&] { return device.SetReceiverAgcThreshold(unknown, 50); },
        [&] { return device.SetReceiverAgcAttack(unknown, 1.0f); },
        [&] { return device.SetReceiverAgcRelease(unknown, 1.0f); },
        [&] { return device.SetReceiverAgcHold(unknown, 1.0f); },
        [&] {
            return device.SetReceiverPowerMeasurementMode(unknown, ICoreRadioReceiver::PowerMeasurementPeak);
        },
        [&] { return device.SetReceiverSquelchEnable(unknown, true); },
        [&] { return device.SetReceiverSquelchThreshold(unknown, -100.0f); },
        [&] { return device.SetReceiverRdsDecoderEnable(unknown, true); },
        [&] { return device.AddReceiverNotch(unknown, &notch, 100, 1000); },
        [&] { return device.RemoveReceiverNotch(unknown, 1); },
        [&] { return device.SetReceiverNotchBandwidth(unknown, 1, 100); },
        [&] { return device.SetReceiverNotchOffset(unknown, 1, 100); },
        [&] { return device.ResetReceiverRdsDecoder(unknown); },
        [&] { return device.SetReceiverIsRbdsStandard(unknown, true); },
        [&] { return device.SetReceiverCwShiftFrequency(unknown, 600); },
        [&] { return device.SetReceiverNarrowbandNoiseBlankerEnable(unknown, true); },
        [&] { return device.SetReceiverNarrowbandNoiseBlankerThreshold(unknown, 100); },
        [&] { return device.SetReceiverNoiseReductionEnable(unknown, true); },
        [&] { return device.SetReceiverAudioVolume(unknown, 10); },
        [&] { return device.SetReceiverAudioMute(unknown, true); },
        [&] { return device.SetReceiverAudioRouting(unknown, CoreRadioAudioRoutingProcessor::MonoLeft); },
        [&] { return device.SetReceiverAudioOutputDevice(unknown, 0); },
        [&] { return device.RemoveReceiver(unknown); },
    };
    for (size_t k = 0; k < operations.size(); ++k) {
        // The number in the message is the position in the list, counted from 0.
        EXPECT_FALSE(operations[k]()) << "operation " << k;
    }
    EXPECT_EQ(notch, 77u);
    EXPECT_EQ(device.GetReceiver(unknown), nullptr);
    // These two return nothing, so the check is that they do no harm: the table must be unchanged
    // afterwards.
    device.StartReceiver(unknown);
    device.StopReceiver(unknown);
    // The ids come in ascending order although receiver 2 was added last.
    EXPECT_EQ(device.GetReceiverIds(), (std::vector<receiverid_t>{1, 2, 3}));

    // A notch on a known receiver gets the receiver's id; a null out pointer is refused.
    EXPECT_FALSE(device.AddReceiverNotch(1, nullptr, 100, 1000));
    ASSERT_TRUE(device.AddReceiverNotch(1, &notch, 100, 1000));
    EXPECT_EQ(notch, 1u);

    // These limits and defaults are constants callers build on; SetMainDisplayFftPerSecond does
    // not enforce them itself.
    EXPECT_EQ(device.GetDisplayFftRateMin(), 1u);
    EXPECT_EQ(device.GetDisplayFftRateMax(), 60u);
    EXPECT_EQ(device.GetDisplayFftRateDefault(), 25u);
    EXPECT_TRUE(device.GetCanSetCenterFrequency());
    EXPECT_TRUE(device.GetSupportsMultipleVrx());
    EXPECT_FALSE(device.GetSupportsRemoteInformation());
}

// Collects the full-IQ blocks.
class FullIq : public ICoreRadioDeviceIqCallback {
public:
    // The count is in floats, two per sample with the real part first, so a block of 100008
    // samples arrives as 200016. The data is copied because the test compares it after the device
    // has stopped.
    void Execute(void* samples, uint32_t floatCount) override {
        const float* f = static_cast<const float*>(samples);
        std::lock_guard<std::mutex> lock(mutex);
        blockFloats.push_back(floatCount);
        data.insert(data.end(), f, f + floatCount);
    }
    std::mutex mutex;
    std::vector<uint32_t> blockFloats;
    std::vector<float> data;
};

TEST(IqDevice, FullIqBlocksAndWidebandBlanker) {
    constexpr uint32_t kL = 100008;
    // The impulse lies well inside the first block, so the blanked stretch does not meet a block
    // border.
    constexpr uint64_t kImpulse = 50'000;
    for (const bool blank : {false, true}) {
        SCOPED_TRACE(blank ? "blanker on" : "blanker off");
        // The running index lives outside the generator, since the signal has to continue across
        // the source's blocks.
        uint64_t n = 0;
        // A weak constant carrier with one strong impulse; source blocks of 7000 samples.
        SyntheticIqSource source(SourceConfig(false, 7000, 2 * kL + 500), [&](complex_t* s, uint32_t count) {
            for (uint32_t k = 0; k < count; ++k, ++n) {
                // The imaginary part runs through seven steps, so output that is late by one or
                // two samples differs from the input and is counted.
                s[k] = n == kImpulse ? complex_t{1.0f, 0.0f}
                                     : complex_t{0.01f, static_cast<float>(n % 7) * 1e-3f};
            }
        });
        CoreRadioIqDevice device(source, kBufferMs);
        ASSERT_EQ(device.Open("x", 0), 0u);
        FullIq iq;
        device.SetIqCallback(&iq);
        device.SetIqCallbackEnabled(true);
        device.SetWidebandNoiseBlankEnable(blank);
        ASSERT_TRUE(device.Start());
        ASSERT_TRUE(source.WaitUntilFinished(kTimeout));
        // Stopping first ends the deliveries, so the collected blocks can be read below without
        // the lock.
        device.Stop();
        EXPECT_EQ(device.GetFullIqBlockLength(), kL);
        // Exactly two blocks: a third would mean that the 500 left-over samples were sent as a
        // short one.
        ASSERT_EQ(iq.blockFloats, (std::vector<uint32_t>{2 * kL, 2 * kL}));

        const auto input = [](uint64_t k) {
            return k == kImpulse ? complex_t{1.0f, 0.0f}
                                 : complex_t{0.01f, static_cast<float>(k % 7) * 1e-3f};
        };
        uint64_t mismatches = 0;
        for (uint64_t k = 0; k < 2 * kL; ++k) {
            complex_t expected = input(k);
            if (blank) {
                // Two samples late, and zero for the inputs two before to one after the impulse.
                expected = k < 2 ? complex_t{0.0f, 0.0f} : input(k - 2);
                // Output k carries input k - 2, so the zeros at outputs 50000 to 50003 cover
                // inputs 49998 to 50001. The impulse itself would have come out at 50002.
                if (k >= kImpulse && k <= kImpulse + 3) {
                    expected = complex_t{0.0f, 0.0f};
                }
            }
            // The comparison is exact on purpose: samples that are not blanked must pass through
            // bit for bit, without scaling.
            if (iq.data[2 * k] != expected.re || iq.data[2 * k + 1] != expected.im) {
                // Counting, instead of an expectation per sample, gives one message rather than up
                // to 200016.
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
        // The collector was declared after the device and is destroyed before it, so it has to be
        // detached here.
        device.SetIqCallback(nullptr);
    }
}

class Reports : public ICoreRadioReceiverGainCallback,
                public ICoreRadioReceiverOverloadCallback,
                public ICoreRadioReceiverHdrModeCallback,
                public ICoreRadioReceiverPlaybackStatsCallback,
                public ICoreRadioDeviceDisconnectedCallback {
public:
    // The overloads are told apart by their parameters. std::to_string writes a float with six
    // decimals, hence 12.500000 in the expected log.
    void Execute(uint64_t receiverId, float gain, uint32_t value) override {
        log.push_back("gain " + std::to_string(receiverId) + " " + std::to_string(gain) + " " +
                      std::to_string(value));
    }
    // The overload and HDR mode interfaces share this signature, so one override serves both. Only
    // the overload callback is registered in the test.
    void Execute(uint64_t receiverId, bool flag) override {
        log.push_back("flag " + std::to_string(receiverId) + " " + std::to_string(flag));
    }
    void Execute(uint64_t receiverId, uint32_t a, uint32_t b, bool ended) override {
        log.push_back("stats " + std::to_string(receiverId) + " " + std::to_string(a) + " " +
                      std::to_string(b) + " " + std::to_string(ended));
    }
    void Execute(uint32_t reason) override { log.push_back("disconnected " + std::to_string(reason)); }
    // No lock is used: the test reads the log straight after raising the reports and so relies on
    // their being delivered within the raising call.
    std::vector<std::string> log;
};

TEST(IqDevice, SourceReportsReachEveryReceiver) {
    SyntheticIqSource source(SourceConfig(false), [](complex_t*, uint32_t) {});
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device(source, kBufferMs);
    audio.Install(device);
    ASSERT_EQ(device.Open("x", 0), 0u);
    Reports reports;
    for (int k = 0; k < 2; ++k) {
        receiverid_t id = 0;
        // Two receivers are needed to show that a report from the source is spread to each of
        // them, under its own id.
        ASSERT_TRUE(device.AddReceiver(&id));
        ICoreRadioReceiver* r = device.GetReceiver(id);
        r->SetGainCallback(&reports);
        r->SetOverloadCallback(&reports);
        r->SetPlaybackStatsCallback(&reports);
    }
    // Without a disconnected callback the report goes nowhere.
    source.RaiseDisconnect(1);
    // Reason 1 was raised before this line and must not turn up later: the device does not store a
    // report for a callback set afterwards.
    device.SetDisconnectedCallback(&reports);
    source.RaiseGain(12.5f, 40);
    source.RaiseOverload(true);
    // 2^32 + 5 keeps only its low 32 bits, which is why the log shows 5.
    source.RaisePlaybackStats((1ull << 32) + 5, 7, true);  // narrowed to 32 bits
    // The gain correction is meant for the display's levels. It leaves no line in the log and is
    // checked on the main display transform instead.
    source.RaiseGainCorrection(-3.5f);
    source.RaiseDisconnect(4);
    EXPECT_EQ(reports.log,
              (std::vector<std::string>{"gain 1 12.500000 40", "gain 2 12.500000 40", "flag 1 1", "flag 2 1",
                                        "stats 1 5 7 1", "stats 2 5 7 1", "disconnected 4"}));
    EXPECT_EQ(device.GetMainDisplayFft().GetCorrection(), -3.5f);
    // The reports object goes out of scope before the device, so its pointers are taken back
    // first.
    for (receiverid_t id : device.GetReceiverIds()) {
        ICoreRadioReceiver* r = device.GetReceiver(id);
        r->SetGainCallback(nullptr);
        r->SetOverloadCallback(nullptr);
        r->SetPlaybackStatsCallback(nullptr);
    }
    device.SetDisconnectedCallback(nullptr);
}

TEST(IqDevice, ThreeAmReceiversWithBlockingInputLoseNoSample) {
    constexpr uint64_t kTotal = 16 * 100008;  // 0.8 s
    // Made beforehand, so that the source hands out blocks much faster than the receivers take
    // them: without blocking input the device would have to drop.
    SignalGenerator generator = ThreeAmStations(kRate);
    const std::vector<complex_t> signal = generator.GenerateComplexT(kTotal);
    uint64_t position = 0;
    // The position is kept outside the generator and moves on by each block. The source's total
    // equals the length of the signal, so the copy cannot run past its end.
    SyntheticIqSource source(SourceConfig(true, 100008, kTotal), [&](complex_t* s, uint32_t n) {
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(position), n, s);
        position += n;
    });
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device(source, kBufferMs);
    audio.Install(device);
    ASSERT_EQ(device.Open("x", 0), 0u);
    // The device takes the blocking mode over from the source's configuration.
    ASSERT_TRUE(device.GetBlockingInput());

    Receivers receivers;
    ASSERT_NO_FATAL_FAILURE(AddReceivers(device, receivers));
    EXPECT_TRUE(audio.lastBlocking);
    // Pipeline first, tuning (which a start resets to the centre), then the samples.
    ASSERT_TRUE(device.StartDevice());
    for (size_t k = 0; k < receivers.ids.size(); ++k) {
        // The tuning takes an absolute frequency, so the station's offset is added to the centre.
        ASSERT_TRUE(device.SetReceiverTuneOffset(receivers.ids[k],
                                                 static_cast<int64_t>(kCentre + kStations[k].offset)));
    }
    // The source is started directly, after the tuning. Device::Start would let samples flow while
    // the receivers still stood at the centre.
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(source.WaitUntilFinished(kTimeout));

    // Every sample reaches every receiver: its audio covers the whole signal except what is
    // still inside the channel path when the input ends (at most one 50 ms channel block plus
    // the filters' delay).
    const double expected = static_cast<double>(kTotal) * 48000.0 / kRate;
    const size_t lowest = static_cast<size_t>(expected - 0.075 * 48000.0);
    for (auto& capture : receivers.captures) {
        ASSERT_TRUE(capture->WaitForFrames(lowest)) << capture->Left().size() << " of " << expected;
    }
    device.Stop();
    std::vector<std::vector<float>> left;
    for (auto& capture : receivers.captures) {
        left.push_back(capture->Left());
        // More frames than the signal holds would mean that samples were used twice.
        EXPECT_LE(left.back().size(), static_cast<size_t>(expected));
        // The receivers share one input and one channel rate, so their audio must be equally long;
        // a block lost by one of them would show here.
        EXPECT_EQ(left.back().size(), left.front().size());
    }
    for (size_t k = 0; k < left.size(); ++k) {
        SCOPED_TRACE("receiver " + std::to_string(receivers.ids[k]));
        // The first quarter second, 12000 frames, is left out so that filters and gain control
        // have settled before the tone is measured.
        const auto measured = veltrix::testing::SkipSeconds(left[k], 48000.0, 0.25);
        ExpectStationHeard(measured, k);
    }
    for (receiverid_t id : receivers.ids) {
        device.GetReceiver(id)->SetAudioCallback(nullptr);
    }
}

TEST(IqDevice, DestroyingARunningDeviceStopsItAndRemovesItsReceivers) {
    // Both modes are run because blocking input can hold the delivering thread inside the device,
    // and the teardown has to work in that state too.
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
        SignalGenerator generator = ThreeAmStations(kRate);
        SyntheticIqSource source(SourceConfig(blocking),
                                 [&](complex_t* s, uint32_t n) { generator.Generate(s, n); });
        AudioInputs audio;
        // Declared outside the inner scope, so the captures outlive the device. The callbacks can
        // stay set during its destruction, which is itself part of the test.
        std::vector<std::unique_ptr<AudioCapture>> captures;
        {
            auto device = std::make_unique<CoreRadioIqDevice>(source, kBufferMs);
            audio.Install(*device);
            ASSERT_EQ(device->Open("x", 0), 0u);
            for (size_t k = 0; k < std::size(kStations); ++k) {
                receiverid_t id = 0;
                ASSERT_TRUE(device->AddReceiver(&id));
                captures.push_back(std::make_unique<AudioCapture>());
                device->GetReceiver(id)->SetAudioCallback(captures.back().get());
                device->SetReceiverTuneOffset(id, static_cast<int64_t>(kCentre + kStations[k].offset));
            }
            ASSERT_TRUE(device->Start());
            for (auto& capture : captures) {
                // 4800 frames are 0.1 s of audio: they show that the whole path is at work when
                // the device is destroyed.
                ASSERT_TRUE(capture->WaitForFrames(4800));
            }
            // The device listens once, however many receivers it feeds.
            EXPECT_EQ(source.iqListeners.GetCount(), 1u);
            // No Stop, no RemoveReceiver: the destructor does both, source first.
        }
        EXPECT_EQ(source.iqListeners.GetCount(), 0u);
        EXPECT_EQ(source.playbackStatsListeners.GetCount(), 0u);
        EXPECT_EQ(audio.LiveCount(), 0u);
        // The source was stopped with the device: nothing more is delivered.
        const uint64_t delivered = source.GetSamplesDelivered();
        // With a timeout of 0 this only looks whether another sample has already been counted; it
        // does not wait for one.
        EXPECT_FALSE(source.WaitForSamples(delivered + 1, std::chrono::milliseconds(0)));
    }
}

TEST(IqDevice, DemodulatorChangeAcrossWfmReplansTheChannel) {
    SyntheticIqSource source(SourceConfig(false),
                             [](complex_t* s, uint32_t n) { std::fill(s, s + n, complex_t{}); });
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device(source, kBufferMs);
    audio.Install(device);
    ASSERT_EQ(device.Open("x", 0), 0u);
    receiverid_t id = 0;
    ASSERT_TRUE(device.AddReceiver(&id));
    ASSERT_TRUE(device.Start());
    // Before this the device runs with a receiver that was added but not switched to another mode;
    // its channel is planned for 24 kHz, as for AM.
    device.StartReceiver(id);
    auto* receiver = dynamic_cast<CoreRadioIqReceiver*>(device.GetReceiver(id));
    ASSERT_NE(receiver, nullptr);
    EXPECT_DOUBLE_EQ(receiver->GetInputSampleRate(), 31250.0);
    // USB fits the same channel, so the rate stays at 31250. WFM needs 250 kHz, so the channel is
    // cut anew at 2 MHz / 8, and the receiver must be running again afterwards.
    ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Usb));
    EXPECT_DOUBLE_EQ(receiver->GetInputSampleRate(), 31250.0);
    ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Wfm));
    EXPECT_DOUBLE_EQ(receiver->GetInputSampleRate(), 250000.0);
    EXPECT_TRUE(receiver->IsStarted());
    device.StopReceiver(id);
    EXPECT_FALSE(receiver->IsStarted());
    // StopReceiver only halts the receiver; it stays in the table as the same object, so
    // StartReceiver can resume it and old pointers remain good.
    EXPECT_EQ(device.GetReceiver(id), receiver);
    device.StartReceiver(id);
    EXPECT_TRUE(receiver->IsStarted());
    // The way back is checked as well: leaving WFM has to narrow the channel again, not merely
    // keep the wide one.
    ASSERT_TRUE(device.SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
    EXPECT_DOUBLE_EQ(receiver->GetInputSampleRate(), 31250.0);
    device.Stop();
    EXPECT_TRUE(device.RemoveReceiver(id));
}

}  // namespace

// Receivers set up before the device runs (one switched to WFM, which starts it at once, one
// started by StartReceiver) were planned for a pipeline without a rate. After the start, and after
// a rate change while running, they run on the device's plan with input buffers of its block
// length and play; a demodulator switched on the receiver itself is replanned by
// OnReceiverBandwidthChanged.
TEST(IqDevice, ReceiversSetUpBeforeTheStartRunOnTheDevicesPlan) {
    SignalGenerator generator = ThreeAmStations(kRate);
    SyntheticIqSource source(SourceConfig(false),
                             [&](complex_t* s, uint32_t n) { generator.Generate(s, n); });
    AudioInputs audio;  // outlives the device, whose teardown removes the audio inputs
    CoreRadioIqDevice device(source, kBufferMs);
    audio.Install(device);
    ASSERT_EQ(device.Open("x", 0), 0u);
    receiverid_t am = 0;
    receiverid_t wfm = 0;
    ASSERT_TRUE(device.AddReceiver(&am));
    ASSERT_TRUE(device.AddReceiver(&wfm));
    ASSERT_TRUE(device.SetReceiverDemodulator(wfm, ICoreRadioReceiver::Wfm));
    device.StartReceiver(am);
    auto* amReceiver = dynamic_cast<CoreRadioIqReceiver*>(device.GetReceiver(am));
    auto* wfmReceiver = dynamic_cast<CoreRadioIqReceiver*>(device.GetReceiver(wfm));
    ASSERT_NE(amReceiver, nullptr);
    ASSERT_NE(wfmReceiver, nullptr);
    AudioCapture amAudio;
    AudioCapture wfmAudio;
    amReceiver->SetAudioCallback(&amAudio);
    wfmReceiver->SetAudioCallback(&wfmAudio);

    // The source's stations were made at 2 MS/s: at another rate their offsets and tones scale
    // with it.
    const auto expectTone = [&](AudioCapture& capture, double toneHz) {
        // Only audio that arrives from now on counts, since earlier frames belong to the previous
        // rate or tuning.
        const size_t from = capture.Frames();
        // 36000 new frames are 0.75 s. After the first 0.25 s is skipped at least 24000 remain,
        // long enough to place the tone within 1 Hz. A timeout here leaves only the lambda, not
        // the test.
        ASSERT_TRUE(capture.WaitForFrames(from + 36000));
        const std::vector<float> left = capture.Left();
        const auto heard =
            veltrix::testing::SkipSeconds(std::span<const float>(left).subspan(from), 48000.0, 0.25);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(heard, 48000.0, 300.0, 3000.0), toneHz, 1.0);
    };
    struct Plan {
        double rate;
        double amChannel;
        double wfmChannel;
    };
    // 2.432 MHz / 64 is 38000 and / 8 is 304000. One more halving would give 19000 and 152000,
    // below the 24 and 250 kHz wanted, so both exponents stay while the channel rates change.
    for (const Plan& plan : {Plan{kRate, 31250.0, 250000.0}, Plan{2'432'000.0, 38000.0, 304000.0}}) {
        SCOPED_TRACE(plan.rate);
        // The first pass starts the device and the second changes the rate while it runs, so the
        // order of the plans matters.
        if (plan.rate == kRate) {
            ASSERT_TRUE(device.Start());
        } else {
            ASSERT_TRUE(device.SetDeviceSampleRate(plan.rate));
        }
        EXPECT_DOUBLE_EQ(amReceiver->GetInputSampleRate(), plan.amChannel);
        EXPECT_DOUBLE_EQ(wfmReceiver->GetInputSampleRate(), plan.wfmChannel);
        for (CoreRadioIqReceiver* receiver : {amReceiver, wfmReceiver}) {
            EXPECT_TRUE(receiver->IsStarted());
            // The rate alone would not prove the new plan: the receiver must also have input
            // buffers for the present block length.
            EXPECT_FALSE(receiver->IsRunningOnStaleInput());
        }
        // The generator knows nothing of the rate. At 2.432 MS/s its samples are played 1.216
        // times as fast, so offsets and tones rise by that factor.
        const double scale = plan.rate / kRate;
        // The tuning is repeated in each pass, because a start resets it to the centre and the
        // station's offset has moved with the rate.
        ASSERT_TRUE(
            device.SetReceiverTuneOffset(am, static_cast<int64_t>(kCentre + kStations[0].offset * scale)));
        expectTone(amAudio, kStations[0].tone * scale);
        // The WFM receiver is not tuned to a station, so it only has to go on producing audio:
        // another 0.1 s.
        ASSERT_TRUE(wfmAudio.WaitForFrames(wfmAudio.Frames() + 4800));
    }

    const double scale = 2'432'000.0 / kRate;
    // Set on the receiver itself, the change passes the device by. The next call tells the device,
    // which then cuts the channel to 38000 instead of 304000.
    wfmReceiver->SetDemodulator(ICoreRadioReceiver::Am);
    device.OnReceiverBandwidthChanged(wfm);
    EXPECT_DOUBLE_EQ(wfmReceiver->GetInputSampleRate(), 38000.0);
    EXPECT_TRUE(wfmReceiver->IsStarted());
    EXPECT_FALSE(wfmReceiver->IsRunningOnStaleInput());
    ASSERT_TRUE(
        device.SetReceiverTuneOffset(wfm, static_cast<int64_t>(kCentre + kStations[1].offset * scale)));
    // Hearing the second station's tone shows that the replanned receiver demodulates AM from its
    // new channel, not just that the numbers fit.
    expectTone(wfmAudio, kStations[1].tone * scale);

    device.Stop();
    // The captures are destroyed before the device, so they are detached once it has stopped.
    amReceiver->SetAudioCallback(nullptr);
    wfmReceiver->SetAudioCallback(nullptr);
    EXPECT_TRUE(device.RemoveReceiver(am));
    EXPECT_TRUE(device.RemoveReceiver(wfm));
}

}  // namespace core_radio_iq_device_test
