// The demodulators as a device drives them: a band generated at a device's sample rate goes
// through the FFT worker and one down-converter per receiver into whole receivers, whose audio and
// reports are measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "demod/tests/DemodTestSupport.h"
#include "dsp/CoreRadioIqMeasureSignal.h"
#include "interfaces/ICoreRadioReceiverMpxFftCallback.h"
#include "interfaces/ICoreRadioReceiverSamOffsetCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/DeviceChannelSupport.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::AmplitudeToDb;
using veltrix::testing::FindToneFrequency;
using veltrix::testing::SignalGenerator;
using veltrix::testing::SkipSeconds;
using veltrix::testing::ToneLevelDb;
using Demodulator = ICoreRadioReceiver::Demodulator;

// A receiver for one mode with its audio capture; the mode and bandwidth are set before a device
// plans the receiver's channel.
struct Listener {
    Listener(receiverid_t id, Demodulator mode, uint32_t bandwidth) : receiver(capture, id, 1) {
        receiver.SetAudioCallback(&capture);
        receiver.SetDemodulator(mode);
        receiver.SetBandwidth(bandwidth);
    }
    // The left channel after the first `seconds`.
    std::vector<float> SettledLeft(double seconds) {
        const std::vector<float> left = capture.Channel(0);
        const auto settled = SkipSeconds(left, kAudioRate, seconds);
        return {settled.begin(), settled.end()};
    }

    AudioCapture capture;
    CoreRadioIqReceiver receiver;
};

// A WFM station sending the tones f1 and f2 (0.2 each) on both channels without pre-emphasis, over
// noise 60 dB down.
void AddTonePairStation(SignalGenerator& gen, double fs, int32_t offset, double f1, double f2) {
    auto tones = [&] {
        return std::make_unique<veltrix::testing::MultiToneSignal>(
            fs, std::vector<veltrix::testing::MultiToneSignal::Tone>{{f1, 0.2}, {f2, 0.2}});
    };
    veltrix::testing::AddWfmStereo(gen, offset, 0.5, tones(), tones(), {.preEmphasisUs = 0.0});
    gen.AddNoise(-60.0);
}

// ---- NFM -------------------------------------------------------------------------------------------

TEST(DemodThroughReceiver, NfmToneAtFiveKilohertzDeviationComesOutCleanly) {
    const double fs = 1024000.0;
    const int32_t offset = 150000;
    SignalGenerator gen(fs);
    gen.AddNfm(offset, 0.1, 1000.0, 5000.0);
    gen.AddNfm(offset + 25000, 0.3, 700.0, 5000.0);  // the next channel up, 10 dB stronger
    gen.AddNoise(-70.0);

    Listener nfm(1, ICoreRadioReceiver::Nfm, 12500);
    DeviceChain chain(nfm.receiver, fs, offset);
    EXPECT_EQ(nfm.receiver.GetInputSampleRate(), 32000.0);
    ASSERT_TRUE(chain.Start());
    ASSERT_TRUE(chain.FeedSeconds(gen, 2.0));
    chain.Stop();

    const std::vector<float> settled = nfm.SettledLeft(0.5);
    ASSERT_GT(settled.size(), static_cast<size_t>(kAudioRate));
    const double frequency = FindToneFrequency(settled, kAudioRate, 100.0, 6000.0);
    EXPECT_NEAR(frequency, 1000.0, 1.0);
    const auto report = veltrix::testing::ToneSnr(
        settled, kAudioRate, {.bandLowHz = 200.0, .bandHighHz = 6000.0, .toneHz = 1000.0});
    EXPECT_GE(report.snrDb, 30.0);
    EXPECT_LT(ToneLevelDb(settled, kAudioRate, 700.0), report.toneDb - 40.0);
    EXPECT_EQ(nfm.capture.Channel(1), nfm.capture.Channel(0));
    EXPECT_EQ(nfm.capture.NonFinite(), 0u);
    RecordProperty("nfm_tone_hz", std::to_string(frequency));
    RecordProperty("nfm_snr_db", std::to_string(report.snrDb));
}

