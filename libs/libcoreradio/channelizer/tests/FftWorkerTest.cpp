#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "channelizer/CoreRadioFftDownconvertSoft.h"
#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/CoreRadioFftWorkerSoftImpl.h"
#include "fft/CoreRadioFft.h"
#include "testing/SignalGenerator.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace fft_worker_test {

namespace {

using namespace std::chrono_literals;
using Block = CoreRadioSharedBuffer<complex_t>;
constexpr auto kTimeout = 30s;

// Collects spectrum blocks from the FFT-ready callback: copies each one, and keeps a reference to
// it when asked to (to starve the pool).
class SpectrumSink {
public:
    explicit SpectrumSink(bool hold = false) : _hold(hold) {}

    void operator()(Block* block) {
        std::lock_guard<std::mutex> lock(_mutex);
        _copies.emplace_back(block->data, block->data + block->length);
        if (_hold) {
            block->AddReference();
            _held.push_back(block);
        }
        _condition.notify_all();
    }

    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _copies.size() >= count; });
    }

    size_t Count() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _copies.size();
    }

    std::vector<complex_t> Copy(size_t i) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _copies.at(i);
    }

    void ReleaseHeld() {
        std::vector<Block*> held;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            held.swap(_held);
            _hold = false;
        }
        for (Block* block : held) {
            block->DropReference();
        }
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    std::vector<std::vector<complex_t>> _copies;
    std::vector<Block*> _held;
    bool _hold;
};

std::vector<complex_t> Spectrum(std::vector<complex_t> x) {
    CoreRadioFft fft;
    EXPECT_TRUE(fft.CreatePlan(static_cast<uint32_t>(x.size()), nullptr, nullptr,
                               ICoreRadioFft::FftDirectionForward));
    std::vector<complex_t> out(x.size());
    fft.Execute(reinterpret_cast<float*>(x.data()), reinterpret_cast<float*>(out.data()));
    return out;
}

double MaxDifference(const std::vector<complex_t>& a, const std::vector<complex_t>& b) {
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        d = std::max(d, std::hypot(double{a[i].re} - b[i].re, double{a[i].im} - b[i].im));
    }
    return d;
}

TEST(FftWorker, ConfigureDerivesTransformSizeFromRate) {
    struct Case {
        double rate;
        uint32_t fftSize;
    };
    const Case cases[] = {
        {2'000'000.0, 8192},  {10'000'000.0, 16384}, {500.0, 8192},         {8'192'999.0, 8192},
        {8'193'000.0, 16384}, {16'384'999.0, 16384}, {16'385'000.0, 32768}, {62'500'000.0, 65536},
    };
    for (const Case& c : cases) {
        CoreRadioFftWorker worker;
        ASSERT_TRUE(worker.Configure(c.rate, 10, 1000)) << c.rate;
        EXPECT_EQ(worker.GetFftSize(), c.fftSize) << c.rate;
        EXPECT_EQ(worker.GetFilterLength(), 2049u);
        EXPECT_EQ(worker.GetSampleRate(), c.rate);
        EXPECT_EQ(worker.GetImplementation()->GetStep(), c.fftSize - 2048) << c.rate;
    }
}

TEST(FftWorker, ConfigureRefusesValuesThatCannotBeTransformedOrAllocated) {
    CoreRadioFftWorker worker;
    EXPECT_FALSE(worker.Start());  // never configured
    ASSERT_TRUE(worker.Configure(2'000'000.0, 10, 100008));
    const double bad[] = {0.0, -2e6, std::nan(""), INFINITY, 1e12};
    for (double rate : bad) {
        EXPECT_FALSE(worker.Configure(rate, 10, 100008)) << rate;
    }
    EXPECT_FALSE(worker.Configure(2e6, 0, 100008));
    EXPECT_FALSE(worker.Configure(2e6, 10, 0));
    EXPECT_FALSE(worker.Configure(2e6, 1000, 100008));
    EXPECT_FALSE(worker.Configure(2e6, 64, 1u << 24));
    // The last good values stay.
    EXPECT_EQ(worker.GetSampleRate(), 2e6);
    EXPECT_EQ(worker.GetFftSize(), 8192u);
    EXPECT_EQ(worker.GetImplementation()->GetBlockLength(), 100008u);
}

