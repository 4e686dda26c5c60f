// The recorder and its writer on real files in a temporary folder.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Veltrix.Recording/Recording.h"
#include "Veltrix.Recording/RiffWave.h"
#include "Veltrix.Recording/tests/RecordingTestSupport.h"
#include "testing/WaitUntil.h"

namespace recorder_test {

using namespace recording_test;
using namespace std::chrono_literals;

// Only joins folder and name, without touching the disk, so a test can also ask for a path that
// must not exist.
std::string PathIn(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

// A block of `values` values that all carry the block's number (exact in 16 bits).
std::vector<float> Numbered(int number, size_t values) {
    // The remainder keeps the value below 1.0, so nothing here saturates. Number 99 becomes
    // 99/32768 and reads back from the file as sample 99, while 32768 would wrap to 0.
    return std::vector<float>(values, static_cast<float>(number % 32768) / 32768.0f);
}

// The scale is 32768 in both directions, so -1.0 fits exactly as -32768 while 1.0 would be 32768,
// one too many, and saturates at 32767. NaN compares false with every bound, so it needs a rule of
// its own: it becomes 0.
TEST(RiffWave, ConvertsSaturatingAndTurnsNanIntoSilence) {
    const std::pair<float, int16_t> rows[] = {{0.5f, 16384},       {-0.5f, -16384}, {0.99999f, 32767},
                                              {-1.0f, -32768},     {1.0f, 32767},   {1.5f, 32767},
                                              {-1.5f, -32768},     {NAN, 0},        {INFINITY, 32767},
                                              {-INFINITY, -32768}, {1e-6f, 0}};
    for (const auto& [value, sample] : rows) {
        EXPECT_EQ(RiffWave::ToSample(value), sample) << value;
    }
}

TEST(RiffWave, WritesBeforeOpenFailAndATakenNameGetsACounterLeavingTheOtherFileAlone) {
    QTemporaryDir dir;
    const std::string name = PathIn(dir, "Veltrix_Audio_20250303_140509_98500000HZ.wav");
    {
        // The inner scope closes the stream, so the seven bytes are on disk before the writer
        // looks for a free name.
        std::ofstream taken(name);
        taken << "keep me";
    }
    RiffWave w(name, 2, 48000);
    const std::vector<float> block{0.25f, -0.25f};
    EXPECT_FALSE(w.Write(block));
    ASSERT_TRUE(w.Open());
    // The name is settled in Open, not in the constructor: the counter goes before the extension,
    // and FileName() tells the name really used.
    EXPECT_EQ(w.FileName(), PathIn(dir, "Veltrix_Audio_20250303_140509_98500000HZ_2.wav"));
    // A count of 0 stands for the whole block. Its two values make 4 data bytes, hence 80 + 4 = 84
    // bytes in the file and 4 in the length field at offset 76.
    EXPECT_TRUE(w.Write(block, 0));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(ReadWav(name).bytes, std::vector<char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    const auto file = ReadWav(w.FileName());
    EXPECT_EQ(file.bytes.size(), 84u);
    EXPECT_EQ(file.U32(76), 4u);
}

// At 48000 frames of two channels a second is 96000 values. With 95999 values the duration must
// still be 0, and the one value more makes it 1, so it is rounded down and counts values over both
// channels.
TEST(Recorder, DurationCountsWholeSecondsOfAllChannels) {
    QTemporaryDir dir;
    Recording recorder;
    recorder.Start(PathIn(dir, "d.wav"), 2, 48000, true);
    recorder.Write(std::vector<float>(95999, 0.1f));
    // Write hands the block to a worker, so the test waits for the size to arrive. OutputSize
    // counts data bytes, two for each value, without the header.
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return recorder.OutputSize() == 95999u * 2; }, 60s));
    EXPECT_EQ(recorder.DurationSeconds(), 0u);
    recorder.Write(std::vector<float>(1, 0.1f));
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return recorder.OutputSize() == 96000u * 2; }, 60s));
    EXPECT_EQ(recorder.DurationSeconds(), 1u);
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(ReadWav(PathIn(dir, "d.wav")).U32(76), 96000u * 2);
}