// The squelch measures the channel after the selection filter, in dBm with the device's gain
// correction, block by block; muted audio is scaled far down and flagged, and a disabled squelch
// never mutes.
TEST(DemodThroughReceiver, NfmSquelchFollowsTheSelectedChannelLevel) {
    const double fs = 1024000.0;
    const int32_t offset = -200000;
    const double strong = 0.05;
    const double weak = 0.0005;  // 40 dB below
    const double channelRate = 32000.0;
    const auto levelOf = [&](double amplitude) {
        SignalGenerator probe(channelRate);
        probe.AddNfm(0.0, amplitude, 1000.0, 3000.0);
        std::vector<complex_t> x = probe.GenerateComplexT(static_cast<size_t>(channelRate));
        CoreRadioBuffer<complex_t> block{x.data(), x.size()};
        return CoreRadioIqMeasureSignal::GetDbmRMS(block, static_cast<unsigned>(x.size()), 0.0f);
    };
    const float threshold = (levelOf(strong) + levelOf(weak)) / 2.0f;

    struct Segment {
        double amplitude;
        double neighbour;  // carrier 8 kHz above the tuning: in the channel, outside the selection
        bool enabled;
        float correction;  // device gain correction, dB
        bool expectMuted;
    };
    const Segment segments[] = {
        {strong, 0.0, true, 0.0f, false},     {weak, 0.0, true, 0.0f, true},
        {weak, 3 * strong, true, 0.0f, true}, {weak, 0.0, true, 30.0f, false},
        {weak, 0.0, false, 0.0f, false},      {strong, 0.0, true, 0.0f, false},
    };

    SignalGenerator gen(fs);
    auto& station = gen.AddNfm(offset, strong, 1000.0, 3000.0);
    auto& neighbour = gen.AddCarrier(offset + 8000, 0.0);
    gen.AddNoise(-100.0);
    Listener nfm(1, ICoreRadioReceiver::Nfm, 12500);
    nfm.receiver.SetSquelchThreshold(threshold);
    DeviceChain chain(nfm.receiver, fs, offset);
    ASSERT_EQ(nfm.receiver.GetInputSampleRate(), channelRate);
    ASSERT_TRUE(chain.Start());

    double openRms = 0.0;
    double mutedRms = 1.0;
    for (const Segment& s : segments) {
        SCOPED_TRACE(testing::Message() << "amplitude " << s.amplitude << " neighbour " << s.neighbour
                                        << " enabled " << s.enabled << " correction " << s.correction);
        station.SetAmplitude(s.amplitude);
        neighbour.SetAmplitude(s.neighbour);
        nfm.receiver.SetSquelchEnable(s.enabled);
        nfm.receiver.OnDeviceGainCorrectionReady(s.correction);
        const size_t before = nfm.capture.Blocks().size();
        ASSERT_TRUE(chain.FeedSeconds(gen, 0.5));
        const auto blocks = nfm.capture.Blocks();
        ASSERT_GT(blocks.size(), before + 6);
        // The first blocks of a segment may still come from samples of the previous one.
        for (size_t i = before + 3; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].muted, s.expectMuted) << "block " << i;
            if (blocks[i].muted) {
                mutedRms = std::min(mutedRms, blocks[i].rms);
            } else if (s.amplitude == strong) {
                openRms = std::max(openRms, blocks[i].rms);
            }
        }
    }
    chain.Stop();
    EXPECT_GT(openRms, 1e-7);
    EXPECT_LT(mutedRms, openRms * 1e-5);
    EXPECT_EQ(nfm.capture.NonFinite(), 0u);
}

// ---- SSB and CW --------------------------------------------------------------------------------------

