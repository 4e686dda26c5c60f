/*
 * Drives the backend from end to end: with recordings it writes and plays, with engine entry
 * functions called directly on adapter addresses, and through the process-wide instance and the
 * device proxies. The fixture puts a Qt application on the test's own thread, so callbacks meant
 * for the user interface arrive only while a test pumps that thread's events. Audio and RDS events
 * take that path, while display rows and playback statistics reach the listener inside the
 * engine's call. Listeners record what came, and on which thread, for the test to check
 * afterwards.
 */
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreRadioBackendSingleton.h"
#include "CoreRadioCallbackAdapters.h"
#include "CoreRadioNativeBackendImpl.h"
#include "ICoreRadioDevice.h"
#include "QtUiDispatcher.h"
#include "Veltrix.Shared/ICoreRadioBackendSingleton.h"
#include "coreradiobackend.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

using veltrix::ICoreRadioBackend;
using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::QtUiDispatcher;
using veltrix::testing::WaitUntil;
using namespace std::chrono_literals;

namespace {

// Order matters here: the temporary home is ready before the application is built, and the
// application is gone before the home is taken down. A backend is a local of its test, so it is
// destroyed before TearDown runs.
class BackendTest : public veltrix::testing::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        // QCoreApplication keeps referring to argc and argv for as long as it lives, so they need
        // storage that outlasts SetUp.
        static int argc = 1;
        static char name[] = "test_nativebackend";
        static char* argv[] = {name, nullptr};
        app_.emplace(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        TempHomeTest::TearDown();
    }
    // Runs the Qt loop until the condition holds or a generous time has passed.
    bool ProcessUntil(const std::function<bool()>& condition) {
        // Events are handled before the condition is checked, so a call already waiting in the
        // queue can satisfy it in the same pass.
        return WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            60s);
    }

    // Optional so that SetUp decides when it is built and TearDown when it goes; Qt allows one
    // application object at a time, so each test must give its own up before the next begins.
    std::optional<QCoreApplication> app_;
};

// Numbered audio blocks: every sample of block n is n.
class NumberedAudio : public veltrix::IReceiverAudioListener {
public:
    // Expected on the application's thread. A call from elsewhere is counted in an atomic, so the
    // test can report it after the fact.
    void OnReceiverAudioReady(uint64_t id, std::span<const float> audio, bool squelchMuted) override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            offThread.fetch_add(1);
        }
        std::vector<int> distinct;
        // An empty block has no number to read and is recorded as -1, a value the tests here do
        // not send.
        const int number = audio.empty() ? -1 : static_cast<int>(audio.front());
        for (float sample : audio) {
            // One differing sample is enough to call the block torn, and the break keeps it to one
            // count. Samples 3, 3, 4 give torn 1, and the block is still recorded as 3.
            if (static_cast<int>(sample) != number) {
                torn.fetch_add(1);
                break;
            }
        }
        seen.push_back(number);
    }
    // Has no lock: it relies on delivery through the Qt loop, which runs on the same thread that
    // reads it in the tests.
    std::vector<int> seen;
    std::atomic<int> offThread{0};
    std::atomic<int> torn{0};
};