TEST(Recorder, BlocksWhileIdleWithoutPrerollLeaveNoTraceAndStartWhileRecordingChangesNothing) {
    QTemporaryDir dir;
    Recording recorder;
    // Neither call has a recording to act on: the block must not turn up in a.wav later, and the
    // early Stop must leave the recorder fit to start.
    recorder.Write(Numbered(1, 4800));
    recorder.Stop();
    recorder.Start(PathIn(dir, "a.wav"), 2, 48000, true);
    recorder.Start(PathIn(dir, "b.wav"), 2, 48000, true);
    recorder.Write(Numbered(2, 4));
    recorder.Stop();
    // The second Start must not even create its file, and the four values written after it still
    // go to a.wav.
    EXPECT_FALSE(std::filesystem::exists(PathIn(dir, "b.wav")));
    const auto samples = ReadWav(PathIn(dir, "a.wav")).Samples();
    EXPECT_EQ(samples, std::vector<int16_t>(4, 2));
    // The peak is a linear value and outlives Stop: the last block held 2/32768.
    EXPECT_FLOAT_EQ(recorder.LeftPeak(), 2.0f / 32768.0f);
}

// Blocks 0 to 19 fill the twenty slots, 20 replaces 0, and the ten values of 99 begin the slot
// that held 1. What remains, oldest first, is 2 to 20 in nineteen full slots and then the ten
// values.
TEST(Recorder, AWrappedPrerollGivesNineteenSlotsThenTheHeadSlotAndNothingToTheNextRecording) {
    QTemporaryDir dir;
    Recording recorder;
    recorder.SetPrerollEnabled(true);
    for (int slot = 0; slot < 21; ++slot) {
        recorder.Write(Numbered(slot, Recording::PrerollSlotValues));
    }
    recorder.Write(Numbered(99, 10));
    EXPECT_EQ(recorder.PrerollFillCount(), 20);
    recorder.Start(PathIn(dir, "pre.wav"), 2, 48000, true);
    recorder.Stop();
    EXPECT_EQ(recorder.PrerollFillCount(), 0);
    const auto samples = ReadWav(PathIn(dir, "pre.wav")).Samples();
    ASSERT_EQ(samples.size(), 19 * Recording::PrerollSlotValues + 10);
    for (int slot = 0; slot < 19; ++slot) {
        // Slot 0 of the file holds block 2, hence slot + 2. Checking the first and the last value
        // of a slot shows that its borders are where they should be.
        EXPECT_EQ(samples[slot * Recording::PrerollSlotValues], slot + 2) << slot;
        EXPECT_EQ(samples[(slot + 1) * Recording::PrerollSlotValues - 1], slot + 2) << slot;
    }
    EXPECT_EQ(samples.back(), 99);

    recorder.Start(PathIn(dir, "second.wav"), 2, 48000, true);
    recorder.Stop();
    // A bare 80-byte header: the preroll went into the first file and must not be handed out
    // twice.
    EXPECT_EQ(ReadWav(PathIn(dir, "second.wav")).bytes.size(), 80u);
}