// One band with an upper-sideband station, a lower-sideband station and a CW carrier, each heard by
// receivers in the right and in the wrong mode. The sideband receivers run a linear chain (no AGC,
// no limiter) so that their levels compare.
TEST(DemodThroughReceiver, SidebandsAndCwComeOutAtTheirAudioFrequencies) {
    const double fs = 2048000.0;
    const int32_t usbStation = -300000;
    const int32_t lsbStation = 120000;
    const int32_t cwStation = 450000;
    const double amplitude = 0.05;
    SignalGenerator gen(fs);
    gen.AddUsb(usbStation, amplitude, 1500.0);
    gen.AddLsb(lsbStation, amplitude, 1500.0);
    gen.AddCarrier(cwStation, 0.01);
    gen.AddNoise(-75.0);

    struct Case {
        const char* name;
        Demodulator mode;
        int32_t tune;
        uint32_t bandwidth;
        int cwShift;
        double audioHz;
        bool wanted;  // false: the station lies on the other side band
    };
    const Case cases[] = {
        {"USB on the upper side band", ICoreRadioReceiver::Usb, usbStation, 2700, 0, 1500.0, true},
        {"LSB on the upper side band", ICoreRadioReceiver::Lsb, usbStation, 2700, 0, 1500.0, false},
        {"LSB on the lower side band", ICoreRadioReceiver::Lsb, lsbStation, 2700, 0, 1500.0, true},
        {"USB on the lower side band", ICoreRadioReceiver::Usb, lsbStation, 2700, 0, 1500.0, false},
        {"CW, 600 Hz shift", ICoreRadioReceiver::Cw, cwStation, 500, 600, 600.0, true},
        {"CW, 800 Hz shift", ICoreRadioReceiver::Cw, cwStation, 300, 800, 800.0, true},
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    DeviceChain chain(fs);
    for (const Case& c : cases) {
        auto listener = std::make_unique<Listener>(listeners.size() + 1, c.mode, c.bandwidth);
        if (c.mode == ICoreRadioReceiver::Cw) {
            listener->receiver.SetCwShiftFrequencyOffset(c.cwShift);
        } else {
            listener->receiver.SetAgcEnable(false);
            listener->receiver.SetAudioLimitersEnabled(false);
        }
        chain.AddReceiver(listener->receiver, c.tune);
        listeners.push_back(std::move(listener));
    }
    ASSERT_TRUE(chain.Start());
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.5));
    chain.Stop();

    double wantedDb[2] = {0.0, 0.0};  // USB, LSB
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<float> settled = listeners[i]->SettledLeft(0.5);
        ASSERT_GT(settled.size(), static_cast<size_t>(kAudioRate / 2));
        EXPECT_EQ(listeners[i]->capture.NonFinite(), 0u);
        const double level = ToneLevelDb(settled, kAudioRate, c.audioHz);
        if (c.mode == ICoreRadioReceiver::Cw) {
            EXPECT_NEAR(FindToneFrequency(settled, kAudioRate, 100.0, 3000.0), c.audioHz, 0.5);
            const auto report = veltrix::testing::ToneSnr(
                settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 3000.0, .toneHz = c.audioHz});
            EXPECT_GE(report.snrDb, 30.0);
            continue;
        }
        const int side = c.mode == ICoreRadioReceiver::Usb ? 0 : 1;
        if (c.wanted) {
            EXPECT_NEAR(FindToneFrequency(settled, kAudioRate, 100.0, 3000.0), c.audioHz, 0.5);
            // A product detector gives the tone at the station's amplitude.
            EXPECT_NEAR(level, AmplitudeToDb(amplitude) - 3.01, 1.0);
            wantedDb[side] = level;
        } else {
            EXPECT_LT(level, wantedDb[side] - 40.0);
            RecordProperty(side == 0 ? "usb_wrong_sideband_db" : "lsb_wrong_sideband_db",
                           std::to_string(level - wantedDb[side]));
        }
    }
}

// ---- SAM ---------------------------------------------------------------------------------------------

TEST(DemodThroughReceiver, SamLocksToACarrierOffTuneAndReportsTheOffset) {
    const double fs = 1024000.0;
    const int32_t tune = -50000;
    SignalGenerator gen(fs);
    gen.AddAm(tune + 300.0, 0.2, 1000.0, 0.5);
    gen.AddNoise(-70.0);

    SamOffsetReports offsets;  // outlives the receiver that reports to it
    Listener sam(1, ICoreRadioReceiver::Sam, 8000);
    sam.receiver.SetSamOffsetCallback(&offsets);
    sam.receiver.SetSamReportOffsetEnable(true);
    DeviceChain chain(sam.receiver, fs, tune);
    ASSERT_TRUE(chain.Start());
    // The report comes once per second of channel samples and is smoothed over about a second:
    // after five seconds it is within a few hertz.
    ASSERT_TRUE(chain.FeedSeconds(gen, 6.0));
    chain.Stop();

    const std::vector<float> reports = offsets.Reports();
    ASSERT_GE(reports.size(), 5u);
    EXPECT_LE(reports.size(), 7u);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], reports[i - 1] - 0.5f) << "the report approaches the offset";
    }
    EXPECT_NEAR(reports.back(), 300.0f, 5.0f);
    RecordProperty("sam_offset_hz", std::to_string(reports.back()));

    const std::vector<float> settled = sam.SettledLeft(1.0);
    EXPECT_NEAR(FindToneFrequency(settled, kAudioRate, 100.0, 4000.0), 1000.0, 0.5);
    const auto report = veltrix::testing::ToneSnr(
        settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 4000.0, .toneHz = 1000.0});
    EXPECT_GE(report.snrDb, 30.0);
    EXPECT_EQ(sam.capture.NonFinite(), 0u);
}

