#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "channelizer/CoreRadioFftDownconvertSoft.h"
#include "channelizer/CoreRadioFftWorker.h"
#include "dsp/CoreRadioComplexMultiply.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

namespace {

using namespace std::chrono_literals;
using Block = CoreRadioSharedBuffer<complex_t>;
using cfloat = std::complex<float>;
constexpr auto kTimeout = 30s;
constexpr uint32_t kBufferMs = 50;

uint32_t BlockLength(double rate, uint32_t ms) {
    return (static_cast<uint32_t>(ms * rate / 1000.0) + 8u) & ~7u;
}

// The device's decimation plan: the largest e (49 down to 2) with fs / 2^e at least the wanted
// bandwidth, else 1; the receiver runs one half-band stage itself, the down-converter the rest.
uint32_t ConverterExponent(double fs, double bandwidth) {
    uint32_t e = 1;
    for (uint32_t k = 49; k >= 2; --k) {
        if (fs / std::ldexp(1.0, static_cast<int>(k)) >= bandwidth) {
            e = k;
            break;
        }
    }
    return e > 1 ? e - 1 : e;
}

// Collects the channel samples of every receiver id; an optional gate holds the first delivery.
class ChannelCollector final : public ICoreRadioFftDownconvertListener {
public:
    void OnDownconvertedIqReady(uint64_t id, CoreRadioBuffer<complex_t>& samples) override {
        std::unique_lock<std::mutex> lock(_mutex);
        _entered = true;
        _condition.notify_all();
        _condition.wait(lock, [&] { return _gateOpen; });
        auto& v = _samples[id];
        for (uint64_t i = 0; i < samples.length; ++i) {
            v.emplace_back(samples.data[i].re, samples.data[i].im);
        }
        _blockLengths[id] = samples.length;
        _condition.notify_all();
    }
    void OnDownconvertedIqReady(uint64_t, CoreRadioSharedBuffer<complex_t>&) override {
        ADD_FAILURE() << "the down-converter delivers plain blocks only";
    }

    bool WaitFor(uint64_t id, size_t count) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _samples[id].size() >= count; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _entered; });
    }
    void SetGate(bool open) {
        std::lock_guard<std::mutex> lock(_mutex);
        _gateOpen = open;
        _condition.notify_all();
    }
    std::vector<cfloat> Samples(uint64_t id) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _samples[id];
    }
    uint64_t BlockLengthOf(uint64_t id) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _blockLengths[id];
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    std::map<uint64_t, std::vector<cfloat>> _samples;
    std::map<uint64_t, uint64_t> _blockLengths;
    bool _gateOpen = true;
    bool _entered = false;
};

struct Channel {
    int32_t offsetHz;    // channel centre relative to the device centre
    double bandwidthHz;  // bandwidth the receiver wants (sets the decimation)
    double toneHz;       // tone relative to the channel centre
    double amplitude;
};

struct ChannelResult {
    std::vector<cfloat> samples;
    double rate = 0.0;
    uint32_t validCount = 0;
    size_t expectedCount = 0;
    uint64_t blockLength = 0;
    uint32_t expectedBlockLength = 0;
};

