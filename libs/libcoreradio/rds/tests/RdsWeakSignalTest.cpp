// RDS near the edge of reception: a generated stereo station with RDS in white noise, measured as
// carrier to noise in a 200 kHz channel, through the selection filter and the discriminator into
// an RDS processor on its own thread. The name must come out right where the signal allows it,
// and nothing may come out of noise alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "rds/CoreRadioRdsProcessor.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace rds_weak_signal {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;
using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;
using namespace std::chrono_literals;

constexpr double kFs = 250000.0;
constexpr double kCarrier = 0.5;
constexpr auto kWaitLimit = 60s;

// What the processor reports, counted on its worker thread.
struct Reports {
    void Attach(CoreRadioRdsProcessor& processor, const std::string& expectedPs) {
        processor.SetUpdateFunction([this, expectedPs](Type type, uint16_t, const std::string& ps,
                                                       const std::string& rt, const std::string&, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            pis += type == Type::PiCode ? 1 : 0;
            if (type == Type::Ps && !ps.empty()) {
                ++names;
                if (ps == expectedPs) {
                    rightName = true;
                } else if (ps.size() == 8) {
                    wrongNames.push_back(ps);
                }
            }
            if (type == Type::RadioText && rt.find_first_not_of(' ') != std::string::npos) {
                ++texts;
            }
            changed.notify_all();
        });
        processor.SetConstellationFunction([this](CoreRadioBuffer<complex_t>&, uint32_t) {
            std::lock_guard<std::mutex> lock(mutex);
            ++blocks;
            changed.notify_all();
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    uint64_t blocks = 0;
    bool rightName = false;
    size_t pis = 0;
    size_t names = 0;
    size_t texts = 0;
    std::vector<std::string> wrongNames;
};

// Plays up to `seconds` of the channel into the processor, 50 ms at a time, each block only once
// the worker has caught up (so that no block is dropped), until stop() holds.
template <typename Stop>
void Play(veltrix::testing::SignalGenerator& generator, CoreRadioRdsProcessor& processor, Reports& reports,
          double seconds, Stop stop) {
    CoreRadioFastConvolutionFilter selection;
    selection.DesignBandPass(kFs, 513, 96000.0, 0.5);
    CoreRadioFmDemodulator discriminator(0.5f);
    const uint32_t block = processor.GetBlockSize();
    std::vector<complex_t> iq(block);
    std::vector<float> mpx(block);
    const uint64_t count = static_cast<uint64_t>(seconds * kFs / block);
    for (uint64_t b = 0; b < count; ++b) {
        {
            std::unique_lock<std::mutex> lock(reports.mutex);
            ASSERT_TRUE(reports.changed.wait_for(lock, kWaitLimit, [&] { return reports.blocks >= b; }))
                << "worker stuck before block " << b;
            if (stop()) {
                return;
            }
        }
        generator.Generate(iq.data(), iq.size());
        selection.Execute(iq.data(), block);
        CoreRadioBuffer<complex_t> in{iq.data(), block};
        CoreRadioBuffer<float> out{mpx.data(), block};
        discriminator.Demodulate(in, out);
        processor.Enqueue(out, block);
    }
    std::unique_lock<std::mutex> lock(reports.mutex);
    ASSERT_TRUE(reports.changed.wait_for(lock, kWaitLimit, [&] { return reports.blocks >= count; }));
}

// White noise over the whole channel such that 200 kHz of it hold the carrier's power less cnrDb.
void AddChannelNoise(veltrix::testing::SignalGenerator& generator, double cnrDb, uint64_t seed) {
    const double noiseDb = 10.0 * std::log10(kCarrier * kCarrier) - cnrDb + 10.0 * std::log10(kFs / 200000.0);
    generator.AddNoise(noiseDb, seed);
}

// Plays a station at the given CNR into an RDS processor, for each seed, until its name is
// complete and right or `seconds` of signal have passed; no other complete name may show.
void ExpectNameDecoded(double cnrDb, std::initializer_list<uint64_t> seeds, double seconds) {
    for (uint64_t seed : seeds) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        veltrix::testing::SignalGenerator generator(kFs);
        RdsStation content;
        content.ps = "WEAK FM1";
        RdsEncoder encoder(content);
        encoder.ConfigureMpx(kFs);
        auto& station = veltrix::testing::AddWfmStereo(generator, 0.0, kCarrier, 1000.0, 3000.0, {}, 0.5);
        station.Multiplex().SetExtraMpx([&encoder](float* mpx, size_t n) { encoder.AddMpx(mpx, n); });
        AddChannelNoise(generator, cnrDb, seed);

        CoreRadioRdsProcessor processor;
        Reports reports;
        reports.Attach(processor, encoder.ExpectedPs());
        ASSERT_TRUE(processor.Configure(kFs));
        ASSERT_TRUE(processor.Start());
        Play(generator, processor, reports, seconds, [&] { return reports.rightName; });
        processor.Stop();

        std::lock_guard<std::mutex> lock(reports.mutex);
        EXPECT_TRUE(reports.rightName);
        EXPECT_TRUE(reports.wrongNames.empty()) << "first wrong name '" << reports.wrongNames.front() << "'";
    }
}

TEST(RdsWeakSignal, NameDecodedAtTwelveDbCnr) {
    // At 12 dB the bits arrive with about 5 % errors; most groups are lost, and of those that
    // pass, many passed only after repairs. The name must still be complete and right within
    // 20 s of signal (it takes about 2 s as a rule), and no other complete name may show first.
    ExpectNameDecoded(12.0, {21u, 22u, 23u}, 20.0);
}

TEST(RdsWeakSignal, NameDecodedAtTenDbCnr) {
    // At 10 dB, near the FM threshold, the discriminator clicks and one bit in eight is wrong:
    // hardly a block comes through error-free, so the name is there only when the clicks are
    // taken out and blocks are repaired from the symbols' levels, and then within about 4 s
    // (from the bits alone it came in none of twelve runs of 8 s, nor here within 15 s).
    ExpectNameDecoded(10.0, {31u, 32u, 33u}, 15.0);
}

TEST(RdsWeakSignal, NoiseAloneShowsNoNameAndNoText) {
    // No station: the discriminator turns the noise into a loud multiplex, the demodulator
    // decides bits on it, and now and then a block passes by chance. In 40 s no name, text
    // or PI may come out.
    veltrix::testing::SignalGenerator generator(kFs);
    AddChannelNoise(generator, 0.0, 5);
    CoreRadioRdsProcessor processor;
    Reports reports;
    reports.Attach(processor, "");
    ASSERT_TRUE(processor.Configure(kFs));
    ASSERT_TRUE(processor.Start());
    Play(generator, processor, reports, 40.0, [] { return false; });
    processor.Stop();

    std::lock_guard<std::mutex> lock(reports.mutex);
    EXPECT_GE(reports.blocks, 790u);
    EXPECT_EQ(reports.names, 0u);
    EXPECT_EQ(reports.texts, 0u);
    EXPECT_EQ(reports.pis, 0u);
}

}  // namespace rds_weak_signal
