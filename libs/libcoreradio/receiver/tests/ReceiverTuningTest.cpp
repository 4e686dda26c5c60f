// Where a receiver hears a station: the pitch of a sideband receiver and the carrier offset that a
// synchronous detector reports, for receivers tuned at the device centre and away from it. A
// device stream generated at the device rate goes through the FFT worker and one down-converter
// per receiver into whole receivers, as a device wires them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/DeviceChannelSupport.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::FindToneFrequency;
using veltrix::testing::SignalGenerator;
using veltrix::testing::SkipSeconds;

struct TunedReceiver {
    TunedReceiver(receiverid_t id, ICoreRadioReceiver::Demodulator mode, uint32_t bandwidth)
        : receiver(capture, id, 1) {
        receiver.SetAudioCallback(&capture);
        receiver.SetDemodulator(mode);
        receiver.SetBandwidth(bandwidth);
    }

    SamOffsetReports offsets;  // outlives the receiver that reports to it
    AudioCapture capture;
    CoreRadioIqReceiver receiver;
};

// A carrier 1 kHz above the tuned frequency comes out of an upper-sideband receiver at 1 kHz. The
// rates are ones whose channel grid is not whole hertz (244.140625 Hz bins at 2 MS/s): there a
// residual shift cut to whole hertz puts a receiver away from the centre up to a hertz off
// (0.9375 Hz at +100 kHz of 2 MS/s).
TEST(ReceiverTuning, ASidebandReceiverHearsACarrierAtItsExactPitchAnywhereInTheBand) {
    struct Case {
        double deviceRate;
        std::vector<int32_t> tunings;  // from the device centre, Hz
    };
    const Case cases[] = {
        {2'000'000.0, {0, 100'000, -100'000, 333'333, -487'123}},
        {2'400'000.0, {100'000, -487'123, 1'101'101}},
        {10'000'000.0, {-3'210'987, 4'400'000}},
    };
    constexpr double kPitchHz = 1000.0;
    for (const Case& c : cases) {
        SignalGenerator gen(c.deviceRate);
        for (const int32_t tuning : c.tunings) {
            gen.AddCarrier(tuning + kPitchHz, 0.05);
        }
        gen.AddNoise(-90.0);
        std::vector<std::unique_ptr<TunedReceiver>> receivers;
        DeviceChain chain(c.deviceRate);
        for (const int32_t tuning : c.tunings) {
            auto r = std::make_unique<TunedReceiver>(receivers.size() + 1, ICoreRadioReceiver::Usb, 2700);
            chain.AddReceiver(r->receiver, tuning);
            receivers.push_back(std::move(r));
        }
        ASSERT_TRUE(chain.Start());
        ASSERT_TRUE(chain.FeedSeconds(gen, 2.0));
        chain.Stop();

        for (size_t i = 0; i < c.tunings.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.deviceRate << " S/s, tuned " << c.tunings[i] << " Hz");
            const std::vector<float> left = receivers[i]->capture.Channel(0);
            const auto settled = SkipSeconds(left, kAudioRate, 0.5);
            ASSERT_GT(settled.size(), static_cast<size_t>(kAudioRate));
            const double pitch = FindToneFrequency(settled, kAudioRate, 500.0, 1500.0);
            EXPECT_NEAR(pitch, kPitchHz, 0.02);
            RecordProperty("usb_pitch_hz_" + std::to_string(static_cast<int>(c.deviceRate)) + "_at_" +
                               std::to_string(c.tunings[i]),
                           std::to_string(pitch));
        }
    }
}