// Spectrum blocks are unscaled forward transforms of the last N samples; consecutive blocks overlap
// by L-1 = 2048 samples and the first one sees 2048 zeros of history. Samples of an input block
// that is not full reach no spectrum.
TEST(FftWorker, SpectrumBlocksOverlapBy2048SamplesAndStartFromZeros) {
    CoreRadioFftWorker worker;
    SpectrumSink sink;
    worker.SetFftReadyCallback([&](Block* b) { sink(b); });
    ASSERT_TRUE(worker.Configure(2'000'000.0, 4, 6144));
    ASSERT_TRUE(worker.Start());

    veltrix::testing::SignalGenerator gen(2'000'000.0);
    gen.AddCarrier(123'456.0, 0.5);
    gen.AddCarrier(-700'001.0, 0.25);
    gen.AddNoise(-30.0);
    std::vector<complex_t> x = gen.GenerateComplexT(2 * 6144 + 100);
    // Uneven pieces: the worker sees whole input blocks only.
    worker.OnIqReady(x.data(), 1000, false);
    worker.OnIqReady(x.data() + 1000, 0, false);
    worker.OnIqReady(x.data() + 1000, static_cast<uint32_t>(x.size() - 1000), false);
    ASSERT_TRUE(sink.WaitFor(2));
    ASSERT_TRUE(worker.Stop());
    EXPECT_EQ(sink.Count(), 2u);

    std::vector<complex_t> first(8192, complex_t{0.0f, 0.0f});
    std::copy(x.begin(), x.begin() + 6144, first.begin() + 2048);
    std::vector<complex_t> second(x.begin() + 6144 - 2048, x.begin() + 2 * 6144);
    const auto expected1 = Spectrum(first);
    const auto expected2 = Spectrum(second);
    // Bin magnitudes reach about 0.5 * 8192; float rounding stays far below 0.01.
    EXPECT_LT(MaxDifference(sink.Copy(0), expected1), 0.01);
    EXPECT_LT(MaxDifference(sink.Copy(1), expected2), 0.01);

    // A stopped worker ignores input.
    worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), false);
    EXPECT_EQ(sink.Count(), 2u);
}