// Runs a device stream with one tone per channel through the FFT worker and one down-converter per
// channel, as the device wires them, and returns each channel's joined output.
std::vector<ChannelResult> RunChannels(double fs, double seconds, const std::vector<Channel>& channels) {
    veltrix::testing::SignalGenerator gen(fs);
    for (const Channel& c : channels) {
        gen.AddCarrier(c.offsetHz + c.toneHz, c.amplitude);
    }

    CoreRadioFftWorker worker;
    const uint32_t inputBlock = BlockLength(fs, kBufferMs);
    EXPECT_TRUE(worker.Configure(fs, 2, inputBlock));
    ChannelCollector collector;
    std::vector<ICoreRadioFftDownconvert*> converters;
    for (size_t i = 0; i < channels.size(); ++i) {
        auto* dc = worker.CreateDownconvert(collector, i + 1);
        EXPECT_TRUE(worker.ConfigureDownconvert(dc, worker.GetSampleRate(), worker.GetFftSize(),
                                                worker.GetFilterLength(), kBufferMs));
        EXPECT_TRUE(worker.SetDownconvertDecimation(dc, ConverterExponent(fs, channels[i].bandwidthHz)));
        worker.SetDownconvertFrequencyOffset(dc, channels[i].offsetHz);
        converters.push_back(dc);
    }
    worker.SetFftReadyCallback([&](Block* block) {
        for (auto* dc : converters) {
            dc->OnFftReady(block);
        }
    });
    EXPECT_TRUE(worker.Start());
    for (auto* dc : converters) {
        EXPECT_TRUE(dc->Start());
    }

    // The source delivers in uneven pieces and waits for room (nothing is lost).
    const auto total = static_cast<uint64_t>(fs * seconds);
    std::vector<complex_t> piece(37'777);
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(piece.size(), total - done));
        gen.Generate(piece.data(), n);
        worker.OnIqReady(piece.data(), n, true);
        done += n;
    }

    const uint32_t step = worker.GetFftSize() - (worker.GetFilterLength() - 1);
    const uint64_t spectra = (total / inputBlock * inputBlock) / step;
    std::vector<ChannelResult> results(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        auto* soft = static_cast<CoreRadioFftDownconvertSoft*>(converters[i]);
        ChannelResult& r = results[i];
        r.rate = converters[i]->GetOutputSampleRate();
        r.validCount = soft->GetValidCount();
        r.expectedBlockLength = soft->GetOutputBlockLength();
        r.expectedCount = spectra * r.validCount / r.expectedBlockLength * r.expectedBlockLength;
        EXPECT_TRUE(collector.WaitFor(i + 1, r.expectedCount)) << "channel " << i;
    }
    for (auto* dc : converters) {
        EXPECT_TRUE(dc->Stop());
    }
    EXPECT_TRUE(worker.Stop());
    for (size_t i = 0; i < channels.size(); ++i) {
        results[i].samples = collector.Samples(i + 1);
        results[i].blockLength = collector.BlockLengthOf(i + 1);
        worker.DestroyDownconvert(converters[i]);
    }
    return results;
}

// A channel holds its tone at the right frequency and level, and the joined output runs on without
// a step in phase or amplitude at any block boundary.
void CheckChannel(const Channel& c, const ChannelResult& r, double fs) {
    const double expectedRate = fs / std::ldexp(1.0, static_cast<int>(ConverterExponent(fs, c.bandwidthHz)));
    EXPECT_EQ(r.rate, expectedRate);
    EXPECT_EQ(r.samples.size(), r.expectedCount);
    EXPECT_EQ(r.blockLength, r.expectedBlockLength);
    ASSERT_GT(r.samples.size(), 20u * r.validCount);

    // The first blocks carry the start-up from the zero history.
    const std::span<const cfloat> y(r.samples.data() + 4 * r.validCount, r.samples.size() - 4 * r.validCount);
    const double f = veltrix::testing::FindToneFrequency(y, r.rate, -r.rate / 2, r.rate / 2);
    EXPECT_NEAR(f, c.toneHz, 0.01);
    const double level = veltrix::testing::ToneLevelDb(y, r.rate, f);
    EXPECT_NEAR(level, veltrix::testing::AmplitudeToDb(c.amplitude), 0.1);

    const double w = 2.0 * M_PI * f / r.rate;
    double worstPhase = 0.0;
    double worstPhaseAtBoundary = 0.0;
    double worstAmplitude = 0.0;
    const size_t first = 4 * r.validCount;
    for (size_t n = 0; n + 1 < y.size(); ++n) {
        const std::complex<double> a(y[n]);
        const std::complex<double> b(y[n + 1]);
        double d = std::arg(b * std::conj(a)) - w;
        d = std::remainder(d, 2.0 * M_PI);
        worstPhase = std::max(worstPhase, std::abs(d));
        const size_t index = first + n + 1;
        if (index % r.validCount == 0 || index % r.blockLength == 0) {
            worstPhaseAtBoundary = std::max(worstPhaseAtBoundary, std::abs(d));
        }
        worstAmplitude = std::max(worstAmplitude, std::abs(std::abs(b) / c.amplitude - 1.0));
    }
    EXPECT_LT(worstPhase, 1e-4) << "phase step (rad)";
    EXPECT_LT(worstPhaseAtBoundary, 1e-4) << "phase step at a block boundary (rad)";
    EXPECT_LT(worstAmplitude, 1e-3) << "relative amplitude step";
}