// The frequency-correction calibration reads a known carrier through a synchronous detector; its
// report must not depend on where in the band the receiver sits.
TEST(ReceiverTuning, ASynchronousDetectorReportsTheSameCarrierOffsetAnywhereInTheBand) {
    const double fs = 2'000'000.0;
    const int32_t tunings[] = {0, 100'000, -100'000, -487'123};
    constexpr double kCarrierAboveHz = 2.5;
    SignalGenerator gen(fs);
    for (const int32_t tuning : tunings) {
        gen.AddCarrier(tuning + kCarrierAboveHz, 0.3);
    }
    gen.AddNoise(-90.0);
    std::vector<std::unique_ptr<TunedReceiver>> receivers;
    DeviceChain chain(fs);
    for (const int32_t tuning : tunings) {
        auto r = std::make_unique<TunedReceiver>(receivers.size() + 1, ICoreRadioReceiver::Sam, 8000);
        r->receiver.SetSamOffsetCallback(&r->offsets);
        r->receiver.SetSamReportOffsetEnable(true);
        chain.AddReceiver(r->receiver, tuning);
        receivers.push_back(std::move(r));
    }
    ASSERT_TRUE(chain.Start());
    // Reports come once a second and are smoothed over about a second.
    ASSERT_TRUE(chain.FeedSeconds(gen, 8.0));
    chain.Stop();

    for (size_t i = 0; i < std::size(tunings); ++i) {
        SCOPED_TRACE(testing::Message() << "tuned " << tunings[i] << " Hz");
        const std::vector<float> reports = receivers[i]->offsets.Reports();
        ASSERT_GE(reports.size(), 6u);
        EXPECT_NEAR(reports.back(), kCarrierAboveHz, 0.05);
        RecordProperty("sam_offset_hz_at_" + std::to_string(tunings[i]), std::to_string(reports.back()));
    }
}

// An AM receiver tuned to a station 100 kHz above the centre and then retuned to a weaker one
// 150 kHz below it hears each station's own tone and not the other's, through the down-converter
// and the receiver's own half-band stages.
TEST(ReceiverTuning, AnAmReceiverRetunedAcrossTheBandHearsEachStation) {
    const double fs = 2'000'000.0;
    struct Station {
        int32_t offsetHz;
        double carrier;
        double toneHz;
    };
    const Station stations[] = {{100'000, 0.3, 1000.0}, {-150'000, 0.1, 2000.0}};
    SignalGenerator gen(fs);
    for (const Station& station : stations) {
        gen.AddAm(station.offsetHz, station.carrier, station.toneHz, 0.8);
    }
    gen.AddNoise(-80.0);
    TunedReceiver am(1, ICoreRadioReceiver::Am, 10'000);
    DeviceChain chain(am.receiver, fs, stations[0].offsetHz);
    EXPECT_GT(chain.Plan().receiverStages, 0u);
    ASSERT_TRUE(chain.Start());
    for (size_t i = 0; i < std::size(stations); ++i) {
        const Station& station = stations[i];
        SCOPED_TRACE(testing::Message() << "tuned " << station.offsetHz << " Hz");
        if (i > 0) {
            chain.Tune(0, station.offsetHz);
        }
        const size_t tuned = am.capture.Frames();
        // The first second and a half lets the AGC settle on the station; the last second counts.
        ASSERT_TRUE(chain.FeedSeconds(gen, 2.5));
        const std::vector<float> left = am.capture.Channel(0);
        ASSERT_GE(left.size(), tuned + static_cast<size_t>(2.4 * kAudioRate));
        const std::span<const float> last(left.data() + left.size() - static_cast<size_t>(kAudioRate),
                                          static_cast<size_t>(kAudioRate));
        veltrix::testing::ToneSnrOptions options;
        options.bandLowHz = 100.0;
        options.bandHighHz = 5000.0;
        options.toneHz = station.toneHz;
        const auto report = veltrix::testing::ToneSnr(last, kAudioRate, options);
        EXPECT_GE(report.snrDb, 30.0) << "tone " << report.toneDb << " dB, noise " << report.noiseDb << " dB";
        RecordProperty("am_snr_db_at_" + std::to_string(station.offsetHz), std::to_string(report.snrDb));
    }
    chain.Stop();
}

}  // namespace