TEST(Recorder, WithTheWriterStalledFullRingBlocksAreCountedAndEveryOtherBlockIsWrittenOnceInOrder) {
    QTemporaryDir dir;
    auto gate = std::make_shared<GateSink::Gate>();
    // The gate is shut before Start so that the first sample write is sure to stall; the header
    // lies below offset 80 and still gets through.
    gate->Set(false);
    Recording recorder(GatedWriters(gate));
    recorder.Start(PathIn(dir, "ring.wav"), 2, 48000, false);
    int number = 0;
    // The worker takes the first block and stalls on it; fifteen more fill the ring.
    recorder.Write(Numbered(number++, 64));
    for (int i = 0; i < 15; ++i) {
        recorder.Write(Numbered(number++, 64));
    }
    // The slot being written stays taken until its write ends: the sixteenth block finds no room.
    EXPECT_EQ(recorder.Overflows(), 1u);
    for (int i = 0; i < 5; ++i) {
        recorder.Write(Numbered(number++, 64));
    }
    EXPECT_EQ(recorder.Overflows(), 6u);
    gate->Set(true);
    // Blocks 0 to 14 were taken, so the size settles at 15 * 64 values of two bytes. Waiting for
    // it makes sure the ring has been emptied before more blocks arrive.
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return recorder.OutputSize() == 15u * 64 * 2; }, 60s));
    // Room again: the ring takes blocks as before; the last ones are written by the stop's drain.
    for (int i = 0; i < 10; ++i) {
        recorder.Write(Numbered(number++, 64));
    }
    recorder.Stop();
    const auto samples = ReadWav(PathIn(dir, "ring.wav")).Samples();
    ASSERT_EQ(samples.size() % 64, 0u);
    const size_t blocks = samples.size() / 64;
    // Every block is either in the file or counted as lost: 31 were sent, 6 of them overflowed,
    // which leaves 25.
    EXPECT_EQ(blocks + recorder.Overflows(), static_cast<size_t>(number));
    int last = -1;
    for (size_t b = 0; b < blocks; ++b) {
        const int value = samples[b * 64];
        for (size_t i = 0; i < 64; ++i) {
            ASSERT_EQ(samples[b * 64 + i], value) << "block " << b << " is torn";
        }
        // The numbers may jump, from 14 to 21 where blocks were lost, but must rise strictly; an
        // equal number would be a block written twice.
        ASSERT_GT(value, last) << "block " << b << " out of order or twice";
        last = value;
    }
    EXPECT_EQ(last, number - 1) << "the last block is written by the drain";
}

TEST(Recorder, UnstalledAtFourMillionValuesASecondLosesNothing) {
    QTemporaryDir dir;
    Recording recorder;
    // Two channels at 2,000,000 frames a second give 4,000,000 values a second, so 50 ms are
    // 200000 values.
    recorder.Start(PathIn(dir, "fast.wav"), 2, 2000000, false);
    // 5 s of 4 M values/s in blocks of 50 ms.
    const size_t blockValues = 200000;
    const int blocks = 100;
    // Paced like a device: one block every 50 ms of the steady clock.
    auto next = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
        recorder.Write(Numbered(b, blockValues));
        // The deadline advances by a fixed step instead of sleeping 50 ms after each write, so the
        // time spent in Write does not slow the pace.
        next += 50ms;
        std::this_thread::sleep_until(next);
    }
    recorder.Stop();
    EXPECT_EQ(recorder.Overflows(), 0u);
    const auto samples = ReadWav(PathIn(dir, "fast.wav")).Samples();
    ASSERT_EQ(samples.size(), blocks * blockValues);
    for (int b = 0; b < blocks; ++b) {
        ASSERT_EQ(samples[b * blockValues], b);
    }
}

// The file cannot be created, and this is learned through the abort event rather than from Start.
// The handler calls Stop from within that event, where waiting for the thread that raised it would
// never end.
TEST(Recorder, StopFromTheAbortHandlerDoesNotJoinItselfAndTheNextStartWaitsForTheClose) {
    Recording recorder;
    std::atomic<bool> aborted{false};
    std::string reason;
    recorder.OnRecordingAborted().Subscribe([&](const std::string& why) {
        reason = why;
        recorder.Stop();
        // Set last, so seeing it true proves that Stop returned inside the handler and makes
        // `reason` readable from the test's thread.
        aborted = true;
    });
    recorder.Start("/proc/no-such-folder/x.wav", 2, 48000, true);
    ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return aborted.load(); }, 60s));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(recorder.IsRecording());
    QTemporaryDir dir;
    // Started straight after the abort, while the failed recording may still be closing; the same
    // recorder must be usable again.
    recorder.Start(PathIn(dir, "after.wav"), 2, 48000, true);
    recorder.Stop();
    EXPECT_TRUE(std::filesystem::exists(PathIn(dir, "after.wav")));
}

}  // namespace recorder_test