// ---- WFM -----------------------------------------------------------------------------------------------

// A stereo station with 1 kHz only in the left channel and 3 kHz only in the right one; then its
// pilot goes off.
TEST(DemodThroughReceiver, WfmStereoKeepsChannelsApartAndFallsBackToMonoWithoutPilot) {
    const double fs = 1200000.0;
    const int32_t offset = 300000;
    SignalGenerator gen(fs);
    auto& station = veltrix::testing::AddWfmStereo(gen, offset, 0.5, 1000.0, 3000.0, {}, 0.5);
    gen.AddNoise(-60.0);

    StereoReports flags;  // outlives the receiver that reports to it
    Listener wfm(1, ICoreRadioReceiver::Wfm, 200000);
    wfm.receiver.SetWfmStereoCallback(&flags);
    DeviceChain chain(wfm.receiver, fs, offset);
    ASSERT_EQ(wfm.receiver.GetInputSampleRate(), 300000.0);
    ASSERT_TRUE(chain.Start());
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.5));
    const size_t stereoFrames = wfm.capture.Frames();
    EXPECT_EQ(flags.Reports(), std::vector<bool>{true});
    station.Multiplex().SetPilot(false);
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.0));
    chain.Stop();
    EXPECT_EQ(flags.Reports(), (std::vector<bool>{true, false}));

    const std::vector<float> left = wfm.capture.Channel(0);
    const std::vector<float> right = wfm.capture.Channel(1);
    ASSERT_EQ(left.size(), right.size());
    const auto start = static_cast<size_t>(0.7 * kAudioRate);
    ASSERT_GT(stereoFrames, start + static_cast<size_t>(0.5 * kAudioRate));
    const std::span<const float> l(left.data() + start, stereoFrames - start);
    const std::span<const float> r(right.data() + start, stereoFrames - start);
    const demodtest::Separation s = demodtest::MeasureSeparation(l, r, kAudioRate, 1000.0, 3000.0);
    EXPECT_GE(s.LeftDb(), 25.0);
    EXPECT_GE(s.RightDb(), 25.0);
    // Both limiters hold their channel's peaks at the same ceiling.
    EXPECT_NEAR(s.leftWantedDb, s.rightWantedDb, 1.0);
    // The audio keeps the exact rate through every stage.
    EXPECT_NEAR(FindToneFrequency(l, kAudioRate, 500.0, 1500.0), 1000.0, 0.05);
    EXPECT_NEAR(FindToneFrequency(r, kAudioRate, 2500.0, 3500.0), 3000.0, 0.05);
    RecordProperty("wfm_separation_left_db", std::to_string(s.LeftDb()));
    RecordProperty("wfm_separation_right_db", std::to_string(s.RightDb()));
    // Noise and distortion of each channel over the audio band; the other channel's tone leaks in
    // as noise too.
    const auto leftReport = veltrix::testing::ToneSnr(
        l, kAudioRate, {.bandLowHz = 200.0, .bandHighHz = 15000.0, .toneHz = 1000.0});
    const auto rightReport = veltrix::testing::ToneSnr(
        r, kAudioRate, {.bandLowHz = 200.0, .bandHighHz = 15000.0, .toneHz = 3000.0});
    RecordProperty("wfm_left_snr_db", std::to_string(leftReport.snrDb));
    RecordProperty("wfm_right_snr_db", std::to_string(rightReport.snrDb));

    // Without the pilot: one mono signal in both channels, carrying both tones.
    const size_t monoStart = stereoFrames + static_cast<size_t>(0.3 * kAudioRate);
    ASSERT_GT(left.size(), monoStart + static_cast<size_t>(0.5 * kAudioRate));
    const std::span<const float> monoLeft(left.data() + monoStart, left.size() - monoStart);
    const std::span<const float> monoRight(right.data() + monoStart, right.size() - monoStart);
    EXPECT_TRUE(std::equal(monoLeft.begin(), monoLeft.end(), monoRight.begin()));
    EXPECT_NEAR(ToneLevelDb(monoLeft, kAudioRate, 1000.0), ToneLevelDb(monoLeft, kAudioRate, 3000.0), 1.0);
    EXPECT_EQ(wfm.capture.NonFinite(), 0u);
}

