/*
 * Feeds multiplex samples to the RDS processor from the test's thread and checks what comes back
 * through its callbacks on the worker thread. A Recorder stores the callback data under its mutex,
 * and the tests sleep on its condition variable until a block count or a decoded text is reached.
 * The usual order is Attach, Configure, Start, Enqueue, WaitFor, with final results read while the
 * recorder's mutex is held. The decoding tests pace the producer by the recorded progress, as
 * samples are dropped once the block queue is full.
 */
#include "rds/CoreRadioRdsProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rds/tests/RdsTestSignals.h"
#include "testing/RdsEncoder.h"

namespace {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;
using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;
using namespace std::chrono_literals;

// Bounds failing waits: WaitFor returns as soon as its condition holds, so the long limit costs a
// passing test nothing.
constexpr auto kTimeout = 30s;

// Collects what the processor reports on its worker thread.
struct Recorder {
    // Sets both callbacks, so a test that wants its own constellation function has to set it after
    // Attach.
    void Attach(CoreRadioRdsProcessor& processor) {
        processor.SetUpdateFunction(
            [this](Type type, uint16_t pi, std::string ps, std::string rt, std::string pty, bool flag) {
                std::lock_guard<std::mutex> lock(mutex);
                updates.push_back({type, pi, std::move(ps), std::move(rt), std::move(pty), flag});
                changed.notify_all();
            });
        processor.SetConstellationFunction([this](CoreRadioBuffer<complex_t>& points, uint32_t count) {
            std::lock_guard<std::mutex> lock(mutex);
            ++blocks;
            maxPoints = std::max(maxPoints, count);
            // Latches: a single count above the buffer length keeps this false for the rest of the
            // test.
            pointsInRange = pointsInRange && count <= points.length;
            changed.notify_all();
        });
    }

    template <typename Predicate>
    bool WaitFor(Predicate predicate) {
        // The predicate runs with the mutex held, so it may read the recorder's fields directly
        // but must not lock the mutex itself. It is checked on entry, after notifications and at
        // the timeout, where a predicate that is still false makes the result false.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kTimeout, [&] { return predicate(); });
    }

    // Takes no lock itself: the caller must already hold the mutex, which is not recursive,
    // because the worker may be appending to updates.
    size_t Count(Type type) const {
        size_t n = 0;
        for (const auto& u : updates) {
            n += u._updateType == type ? 1 : 0;
        }
        return n;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CoreRadioRdsGroupDecoderUpdate> updates;
    uint32_t blocks = 0;
    uint32_t maxPoints = 0;
    bool pointsInRange = true;
};

TEST(RdsProcessor, BlocksHoldFiftyMillisecondsRoundedUpToEight) {
    // 50 ms at 250 kHz is 12500 samples, and the next multiple of 8 is 12504. A length that is
    // already a multiple still moves up by 8: 192 kHz gives 9600 and so 9608, 304 kHz gives 15200
    // and so 15208.
    EXPECT_EQ(CoreRadioRdsProcessor::BlockSize(250000.0), 12504u);
    EXPECT_EQ(CoreRadioRdsProcessor::BlockSize(192000.0), 9608u);
    EXPECT_EQ(CoreRadioRdsProcessor::BlockSize(304000.0), 15208u);

    CoreRadioRdsProcessor processor;
    EXPECT_FALSE(processor.Start());  // no rate yet
    // Zero, negative, not a number, and a rate whose 50 ms would be 5e10 samples, more than 32
    // bits can count. Refusing them must not keep the valid rate below from being accepted.
    for (double bad : {0.0, -1.0, std::nan(""), 1e12}) {
        EXPECT_FALSE(processor.Configure(bad));
    }
    ASSERT_TRUE(processor.Configure(250000.0));
    ASSERT_TRUE(processor.Start());
    EXPECT_EQ(processor.GetBlockSize(), 12504u);
    EXPECT_EQ(processor.GetWorkerThreadName(), "RdsProcessor");
}

TEST(RdsProcessor, EnqueueFillsWholeBlocksAndKeepsTheRest) {
    CoreRadioRdsProcessor processor;
    Recorder recorder;
    recorder.Attach(processor);
    ASSERT_TRUE(processor.Configure(250000.0));
    ASSERT_TRUE(processor.Start());

    std::vector<float> samples(30000, 0.0f);
    CoreRadioBuffer<float> block{samples.data(), samples.size()};
    // A count of 0 means the whole buffer. The 30000 samples make two blocks of 12504, and the
    // remaining 4992 stay in the block being filled.
    processor.Enqueue(block, 0);
    EXPECT_EQ(processor.GetFillPosition(), 30000u - 2 * 12504u);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 2; }));

    // A count beyond the block is cut to the block.
    std::vector<float> few(100, 0.0f);
    CoreRadioBuffer<float> small{few.data(), few.size()};
    processor.Enqueue(small, 5000);
    EXPECT_EQ(processor.GetFillPosition(), 4992u + 100u);

    // Stopped: samples are discarded.
    processor.Stop();
    EXPECT_FALSE(processor.IsWorkerThreadRunning());
    processor.Enqueue(block, 0);
    EXPECT_EQ(processor.GetFillPosition(), 4992u + 100u);
    // Restarted: a fresh queue.
    ASSERT_TRUE(processor.Start());
    EXPECT_EQ(processor.GetFillPosition(), 0u);
    // Exactly one block. The recorder's counter runs on across the restart, so it goes from 2 to
    // 3.
    processor.Enqueue(block, 12504);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 3; }));

    // A new rate while running: the worker is stopped for the change and runs on with new blocks.
    ASSERT_TRUE(processor.Configure(192000.0));
    EXPECT_TRUE(processor.IsWorkerThreadRunning());
    EXPECT_EQ(processor.GetBlockSize(), 9608u);
    processor.Enqueue(block, 9608);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 4; }));
}

