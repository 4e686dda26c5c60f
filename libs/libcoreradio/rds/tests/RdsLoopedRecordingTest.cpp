// A recording played in a loop brings the same signal again and again. Tuned beside a station
// without RDS, the RDS chain turns what leaks in from the neighbour into bits, and now and then
// into a group that passes its checks; each pass brings the same such groups again, and a repeat
// from an earlier pass must not count as the confirmation of a PI, a name or a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "rds/CoreRadioRdsProcessor.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace rds_looped_recording {

using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;
using namespace std::chrono_literals;

constexpr double kFs = 250000.0;
constexpr auto kWaitLimit = 60s;

// The multiplex of a receiver tuned offsetHz beside a stereo station (tones of toneHz, no RDS) in
// a recording without noise but its 16-bit steps: the band is made at twice the channel rate,
// cut down to the channel as the device's down-converter does, then through the selection filter
// and the discriminator.
std::vector<float> NeighbourMultiplex(double offsetHz, double toneHz, uint64_t seed, double seconds,
                                      uint32_t block) {
    veltrix::testing::SignalGenerator generator(2 * kFs);
    veltrix::testing::AddWfmStereo(generator, offsetHz, 0.45, toneHz, toneHz);
    generator.AddNoise(-90.0, seed);
    CoreRadioFastConvolutionFilter channel;
    channel.DesignBandPass(2 * kFs, 1025, 110000.0, 0.5);
    CoreRadioFastConvolutionFilter selection;
    selection.DesignBandPass(kFs, 513, 96000.0, 0.5);
    CoreRadioFmDemodulator discriminator(0.5f);
    const uint32_t blocks = static_cast<uint32_t>(seconds * kFs / block);
    std::vector<float> mpx(static_cast<size_t>(blocks) * block);
    std::vector<complex_t> wide(2 * static_cast<size_t>(block));
    std::vector<complex_t> iq(block);
    for (uint32_t b = 0; b < blocks; ++b) {
        generator.Generate(wide.data(), wide.size());
        channel.Execute(wide.data(), wide.size());
        for (uint32_t i = 0; i < block; ++i) {
            iq[i] = wide[2 * i];
        }
        selection.Execute(iq.data(), block);
        CoreRadioBuffer<complex_t> in{iq.data(), block};
        CoreRadioBuffer<float> out{mpx.data() + static_cast<size_t>(b) * block, block};
        discriminator.Demodulate(in, out);
    }
    return mpx;
}

// Everything but the reset that the processor reports, and the blocks it has worked through.
struct Reports {
    void Attach(CoreRadioRdsProcessor& processor) {
        processor.SetUpdateFunction([this](Type type, uint16_t pi, const std::string& ps,
                                           const std::string& rt, const std::string&, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            if (type != Type::Reset) {
                shown.push_back(std::to_string(static_cast<int>(type)) + " pi " + std::to_string(pi) +
                                " ps '" + ps + "' rt '" + rt + "'");
            }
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
    std::vector<std::string> shown;
};

// Six passes of 30 s, as a listener who leaves the loop running for three minutes hears them,
// for two neighbours: at 174 kHz its leakage makes about 900 groups pass the block checks, many
// of them again in later passes (before repeats were bounded in time, one pair of them across
// passes set a PI); at 186 kHz the bits come out nearly constant, and the repair makes about 1000
// groups of them whose block A is 0.
TEST(RdsLoopedRecording, NothingShowsBesideAStationWithoutRds) {
    struct Case {
        double offsetHz;
        double toneHz;
        uint64_t seed;
    };
    const Case cases[] = {{174000.0, 1600.0, 300}, {186000.0, 1000.0, 301}};
    constexpr double kSeconds = 30.0;
    constexpr int kPasses = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "neighbour at " << c.offsetHz << " Hz");
        CoreRadioRdsProcessor processor;
        Reports reports;
        reports.Attach(processor);
        ASSERT_TRUE(processor.Configure(kFs));
        ASSERT_TRUE(processor.Start());
        const uint32_t block = processor.GetBlockSize();
        const std::vector<float> mpx = NeighbourMultiplex(c.offsetHz, c.toneHz, c.seed, kSeconds, block);
        const size_t perPass = mpx.size() / block;
        std::vector<float> chunk(block);
        uint64_t sent = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (size_t b = 0; b < perPass; ++b) {
                {
                    // One block at a time, once the worker has caught up, so that none is dropped.
                    std::unique_lock<std::mutex> lock(reports.mutex);
                    ASSERT_TRUE(
                        reports.changed.wait_for(lock, kWaitLimit, [&] { return reports.blocks >= sent; }))
                        << "worker stuck before block " << sent;
                }
                std::copy_n(mpx.begin() + static_cast<std::ptrdiff_t>(b * block), block, chunk.begin());
                CoreRadioBuffer<float> samples{chunk.data(), block};
                processor.Enqueue(samples, block);
                ++sent;
            }
        }
        {
            std::unique_lock<std::mutex> lock(reports.mutex);
            ASSERT_TRUE(reports.changed.wait_for(lock, kWaitLimit, [&] { return reports.blocks >= sent; }));
        }
        processor.Stop();
        std::lock_guard<std::mutex> lock(reports.mutex);
        EXPECT_TRUE(reports.shown.empty())
            << reports.shown.size() << " reports, the first: " << reports.shown.front();
    }
}

}  // namespace rds_looped_recording