// The WFM audio resamplers pass what the audio filter passes: raised while the station plays, the
// high cut lets a 20.5 kHz tone through at the level of a 1 kHz one, and the default one keeps it
// out (mono, no pre- or de-emphasis).
TEST(DemodThroughReceiver, WfmAudioAboveFifteenKilohertzFollowsARaisedHighCut) {
    const double fs = 1024000.0;
    const int32_t offset = 250000;
    const double low = 1000.0;
    const double high = 20500.0;
    SignalGenerator gen(fs);
    AddTonePairStation(gen, fs, offset, low, high);

    Listener wfm(1, ICoreRadioReceiver::Wfm, 200000);
    wfm.receiver.SetWfmStereoEnabled(false);
    wfm.receiver.SetWFmDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstantDisabled);
    DeviceChain chain(wfm.receiver, fs, offset);
    ASSERT_TRUE(chain.Start());
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.0));
    const size_t before = wfm.capture.Frames();
    wfm.receiver.SetWfmHighCutFrequency(23000);
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.5));
    chain.Stop();

    const std::vector<float> left = wfm.capture.Channel(0);
    const auto start = static_cast<size_t>(0.4 * kAudioRate);
    ASSERT_GT(before, start + static_cast<size_t>(0.5 * kAudioRate));
    const std::span<const float> defaultCut(left.data() + start, before - start);
    EXPECT_LT(ToneLevelDb(defaultCut, kAudioRate, high) - ToneLevelDb(defaultCut, kAudioRate, low), -40.0);

    const size_t raised = before + static_cast<size_t>(0.5 * kAudioRate);
    ASSERT_GT(left.size(), raised + static_cast<size_t>(0.5 * kAudioRate));
    const std::span<const float> raisedCut(left.data() + raised, left.size() - raised);
    EXPECT_NEAR(ToneLevelDb(raisedCut, kAudioRate, high), ToneLevelDb(raisedCut, kAudioRate, low), 0.5);
    EXPECT_EQ(wfm.capture.NonFinite(), 0u);
}

// Multiplex spectrum rows: the upper half of each row, 0 Hz at its second byte.
class MpxRows : public ICoreRadioReceiverMpxFftCallback {
public:
    void Execute(uint64_t, void* line, uint32_t width) override {
        std::lock_guard<std::mutex> lock(_mutex);
        const auto* bytes = static_cast<const uint8_t*>(line);
        _rows.emplace_back(bytes, bytes + width);
    }
    std::vector<std::vector<uint8_t>> Rows() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _rows;
    }

private:
    std::mutex _mutex;
    std::vector<std::vector<uint8_t>> _rows;
};

