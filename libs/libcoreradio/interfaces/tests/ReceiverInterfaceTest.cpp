/*
 * Checks what a receiver does through its base class alone: the values it starts with, where it
 * sends finished audio, and how a callback call reports whether anyone handled it. A receiver with
 * stubbed overrides is built on a recording sink, fed one block of samples, and the recorders are
 * then compared with what went in. Audio takes one of two main paths, the internal function or the
 * sink, and the audio callback is served in addition to either. Recorders keep pointers instead of
 * copies, so the sample buffer has to live until the checks are done.
 */
#include <gtest/gtest.h>

#include <vector>

#include "interfaces/ICoreRadioReceiver.h"

namespace {

// Stubs the overrides with empty bodies, true or zero, so whatever else the tests observe comes
// from the base class. The inherited constructor takes the sink, the receiver id and the audio
// input id.
class TestReceiver : public ICoreRadioReceiver {
public:
    using ICoreRadioReceiver::ICoreRadioReceiver;
    bool Start() override { return true; }
    bool Stop() override { return true; }
    void Configure(double, double, double, uint32_t, uint32_t, bool) override {}
    void OnIqReady(CoreRadioBuffer<complex_t>&) override {}
    void OnIqReady(complex_t*, uint32_t) override {}
    void OnIqReady(CoreRadioSharedBuffer<complex_t>&) override {}
    void OnDeviceGainCorrectionReady(float) override {}
    void OnDeviceGainReady(float, uint32_t) override {}
    void OnDeviceOverloadReady(bool) override {}
    void OnDeviceHdrModeReady(bool) override {}
    void OnDeviceDisplayFftReady(uint8_t*, uint32_t) override {}
    void OnDeviceDisplayFftNoiseFloorReady(float, uint32_t) override {}
    void OnDevicePlaybackStatsReady(uint32_t, uint32_t, bool) override {}
    double GetMaxDisplayBandwidth() override { return 0; }
    double GetMaxDemodBandwidth() override { return 0; }
    double GetInputSampleRate() override { return 0; }
    double GetOutputSampleRate() override { return 0; }
    double GetDesiredInputBandwidth(bool) override { return 0; }