// An AM station at +100 kHz with a 1 kHz tone, two seconds at 2 MS/s: the playback position
// changes, so played with repeat the statistics come back to the start again and again.
constexpr uint64_t kCentreHz = 10'000'000;
constexpr double kSampleRate = 2'000'000;
std::filesystem::path WriteAmRecording(const std::filesystem::path& path) {
    veltrix::testing::SignalGenerator generator(kSampleRate);
    generator.AddAm(100'000.0, 0.3, 1000.0, 0.8);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kSampleRate);
    options.centreFrequencyHz = static_cast<uint32_t>(kCentreHz);
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(200'000);
    // 20 blocks of 200,000 samples are 4,000,000, which at 2,000,000 a second make the two seconds
    // that the playback test expects as its total.
    for (int i = 0; i < 20; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    // Closed before the path is handed back, since the caller opens the recording straight away.
    writer.Close();
    return path;
}

// Gets from a token to the address the engine would call, so that a test can play the engine's
// part from a thread of its choice. The cast gives null when the token holds another kind of
// adapter.
void* EngineAddress(const ICoreRadioBackend::Callback& token) {
    auto* adapter = dynamic_cast<veltrix::native::adapters::ReceiverAudioCallback*>(token.NativeObject.get());
    return veltrix::native::adapters::ReceiverAudioCallback::getCPtr(adapter);
}

// Calls the audio entry on the calling thread, as receiver 7. The samples are freed when this
// function returns, so a delivery that happens later has to work from a copy of them.
void SendBlock(void* callback, int number, size_t length = 512) {
    std::vector<float> block(length, static_cast<float>(number));
    veltrix::native::coreradiobackend::ICoreRadioReceiverAudioCallback_Execute(
        callback, 7, block.data(), static_cast<uint32_t>(length), 0);
}

}  // namespace

TEST_F(BackendTest, MainWindowIsSetOnceAndUnknownHandlesReachNoEngineObject) {
    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    int first = 0;
    int second = 0;
    EXPECT_EQ(backend.GetMainWindow(), nullptr);
    // A null registration does not use up the single one allowed: the next call, with a real
    // window, still succeeds.
    backend.RegisterMainWindow(nullptr);
    backend.RegisterMainWindow(&first);
    try {
        backend.RegisterMainWindow(&second);
        ADD_FAILURE() << "a second window was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Mainwindow already set");
    }
    EXPECT_EQ(backend.GetMainWindow(), &first);

    EXPECT_TRUE(backend.Start());
    // No device has been opened, so 999 is unknown. Setters answer false and getters give zero or
    // an empty list, without throwing, even though the backend has been started.
    EXPECT_FALSE(backend.SetDeviceCenterFrequency(999, 100'000'000));
    EXPECT_EQ(backend.GetDeviceCenterFrequency(999), 0u);
    EXPECT_TRUE(backend.GetDeviceAntennaList(999).empty());
    uint64_t receiver = 0;
    EXPECT_FALSE(backend.AddReceiver(999, receiver));
    EXPECT_EQ(static_cast<int>(backend.GetReceiverDemodulator(999, 1)), 0);
    // These two belong together: the backend says it has no asynchronous functions, and calling
    // one raises an error instead of running it another way.
    EXPECT_FALSE(backend.get_UseAsyncFunctions());
    EXPECT_THROW(backend.GetGlobalSettingsConfigAsync(), std::logic_error);
}

TEST_F(BackendTest, AnUnknownSourceKindIsRefusedAndTakesNoHandle) {
    const auto recording = WriteAmRecording(Home().File("am.wav"));

    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    uint64_t handle = 0;
    EXPECT_EQ(
        backend.OpenDevice("BOGUS", ICoreRadioBackend::DeviceType::IqDevice, recording.string(), 0, handle),
        ICoreRadioBackend::OpenResult::InvalidParameter);
    ASSERT_EQ(
        backend.OpenDevice("FILE", ICoreRadioBackend::DeviceType::IqDevice, recording.string(), 0, handle),
        ICoreRadioBackend::OpenResult::NoFailure);
    // The refused call above must not use up a number, so the first device that does open still
    // gets 1.
    EXPECT_EQ(handle, 1u);
    // The frequency that WriteAmRecording stored in the file comes back as the device's own.
    EXPECT_EQ(backend.GetDeviceCenterFrequency(handle), kCentreHz);
    EXPECT_TRUE(backend.GetDeviceAntennaList(handle).empty());
    EXPECT_TRUE(backend.CloseDevice(handle));
}

class WriteFailures : public veltrix::ISettingsWriteListener {
public:
    void OnSettingsWriteFailed(const std::string& section) override { sections.push_back(section); }
    std::vector<std::string> sections;
};

TEST_F(BackendTest, ASettingsWriteTheEngineCannotCompleteIsLoggedAndRaised) {
    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    WriteFailures failures;
    backend.SetSettingsWriteListener(&failures);
    backend.SetModuleSettingsConfig(R"({"written":true})");
    // A write that succeeds reports nothing, so the single entry expected further down can only
    // come from the failed one.
    EXPECT_TRUE(failures.sections.empty());

    // A folder in the place of the file cannot be replaced, whoever runs the test.
    const auto file = Home().File(".veltrix/config.json");
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    // The file inside keeps the folder from being empty, as an empty folder can be removed as
    // simply as a file.
    std::ofstream(file / "keep") << "x";

    ::testing::internal::CaptureStderr();
    backend.SetGlobalSettingsConfig(R"({"password":"hunter2"})");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Checked without running the Qt loop, so the listener must have been told by the time the
    // setter returns.
    EXPECT_THAT(failures.sections, ::testing::ElementsAre("global_settings"));
    EXPECT_THAT(log, ::testing::HasSubstr("global_settings"));
    // The log has to name the section that failed without repeating its contents, which may hold a
    // password as they do here.
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("hunter2")));
}