TEST(FftDownconvert, PlanForTwoMegasamplesAndDecimationByEight) {
    ChannelCollector collector;
    CoreRadioFftDownconvertSoft dc(collector, 7);
    ASSERT_TRUE(dc.Configure(2'000'000.0, 8192, 2049, 50));
    EXPECT_TRUE(dc.SetDecimation(3));
    EXPECT_EQ(dc.GetDecimation(), 8u);
    EXPECT_EQ(dc.GetInverseSize(), 1024u);
    EXPECT_EQ(dc.GetValidCount(), 768u);
    EXPECT_EQ(dc.GetOutputSampleRate(), 250'000.0);
    EXPECT_EQ(dc.GetOutputBlockLength(), 12504u);

    struct Case {
        int32_t offset;
        uint32_t startBin;
        double residual;
    };
    // The shift is rounded down to a multiple of S = 4 bins; the residual is what rounding left,
    // in bins of 244.140625 Hz less the offset, with its fraction of a hertz.
    const Case cases[] = {{100'000, 3684, 585.9375}, {0, 4096, 0.0},      {-100'000, 4504, 390.625},
                          {1'000'000, 0, 0.0},       {2'000'000, 0, 0.0}, {-2'000'000, 8192, 0.0}};
    for (const Case& c : cases) {
        const auto plan = CoreRadioFftDownconvertSoft::CalculateOffset(2'000'000.0, 8192, 2049, c.offset);
        EXPECT_EQ(plan.startBin, c.startBin) << c.offset;
        EXPECT_EQ(plan.residual, c.residual) << c.offset;
        EXPECT_EQ(plan.startBin % 4, 0u);
    }
}

TEST(FftDownconvert, RefusesSizesThatCannotWorkAndLimitsTheDecimation) {
    ChannelCollector collector;
    CoreRadioFftDownconvertSoft dc(collector, 1);
    ASSERT_TRUE(dc.Configure(2'000'000.0, 8192, 2049, 50));
    EXPECT_FALSE(dc.Configure(0.0, 8192, 2049, 50));
    EXPECT_FALSE(dc.Configure(std::nan(""), 8192, 2049, 50));
    EXPECT_FALSE(dc.Configure(2e6, 8000, 2049, 50));      // not a power of two
    EXPECT_FALSE(dc.Configure(2e6, 2048, 2049, 50));      // no room for the overlap
    EXPECT_FALSE(dc.Configure(2e6, 8192, 2000, 50));      // L - 1 does not divide N
    EXPECT_FALSE(dc.Configure(2e6, 1u << 30, 2049, 50));  // beyond the largest transform
    EXPECT_FALSE(dc.Configure(2e6, 8192, 2049, 1'000'000));
    EXPECT_FALSE(dc.SetSampleRate(-1.0));
    EXPECT_EQ(dc.GetOutputSampleRate(), 1'000'000.0);  // still the configured values (D = 2)

    // N / D must stay at 16 or more: at N = 8192 the exponent stops at 9.
    EXPECT_FALSE(dc.SetDecimation(12));
    EXPECT_EQ(dc.GetDecimation(), 512u);
    EXPECT_EQ(dc.GetInverseSize(), 16u);
    EXPECT_EQ(dc.GetValidCount(), 12u);
    EXPECT_EQ(dc.GetOutputSampleRate(), 2'000'000.0 / 512);
    EXPECT_FALSE(dc.SetDecimation(40));
    EXPECT_EQ(dc.GetDecimation(), 512u);
}

TEST(FftDownconvert, TakesBlocksOnlyWhileStarted) {
    ChannelCollector collector;
    CoreRadioFftDownconvertSoft dc(collector, 1);
    ASSERT_TRUE(dc.Configure(2'000'000.0, 8192, 2049, 50));
    std::mutex mutex;
    std::condition_variable condition;
    int released = 0;
    Block block(8192, [&](Block*) {
        std::lock_guard<std::mutex> lock(mutex);
        ++released;
        condition.notify_all();
    });
    std::fill(block.data, block.data + block.length, complex_t{0.0f, 0.0f});

    dc.OnFftReady(&block);
    EXPECT_EQ(block.GetReferenceCount(), 0);

    ASSERT_TRUE(dc.Start());
    EXPECT_TRUE(dc.IsRunning());
    block.AddReference();  // the producer's own reference
    dc.OnFftReady(&block);
    block.DropReference();
    // The converter drops its reference once it has used the block; then the block goes home.
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(condition.wait_for(lock, kTimeout, [&] { return released > 0; }));
    }
    EXPECT_EQ(released, 1);  // and only once
    EXPECT_EQ(block.GetReferenceCount(), 0);
    ASSERT_TRUE(dc.Stop());
    EXPECT_FALSE(dc.IsRunning());
}