    // Lists the callback members as plain addresses so they can be compared in one loop. The order
    // matters: the first test reads index 4 as the audio callback, and it also expects 14 entries,
    // so a new member belongs at the end and changes that count.
    std::vector<const void*> CallbackPointers() const {
        return {_mpxFftCallback,
                _displayFftCallback,
                _mainDisplayFftCallback,
                _audioFftCallback,
                _audioCallback,
                _powerMeasurementCallback,
                _gainCallback,
                _overloadCallback,
                _hdrModeCallback,
                _wfmStereoCallback,
                _playbackStatsCallback,
                _samOffsetCallback,
                _rdsConstellationCallback,
                _rdsUpdateCallback};
    }
};

struct RecordingSink final : ICoreRadioReceiverAudioSink {
    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override {
        // Keeps the pointer itself, which lets a test prove that the sink got the caller's buffer
        // and not a copy.
        calls.push_back({inputId, samples, frames});
    }
    struct Call {
        audioinput_t input;
        float* samples;
        uint32_t frames;
    };
    std::vector<Call> calls;
};

// Keeps the interface's empty Execute.
struct SilentAudioCallback : ICoreRadioReceiverAudioCallback {};

// Holds the arguments of the latest call only, while the counter covers all calls, so a repeated
// delivery shows in the count.
struct RecordingAudioCallback : ICoreRadioReceiverAudioCallback {
    void Execute(uint64_t receiverId, void* samples, uint32_t floatCount, bool muted) override {
        id = receiverId;
        data = samples;
        count = floatCount;
        wasMuted = muted;
        ++calls;
    }
    uint64_t id = 0;
    void* data = nullptr;
    uint32_t count = 0;
    bool wasMuted = false;
    int calls = 0;
};

TEST(ReceiverInterface, NewReceiverReportsToNobodyAndKeepsDefaults) {
    RecordingSink sink;
    TestReceiver r(sink, 3, 9);
    for (const void* p : r.CallbackPointers()) {
        EXPECT_EQ(p, nullptr);
    }
    // Guards the loop above, which would also pass on a list that is too short.
    EXPECT_EQ(r.CallbackPointers().size(), 14u);
    EXPECT_EQ(r.GetReceiverId(), 3u);
    EXPECT_EQ(r.GetAudioInputId(), 9u);
    EXPECT_EQ(r.GetContextId(), 0u);
    EXPECT_FALSE(r.IsStarted());
    EXPECT_EQ(r.GetDemodulator(), ICoreRadioReceiver::Am);
    // Pins the number behind the enumerator as well as its name, so reordering the enum fails
    // here.
    EXPECT_EQ(static_cast<uint32_t>(r.GetDemodulator()), 1u);
    EXPECT_EQ(static_cast<uint32_t>(r.GetPowerMeasurementMode()), 1u);
    EXPECT_EQ(r.GetDesiredExtraStageCount(), 0u);
    EXPECT_EQ(r.GetDisplayFftSize(), 0u);
    EXPECT_EQ(r.GetCwShiftFrequencyOffset(), 0);
    EXPECT_EQ(r.GetRawDecimation(), 0u);
    EXPECT_EQ(r.GetRawResamplerRate(), 0.0);
    // Starts at a value other than zero, so a default that wrote 0 would be noticed too.
    uint32_t notchId = 77;
    r.AddNotch(notchId, 100, 5);
    EXPECT_EQ(notchId, 77u);  // the default does not write the id

    RecordingAudioCallback audio;
    r.SetAudioCallback(&audio);
    r.SetContextId(42);
    EXPECT_EQ(r.CallbackPointers()[4], &audio);
    EXPECT_EQ(r.GetContextId(), 42u);
}

// Runs all six combinations of internal function (set or not) and audio callback (none, empty
// Execute, recording). The two choices must not influence each other.
TEST(ReceiverInterface, NotifyAudioReadyRoutesToInternalFunctionOrSinkAndToTheCallback) {
    enum class Director { None, Silent, Recording };
    struct Case {
        bool internal;
        Director director;
    };
    for (const Case& c :
         {Case{false, Director::None}, Case{true, Director::None}, Case{false, Director::Silent},
          Case{true, Director::Silent}, Case{false, Director::Recording}, Case{true, Director::Recording}}) {
        // Adds the combination to any failure message, since the checks below share the same lines
        // for six cases.
        SCOPED_TRACE(testing::Message()
                     << "internal=" << c.internal << " director=" << static_cast<int>(c.director));
        // Declared before the receiver that is built on it, so it is destroyed after it.
        RecordingSink sink;
        TestReceiver r(sink, 2, 5);
        int internalCalls = 0;
        const float* internalData = nullptr;
        uint32_t internalFrames = 0;
        if (c.internal) {
            // The lambda writes to locals of this iteration by reference, so it may run only while
            // this iteration lasts.
            r.SetInternalAudioCallback([&](receiverid_t id, const float* samples, uint32_t frames) {
                EXPECT_EQ(id, 2u);
                internalData = samples;
                internalFrames = frames;
                ++internalCalls;
            });
        }
        SilentAudioCallback silent;
        RecordingAudioCallback recording;
        if (c.director == Director::Silent) {
            r.SetAudioCallback(&silent);
        } else if (c.director == Director::Recording) {
            r.SetAudioCallback(&recording);
        }

        std::vector<float> samples(2 * 480, 0.25f);
        // Passes receiver id 2, input id 5, 480 frames and muted as true. The ids differ so that a
        // mix-up between them would show in the checks.
        r.NotifyAudioReady(2, 5, samples.data(), 480, true);

        // The internal function takes the place of the sink: with it set the sink must see
        // nothing, without it exactly one call.
        if (c.internal) {
            EXPECT_EQ(internalCalls, 1);
            EXPECT_EQ(internalData, samples.data());
            EXPECT_EQ(internalFrames, 480u);
            EXPECT_TRUE(sink.calls.empty());
        } else {
            ASSERT_EQ(sink.calls.size(), 1u);
            EXPECT_EQ(sink.calls[0].input, 5u);
            EXPECT_EQ(sink.calls[0].samples, samples.data());
            EXPECT_EQ(sink.calls[0].frames, 480u);
        }
        if (c.director == Director::Recording) {
            EXPECT_EQ(recording.calls, 1);
            EXPECT_EQ(recording.id, 2u);
            EXPECT_EQ(recording.data, samples.data());
            EXPECT_EQ(recording.count, 960u);  // floats: twice the frames
            EXPECT_TRUE(recording.wasMuted);
        } else {
            EXPECT_EQ(recording.calls, 0);
        }
    }
}

TEST(ReceiverInterface, InvokeCallbackTellsAnOverridingExecuteFromTheEmptyDefault) {
    SilentAudioCallback silent;
    RecordingAudioCallback recording;
    // Gives the null a callback type, which a bare nullptr does not have.
    ICoreRadioReceiverAudioCallback* none = nullptr;
    EXPECT_FALSE(CoreRadioInvokeCallback(none, uint64_t{1}, nullptr, 0u, false));
    EXPECT_FALSE(CoreRadioInvokeCallback(&silent, uint64_t{1}, nullptr, 0u, false));
    EXPECT_TRUE(CoreRadioInvokeCallback(&recording, uint64_t{1}, nullptr, 0u, false));
    EXPECT_EQ(recording.calls, 1);

    // An overriding Execute that itself reports through a silent callback still counts as
    // overriding, and the silent one inside it as not.
    struct Nested : ICoreRadioReceiverGainCallback {
        void Execute(uint64_t, float, uint32_t) override {
            inner = CoreRadioInvokeCallback(&silent, uint64_t{1}, nullptr, 0u, false);
        }
        SilentAudioCallback silent;
        // Starts as true, so the final false proves that the inner call ran and reported an empty
        // Execute.
        bool inner = true;
    } nested;
    // The inner call has returned false by the time the outer one finishes, so this fails if the
    // inner result leaks into the outer one.
    EXPECT_TRUE(CoreRadioInvokeCallback(&nested, uint64_t{1}, 0.0f, 0u));
    EXPECT_FALSE(nested.inner);
}

}  // namespace
