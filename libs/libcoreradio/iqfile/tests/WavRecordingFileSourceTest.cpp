/*
 * Checks the WAV file source as its callers see it: result codes, centre frequency, block size,
 * order of samples, playback reports, seeking and stopping. The playback tests write a recording
 * whose samples encode their own index, attach a recorder, start the source and compare what
 * arrives with the index expected at that place. The source's worker thread fills the recorder
 * while the test thread waits on it, so the recorder's mutex guards what they share. Recorders are
 * attached before Start, because the first report comes ahead of the first sample.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace fs = std::filesystem;
using veltrix::testing::IqWavOptions;
using veltrix::testing::IqWavWriter;
using veltrix::testing::WavSampleFormat;

namespace {

// Waits end as soon as their condition holds, so this long limit costs time only when something
// fails.
constexpr auto kTimeout = std::chrono::seconds(30);

// Runs an operation that must return; a hang fails the run instead of blocking it for ever.
template <typename F>
auto ReturnsInTime(F operation) {
    // The async policy forces a real thread. A deferred task would make wait_for return at once
    // with a status other than ready, which the next check takes for a hang.
    auto result = std::async(std::launch::async, operation);
    if (result.wait_for(kTimeout) != std::future_status::ready) {
        std::fprintf(stderr, "an operation did not return within 30 s\n");
        // Returning or throwing here would not help: the destructor of a future from std::async
        // waits for its task, so the hang would move there. Ending the process is the way out.
        std::abort();
    }
    return result.get();
}

// Pair k of a test recording: exact in 32-bit float.
complex_t Pair(uint32_t k) {
    return {static_cast<float>(k) / 65536.0f, -static_cast<float>(k) / 131072.0f};
}

// One playback report, tied to the place in the sample stream where it came.
struct StatsReport {
    uint64_t total;
    uint64_t current;
    bool ended;
    size_t samplesBefore;  // samples delivered when the report came
};

// Records what a source delivers. Optionally holds the worker inside the delivery of one block
// until released, so that a control thread can act at a known point of the stream.
class Recorder : public ICoreRadioSourceIqListener, public ICoreRadioSourcePlaybackStatsListener {
public:
    // Called on the worker thread. The block is recorded before any hold, so a test that holds at
    // block 3 finds all three blocks in the vectors.
    void OnIqReady(complex_t* block, uint32_t count) override {
        std::unique_lock<std::mutex> lock(mutex_);
        samples.insert(samples.end(), block, block + count);
        blockSizes.push_back(count);
        changed_.notify_all();
        // The count is compared for equality, so the hold takes effect once, at that very block; 0
        // means no hold.
        if (holdAtBlock_ != 0 && blockSizes.size() == holdAtBlock_) {
            held_ = true;
            // Wakes WaitUntilHeld, whose condition became true only after the notification above.
            changed_.notify_all();
            // Waiting gives up the mutex, so the test thread can read the records and call Release
            // while the worker stays inside this callback.
            changed_.wait(lock, [this] { return !held_; });
        }
    }

    void OnPlaybackStatsReady(uint64_t total, uint64_t current, bool ended) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The sample count is taken under the same lock as the report, so the two belong together:
        // 0 before the first block, 1008 after a first block of 1008 samples.
        stats.push_back({total, current, ended, samples.size()});
        changed_.notify_all();
    }

    // Waits (generously) until the condition holds over the recorded data.
    template <typename Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate runs with the mutex held. It must read the public vectors directly:
        // calling Samples, Stats or BlockSizes from it would lock the same non-recursive mutex
        // twice. False means the time ran out.
        return changed_.wait_for(lock, kTimeout, [&] { return predicate(); });
    }

    // Blocks are counted from 1 over the recorder's whole life, restarts included. Set this before
    // the block can arrive, since a number already passed is not matched again.
    void HoldAtBlock(size_t block) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAtBlock_ = block;
    }
    bool WaitUntilHeld() {
        return WaitFor([this] { return held_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        // Cleared together with the held flag, so a release that comes before the chosen block
        // cancels the hold.
        holdAtBlock_ = 0;
        changed_.notify_all();
    }

    // Copies taken under the lock.
    std::vector<complex_t> Samples() {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples;
    }
    std::vector<StatsReport> Stats() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stats;
    }
    std::vector<uint32_t> BlockSizes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return blockSizes;
    }

    // Public for the predicates given to WaitFor, which run under the lock. Elsewhere, use the
    // copying methods while a worker may be running.
    std::vector<complex_t> samples;
    std::vector<uint32_t> blockSizes;
    std::vector<StatsReport> stats;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t holdAtBlock_ = 0;
    bool held_ = false;
};

// GoogleTest builds a new fixture object for each test, so every test gets its own temporary
// folder.
class FileSourceTest : public ::testing::Test {
protected:
    // A float recording whose pair k is Pair(k); returns its path. `dataOffset` receives the file
    // position of the first sample.
    std::string MakeRecording(const std::string& name, uint32_t rate, uint32_t pairs,
                              std::optional<uint32_t> centre = std::nullopt, uint64_t* dataOffset = nullptr) {
        IqWavOptions options;
        options.sampleRate = rate;
        options.format = WavSampleFormat::F32;
        options.centreFrequencyHz = centre;
        std::string path = (root_ / name).string();
        std::vector<complex_t> data(pairs);
        for (uint32_t k = 0; k < pairs; ++k) {
            data[k] = Pair(k);
        }
        IqWavWriter writer(path, options);
        writer.Write(std::span<const complex_t>(data));
        // Closed before the path is handed out, so a source opens the recording after writing has
        // finished.
        writer.Close();
        if (dataOffset != nullptr) {
            *dataOffset = writer.DataOffset();
        }
        return path;
    }

    static void Attach(CoreRadioWavRecordingFileSource& source, Recorder& recorder) {
        source.iqListeners.Register(&recorder);
        source.playbackStatsListeners.Register(&recorder);
    }

    // Every delivered sample is the recording's next one, wrapping at its end.
    static size_t CountOutOfStep(const std::vector<complex_t>& delivered, uint32_t pairs,
                                 uint32_t first = 0) {
        size_t wrong = 0;
        for (size_t k = 0; k < delivered.size(); ++k) {
            // With 70000 pairs and first = 40000, delivered sample 30000 is expected to be pair 0
            // again. Mismatches are counted, so a shifted stream gives one failure instead of
            // thousands.
            complex_t expected = Pair(static_cast<uint32_t>((first + k) % pairs));
            if (delivered[k].re != expected.re || delivered[k].im != expected.im) {
                ++wrong;
            }
        }
        return wrong;
    }

    // Must stay declared before root_, which is initialised from it; members are built in
    // declaration order.
    veltrix::testing::TempDir folder_{"veltrix-iqsource"};
    fs::path root_ = folder_.Path();
};

TEST(FileSourceRules, CentreFrequencyFromFileName) {
    struct Case {
        const char* path;
        uint64_t expected;
    };
    // The cases pin these rules: the number stands in the fifth part between underscores, where an
    // empty part counts too; "HZ" must be in capitals; values from 1000 to 2000000000 are taken,
    // and others, negative or overflowing ones included, give 0. A leading blank is skipped, and
    // letters between number and "HZ" do not scale it, so "5000000kHZ" is 5000000.
    const Case cases[] = {
        {"Veltrix_a_b_c_100000000HZ.wav", 100'000'000},
        {"/rec/dir.with.dots/Veltrix_2024-01-01_10-00-00_ssb_7100000HZ_extra.wav", 7'100'000},
        {"x_a_b_c_2000000000HZ_7.wav", 2'000'000'000},
        {"x_a_b_c_1000HZ.wav", 1'000},
        {"x_a_b_c_999HZ.wav", 0},
        {"x_a_b_c_2000000001HZ.wav", 0},
        {"x_a_b_100000000HZ.wav", 0},
        {"x_a_b_c_100000000Hz.wav", 0},
        {"x_a_b_c_HZ.wav", 0},
        {"x_a_b_c_ 5000000HZ.wav", 5'000'000},
        {"x_a_b_c_5000000kHZ.wav", 5'000'000},
        {"x_a_b_c_-5000000HZ.wav", 0},
        {"x_a_b_c_99999999999999999999999HZ.wav", 0},
        {"x__b_c_5000000HZ.wav", 5'000'000},
        {"x_a_b_c_.wav", 0},
        {"x_a_b_c_5000000HZ", 5'000'000},
        {"x_a_b_c_5000000HZ.tar.wav", 5'000'000},
        {"x_a_b_c_d.x_a_b_c_5000000HZ", 0},
        {"", 0},
        {".wav", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreRadioWavRecordingFileSource::GetDeviceCenterFrequencyFromFilename(c.path), c.expected)
            << c.path;
    }
}

TEST(FileSourceRules, BlockIsFiftyMillisecondsRoundedToEight) {
    // 50 ms at 2 MS/s is 100000 samples, already a multiple of 8, yet the result is the next one,
    // 100008. A count that is not a multiple goes up as well: 62500 gives 3125, then 3128.
    EXPECT_EQ(CoreRadioWavRecordingFileSource::GetBlockSize(2'000'000), 100'008u);
    EXPECT_EQ(CoreRadioWavRecordingFileSource::GetBlockSize(62'500), 3'128u);
    EXPECT_EQ(CoreRadioWavRecordingFileSource::GetBlockSize(48'000), 2'408u);
    EXPECT_EQ(CoreRadioWavRecordingFileSource::GetBlockSize(20'000), 1'008u);
}

TEST_F(FileSourceTest, OpenReportsCodesAndTakesTheCentreFrequency) {
    std::string auxiAndName = MakeRecording("Veltrix_a_b_c_7000000HZ.wav", 20000, 20000, 100'000'000u);
    // Both recordings need the same file name, so that the "auxi" chunk is the one difference
    // behind their centre frequencies; hence the second folder.
    fs::create_directory(root_ / "other");
    std::string nameOnly = MakeRecording("other/Veltrix_a_b_c_7000000HZ.wav", 20000, 20000);
    std::string neither = MakeRecording("x_a_b_c_999HZ.wav", 30000, 30000);
    std::string mono = (root_ / "mono.wav").string();
    {
        // The inner block destroys the stream, which writes the text out before a source opens the
        // file.
        std::ofstream out(mono, std::ios::binary);
        // "RIFF" at byte 0 and "WAVE" at byte 8 look like a WAV header, but no "fmt " or "data"
        // chunk follows. The file can therefore be opened and is then refused as a recording: code
        // 7, not the 6 of a missing file.
        out << "RIFF....WAVEnot really a recording";
    }

    struct Case {
        std::string path;
        uint32_t code;
        uint64_t centre;
    };
    // The expected centres show the order of sources: the "auxi" chunk wins over the name, the
    // name comes next, and without a usable one half the sample rate is taken, 30000 / 2 = 15000.
    // The 999 in the last name is below the accepted range.
    const Case cases[] = {
        {(root_ / "missing.wav").string(), 6, 0},
        {mono, 7, 0},
        {auxiAndName, 0, 100'000'000},
        {nameOnly, 0, 7'000'000},
        {neither, 0, 15'000},
    };
    for (const Case& c : cases) {
        CoreRadioWavRecordingFileSource source;
        EXPECT_EQ(source.Open(c.path, 0), c.code) << c.path;
        EXPECT_EQ(source.GetDeviceCenterFrequency(), c.centre) << c.path;
        if (c.code != 0) {
            EXPECT_FALSE(source.Start());
            // A failed Open leaves the source closed: another file can still be opened.
            EXPECT_EQ(source.Open(neither, 0), 0u) << c.path;
        }
    }

    CoreRadioWavRecordingFileSource source;
    ASSERT_EQ(source.Open(auxiAndName, 0), 0u);
    // Code 2 means that a recording is already open; Close has to come before another Open.
    EXPECT_EQ(source.Open(neither, 0), 2u);
    EXPECT_EQ(source.GetDeviceSampleRate(), 20000.0) << "the first file stays";
    EXPECT_TRUE(source.Close());
    EXPECT_EQ(source.Open(neither, 0), 0u);
    EXPECT_EQ(source.GetDeviceSampleRate(), 30000.0);

    // What the engine relies on besides playback.
    EXPECT_EQ(source.GetSourceId(), "FILE");
    EXPECT_TRUE(source.GetUseBlockingInput());
    EXPECT_TRUE(source.SupportsStreamSeeking());
    EXPECT_TRUE(source.SupportsFullIq());
    EXPECT_FALSE(source.SetCenterFrequency(100'000'000));
    EXPECT_FALSE(source.SetSampleRate(2e6));
    EXPECT_EQ(source.GetSetPoint(), -30);
    EXPECT_TRUE(source.GetSupportedRates().empty());
    EXPECT_EQ(source.GetWorkerThreadName(), "CoreRadioWavRecordingFileSource");
    // The list starts with one entry, so a size of 2 afterwards shows that Enumerate appends and
    // keeps what was there.
    CoreRadioDeviceList devices(1);
    EXPECT_TRUE(source.Enumerate(devices, true));
    ASSERT_EQ(devices.size(), 2u);
    const coreradio_device_t& entry = devices.back();
    EXPECT_EQ(entry.type, "FILE");
    EXPECT_EQ(entry.deviceType, 1u);
    EXPECT_EQ(entry.displayName, "IQ File");
    EXPECT_EQ(entry.id, "");
    EXPECT_EQ(entry.breadcrum, 0);
}

// With repeat on, playback runs through the recording again and again: every sample arrives
// once per pass, in order, in 50 ms blocks, and "ended" is never reported.
TEST_F(FileSourceTest, PlaysEverySampleOnceAndInOrder) {
    constexpr uint32_t kRate = 20000;
    constexpr uint32_t kPairs = 50000;  // 2.5 s
    std::string path = MakeRecording("play.wav", kRate, kPairs);
    CoreRadioWavRecordingFileSource source;
    Recorder recorder;
    Attach(source, recorder);
    ASSERT_EQ(source.Open(path, 0), 0u);
    EXPECT_TRUE(source.GetRepeatEnable());
    ASSERT_TRUE(source.Start());
    EXPECT_TRUE(source.Start()) << "already started";
    // 105000 samples cover two whole passes and part of a third. Since 50000 is not a multiple of
    // 1008, the end falls inside a block: block 50 carries the last 608 pairs of the first pass
    // and the first 400 of the second.
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.samples.size() >= 2 * kPairs + 5000; }));
    EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));

    std::vector<complex_t> samples = recorder.Samples();
    EXPECT_EQ(CountOutOfStep(samples, kPairs), 0u);
    for (uint32_t size : recorder.BlockSizes()) {
        ASSERT_EQ(size, 1008u);
    }
    std::vector<StatsReport> stats = recorder.Stats();
    ASSERT_GE(stats.size(), 2u);
    // 2.5 seconds of samples count as 2, because durations are cut to whole seconds.
    EXPECT_EQ(stats[0].total, 2u);
    EXPECT_EQ(stats[0].current, 0u);
    EXPECT_FALSE(stats[0].ended);
    EXPECT_EQ(stats[0].samplesBefore, 0u) << "the first report comes before any sample";
    EXPECT_EQ(stats[1].samplesBefore, 1008u) << "the first block is always reported";
    // For example, block 20 brings the count to 20160, so second 1 is reported; after block 50 the
    // count is 50400, which is 400 into the second pass, so second 0 is reported.
    for (size_t i = 1; i < stats.size(); ++i) {
        EXPECT_FALSE(stats[i].ended);
        EXPECT_EQ(stats[i].total, 2u);
        // The position of the last delivered sample, in whole seconds of the current pass.
        EXPECT_EQ(stats[i].current, (stats[i].samplesBefore % kPairs) / kRate) << i;
        // Report 1 repeats the second 0 of report 0, so the comparison starts with the next one.
        if (i > 1) {
            EXPECT_NE(stats[i].current, stats[i - 1].current) << "reported only when the second changes";
        }
    }
    source.iqListeners.Unregister(&recorder);
    source.playbackStatsListeners.Unregister(&recorder);
}

TEST_F(FileSourceTest, WithRepeatOffEndedIsReportedFromTheBlockThatCrossesTheEnd) {
    constexpr uint32_t kRate = 20000;
    constexpr uint32_t kPairs = 24000;  // 1.2 s
    std::string path = MakeRecording("once.wav", kRate, kPairs);
    CoreRadioWavRecordingFileSource source;
    Recorder recorder;
    Attach(source, recorder);
    ASSERT_EQ(source.Open(path, 0), 0u);
    ASSERT_TRUE(source.SetRepeatEnable(false));
    EXPECT_FALSE(source.GetRepeatEnable());
    ASSERT_TRUE(source.Start());
    // Five blocks beyond the end leave room for several "ended" reports before the stop.
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.samples.size() >= kPairs + 5 * 1008; }));
    EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));

    std::vector<StatsReport> stats = recorder.Stats();
    size_t firstEnded = 0;
    while (firstEnded < stats.size() && !stats[firstEnded].ended) {
        ++firstEnded;
    }
    // Guards the indexing below, which would run past the vector if no report had "ended" set.
    ASSERT_LT(firstEnded, stats.size());
    // 23 blocks give 23184 samples and 24 give 24192, so block 24 is the first to pass pair 24000.
    EXPECT_GT(stats[firstEnded].samplesBefore, kPairs);
    EXPECT_LE(stats[firstEnded].samplesBefore, kPairs + 1008);
    for (size_t i = firstEnded; i < stats.size(); ++i) {
        EXPECT_TRUE(stats[i].ended) << i;
    }
    EXPECT_GE(stats.size() - firstEnded, 4u) << "every later block is reported";
    // Playback went on from the first sample, losing nothing.
    EXPECT_EQ(CountOutOfStep(recorder.Samples(), kPairs), 0u);

    // A new start clears "ended" and begins with a fresh report at position 0, reading on from
    // where playback stood.
    const size_t before = recorder.Samples().size();
    ASSERT_TRUE(source.Start());
    // Two more reports are needed: the one made at the start and the one after the first new
    // block.
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.stats.size() >= stats.size() + 2; }));
    EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));
    std::vector<StatsReport> again = recorder.Stats();
    EXPECT_EQ(again[stats.size()].current, 0u);
    EXPECT_FALSE(again[stats.size()].ended);
    EXPECT_EQ(again[stats.size()].samplesBefore, before);
    // The first block after the restart is not "ended" unless it crosses the end once more
    // (the worker may have run on to just before the end before the stop took effect).
    if (before % kPairs + 1008 < kPairs) {
        EXPECT_FALSE(again[stats.size() + 1].ended);
    }
    EXPECT_EQ(CountOutOfStep(recorder.Samples(), kPairs), 0u);
}

TEST_F(FileSourceTest, SeeksByWholeSeconds) {
    constexpr uint32_t kRate = 20000;
    constexpr uint32_t kPairs = 70000;  // 3.5 s
    std::string path = MakeRecording("seek.wav", kRate, kPairs);
    CoreRadioWavRecordingFileSource source;
    Recorder recorder;
    Attach(source, recorder);
    ASSERT_EQ(source.Open(path, 0), 0u);
    EXPECT_FALSE(source.SetSeek(2)) << "not started";

    // Holding the worker in block 3 fixes where the seek takes effect: block 4 is the first one
    // read after it. Without the hold, the split below could not be placed.
    recorder.HoldAtBlock(3);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(recorder.WaitUntilHeld());
    // Must return while the worker is still held; waiting here for the worker would block both
    // threads.
    EXPECT_TRUE(source.SetSeek(2));
    recorder.Release();
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blockSizes.size() >= 6; }));
    EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));

    std::vector<complex_t> samples = recorder.Samples();
    std::vector<complex_t> head(samples.begin(), samples.begin() + 3 * 1008);
    std::vector<complex_t> tail(samples.begin() + 3 * 1008, samples.end());
    EXPECT_EQ(CountOutOfStep(head, kPairs), 0u) << "SetSeek before Start did not move the position";
    // Second 2 begins at pair 2 × 20000 = 40000, the index expected for the first sample of block
    // 4.
    EXPECT_EQ(CountOutOfStep(tail, kPairs, 2 * kRate), 0u) << "playback goes on at second 2";
    std::vector<StatsReport> stats = recorder.Stats();
    bool reportedTwo = false;
    for (const StatsReport& r : stats) {
        // Four blocks delivered and second 2 reported: the position follows the seek, not the
        // number of samples played, which would still give 0.
        reportedTwo = reportedTwo || (r.samplesBefore == 4 * 1008 && r.current == 2);
    }
    EXPECT_TRUE(reportedTwo);
}

TEST_F(FileSourceTest, StopsPromptlyInEveryState) {
    uint64_t dataOffset = 0;
    std::string path = MakeRecording("stop.wav", 20000, 40000, std::nullopt, &dataOffset);

    {
        CoreRadioWavRecordingFileSource source;  // never opened
        EXPECT_FALSE(source.Stop());
        EXPECT_FALSE(source.Start());
        EXPECT_TRUE(source.Close());
        EXPECT_FALSE(source.SetRepeatEnable(false));
    }
    {
        CoreRadioWavRecordingFileSource source;  // opened, never started
        ASSERT_EQ(source.Open(path, 0), 0u);
        EXPECT_FALSE(source.Stop());
    }
    {
        // Playing, stopped, started again, closed while playing.
        CoreRadioWavRecordingFileSource source;
        Recorder recorder;
        Attach(source, recorder);
        ASSERT_EQ(source.Open(path, 0), 0u);
        ASSERT_TRUE(source.Start());
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blockSizes.size() >= 3; }));
        EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));
        EXPECT_FALSE(source.Stop()) << "already stopped";
        EXPECT_FALSE(source.IsWorkerThreadRunning());
        ASSERT_TRUE(source.Start());
        // The recorder keeps the blocks of the first run, so the wait below counts from here to be
        // sure that the second run delivers.
        const size_t blocks = recorder.BlockSizes().size();
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blockSizes.size() >= blocks + 3; }));
        EXPECT_TRUE(ReturnsInTime([&] { return source.Close(); }));
        EXPECT_FALSE(source.Start()) << "closed";
        // Both runs are checked as one sequence, which holds only if the restart goes on from
        // where the stop left the position.
        EXPECT_EQ(CountOutOfStep(recorder.Samples(), 40000), 0u);
    }
    {
        // Destroyed while playing.
        Recorder recorder;
        // Created with new so that its destruction can run under the time limit. The recorder is
        // declared first and outlives it, as the worker may still be delivering when delete
        // begins.
        auto* source = new CoreRadioWavRecordingFileSource();
        Attach(*source, recorder);
        ASSERT_EQ(source->Open(path, 0), 0u);
        ASSERT_TRUE(source->Start());
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.blockSizes.size() >= 2; }));
        ReturnsInTime([&] {
            delete source;
            return true;
        });
    }
    {
        // The recording loses its samples while playing: the worker ends, tells the listeners
        // that playback is over, and Stop still returns.
        std::string shrinking = MakeRecording("shrink.wav", 20000, 40000, std::nullopt, &dataOffset);
        CoreRadioWavRecordingFileSource source;
        Recorder recorder;
        Attach(source, recorder);
        ASSERT_EQ(source.Open(shrinking, 0), 0u);
        recorder.HoldAtBlock(2);
        ASSERT_TRUE(source.Start());
        ASSERT_TRUE(recorder.WaitUntilHeld());
        // Cuts the file right after its header while the worker is held, so the next read finds no
        // sample bytes, even after starting again at the first pair.
        ASSERT_EQ(truncate(shrinking.c_str(), static_cast<off_t>(dataOffset)), 0);
        recorder.Release();
        // Repeat is still on here, so "ended" can only come from the failed read. The emptiness
        // check keeps back() valid.
        ASSERT_TRUE(recorder.WaitFor([&] { return !recorder.stats.empty() && recorder.stats.back().ended; }));
        EXPECT_EQ(recorder.BlockSizes().size(), 2u) << "no block after the failure";
        // Stop gives true although the worker has ended by itself, unlike a second Stop after a
        // first one.
        EXPECT_TRUE(ReturnsInTime([&] { return source.Stop(); }));
        EXPECT_TRUE(ReturnsInTime([&] { return source.Close(); }));
    }
    {
        // A header that promises data the file does not hold is no recording.
        IqWavOptions options;
        options.sampleRate = 20000;
        options.format = WavSampleFormat::S16;
        std::string empty = (root_ / "promise.wav").string();
        IqWavWriter writer(empty, options);
        // One full second, the shortest length the reader accepts, so the cut below is the sole
        // reason for the refusal.
        std::vector<complex_t> second(20000, complex_t{0.5f, -0.5f});
        writer.Write(std::span<const complex_t>(second));
        writer.Close();
        // The header still states 20000 pairs of 4 bytes, 80000 in all, but the file now holds
        // none of them.
        ASSERT_EQ(truncate(empty.c_str(), static_cast<off_t>(writer.DataOffset())), 0);
        CoreRadioWavRecordingFileSource source;
        EXPECT_EQ(source.Open(empty, 0), 7u);
        EXPECT_FALSE(source.Start());
        EXPECT_FALSE(ReturnsInTime([&] { return source.Stop(); }));
    }
}

}  // namespace