// Several tones in a 2 MS/s stream, one receiver each, with the decimation of the device's plan
// (24 kHz channels at 62.5 kHz, a 250 kHz channel at 500 kHz).
TEST(FftDownconvert, ChannelsOfATwoMegasampleStreamHoldTheirTones) {
    const double fs = 2'000'000.0;
    const std::vector<Channel> channels = {
        {100'000, 24'000.0, 1'000.3, 0.2},    {-437'500, 24'000.0, -2'500.7, 0.05},
        {612'345, 250'000.0, 40'000.25, 0.1}, {0, 24'000.0, 5'000.0, 0.02},
        {985'000, 24'000.0, 1'500.5, 0.1},  // the band runs over fs/2 to -fs/2
    };
    const auto results = RunChannels(fs, 1.0, channels);
    ASSERT_EQ(results.size(), channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "channel at " << channels[i].offsetHz << " Hz");
        CheckChannel(channels[i], results[i], fs);
    }
    EXPECT_EQ(results[0].rate, 62'500.0);
    EXPECT_EQ(results[2].rate, 500'000.0);
}

TEST(FftDownconvert, ChannelsOfATenMegasampleStreamHoldTheirTones) {
    const double fs = 10'000'000.0;
    const std::vector<Channel> channels = {
        {-3'210'987, 24'000.0, 3'000.4, 0.3},
        {4'400'000, 250'000.0, -123'456.5, 0.07},
    };
    const auto results = RunChannels(fs, 0.5, channels);
    ASSERT_EQ(results.size(), channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "channel at " << channels[i].offsetHz << " Hz");
        CheckChannel(channels[i], results[i], fs);
    }
    EXPECT_EQ(results[0].rate, 78'125.0);
    EXPECT_EQ(results[1].rate, 625'000.0);
}

// The pass band is the shortest circular stretch holding every bin above the floor, widened by the
// guard; the rest of the response may be left out of the fold.
TEST(FftDownconvert, PassBandHoldsEveryBinAboveTheFloor) {
    using Soft = CoreRadioFftDownconvertSoft;
    constexpr uint32_t n = 64;
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, float>> bins;  // bin, magnitude (the others are zero)
        uint32_t guard;
        uint32_t first;
        uint32_t count;
    };
    const float tiny = 0.5e-6f;  // at or below the floor of 1e-6 relative to 1
    const Case cases[] = {
        {"nothing", {}, 2, 0, 0},
        {"one bin", {{10, 1.0f}}, 2, 8, 5},
        {"a stretch", {{10, 1.0f}, {11, 0.5f}, {12, 0.25f}, {13, 0.1f}}, 0, 10, 4},
        {"over the end", {{62, 1.0f}, {63, 1.0f}, {0, 1.0f}, {1, 0.01f}}, 1, 61, 6},
        {"rounding floor left out", {{30, 1.0f}, {31, 1.0f}, {5, tiny}, {50, tiny}}, 0, 30, 2},
        {"two clusters the short way", {{2, 1.0f}, {60, 1.0f}}, 0, 60, 7},
        {"two clusters the other way", {{20, 1.0f}, {40, 1.0f}}, 0, 20, 21},
        {"guard beyond the whole", {{0, 1.0f}, {32, 1.0f}}, 20, 0, n},
        {"everything", std::vector<std::pair<uint32_t, float>>(), 0, 0, n},
        {"a bin that is not a number is kept", {{3, 1.0f}, {9, std::nanf("")}}, 0, 3, 7},
        {"infinite", {{3, 1.0f}, {9, INFINITY}}, 0, 0, n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<complex_t> response(n, complex_t{0.0f, 0.0f});
        if (std::string(c.what) == "everything") {
            std::fill(response.begin(), response.end(), complex_t{0.3f, -0.4f});
        }
        for (const auto& [bin, magnitude] : c.bins) {
            // Spread over both parts: the magnitude counts, not the real part.
            response[bin] = {magnitude * 0.6f, -magnitude * 0.8f};
        }
        const Soft::PassBand band = Soft::FindPassBand(response.data(), n, Soft::kResponseFloor, c.guard);
        EXPECT_EQ(band.first, c.first);
        EXPECT_EQ(band.count, c.count);
    }
}

// Folding only the pass band gives the fold of the whole spectrum when the response is zero
// outside it, for bands anywhere (over the spectrum's end, over the fold's seams) and for every
// decimation and start bin.
TEST(FftDownconvert, FoldOfThePassBandEqualsTheWholeFold) {
    using Soft = CoreRadioFftDownconvertSoft;
    constexpr uint32_t n = 256;
    struct Case {
        uint32_t m;
        uint32_t startBin;
        Soft::PassBand band;
    };
    const Case cases[] = {
        {32, 0, {0, 256}}, {32, 8, {100, 40}},   {32, 24, {240, 40}},  {64, 4, {120, 16}},  {16, 12, {0, 1}},
        {16, 0, {255, 1}}, {128, 64, {60, 130}}, {64, 60, {200, 100}}, {256, 0, {17, 200}}, {32, 28, {0, 0}},
    };
    veltrix::testing::SignalGenerator gen(1.0);
    gen.AddNoise(0.0);
    const std::vector<complex_t> x = gen.GenerateComplexT(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "m " << c.m << " start " << c.startBin << " band " << c.band.first
                                        << "+" << c.band.count);
        std::vector<complex_t> h = gen.GenerateComplexT(n);
        for (uint32_t k = 0; k < n; ++k) {
            if ((k + n - c.band.first) % n >= c.band.count) {
                h[k] = {0.0f, 0.0f};
            }
        }
        // The whole fold, bin by bin in the order of the spectrum with zero frequency at n/2.
        std::vector<complex_t> expected(c.m, complex_t{0.0f, 0.0f});
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t s = (i + n / 2) % n;
            CoreRadioComplexMultiply::MultiplyAccumulateScalar(&x[s], &h[s],
                                                               &expected[(c.startBin + i) % c.m], 1);
        }
        std::vector<Soft::FoldRun> runs;
        Soft::PlanFold(n, c.m, c.startBin, c.band, runs);
        std::vector<complex_t> folded(c.m, complex_t{0.0f, 0.0f});
        uint32_t covered = 0;
        for (const Soft::FoldRun& run : runs) {
            ASSERT_LE(run.source + run.count, n);
            ASSERT_LE(run.target + run.count, c.m);
            CoreRadioComplexMultiply::MultiplyAccumulate(&x[run.source], &h[run.source], &folded[run.target],
                                                         run.count);
            covered += run.count;
        }
        EXPECT_EQ(covered, c.band.count);
        for (uint32_t k = 0; k < c.m; ++k) {
            // Fused and plain products differ in their last bits only.
            EXPECT_NEAR(folded[k].re, expected[k].re, 1e-5f) << k;
            EXPECT_NEAR(folded[k].im, expected[k].im, 1e-5f) << k;
        }
        // As the down-converter runs them, into the last block's fold: the runs marked to be
        // written overwrite whatever their bins held, and the result has the bits of the sums
        // into zeros. Bins outside every run are never touched (they stay at their zeros).
        std::vector<bool> reached(c.m, false);
        for (const Soft::FoldRun& run : runs) {
            for (uint32_t k = 0; k < run.count; ++k) {
                reached[run.target + k] = true;
            }
        }
        std::vector<complex_t> reused(c.m, complex_t{0.0f, 0.0f});
        for (uint32_t k = 0; k < c.m; ++k) {
            if (reached[k]) {
                reused[k] = {1e3f + static_cast<float>(k), -7.0f};
            }
        }
        for (const Soft::FoldRun& run : runs) {
            if (run.accumulate) {
                CoreRadioComplexMultiply::MultiplyAccumulate(&x[run.source], &h[run.source],
                                                             &reused[run.target], run.count);
            } else {
                CoreRadioComplexMultiply::Multiply(&x[run.source], &h[run.source], &reused[run.target],
                                                   run.count);
            }
        }
        for (uint32_t k = 0; k < c.m; ++k) {
            ASSERT_EQ(std::memcmp(&reused[k], &folded[k], sizeof(complex_t)), 0) << k;
        }
    }
}

// A tone outside the channel's band does not come through; after SetDecimation the channel is back
// at the device centre until the offset is sent again.
TEST(FftDownconvert, RebuildReturnsToTheCentreAndOutOfBandTonesAreRejected) {
    const double fs = 2'000'000.0;
    veltrix::testing::SignalGenerator gen(fs);
    gen.AddCarrier(101'000.0, 0.5);  // in the channel at +100 kHz only
    gen.AddCarrier(2'000.0, 0.05);   // near the centre
    gen.AddCarrier(140'000.0, 0.5);  // 40 kHz from the channel at +100 kHz: far outside 29.7 kHz

    CoreRadioFftWorker worker;
    ASSERT_TRUE(worker.Configure(fs, 2, BlockLength(fs, kBufferMs)));
    ChannelCollector collector;
    auto* dc = worker.CreateDownconvert(collector, 1);
    ASSERT_TRUE(
        worker.ConfigureDownconvert(dc, fs, worker.GetFftSize(), worker.GetFilterLength(), kBufferMs));
    ASSERT_TRUE(worker.SetDownconvertDecimation(dc, 5));
    worker.SetDownconvertFrequencyOffset(dc, 100'000);
    worker.SetFftReadyCallback([&](Block* b) { dc->OnFftReady(b); });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(dc->Start());

    auto feed = [&](double seconds) {
        std::vector<complex_t> x = gen.GenerateComplexT(static_cast<size_t>(fs * seconds));
        worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), true);
    };
    const double rate = dc->GetOutputSampleRate();
    feed(0.5);
    ASSERT_TRUE(collector.WaitFor(1, 20000));
    auto first = collector.Samples(1);
    std::span<const cfloat> y(first.data() + 2000, 16000);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(y, rate, -rate / 2, rate / 2), 1000.0, 1.0);
    EXPECT_LT(veltrix::testing::ToneLevelDb(y, rate, 40'000.0 - rate), -90.0);

    // Same decimation again: the offset is gone until sent again.
    ASSERT_TRUE(worker.SetDownconvertDecimation(dc, 5));
    const size_t before = collector.Samples(1).size();
    feed(0.5);
    ASSERT_TRUE(collector.WaitFor(1, before + 20000));
    auto second = collector.Samples(1);
    std::span<const cfloat> z(second.data() + second.size() - 16000, 16000);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(z, rate, -rate / 2, rate / 2), 2000.0, 1.0);

    ASSERT_TRUE(dc->Stop());
    ASSERT_TRUE(worker.Stop());
    worker.DestroyDownconvert(dc);
}

// A receiver stuck in its listener holds spectrum blocks and so stalls the FFT worker; stopping
// the down-converter gives its queued blocks back, after which the FFT worker can stop.
TEST(FftDownconvert, StopGivesQueuedBlocksBackSoTheWorkerCanStop) {
    const double fs = 2'000'000.0;
    CoreRadioFftWorker worker;
    ASSERT_TRUE(worker.Configure(fs, 4, 6144));
    ChannelCollector collector;
    collector.SetGate(false);
    auto* dc = worker.CreateDownconvert(collector, 1);
    ASSERT_TRUE(worker.ConfigureDownconvert(dc, fs, worker.GetFftSize(), worker.GetFilterLength(), 1));
    ASSERT_TRUE(worker.SetDownconvertDecimation(dc, 5));
    worker.SetFftReadyCallback([&](Block* b) { dc->OnFftReady(b); });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(dc->Start());

    std::vector<complex_t> x(6144 * 40, complex_t{0.1f, 0.0f});
    worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), false);
    ASSERT_TRUE(collector.WaitEntered());

    auto stopper = std::async(std::launch::async, [&] { return dc->Stop(); });
    // The converter cannot finish its stop while its listener is held; releasing it lets it go.
    collector.SetGate(true);
    ASSERT_EQ(stopper.wait_for(kTimeout), std::future_status::ready);
    auto workerStop = std::async(std::launch::async, [&] { return worker.Stop(); });
    ASSERT_EQ(workerStop.wait_for(kTimeout), std::future_status::ready);
    EXPECT_TRUE(workerStop.get());
    worker.DestroyDownconvert(dc);
}

}  // namespace
