#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "display/CoreRadioDeviceFft.h"
#include "display/CoreRadioDeviceFftSoft.h"
#include "testing/SignalGenerator.h"
#include "testing/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kTimeout = 30s;

// Last row and row count per client (id 0 for the main callback).
class RowCollector {
public:
    void Add(unsigned long id, const unsigned char* row, unsigned int width) {
        std::lock_guard<std::mutex> lock(_mutex);
        _rows[id].assign(row, row + width);
        ++_counts[id];
        _condition.notify_all();
    }
    // Waits for n more rows of the client and returns the last one.
    std::vector<unsigned char> Next(unsigned long id, int n = 3) {
        std::unique_lock<std::mutex> lock(_mutex);
        const int target = _counts[id] + n;
        EXPECT_TRUE(_condition.wait_for(lock, kTimeout, [&] { return _counts[id] >= target; }))
            << "client " << id;
        return _rows[id];
    }
    int Count(unsigned long id) {
        std::lock_guard<std::mutex> lock(_mutex);
        return _counts[id];
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    std::map<unsigned long, std::vector<unsigned char>> _rows;
    std::map<unsigned long, int> _counts;
};

// Feeds one block over and over from a thread of its own, as a sample source would. Each tone
// makes whole cycles in the block, so the stream stays continuous even where the display drops
// whole blocks.
class Feeder {
public:
    Feeder(ICoreRadioDeviceFft& fft, double rate, uint32_t blockLength,
           const std::vector<std::pair<double, double>>& tones, double noiseDb = 0.0)
        : _fft(fft) {
        veltrix::testing::SignalGenerator gen(rate);
        for (auto [hz, amplitude] : tones) {
            EXPECT_EQ(std::fmod(hz * blockLength / rate, 1.0), 0.0) << hz;
            gen.AddCarrier(hz, amplitude);
        }
        if (noiseDb != 0.0) {
            gen.AddNoise(noiseDb);
        }
        _block = gen.GenerateComplexT(blockLength);
        _thread = std::thread([this] {
            while (!_done) {
                _fft.OnIqReady(_block.data(), static_cast<unsigned int>(_block.size()));
                std::this_thread::yield();
            }
        });
    }
    ~Feeder() {
        _done = true;
        _thread.join();
    }

private:
    ICoreRadioDeviceFft& _fft;
    std::vector<complex_t> _block;
    std::atomic<bool> _done{false};
    std::thread _thread;
};

// A bin-centred sinusoid of amplitude 1 reads about 0 dB with the windows 0 to 3 and about
// -1.4 dB with window 4; a type above 4 builds window 4 without its correction (7.5 dB lower).
TEST(DisplayFft, WindowCorrectionsReadTheToneAmplitude) {
    struct Case {
        CoreRadioFftWindow::WindowType type;
        double levelDb;
    };
    const Case cases[] = {
        {CoreRadioFftWindow::Sin3, 0.0},       {CoreRadioFftWindow::Sin5, 0.0},
        {CoreRadioFftWindow::Nuttall, 0.0},    {CoreRadioFftWindow::FlatTop, 0.0},
        {CoreRadioFftWindow::Blackman, -1.37}, {static_cast<CoreRadioFftWindow::WindowType>(7), -8.90},
    };
    constexpr double kRate = 1'024'000.0;  // 1 kHz bins at N = 1024
    for (const Case& c : cases) {
        CoreRadioDeviceFft fft(false);
        RowCollector rows;
        fft.SetCallback([&](unsigned char* row, unsigned int width) { rows.Add(0, row, width); });
        fft.SetInputSampleRate(kRate, 50);
        fft.SetFftSize(1024);
        fft.SetFftPerSecond(60);
        fft.SetWindowType(c.type);
        fft.SetOutputWidth(1024);  // one byte per bin
        fft.SetBottomLevel(-20);
        fft.SetTopLevel(5);
        ASSERT_TRUE(fft.Start());
        {
            Feeder feeder(fft, kRate, 1024, {{100'000.0, 1.0}});
            const auto row = rows.Next(0);
            ASSERT_EQ(row.size(), 1024u);
            // The row runs from -rate/2: +100 kHz is bin 612.
            const double level = -20.0 + row[612] * 25.0 / 255.0;
            EXPECT_NEAR(level, c.levelDb, 0.15) << "window " << c.type;
            EXPECT_EQ(*std::max_element(row.begin(), row.end()), row[612]);
            EXPECT_EQ(row[100], 0);
            EXPECT_EQ(row[1000], 0);
        }
        ASSERT_TRUE(fft.Stop());
    }
}

// Several display clients of one device FFT, each with its own width, zoom, pan and level range:
// each gets its own row, with the tone on the pixel its view puts it and its level scaled between
// the client's bottom and top.
TEST(DisplayFft, ClientsSeeTheToneOnTheirOwnPixelAndScale) {
    constexpr double kRate = 2'048'000.0;
    constexpr uint32_t kBins = 4096;  // 500 Hz per bin
    constexpr double kToneHz = 250'000.0;
    const double toneDb = 20.0 * std::log10(0.5);
    struct Client {
        unsigned long id;
        unsigned int width;
        float zoom;
        long pan;
        int bottom;
        int top;
    };
    const Client clients[] = {
        {1, 256, 1.0f, 0, -136, -24},       {2, 2048, 2.0f, 0, -136, -24},
        {3, 500, 4.0f, 300'000, -136, -24}, {4, 1920, 16.0f, 250'000, -136, -24},
        {5, 300, 1.5f, -50'000, -136, -24}, {6, 1024, 1.0f, 0, -40, 0},
        {7, 1024, 1.0f, 0, -10, -2},        {8, 1024, 1.0f, 0, 0, 40},
        {9, 1024, 1.0f, 0, -80, -60},
    };
    CoreRadioDeviceFft fft(true);
    RowCollector rows;
    fft.SetClientCallback(
        [&](unsigned long id, unsigned char* row, unsigned int width) { rows.Add(id, row, width); });
    fft.SetInputSampleRate(kRate, 50);
    fft.SetFftSize(kBins);
    fft.SetFftPerSecond(60);
    for (const Client& c : clients) {
        ASSERT_TRUE(fft.AddClient(c.id));
        fft.SetClientOutputWidth(c.id, c.width);
        fft.SetClientScale(c.id, c.zoom);
        fft.SetClientOffset(c.id, c.pan);
        fft.SetClientBottomLevel(c.id, c.bottom);
        fft.SetClientTopLevel(c.id, c.top);
    }
    ASSERT_TRUE(fft.Start());
    Feeder feeder(fft, kRate, kBins, {{kToneHz, 0.5}});
    rows.Next(1);
    for (const Client& c : clients) {
        SCOPED_TRACE(testing::Message() << "client " << c.id);
        const auto row = rows.Next(c.id, 1);
        ASSERT_EQ(row.size(), c.width);
        const unsigned char peak = *std::max_element(row.begin(), row.end());
        std::vector<double> at;
        for (uint32_t i = 0; i < row.size(); ++i) {
            if (row[i] == peak) {
                at.push_back(i);
            }
        }
        const double low = c.pan - kRate / (2.0 * c.zoom);
        const double pixel = (kToneHz - low) / (kRate / c.zoom) * c.width;
        const double bytesPerBin = std::max(1.0, c.width * static_cast<double>(c.zoom) / kBins);
        if (c.bottom < toneDb && toneDb < c.top) {
            EXPECT_NEAR((at.front() + at.back()) / 2, pixel, 1.0 + bytesPerBin);
        }
        const double expected = std::clamp((toneDb - c.bottom) * 255.0 / (c.top - c.bottom), 0.0, 255.0);
        EXPECT_NEAR(peak, expected, 1.5);
        // Away from the tone the row sits at the bottom.
        EXPECT_EQ(row[std::lround(pixel) < static_cast<long>(c.width) / 2 ? c.width - 1 : 0], 0);
    }
    ASSERT_TRUE(fft.Stop());
}

TEST(DisplayFft, NoiseFloorIsMeasuredOnEveryRow) {
    constexpr double kRate = 1'024'000.0;
    CoreRadioDeviceFft fft(true);
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::pair<float, unsigned int>> floors;
    fft.SetNoiseFloorCallback([&](float floor, unsigned int size) {
        std::lock_guard<std::mutex> lock(mutex);
        floors.emplace_back(floor, size);
        condition.notify_all();
    });
    fft.SetMeasureNoiseFloorEnable(true);
    fft.SetInputSampleRate(kRate, 50);
    fft.SetFftPerSecond(60);
    ASSERT_TRUE(fft.Start());
    {
        // White noise at -20 dB and a strong carrier the estimate leaves out. Per bin the noise
        // reads -20 - 10 log10(1024) + 10 log10(mean(w^2) c^2) = -47.7 dB in power; the mean of its
        // levels in dB is 2.5 dB lower, and leaving out the levels more than 6 dB above that mean
        // (the top 11 % of the noise) takes it 0.9 dB lower again: -51.1 dB. One row strays by up
        // to a dB (neighbouring bins of a windowed frame are not independent), so each row is held
        // to a wide band and the mean of ten rows to a narrow one.
        Feeder feeder(fft, kRate, 1 << 16, {{50'000.0, 0.5}}, -20.0);
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(condition.wait_for(lock, kTimeout, [&] { return floors.size() >= 10; }));
        double sum = 0.0;
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(floors[i].second, 1024u);
            EXPECT_NEAR(floors[i].first, -51.1, 2.5) << "row " << i;
            sum += floors[i].first;
        }
        EXPECT_NEAR(sum / 10.0, -51.1, 0.8);
    }
    ASSERT_TRUE(fft.Stop());
}

// An audio spectrum enabled before its receiver first started: the display FFT is started with no
// input rate. Its worker parks until the rate comes (no queue of capacity 0, no busy loop), drops
// samples meanwhile, and starts making rows as soon as the rate is set.
TEST(DisplayFft, StartedBeforeTheRateIsKnownWaitsThenRuns) {
    CoreRadioDeviceFftSoft fft(false);
    RowCollector rows;
    fft.SetCallback([&](unsigned char* row, unsigned int width) { rows.Add(0, row, width); });
    fft.SetFftSize(2048);
    fft.SetOutputWidth(1024);
    ASSERT_TRUE(fft.Start());
    veltrix::testing::WaitUntil([&] { return fft.IsWaitingForInputRate(); }, kTimeout);
    ASSERT_TRUE(fft.IsWaitingForInputRate());
    EXPECT_EQ(fft.GetInputQueueCapacity(), 0u);
    std::vector<complex_t> x(4096, complex_t{1.0f, 0.0f});
    fft.OnIqReady(x.data(), static_cast<unsigned int>(x.size()));
    EXPECT_EQ(rows.Count(0), 0);

    // 48 kHz, N = 2048, 25 rows/s: overlapping frames (1920 new samples each).
    fft.SetInputSampleRate(48'000.0, 50);
    {
        Feeder feeder(fft, 48'000.0, 2048, {{3'000.0, 0.5}});
        const auto row = rows.Next(0);
        EXPECT_EQ(fft.GetInputQueueCapacity(), CoreRadioDeviceFftSoft::kMinQueueCapacity);
        EXPECT_FALSE(fft.IsWaitingForInputRate());
        // +3 kHz is bin 1024 + 128 of 2048: byte 576 of 1024.
        const auto peak = std::max_element(row.begin(), row.end()) - row.begin();
        EXPECT_NEAR(peak, 576, 1);
    }
    ASSERT_TRUE(fft.Stop());

    // Stopping a worker that waits for its rate does not hang either.
    CoreRadioDeviceFftSoft idle(true);
    ASSERT_TRUE(idle.Start());
    ASSERT_TRUE(idle.Stop());
}

TEST(DisplayFft, FramePlanFollowsSizePeriodAndRate) {
    struct Case {
        uint32_t size;
        int32_t periodUs;
        double rate;
        CoreRadioDeviceFftSoft::FramePlan plan;
    };
    const Case cases[] = {
        {1024, 40000, 2'000'000.0, {0, 1024, 78976, 1024, true}},
        {8192, 40000, 48'000.0, {6272, 1920, 0, 6272, false}},
        {2048, 16666, 48'000.0, {1249, 799, 0, 1249, false}},
        {4096, 66666, 62'500.0, {0, 4096, 70, 4096, true}},
    };
    for (const Case& c : cases) {
        const auto plan = CoreRadioDeviceFftSoft::CalculateFftParameters(c.size, c.periodUs, c.rate);
        EXPECT_EQ(plan.keep, c.plan.keep) << c.size << " " << c.rate;
        EXPECT_EQ(plan.read, c.plan.read) << c.size << " " << c.rate;
        EXPECT_EQ(plan.skip, c.plan.skip) << c.size << " " << c.rate;
        EXPECT_EQ(plan.drain, c.plan.drain) << c.size << " " << c.rate;
        EXPECT_EQ(plan.skipMode, c.plan.skipMode) << c.size << " " << c.rate;
    }
    CoreRadioDeviceFftSoft fft(false);
    EXPECT_EQ(fft.GetFramePeriodUs(), 40000);
    fft.SetFftPerSecond(61);
    EXPECT_EQ(fft.GetFramePeriodUs(), 40000);
    fft.SetFftPerSecond(60);
    EXPECT_EQ(fft.GetFramePeriodUs(), 16666);
    EXPECT_EQ(fft.GetFftPerSecond(), 60u);
}

// The ring holds half a second of input (at least 2 N samples); one slot always stays empty, and
// a block that does not fit is dropped whole. With gaps between frames only the samples that
// frames read enter the ring (N of every frame period's input); a block is then dropped whole
// when those do not fit, and the frames go on with the next block.
TEST(DisplayFft, InputRingTakesWholeBlocksThatFit) {
    // Overlapping frames: half a second of input. Frames with gaps: only the frames' samples of
    // a quarter second's backlog and a burst (at least 2^17).
    struct Case {
        double rate;
        uint32_t size;
        int32_t periodUs;
        uint64_t capacity;
    };
    const Case cases[] = {
        {48'000.0, 2048, 40000, 131072},
        {48'000.0, 1u << 20, 40000, 1u << 21},
        {250'000.0, 131072, 16666, 1u << 18},
        {2'000'000.0, 1024, 40000, 131072},
        {10'000'000.0, 16384, 40000, 12 * 16384},
        {10'000'000.0, 131072, 16666, 25 * 131072},
        {1e9, 1024, 40000, 131072},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreRadioDeviceFftSoft::CalculateQueueCapacity(c.rate, c.size, c.periodUs), c.capacity)
            << c.rate << " " << c.size;
    }

    struct Step {
        uint32_t block;
        int64_t fill;
    };
    struct Run {
        double rate;
        uint32_t size;
        unsigned int perSecond;
        uint32_t first;  // what the first frame takes
        std::vector<Step> steps;
    };
    const Run runs[] = {
        // Overlapping frames (1920 new samples each): every sample enters the ring.
        {48'000.0, 2048, 25, 1920, {{131072, 0}, {131071, 131071}, {1, 131071}}},
        // 25 rows/s at 2 MS/s: a frame takes 80000 samples (1024 read, 78976 passed over).
        {2'000'000.0, 1024, 25, 80000, {{3 * 80000 + 500, 3 * 1024 + 500}, {1000, 4096}}},
        // 15 rows/s at 62.5 kHz: 4166 samples a frame (4096 read, 70 passed over); the ring holds
        // 131072. 4096 of the next 4166 would be read, more than the 3995 free; 3995 fit.
        {62'500.0,
         4096,
         15,
         4166,
         {{31 * 4166 + 100, 31 * 4096 + 100}, {4166, 127076}, {3995, 131071}, {1, 131071}}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(testing::Message() << run.rate << " Hz, N = " << run.size);
        // Hold the worker inside a client callback so that nothing leaves the ring meanwhile.
        CoreRadioDeviceFftSoft fft(true);
        std::mutex mutex;
        std::condition_variable condition;
        bool inside = false;
        bool release = false;
        fft.SetClientCallback([&](unsigned long, unsigned char*, unsigned int) {
            std::unique_lock<std::mutex> lock(mutex);
            inside = true;
            condition.notify_all();
            condition.wait(lock, [&] { return release; });
        });
        ASSERT_TRUE(fft.AddClient(1));
        fft.SetInputSampleRate(run.rate, 50);
        fft.SetFftSize(run.size);
        fft.SetFftPerSecond(run.perSecond);
        ASSERT_TRUE(fft.Start());
        const uint64_t capacity = fft.GetInputQueueCapacity();
        ASSERT_EQ(capacity,
                  CoreRadioDeviceFftSoft::CalculateQueueCapacity(run.rate, run.size, fft.GetFramePeriodUs()));

        std::vector<complex_t> x(250'000, complex_t{0.5f, 0.5f});
        fft.OnIqReady(x.data(), run.first);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(condition.wait_for(lock, kTimeout, [&] { return inside; }));
        }
        EXPECT_EQ(fft.GetInputQueueFill(), 0);
        for (const Step& step : run.steps) {
            ASSERT_LE(step.block, x.size());
            fft.OnIqReady(x.data(), step.block);
            EXPECT_EQ(fft.GetInputQueueFill(), step.fill) << "after a block of " << step.block;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
            condition.notify_all();
        }
        ASSERT_TRUE(fft.Stop());
    }
}

// Every frame that waits in the ring becomes a row: a block that brings several frames (a 50 ms
// block brings three at 60 rows/s) shows them all, paced, instead of only the newest. Only a
// backlog far behind real time is dropped back to the newest frame. A marker frame handed in once
// the ring is empty closes each count.
TEST(DisplayFft, FramesWaitingInTheRingAreAllShown) {
    struct Case {
        double rate;
        uint32_t size;
        unsigned int perSecond;
        uint32_t hop;     // input samples per frame
        uint32_t frames;  // handed in at once while the worker is busy
        int rows;         // rows they give
    };
    const Case cases[] = {
        // Frames with gaps: 80000 samples a frame, 1024 of them read.
        {2'000'000.0, 1024, 25, 80'000, 3, 3},
        {2'000'000.0, 1024, 60, 33'332, 6, 6},
        // Overlapping frames: 1920 new samples a frame.
        {48'000.0, 2048, 25, 1920, 3, 3},
        // Two seconds of frames at once: far behind real time, only the newest is shown.
        {2'000'000.0, 1024, 25, 80'000, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, N = " << c.size << ", " << c.perSecond << "/s, "
                                        << c.frames << " frames");
        CoreRadioDeviceFftSoft fft(false);
        std::mutex mutex;
        std::condition_variable condition;
        int rows = 0;
        bool release = false;
        fft.SetCallback([&](unsigned char*, unsigned int) {
            std::unique_lock<std::mutex> lock(mutex);
            ++rows;
            condition.notify_all();
            condition.wait(lock, [&] { return release; });
        });
        fft.SetInputSampleRate(c.rate, 50);
        fft.SetFftSize(c.size);
        fft.SetFftPerSecond(c.perSecond);
        ASSERT_TRUE(fft.Start());
        const auto plan =
            CoreRadioDeviceFftSoft::CalculateFftParameters(c.size, fft.GetFramePeriodUs(), c.rate);
        ASSERT_EQ(plan.read + plan.skip, c.hop);

        std::vector<complex_t> x(static_cast<size_t>(c.hop) * c.frames, complex_t{0.5f, 0.25f});
        // The first frame's row holds the worker inside the callback while the others arrive.
        fft.OnIqReady(x.data(), c.hop);
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(condition.wait_for(lock, kTimeout, [&] { return rows == 1; }));
        }
        fft.OnIqReady(x.data(), static_cast<unsigned int>(x.size()));
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
            condition.notify_all();
        }
        ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return fft.GetInputQueueFill() == 0; }, kTimeout));
        fft.OnIqReady(x.data(), c.hop);
        {
            std::unique_lock<std::mutex> lock(mutex);
            EXPECT_TRUE(condition.wait_for(lock, kTimeout, [&] { return rows >= 1 + c.rows + 1; }));
            EXPECT_EQ(rows, 1 + c.rows + 1);
        }
        ASSERT_TRUE(fft.Stop());
    }
}

// Restarts with a new rate replace the ring while a source keeps handing in samples, and size
// changes while running make the worker grow it: the producer is never inside a ring that is being
// replaced (AddressSanitizer would report it).
TEST(DisplayFft, RingIsNeverReplacedUnderTheProducer) {
    CoreRadioDeviceFftSoft fft(false);
    RowCollector rows;
    fft.SetCallback([&](unsigned char* row, unsigned int width) { rows.Add(0, row, width); });
    fft.SetFftPerSecond(60);
    fft.SetInputSampleRate(300'000.0, 50);
    ASSERT_TRUE(fft.Start());
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<complex_t> x(9000, complex_t{0.25f, -0.25f});
        while (!done) {
            fft.OnIqReady(x.data(), static_cast<unsigned int>(x.size()));
        }
    });
    uint64_t lastCapacity = fft.GetInputQueueCapacity();
    int replaced = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(fft.Stop());
        fft.SetInputSampleRate(i % 2 ? 300'000.0 : 2'400'000.0, 50);
        ASSERT_TRUE(fft.Start());
        fft.SetFftSize(i % 3 ? 1024 : 1u << 17);  // 2 N beyond the ring at the low rate
        rows.Next(0, 1);
        const uint64_t capacity = fft.GetInputQueueCapacity();
        replaced += capacity != lastCapacity;
        lastCapacity = capacity;
    }
    done = true;
    producer.join();
    ASSERT_TRUE(fft.Stop());
    EXPECT_GE(replaced, 6);
}

}  // namespace