TEST_F(BackendTest, SampleBlocksArriveOnTheUserInterfaceThreadEachOnceAndInOrder) {
    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    NumberedAudio listener;
    auto token = backend.CreateReceiverAudioCallback(&listener);
    void* callback = EngineAddress(token);
    ASSERT_NE(callback, nullptr);

    // Three blocks before the loop runs arrive as three distinct blocks.
    for (int n = 1; n <= 3; ++n) {
        SendBlock(callback, n);
    }
    ASSERT_TRUE(ProcessUntil([&] { return listener.seen.size() == 3; }));
    EXPECT_THAT(listener.seen, ::testing::ElementsAre(1, 2, 3));

    // A producer runs ahead while the user-interface thread is held.
    constexpr int kBlocks = 1000;
    listener.seen.clear();
    // Released once 200 blocks are sent, so the loop starts with a real backlog while the producer
    // may still be adding to it.
    std::latch twoHundredSent(200);
    std::thread producer([&] {
        for (int n = 1; n <= kBlocks; ++n) {
            SendBlock(callback, n);
            // Counting a latch down below zero is undefined, so blocks after the 200th leave it
            // alone.
            if (n <= 200) {
                twoHundredSent.count_down();
            }
        }
    });
    twoHundredSent.wait();
    ASSERT_TRUE(ProcessUntil([&] { return listener.seen.size() == kBlocks; }));
    producer.join();
    // Comparing with the full run from 1 to 1000 catches a lost, repeated or misplaced block in
    // one check.
    std::vector<int> expected(kBlocks);
    for (int n = 0; n < kBlocks; ++n) {
        expected[n] = n + 1;
    }
    EXPECT_EQ(listener.seen, expected);
    EXPECT_EQ(listener.offThread.load(), 0);
    EXPECT_EQ(listener.torn.load(), 0);
    // The 1000 blocks of 512 four-byte samples come to 2,048,000 bytes, and under the default
    // limit none of them may be dropped.
    EXPECT_EQ(backend.GetDroppedSampleBlocks(), 0u);
}

TEST_F(BackendTest, PastTheBacklogBoundWholeBlocksAreDroppedAndCounted) {
    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    // 10 * 512 * 4 = 20,480 bytes, which is room for exactly ten blocks of the default length.
    backend.SetSampleBacklogLimit(10 * 512 * sizeof(float));
    NumberedAudio listener;
    auto token = backend.CreateReceiverAudioCallback(&listener);
    void* callback = EngineAddress(token);

    constexpr int kBlocks = 1000;
    std::thread producer([&] {
        for (int n = 1; n <= kBlocks; ++n) {
            SendBlock(callback, n);
        }
    });
    // Joined before the loop runs, so no delivery can free room during the sends: the first 10
    // blocks fit and the other 990 are dropped.
    producer.join();
    // A block is either delivered or counted as dropped, so the two must add up to the number
    // sent: 10 + 990 = 1000.
    ASSERT_TRUE(
        ProcessUntil([&] { return listener.seen.size() + backend.GetDroppedSampleBlocks() == kBlocks; }));
    // One more pass over the events, so that a block delivered twice would push the sum past 1000
    // and show in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.seen.size() + backend.GetDroppedSampleBlocks(), static_cast<size_t>(kBlocks));
    EXPECT_EQ(listener.seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(listener.seen.begin(), listener.seen.end()));
    // is_sorted accepts equal neighbours. Finding no equal pair as well means the numbers rise
    // strictly, so no block came twice.
    EXPECT_EQ(std::adjacent_find(listener.seen.begin(), listener.seen.end()), listener.seen.end());
    EXPECT_EQ(listener.torn.load(), 0);

    // Delivered blocks free their room again.
    SendBlock(callback, kBlocks + 1);
    // The ten blocks from before and this one make 11; a limit that counted delivered blocks as
    // still waiting would drop it.
    ASSERT_TRUE(ProcessUntil([&] { return listener.seen.size() == 11; }));
    EXPECT_EQ(listener.seen.back(), kBlocks + 1);
}