TEST(RdsProcessor, ResetRequestsBeforeABlockResetTheChainOnce) {
    CoreRadioRdsProcessor processor;
    Recorder recorder;
    recorder.Attach(processor);
    ASSERT_TRUE(processor.Configure(192000.0));
    processor.Reset();  // coalesces with the request of Configure
    ASSERT_TRUE(processor.Start());
    std::vector<float> samples(processor.GetBlockSize(), 0.0f);
    CoreRadioBuffer<float> block{samples.data(), samples.size()};

    processor.Enqueue(block, 0);
    // Waiting here places the next two requests between two blocks; without it they could merge
    // with the request still pending for the first one.
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 1; }));
    processor.Reset();
    processor.Reset();
    processor.Enqueue(block, 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 2; }));
    // No request precedes this block, so another reset here would mean that the earlier request
    // had not been cleared.
    processor.Enqueue(block, 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks == 3; }));

    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.Count(Type::Reset), 2u);
    // Silence yields no reports of its own, so the two resets are the whole list.
    EXPECT_EQ(recorder.updates.size(), 2u);
}

TEST(RdsProcessor, DecodesAStationFromTheMultiplexOnItsThread) {
    // The WFM channel of a 2.432 MS/s device: 304 kHz, decimated to 9500 Hz for the symbols.
    const double fs = 304000.0;
    RdsStation station;
    station.pi = 0x4BCD;
    station.pty = 7;
    station.ps = "WORKER";
    station.radioText = "Decoded on the RDS thread";
    station.radioTextEndMark = true;
    RdsEncoder encoder(station);
    const auto mpx = rds_test::BroadcastMultiplex(encoder, fs, 3.0, 0.25, 9);

    CoreRadioRdsProcessor processor;
    Recorder recorder;
    recorder.Attach(processor);
    processor.SetIsRbdsStandard(true);
    ASSERT_TRUE(processor.Configure(fs));
    ASSERT_TRUE(processor.Start());

    // Chunks unrelated to the block size, as a receiver's blocks would be.
    // Before each chunk, wait until at most two full blocks are still queued, so that the queue of
    // five never runs out (it would drop samples, as it does when the worker falls behind).
    const size_t chunk = 7001;
    const size_t blockSize = processor.GetBlockSize();
    for (size_t pos = 0; pos < mpx.size(); pos += chunk) {
        // Full blocks handed over before this chunk. At position 70010 with blocks of 15208 that
        // is 4, so the worker must have finished at least 2. A chunk is shorter than a block and
        // can complete at most one more.
        const uint32_t full = static_cast<uint32_t>(pos / blockSize);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blocks + 2 >= full; }));
        std::vector<float> piece(mpx.begin() + pos, mpx.begin() + std::min(mpx.size(), pos + chunk));
        CoreRadioBuffer<float> view{piece.data(), piece.size()};
        processor.Enqueue(view, 0);
    }
    const std::string expectedRt = encoder.ExpectedRadioText();
    ASSERT_TRUE(recorder.WaitFor([&] {
        return !recorder.updates.empty() && recorder.updates.back()._updateType == Type::RadioText &&
               recorder.updates.back()._radioText == expectedRt;
    }));
    processor.Stop();

    std::lock_guard<std::mutex> lock(recorder.mutex);
    const auto& u = recorder.updates;
    ASSERT_GE(u.size(), 4u);
    // The chain is reset before its first block, then the station's PI comes first.
    EXPECT_EQ(u[0]._updateType, Type::Reset);
    EXPECT_EQ(u[1]._updateType, Type::PiCode);
    EXPECT_EQ(u[1]._piCode, station.pi);
    // PS arrives in growing pieces, so the last report is the one to compare.
    std::string ps, pty;
    for (const auto& x : u) {
        if (x._updateType == Type::Ps) {
            ps = x._programService;
        } else if (x._updateType == Type::Pty) {
            pty = x._programType;
        }
    }
    EXPECT_EQ(ps, encoder.ExpectedPs());
    EXPECT_EQ(pty, "Adult Hits");
    EXPECT_EQ(recorder.Count(Type::PiCode), 1u);
    EXPECT_TRUE(recorder.pointsInRange);
    // A block of 15208 samples lasts about 50 ms, which at 1187.5 symbols per second is some 59
    // points.
    EXPECT_GT(recorder.maxPoints, 50u);
    EXPECT_LE(recorder.maxPoints, 100u);
}