// Whatever the input block length, every window of N samples reaches its spectrum: windows inside
// one block, across two or more blocks, and windows that start at an odd sample of a block. The
// same holds when the spectra go out in runs through the burst callback, which then takes the
// place of the per-spectrum callback.
TEST(FftWorker, EveryWindowIsTransformedWhateverTheBlockLength) {
    const uint32_t lengths[] = {6144, 1000, 2047, 4097, 8192, 20000, 20001, 100008};
    veltrix::testing::SignalGenerator gen(2'000'000.0);
    gen.AddCarrier(123'456.0, 0.5);
    gen.AddCarrier(-700'001.0, 0.25);
    gen.AddNoise(-30.0);
    const std::vector<complex_t> x = gen.GenerateComplexT(150'000);
    // The stream with its 2048 zeros of history in front.
    std::vector<complex_t> history(2048, complex_t{0.0f, 0.0f});
    history.insert(history.end(), x.begin(), x.end());
    for (const bool bursts : {false, true}) {
        for (uint32_t blockLength : lengths) {
            SCOPED_TRACE(testing::Message() << "block length " << blockLength << (bursts ? ", bursts" : ""));
            CoreRadioFftWorker worker;
            SpectrumSink sink;
            std::atomic<uint32_t> single{0};
            std::atomic<uint32_t> emptyBursts{0};
            if (bursts) {
                worker.SetFftReadyCallback([&](Block*) { ++single; });
                worker.SetFftBurstReadyCallback([&](Block* const* spectra, uint32_t count) {
                    if (count == 0) {
                        ++emptyBursts;
                    }
                    for (uint32_t i = 0; i < count; ++i) {
                        sink(spectra[i]);
                    }
                });
            } else {
                worker.SetFftReadyCallback([&](Block* b) { sink(b); });
            }
            ASSERT_TRUE(worker.Configure(2'000'000.0, 3, blockLength));
            ASSERT_TRUE(worker.Start());
            // Uneven pieces, waiting for room: nothing is lost.
            for (size_t done = 0; done < x.size();) {
                const auto n = static_cast<uint32_t>(std::min<size_t>(7'777, x.size() - done));
                worker.OnIqReady(const_cast<complex_t*>(x.data() + done), n, true);
                done += n;
            }
            const size_t whole = x.size() / blockLength * blockLength;
            const size_t expected = whole / 6144;
            ASSERT_TRUE(sink.WaitFor(expected));
            ASSERT_TRUE(worker.Stop());
            ASSERT_EQ(sink.Count(), expected);
            for (size_t k = 0; k < expected; ++k) {
                const auto begin = history.begin() + static_cast<std::ptrdiff_t>(k * 6144);
                EXPECT_LT(MaxDifference(sink.Copy(k), Spectrum(std::vector<complex_t>(begin, begin + 8192))),
                          0.01)
                    << "spectrum " << k;
            }
            EXPECT_EQ(single.load(), 0u);
            EXPECT_EQ(emptyBursts.load(), 0u);
        }
    }
}

// A listener that never lets go: the worker emits what the input blocks hold and then waits for
// more input or for the pool; a non-blocking source loses samples once the input blocks are full,
// a blocking one waits.
// Stop returns only once the held blocks are back.
TEST(FftWorker, HeldSpectraStallTheWorkerAndTheSourceUntilGivenBack) {
    for (bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "blocking" : "dropping");
        CoreRadioFftWorker worker;
        SpectrumSink sink(/*hold=*/true);
        worker.SetFftReadyCallback([&](Block* b) { sink(b); });
        constexpr uint32_t kCount = 3;
        ASSERT_TRUE(worker.Configure(2'000'000.0, kCount, 6144));
        ASSERT_TRUE(worker.Start());
        std::vector<complex_t> x(6144 * 12, complex_t{0.25f, -0.5f});

        if (!blocking) {
            // Returns at once however much is offered; what finds no free block is lost.
            for (int i = 0; i < 4; ++i) {
                worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), false);
            }
            ASSERT_TRUE(sink.WaitFor(kCount));
            // Where the worker frees input blocks while the source is still offering (a slow or
            // instrumented build), a few more spectra than input blocks get through; most of
            // what was offered is lost all the same.
            EXPECT_GE(sink.Count(), kCount);
            EXPECT_LT(sink.Count(), 4 * x.size() / 6144 / 2);

            // Stop returns only once every held block is back: the blocks are given back only
            // after Stop has begun, and Stop must not have returned before that.
            std::atomic<bool> givenBack{false};
            auto stopper = std::async(std::launch::async, [&] {
                const bool stopped = worker.Stop();
                return stopped && givenBack.load();
            });
            auto* impl = worker.GetImplementation();
            veltrix::testing::WaitUntil([&] { return !impl->IsWorkerThreadRunning(); }, kTimeout);
            givenBack = true;
            sink.ReleaseHeld();
            ASSERT_EQ(stopper.wait_for(kTimeout), std::future_status::ready);
            EXPECT_TRUE(stopper.get());
        } else {
            // The source waits for input blocks while the pool is dry, so nothing is lost: all
            // twelve blocks become spectra once the held ones are given back.
            auto source = std::async(std::launch::async, [&] {
                worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), true);
            });
            ASSERT_TRUE(sink.WaitFor(kCount));
            sink.ReleaseHeld();
            ASSERT_EQ(source.wait_for(kTimeout), std::future_status::ready);
            ASSERT_TRUE(sink.WaitFor(12));
            EXPECT_TRUE(worker.Stop());
            EXPECT_EQ(sink.Count(), 12u);
        }
    }
}

}  // namespace

}  // namespace fft_worker_test