namespace {

// Records where and what each kind of callback delivered.
class RadioListener : public veltrix::IMainDisplayFftListener,
                      public veltrix::IReceiverAudioListener,
                      public veltrix::IPowerMeasurementListener,
                      public veltrix::IPlaybackStatsListener {
public:
    // Runs on an engine thread during playback, hence the lock. The count of rows on the Qt thread
    // is expected to stay at zero.
    void OnMainDisplayFftReady(std::span<const uint8_t> bins) override {
        std::lock_guard lock(mutex);
        rowsOnGuiThread += OnGuiThread() ? 1 : 0;
        ++rows;
        if (!bins.empty()) {
            rowWidth = bins.size();
            // The carrier's column in most rows: a single row can straddle the recording's wrap.
            const long column = std::max_element(bins.begin(), bins.end()) - bins.begin();
            if (++peakCounts[column] > peakCounts[peakColumn]) {
                peakColumn = column;
            }
        }
    }
    void OnReceiverAudioReady(uint64_t, std::span<const float> audio, bool) override {
        std::lock_guard lock(mutex);
        // Counts the wrong thread, where rows and meters count the Qt thread. Audio belongs on the
        // Qt thread and those two do not, so zero is the good result for all three.
        audioOffGuiThread += OnGuiThread() ? 0 : 1;
        // Stereo frames, left and right interleaved.
        for (size_t i = 0; i + 1 < audio.size(); i += 2) {
            // Keeps the left channel alone, so the length of the vector counts frames and divides
            // by the audio rate to give seconds. A block of L0 R0 L1 R1 adds L0 and L1, and an odd
            // sample at the end is skipped.
            left.push_back(audio[i]);
        }
    }
    void OnPowerMeasurementReady(uint64_t, float, float, float) override {
        std::lock_guard lock(mutex);
        metersOnGuiThread += OnGuiThread() ? 1 : 0;
        ++meters;
    }
    void OnPlaybackStatsReady(uint64_t, uint64_t total, uint64_t current, bool stop) override {
        std::lock_guard lock(mutex);
        stats.emplace_back(total, current, stop);
    }
    // The application object was made on the test's thread, so that thread stands for the user
    // interface.
    static bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

    // Guards the fields below: rows and meters come from engine threads while the test's condition
    // reads the same fields on the Qt thread.
    std::mutex mutex;
    int rows = 0;
    int rowsOnGuiThread = 0;
    size_t rowWidth = 0;
    // The column that has most often held a row's highest bin, or -1 until a row with bins has
    // come.
    long peakColumn = -1;
    std::map<long, int> peakCounts;
    std::vector<float> left;
    int audioOffGuiThread = 0;
    int meters = 0;
    int metersOnGuiThread = 0;
    std::vector<std::tuple<uint64_t, uint64_t, bool>> stats;
};

}  // namespace