// The same station (a 1 kHz and a 5 kHz tone of equal level, sent without pre-emphasis) through
// three receivers: without de-emphasis, with 50 us and with 75 us. The 5 kHz tone comes out lower
// by the one-pole response of the time constant at the WFM audio rate. The 50 us receiver also
// shows its multiplex spectrum, with the pilot at 19 kHz.
TEST(DemodThroughReceiver, WfmDeemphasisOnATonePairAndThePilotInTheMultiplexSpectrum) {
    const double fs = 1024000.0;
    const int32_t offset = -250000;
    const double f1 = 1000.0;
    const double f2 = 5000.0;
    SignalGenerator gen(fs);
    AddTonePairStation(gen, fs, offset, f1, f2);

    const CoreRadioWfmDemphasisFilter::TimeConstant constants[] = {
        CoreRadioWfmDemphasisFilter::TimeConstantDisabled, CoreRadioWfmDemphasisFilter::TimeConstant50us,
        CoreRadioWfmDemphasisFilter::TimeConstant75us};
    MpxRows mpx;  // outlives the receiver that reports to it
    std::vector<std::unique_ptr<Listener>> listeners;
    DeviceChain chain(fs);
    for (const auto tc : constants) {
        auto listener = std::make_unique<Listener>(listeners.size() + 1, ICoreRadioReceiver::Wfm, 200000);
        listener->receiver.SetWFmDeemphasisMode(tc);
        if (tc == CoreRadioWfmDemphasisFilter::TimeConstant50us) {
            listener->receiver.SetMpxFftCallback(&mpx);
            listener->receiver.SetMpxFftOutputWidth(4096);
            listener->receiver.SetMpxFftEnabled(true);
        }
        chain.AddReceiver(listener->receiver, offset);
        listeners.push_back(std::move(listener));
    }
    const double channelRate = listeners[0]->receiver.GetInputSampleRate();
    ASSERT_EQ(channelRate, 256000.0);
    ASSERT_TRUE(chain.Start());
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.0));
    // Spectrum rows are paced in real time: feed on until one has come.
    EXPECT_TRUE(chain.FeedUntil(
        gen, [&] { return !mpx.Rows().empty(); }, 10.0));
    chain.Stop();

    // The WFM audio rate: the channel rate halved while it stays at 36 kHz or more.
    double fa = channelRate;
    while (fa / 2.0 >= 36000.0) {
        fa /= 2.0;
    }
    const auto deemphasisDb = [fa](double f, double us) {
        if (us == 0.0) {
            return 0.0;
        }
        const double c = 1.0 - std::exp(-1.0 / (us * 1e-6 * fa));
        const double w = veltrix::testing::kTwoPi * f / fa;
        const double re = 1.0 - (1.0 - c) * std::cos(w);
        const double im = (1.0 - c) * std::sin(w);
        return 20.0 * std::log10(c / std::hypot(re, im));
    };
    for (size_t i = 0; i < listeners.size(); ++i) {
        const double us = static_cast<double>(constants[i]);
        SCOPED_TRACE(testing::Message() << "de-emphasis " << us << " us");
        const std::vector<float> settled = listeners[i]->SettledLeft(0.4);
        ASSERT_GT(settled.size(), static_cast<size_t>(kAudioRate / 2));
        const double measured = ToneLevelDb(settled, kAudioRate, f2) - ToneLevelDb(settled, kAudioRate, f1);
        const double expected = deemphasisDb(f2, us) - deemphasisDb(f1, us);
        EXPECT_NEAR(measured, expected, 0.3);
        // The analogue curve 1 / |1 + j 2 pi f tau| within a few tenths of a decibel.
        const double analogue =
            -20.0 * std::log10(veltrix::testing::WfmMultiplexSignal::PreEmphasisGain(f2, us) /
                               veltrix::testing::WfmMultiplexSignal::PreEmphasisGain(f1, us));
        EXPECT_NEAR(measured, analogue, 0.5);
        RecordProperty("deemphasis_" + std::to_string(static_cast<int>(us)) + "us_db",
                       std::to_string(measured));
        EXPECT_EQ(listeners[i]->capture.NonFinite(), 0u);
    }

    // Each byte of a row covers one bin of 4096 at the channel rate; byte k is (k - 1) bins above
    // 0 Hz. The pilot is the strongest line between 10 and 30 kHz and stands well above the bins
    // 2 kHz to either side.
    const auto rows = mpx.Rows();
    ASSERT_FALSE(rows.empty());
    const double binHz = channelRate / 4096.0;
    const auto byteOf = [binHz](double hz) { return static_cast<size_t>(std::lround(hz / binHz)) + 1; };
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2048u);
        size_t peak = byteOf(10000.0);
        for (size_t k = byteOf(10000.0); k <= byteOf(30000.0); ++k) {
            if (row[k] > row[peak]) {
                peak = k;
            }
        }
        EXPECT_NEAR((static_cast<double>(peak) - 1.0) * binHz, 19000.0, binHz);
        EXPECT_GT(row[peak], row[byteOf(17000.0)] + 60);
        EXPECT_GT(row[peak], row[byteOf(21000.0)] + 60);
    }
}

}  // namespace
