// Stereo indication of WFM receivers behind a device, across the audio a station may carry: every
// station with a pilot locks whatever it plays and keeps its channels apart, and every channel
// without a pilot (a mono station, noise, the skirt of a stereo neighbour) stays mono.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "demod/tests/DemodTestSupport.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/DeviceChannelSupport.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace wfmstereolock {

using namespace veltrix::receivertest;
using veltrix::testing::MultiToneSignal;
using veltrix::testing::SignalGenerator;
using veltrix::testing::ToneSignal;
using veltrix::testing::WfmStereoOptions;

constexpr double kDeviceRate = 2000000.0;
constexpr uint32_t kBroadcastBandwidth = 200000;

// A WFM receiver as a listener sets one up: broadcast channel width, stereo on.
struct WfmListener {
    explicit WfmListener(receiverid_t id) : receiver(capture, id, 1) {
        receiver.SetAudioCallback(&capture);
        receiver.SetWfmStereoCallback(&flags);
        receiver.SetDemodulator(ICoreRadioReceiver::Wfm);
        receiver.SetBandwidth(kBroadcastBandwidth);
        receiver.SetWfmStereoEnabled(true);
    }
    bool Stereo() {
        const std::vector<bool> reports = flags.Reports();
        return !reports.empty() && reports.back();
    }

    StereoReports flags;  // outlives the receiver that reports to it
    AudioCapture capture;
    CoreRadioIqReceiver receiver;
};

// Speech-like programme: a dense cluster of unrelated tones over 150 Hz .. 3.4 kHz, falling off
// towards the top, none of them in a simple ratio to the pilot.
std::unique_ptr<MultiToneSignal> SpeechLike(double rate) {
    std::vector<MultiToneSignal::Tone> tones;
    const double frequencies[] = {151.3,  233.7,  317.9,  409.1,  523.3,  641.9,  787.1,  911.3,  1063.7,
                                  1231.1, 1409.3, 1597.9, 1811.3, 2053.1, 2311.7, 2609.3, 2953.9, 3391.3};
    for (const double f : frequencies) {
        tones.push_back({f, 0.09 * 600.0 / (600.0 + f)});
    }
    return std::make_unique<MultiToneSignal>(rate, tones);
}

// Feeds the chain in steps until every receiver of `stereo` reports stereo (or maxSeconds); records
// for each the signal time after which it first did.
std::vector<double> FeedUntilStereo(DeviceChain& chain, SignalGenerator& gen,
                                    std::vector<std::unique_ptr<WfmListener>>& listeners, double maxSeconds) {
    constexpr double kStep = 0.1;
    std::vector<double> locked(listeners.size(), -1.0);
    chain.FeedUntil(
        gen,
        [&] {
            bool all = true;
            for (size_t i = 0; i < listeners.size(); ++i) {
                if (locked[i] < 0.0 && listeners[i]->Stereo()) {
                    locked[i] = chain.SecondsFed();
                }
                all = all && locked[i] >= 0.0;
            }
            return all;
        },
        maxSeconds, kStep);
    return locked;
}