TEST_F(BackendTest, AnAmRecordingPlaysThroughTheBackendWithEachCallbackOnItsThread) {
    constexpr double kAudioRate = 48'000;
    // The statistics expected at the start of the recording: two seconds in total, position 0, not
    // stopped.
    const auto kAtStart = std::make_tuple(uint64_t{2}, uint64_t{0}, false);
    const auto recording = WriteAmRecording(Home().File("am.wav"));
    auto backend = std::make_unique<CoreRadioNativeBackendImpl>(QtUiDispatcher::Factory());
    ASSERT_TRUE(backend->Start());
    uint64_t device = 0;
    ASSERT_EQ(
        backend->OpenDevice("FILE", ICoreRadioBackend::DeviceType::IqDevice, recording.string(), 0, device),
        ICoreRadioBackend::OpenResult::NoFailure);
    ASSERT_EQ(device, 1u);

    RadioListener listener;
    auto rows = backend->CreateMainDisplayFftCallback(&listener);
    auto audio = backend->CreateReceiverAudioCallback(&listener);
    auto power = backend->CreatePowerMeasurementCallback(&listener);
    auto playback = backend->CreatePlaybackStatusCallback(&listener);

    // The recording lasts two seconds, so repeat keeps the receiver fed for however long the wait
    // below takes.
    ASSERT_TRUE(backend->SetDeviceRepeatEnable(device, true));
    ASSERT_TRUE(backend->StartDevice(device));
    uint64_t receiver = 0;
    ASSERT_TRUE(backend->AddReceiver(device, receiver));
    backend->SetReceiverDemodulator(device, receiver, ICoreRadioBackend::Demodulator::AM);
    // The value passed is the full frequency and not a distance from the centre: 10,000,000 +
    // 100,000 = 10,100,000 Hz, where the station was written.
    backend->SetReceiverTuneOffset(device, receiver, static_cast<int64_t>(kCentreHz) + 100'000);
    backend->SetReceiverMainDisplayOutputWidth(device, receiver, 1000);
    backend->SetReceiverPowerMeasurementMode(device, receiver, ICoreRadioBackend::PowerMeasurementMode::RMS);
    backend->SetPlaybackStatusCallback(device, receiver, playback);
    backend->SetMainDisplayFftCallback(device, receiver, rows);
    backend->SetReceiverAudioCallback(device, receiver, audio);
    backend->SetPowerMeasurementCallback(device, receiver, power);
    backend->StartReceiver(device, receiver);
    EXPECT_EQ(backend->GetReceiverDemodulator(device, receiver), ICoreRadioBackend::Demodulator::AM);

    const bool enough = ProcessUntil([&] {
        std::lock_guard lock(listener.mutex);
        // 1.5 * 48,000 is 72,000 left samples. That leaves a whole second to measure at the end
        // and keeps the first half second, when reception is only starting, out of it.
        return listener.left.size() >= 1.5 * kAudioRate && listener.rows >= 5 && listener.meters >= 1 &&
               std::count(listener.stats.begin(), listener.stats.end(), kAtStart) > 0;
    });

    // Receiver and device are closed before the tokens are released below, so the engine is done
    // with the adapters first. The listener is declared after the backend and is destroyed before
    // it, so nothing may still be calling it by then.
    EXPECT_TRUE(backend->RemoveReceiver(device, receiver));
    EXPECT_TRUE(backend->CloseDevice(device));
    rows = {};
    audio = {};
    power = {};
    playback = {};
    // Asserted after the teardown, so that a failed wait also returns with the device closed and
    // the tokens released.
    ASSERT_TRUE(enough) << "audio " << listener.left.size() << ", rows " << listener.rows << ", meters "
                        << listener.meters << ", statistics " << listener.stats.size();

    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.audioOffGuiThread, 0);
    EXPECT_EQ(listener.rowsOnGuiThread, 0);
    EXPECT_EQ(listener.metersOnGuiThread, 0);
    EXPECT_EQ(listener.rowWidth, 1000u);
    // 1000 columns across 2 MHz are 2 kHz each, and the centre falls at column 500. The station
    // 100 kHz above it lies 50 columns further, at 550, with one column allowed for rounding.
    EXPECT_NEAR(listener.peakColumn, 550, 1);
    for (const auto& [total, current, stop] : listener.stats) {
        EXPECT_EQ(total, 2u);
        // Positions are whole seconds, so in a two-second recording they can be 0 or 1. With
        // repeat on, a stop must not be reported either.
        EXPECT_LT(current, 2u);
        EXPECT_FALSE(stop);
    }

    // The last second of audio: the tone stands far above everything else.
    const std::span<const float> all(listener.left);
    // The wait made sure of at least 72,000 samples, so the subtraction cannot wrap: with exactly
    // that many, the last second starts at 24,000.
    const auto second = all.subspan(all.size() - static_cast<size_t>(kAudioRate));
    veltrix::testing::ToneSnrOptions options;
    // The same 1 kHz that WriteAmRecording modulates onto the carrier; anything else in the band
    // below counts against it.
    options.toneHz = 1000.0;
    options.bandLowHz = 100.0;
    options.bandHighHz = 5000.0;
    const auto report = veltrix::testing::ToneSnr(second, kAudioRate, options);
    EXPECT_GE(report.snrDb, 30.0) << "tone " << report.toneDb << " dB, noise " << report.noiseDb << " dB";
}