TEST(RdsProcessor, AWorkerHeldUpPastItsQueueStartsAfreshAtTheGap) {
    const double fs = 250000.0;
    RdsStation station;
    station.pi = 0x2A5C;
    station.ps = "GAPTEST";
    station.radioText = "Bits from both sides of a gap";
    station.radioTextEndMark = true;
    RdsEncoder encoder(station);
    const auto mpx = rds_test::BroadcastMultiplex(encoder, fs, 6.0, 0.25, 9);

    CoreRadioRdsProcessor processor;
    Recorder recorder;
    recorder.Attach(processor);
    // Hold the worker inside its first block until the producer has overrun the queue.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool open = false;
    // Takes the place of the function set by Attach. The gate's lock is released before the
    // recorder's is taken, so the worker never holds both.
    processor.SetConstellationFunction([&](CoreRadioBuffer<complex_t>&, uint32_t) {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            gateChanged.wait(lock, [&] { return open; });
        }
        std::lock_guard<std::mutex> lock(recorder.mutex);
        ++recorder.blocks;
        recorder.changed.notify_all();
    });
    ASSERT_TRUE(processor.Configure(fs));
    ASSERT_TRUE(processor.Start());

    const size_t blockSize = processor.GetBlockSize();
    // With a queue of five this is nine blocks, more than the queue and the block in work can take
    // together, so some are lost however the threads are timed.
    const size_t held = (CoreRadioRdsProcessor::kBufferCount + 4) * blockSize;
    CoreRadioBuffer<float> first{const_cast<float*>(mpx.data()), held};
    processor.Enqueue(first, 0);
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateChanged.notify_all();

    for (size_t pos = held; pos < mpx.size(); pos += blockSize) {
        // The predicate is looked at again when the recorder is notified. That is enough, because
        // with three or more blocks queued further block callbacks are still to come.
        ASSERT_TRUE(recorder.WaitFor([&] { return processor.GetFilledCount() < 3; }));
        const size_t n = std::min(blockSize, mpx.size() - pos);
        CoreRadioBuffer<float> view{const_cast<float*>(mpx.data()) + pos, n};
        processor.Enqueue(view, 0);
    }
    const std::string expectedRt = encoder.ExpectedRadioText();
    ASSERT_TRUE(recorder.WaitFor([&] {
        return !recorder.updates.empty() && recorder.updates.back()._updateType == Type::RadioText &&
               recorder.updates.back()._radioText == expectedRt;
    }));
    processor.Stop();

    std::lock_guard<std::mutex> lock(recorder.mutex);
    // Once at the start, once where the lost blocks were; the station decodes again after the gap.
    EXPECT_EQ(recorder.Count(Type::Reset), 2u);
    std::string ps;
    for (const auto& x : recorder.updates) {
        if (x._updateType == Type::Ps) {
            ps = x._programService;
        }
    }
    EXPECT_EQ(ps, encoder.ExpectedPs());
}

TEST(RdsProcessor, DestroyedWhileRunningWithQueuedBlocks) {
    auto processor = std::make_unique<CoreRadioRdsProcessor>();
    ASSERT_TRUE(processor->Configure(250000.0));
    ASSERT_TRUE(processor->Start());
    // Six blocks against a queue of five, and no callbacks set: the destructor has to end the
    // worker with work pending, and the test passes by getting past it.
    std::vector<float> samples(12504 * 6, 0.1f);
    CoreRadioBuffer<float> block{samples.data(), samples.size()};
    processor->Enqueue(block, 0);
    processor.reset();
    SUCCEED();
}

}  // namespace