TEST(WfmStereoLockThroughReceiver, EveryStationWithAPilotLocksWhateverItPlays) {
    struct Case {
        const char* name;
        double leftHz;   // tone in the left channel (0: the speech-like programme)
        double rightHz;  // tone in the right channel
        double toneAmplitude;
        double preEmphasisUs;
    };
    // Tones across the audio band, among them pairs whose harmonics fall on the pilot (500 Hz)
    // and pairs whose do not (650 Hz), and programme at full deviation.
    const Case cases[] = {
        {"500/1000 Hz", 500.0, 1000.0, 0.5, 50.0},
        {"650/1300 Hz", 650.0, 1300.0, 0.5, 50.0},
        {"1 kHz/3 kHz", 1000.0, 3000.0, 0.5, 50.0},
        {"1100/2200 Hz", 1100.0, 2200.0, 0.5, 50.0},
        {"speech-like/5 kHz", 0.0, 5000.0, 0.3, 50.0},
        {"full deviation 1550/3100 Hz", 1550.0, 3100.0, 1.0, 0.0},
        {"8 kHz/11 kHz", 8000.0, 11000.0, 0.3, 0.0},
    };
    constexpr size_t kCases = std::size(cases);
    SignalGenerator gen(kDeviceRate);
    std::vector<std::unique_ptr<WfmListener>> listeners;
    DeviceChain chain(kDeviceRate);
    for (size_t i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        const auto offset = static_cast<int32_t>(-600000 + 200000 * static_cast<int32_t>(i));
        std::unique_ptr<veltrix::testing::ModulatingSignal> left;
        if (c.leftHz > 0.0) {
            left = std::make_unique<ToneSignal>(kDeviceRate, c.leftHz, c.toneAmplitude);
        } else {
            left = SpeechLike(kDeviceRate);
        }
        auto right = std::make_unique<ToneSignal>(kDeviceRate, c.rightHz, c.toneAmplitude);
        veltrix::testing::AddWfmStereo(gen, offset, 0.1, std::move(left), std::move(right),
                                       WfmStereoOptions{.preEmphasisUs = c.preEmphasisUs});
        listeners.push_back(std::make_unique<WfmListener>(i + 1));
        chain.AddReceiver(listeners.back()->receiver, offset);
    }
    gen.AddNoise(-70.0);
    ASSERT_TRUE(chain.Start());
    const std::vector<double> locked = FeedUntilStereo(chain, gen, listeners, 5.0);
    const double measureFrom = chain.SecondsFed();
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.0));
    chain.Stop();

    for (size_t i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        WfmListener& l = *listeners[i];
        ASSERT_GE(locked[i], 0.0) << c.name << ": never reported stereo";
        // The loop's lock metric needs about its time constant of a clean pilot.
        EXPECT_LE(locked[i], 1.5) << c.name;
        EXPECT_EQ(l.flags.Reports(), std::vector<bool>{true})
            << c.name << ": the flag must rise once and stay";
        const std::vector<float> left = l.capture.Channel(0);
        const std::vector<float> right = l.capture.Channel(1);
        const auto start = static_cast<size_t>((measureFrom + 0.2) * kAudioRate);
        ASSERT_GT(left.size(), start + static_cast<size_t>(0.5 * kAudioRate)) << c.name;
        const std::span<const float> ls(left.data() + start, left.size() - start);
        const std::span<const float> rs(right.data() + start, right.size() - start);
        // The right channel's tone stays out of the left, and (with a tone there) the left's out of
        // the right.
        const double rightInRight = veltrix::testing::ToneLevelDb(rs, kAudioRate, c.rightHz);
        const double rightInLeft = veltrix::testing::ToneLevelDb(ls, kAudioRate, c.rightHz);
        EXPECT_GE(rightInRight - rightInLeft, 25.0) << c.name;
        RecordProperty(std::string("time_to_stereo_s ") + c.name, std::to_string(locked[i]));
        RecordProperty(std::string("separation_right_db ") + c.name,
                       std::to_string(rightInRight - rightInLeft));
        if (c.leftHz > 0.0) {
            const double leftInLeft = veltrix::testing::ToneLevelDb(ls, kAudioRate, c.leftHz);
            const double leftInRight = veltrix::testing::ToneLevelDb(rs, kAudioRate, c.leftHz);
            EXPECT_GE(leftInLeft - leftInRight, 25.0) << c.name;
            RecordProperty(std::string("separation_left_db ") + c.name,
                           std::to_string(leftInLeft - leftInRight));
        }
        EXPECT_EQ(l.capture.NonFinite(), 0u) << c.name;
    }
}

// A stereo station, a mono station 180 kHz below it, and receivers on both, on the empty channel
// 180 kHz above it (the stereo station's skirt in its edge) and on bare noise: only the stereo
// station's receiver may ever report stereo, and it must.
TEST(WfmStereoLockThroughReceiver, ChannelsWithoutAPilotStayMonoBesideAStereoStation) {
    constexpr int32_t kStereoAt = 100000;
    struct Place {
        const char* name;
        int32_t offset;
        bool stereo;
    };
    const Place places[] = {
        {"stereo station", kStereoAt, true},
        {"mono station 180 kHz below", kStereoAt - 180000, false},
        {"empty channel 180 kHz above", kStereoAt + 180000, false},
        {"noise", -600000, false},
    };
    SignalGenerator gen(kDeviceRate);
    veltrix::testing::AddWfmStereo(gen, kStereoAt, 0.1, 650.0, 1300.0, {}, 0.5);
    veltrix::testing::AddWfmStereo(gen, kStereoAt - 180000, 0.1, 650.0, 1300.0,
                                   WfmStereoOptions{.pilot = false, .stereo = false}, 0.5);
    gen.AddNoise(-70.0);
    std::vector<std::unique_ptr<WfmListener>> listeners;
    DeviceChain chain(kDeviceRate);
    for (const Place& p : places) {
        listeners.push_back(std::make_unique<WfmListener>(listeners.size() + 1));
        chain.AddReceiver(listeners.back()->receiver, p.offset);
    }
    ASSERT_TRUE(chain.Start());
    const bool stereoSeen = chain.FeedUntil(
        gen, [&] { return listeners[0]->Stereo(); }, 5.0, 0.1);
    ASSERT_TRUE(chain.FeedSeconds(gen, 1.5));
    chain.Stop();
    EXPECT_TRUE(stereoSeen);
    for (size_t i = 0; i < std::size(places); ++i) {
        const std::vector<bool> expected = places[i].stereo ? std::vector<bool>{true} : std::vector<bool>{};
        EXPECT_EQ(listeners[i]->flags.Reports(), expected) << places[i].name;
        EXPECT_GT(listeners[i]->capture.Frames(), 0u) << places[i].name;
    }
}

}  // namespace wfmstereolock