TEST_F(BackendTest, TheProcessWideBackendIsMadeOnceUnderConcurrentFirstUse) {
    std::vector<veltrix::ICoreRadioBackend*> seen(8);
    std::vector<std::thread> threads;
    // The threads wait for each other here, so that their first calls to Instance overlap as
    // closely as they can.
    std::latch start(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own element of a vector sized beforehand, so no lock is
            // needed, and the joins come before the reads.
            seen[i] = &veltrix::native::CoreRadioBackendSingleton::Instance();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (auto* backend : seen) {
        EXPECT_EQ(backend, seen[0]);
    }
    // Making the native instance does not publish it: the shared accessor stays null until
    // Initialise is called, and must still be unset when this test begins.
    EXPECT_EQ(veltrix::ICoreRadioBackendSingleton::get_Instance(), nullptr);
    veltrix::ICoreRadioBackendSingleton::Initialise(seen[0]);
    EXPECT_EQ(veltrix::ICoreRadioBackendSingleton::get_Instance(), seen[0]);
    EXPECT_EQ(seen[0]->GetBuildHash().size(), 9u);
}

TEST_F(BackendTest, DeviceAndReceiverProxiesReachTheEngineObjects) {
    const auto recording = WriteAmRecording(Home().File("am.wav"));
    veltrix::native::CoreRadio root;
    // An unknown handle gives a null proxy and no error; the error comes with the first call made
    // through it.
    EXPECT_TRUE(root.GetDevice(77).IsNull());
    EXPECT_THROW(root.GetDevice(77).GetDeviceSampleRate(), veltrix::native::NullReferenceError);

    uint64_t handle = 0;
    // The proxies work with plain numbers: opening returns 0 for success, while the yes-or-no
    // calls below return nonzero for yes.
    ASSERT_EQ(root.OpenDevice("FILE", veltrix::native::CoreRadioDeviceType::IqDevice, recording.string(), 0,
                              handle),
              0);
    veltrix::native::ICoreRadioDevice device = root.GetDevice(handle);
    EXPECT_EQ(device.GetDeviceCenterFrequency(), kCentreHz);
    EXPECT_EQ(device.GetDeviceSampleRate(), kSampleRate);
    EXPECT_NE(device.SupportsStreamSeeking(), 0u);
    EXPECT_THROW(device.Open(nullptr, 0u), veltrix::native::ArgumentNullError);
    uint64_t receiverId = 0;
    ASSERT_NE(device.AddReceiver(&receiverId), 0u);
    // 8 is the number of the RAW demodulator. It is set through the device and read back through
    // the receiver's own proxy, which shows that both reach the same engine object.
    device.SetReceiverDemodulator(receiverId, int32_t{8});
    veltrix::native::ICoreRadioReceiver receiver = device.Receiver(receiverId);
    EXPECT_EQ(receiver.GetReceiverId(), receiverId);
    EXPECT_EQ(receiver.GetDemodulator(), 8);
    EXPECT_TRUE(device.Receiver(receiverId + 1).IsNull());
    EXPECT_NE(device.RemoveReceiver(receiverId), 0u);
    EXPECT_TRUE(root.CloseDevice(handle));
}

namespace {

// Needs no lock: rows and statistics arrive inside calls the test itself makes, and RDS events
// through the loop on that same thread.
class EventsListener : public veltrix::IMainDisplayFftListener,
                       public veltrix::IPlaybackStatsListener,
                       public veltrix::IReceiverRdsUpdateListener {
public:
    void OnMainDisplayFftReady(std::span<const uint8_t> bins) override {
        rows.emplace_back(bins.begin(), bins.end());
        // Kept for comparing addresses and not for reading later, as the array behind it may be
        // overwritten by the next row. The contents are copied on the line above.
        rowData.push_back(bins.data());
    }
    void OnPlaybackStatsReady(uint64_t, uint64_t total, uint64_t current, bool stop) override {
        stats.emplace_back(total, current, stop);
    }
    void OnReceiverRdsUpdateReady(uint64_t id, veltrix::RdsUpdateType type, uint16_t pi,
                                  const std::string& ps, const std::string& radioText, const std::string& pty,
                                  bool isAText) override {
        // Once false it stays false, so a single event on another thread is not hidden by later
        // ones.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        // Joins the fields into one string for comparison. An empty text leaves two slashes
        // together, as in 5/2/54210/Ünï FM//Pop/A.
        rds.push_back(std::to_string(id) + "/" + std::to_string(static_cast<int>(type)) + "/" +
                      std::to_string(pi) + "/" + ps + "/" + radioText + "/" + pty + "/" +
                      (isAText ? "A" : "B"));
    }
    std::vector<std::vector<uint8_t>> rows;
    std::vector<const uint8_t*> rowData;
    std::vector<std::tuple<uint64_t, uint64_t, bool>> stats;
    std::vector<std::string> rds;
    bool onGuiThread = true;
};

// Does for any adapter type what EngineAddress does for audio. The type named must be the one the
// token holds, or the cast gives null.
template <typename Adapter>
void* AdapterAddress(const ICoreRadioBackend::Callback& token) {
    return Adapter::getCPtr(dynamic_cast<Adapter*>(token.NativeObject.get()));
}

}  // namespace

TEST_F(BackendTest, RowsReuseOneArrayStatisticsWidenAndEventsArriveInOrder) {
    namespace adapters = veltrix::native::adapters;
    using B = veltrix::native::coreradiobackend;
    CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
    EventsListener listener;

    auto rows = backend.CreateMainDisplayFftCallback(&listener);
    void* rowsAddress = AdapterAddress<adapters::ReceiverMainDisplayFftCallback>(rows);
    std::vector<uint8_t> first(1024, 1), second(1024, 2), wide(2048, 3);
    B::ICoreRadioReceiverMainDisplayFftCallback_Execute(rowsAddress, 5, first.data(), 1024);
    B::ICoreRadioReceiverMainDisplayFftCallback_Execute(rowsAddress, 5, second.data(), 1024);
    B::ICoreRadioReceiverMainDisplayFftCallback_Execute(rowsAddress, 5, wide.data(), 2048);
    // A null pointer with length 0 is a valid row and reaches the listener as an empty one.
    B::ICoreRadioReceiverMainDisplayFftCallback_Execute(rowsAddress, 5, nullptr, 0);
    // The Qt loop has not run, so having four rows here shows that they are delivered inside the
    // engine's call.
    ASSERT_EQ(listener.rows.size(), 4u);
    EXPECT_EQ(listener.rows[0], first);
    EXPECT_EQ(listener.rows[1], second);
    // Two rows of the same width came from the same array, the second over the first, so a
    // listener has to copy what it wants to keep.
    EXPECT_EQ(listener.rowData[0], listener.rowData[1]);
    EXPECT_EQ(listener.rows[2], wide);
    EXPECT_TRUE(listener.rows[3].empty());

    auto stats = backend.CreatePlaybackStatusCallback(&listener);
    B::ICoreRadioReceiverPlaybackStatsCallback_Execute(
        AdapterAddress<adapters::ReceiverPlaybackStatsCallback>(stats), 5, UINT32_MAX, 7, 1);
    ASSERT_EQ(listener.stats.size(), 1u);
    // The largest 32-bit total has to widen to 4294967295 as an unsigned number, and the engine's
    // 1 becomes true.
    EXPECT_EQ(listener.stats[0], std::make_tuple(uint64_t{4294967295u}, uint64_t{7}, true));

    auto rds = backend.CreateRdsUpdateCallback(&listener);
    void* rdsAddress = AdapterAddress<adapters::ReceiverRdsUpdateCallback>(rds);
    // 0xD3C2 is 54210 in decimal, as the expected strings show it, and the last argument picks A
    // for 1 and B for 0.
    B::ICoreRadioReceiverRdsUpdateCallback_Execute(rdsAddress, 5, 2, 0xD3C2, "Ünï FM", "", "Pop", 1);
    B::ICoreRadioReceiverRdsUpdateCallback_Execute(rdsAddress, 5, 3, 0xD3C2, "Ünï FM", "Nächste Sendung",
                                                   "Pop", 0);
    EXPECT_TRUE(listener.rds.empty()) << "events wait for the user-interface thread";
    ASSERT_TRUE(ProcessUntil([&] { return listener.rds.size() == 2; }));
    EXPECT_THAT(listener.rds,
                ::testing::ElementsAre("5/2/54210/Ünï FM//Pop/A", "5/3/54210/Ünï FM/Nächste Sendung/Pop/B"));
    EXPECT_TRUE(listener.onGuiThread);

    // Without a listener nothing is copied, posted or called.
    auto silent = backend.CreateMainDisplayFftCallback(nullptr);
    B::ICoreRadioReceiverMainDisplayFftCallback_Execute(
        AdapterAddress<adapters::ReceiverMainDisplayFftCallback>(silent), 5, first.data(), 1024);
    EXPECT_EQ(listener.rows.size(), 4u);
}
