// The device path on the real engine with an IQ recording: two AM stations around 100 MHz.

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace {

using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::QtUiDispatcher;

constexpr int kWaitMs = 60000;
constexpr uint64_t kCentreHz = 100'000'000;
constexpr double kSampleRate = 2'000'000;
constexpr double kAudioRate = 48'000;

// Two seconds: a station at +100 kHz with 1 kHz and a weaker one at -150 kHz with 2 kHz.
std::filesystem::path WriteRecording(const std::filesystem::path& path) {
    veltrix::testing::SignalGenerator generator(kSampleRate);
    generator.AddAm(100'000.0, 0.3, 1000.0, 0.8);
    generator.AddAm(-150'000.0, 0.1, 2000.0, 0.8);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kSampleRate);
    options.centreFrequencyHz = static_cast<uint32_t>(kCentreHz);
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(200'000);
    for (int i = 0; i < 20; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

// A module that keeps the main receiver's left channel and the device's IQ.
class ProbeModule : public IModule {
public:
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float> samples,
                                  bool) override {
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            left.push_back(samples[i]);
        }
    }
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float> samples) override {
        ++iqBlocks;
        iq.insert(iq.end(), samples.begin(), samples.end());
    }
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return "Probe"; }

    std::vector<float> left;
    std::vector<float> iq;
    int iqBlocks = 0;
};

// One HOME for the suite: the engine keeps the settings file it found first for the whole process.
class RadioDeviceControllerEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_.emplace();
        // Paced: a recording repeated unpaced into the sound card's file would grow it by
        // hundreds of megabytes a second for as long as a slow run takes.
        home_->RouteAlsaToPacedWavFile();
    }
    static void TearDownTestSuite() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        home_.reset();
    }
    static veltrix::testing::TempHome& Home() { return *home_; }

    void SetUp() override {
        backend_ = std::make_unique<CoreRadioNativeBackendImpl>(QtUiDispatcher::Factory());
        ASSERT_TRUE(backend_->Start());
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        controller_ =
            std::make_unique<RadioDeviceController>(*backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        controller_->OnMainFftAvailable().Subscribe([this](std::span<const uint8_t> bins) {
            std::lock_guard lock(rowsMutex_);
            ++rows_;
            rowWidth_ = bins.size();
            peakColumn_ = std::max_element(bins.begin(), bins.end()) - bins.begin();
        });
        controller_->OnOpenFailure().Subscribe(
            [this](const std::string& message) { failures_.push_back(message); });
        controller_->RefreshDeviceList();
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->RefreshDevicesComplete(); }, kWaitMs));
        const auto devices = controller_->Devices();
        const auto file = std::find_if(devices.begin(), devices.end(), [](const auto& d) {
            return d.Type() == std::optional<std::string>("FILE");
        });
        ASSERT_NE(file, devices.end());
        fileIndex_ = static_cast<int32_t>(file - devices.begin());
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        controller_.reset();
        host_.reset();
        backend_.reset();
        // Adapters released on an engine thread leave their dispatchers to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
    }

    int Rows() {
        std::lock_guard lock(rowsMutex_);
        return rows_;
    }
    bool WaitForRows(int more) {
        const int target = Rows() + more;
        return QTest::qWaitFor([&] { return Rows() >= target; }, kWaitMs);
    }
    // Waits for this much new audio of the probe and returns its last second.
    // Audio made from now on. Blocks reach the probe through calls posted to this thread, and the
    // recording plays as fast as the engine takes it (many times real time), so seconds of audio
    // made before the call may still wait in the queue: those are delivered first and dropped.
    std::vector<float> FreshAudio(ProbeModule& probe, double seconds) {
        QCoreApplication::sendPostedEvents();
        probe.left.clear();
        const auto wanted = static_cast<size_t>(seconds * kAudioRate);
        EXPECT_TRUE(QTest::qWaitFor([&] { return probe.left.size() >= wanted; }, kWaitMs));
        const auto last = std::min(probe.left.size(), static_cast<size_t>(kAudioRate));
        return {probe.left.end() - static_cast<std::ptrdiff_t>(last), probe.left.end()};
    }
    void StartFile(const std::filesystem::path& path) {
        controller_->SetIQFilename(path.string());
        controller_->Start(fileIndex_);
    }

    static inline std::optional<veltrix::testing::TempHome> home_;
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<CoreRadioNativeBackendImpl> backend_;
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> controller_;
    int32_t fileIndex_ = -1;
    std::vector<std::string> failures_;

    std::mutex rowsMutex_;
    int rows_ = 0;
    size_t rowWidth_ = 0;
    long peakColumn_ = -1;
};

TEST_F(RadioDeviceControllerEngineTest, ARecordingPlaysThroughThePathWithRowsAudioAndIq) {
    controller_->SetMainDisplayWidth(1000);
    StartFile(WriteRecording(Home().File("two-stations.wav")));
    ASSERT_TRUE(controller_->Started());
    EXPECT_EQ(controller_->DeviceCenterFrequency(), kCentreHz);
    EXPECT_EQ(controller_->DeviceTunedFrequency(), kCentreHz);
    EXPECT_FALSE(controller_->HaveExclusiveControl());
    EXPECT_TRUE(controller_->SupportsMultipleVrx());
    controller_->SetRepeatEnabled(true);

    ASSERT_TRUE(WaitForRows(5));
    {
        std::lock_guard lock(rowsMutex_);
        EXPECT_EQ(rowWidth_, 1000u);
        EXPECT_NEAR(peakColumn_, 550, 1);
    }

    ProbeModule probe;
    host_->Register(&probe);
    controller_->SetDemodulator(::Demodulator::AM);
    controller_->SetFilterBandwidth(10'000);
    controller_->SetAudioCallbackReferences(1);
    struct Station {
        uint64_t frequency;
        double toneHz;
    };
    for (const Station station : {Station{100'100'000, 1000.0}, Station{99'850'000, 2000.0}}) {
        SCOPED_TRACE(station.toneHz);
        controller_->SetDeviceTunedFrequency(station.frequency);
        ASSERT_EQ(controller_->DeviceTunedFrequency(), station.frequency);
        // The first second and a half lets the receiver's AGC settle on the new station.
        const auto audio = FreshAudio(probe, 2.5);
        veltrix::testing::ToneSnrOptions options;
        options.toneHz = station.toneHz;
        options.bandLowHz = 100.0;
        options.bandHighHz = 5000.0;
        const auto report = veltrix::testing::ToneSnr(audio, kAudioRate, options);
        RecordProperty("snr_" + std::to_string(static_cast<int>(station.toneHz)) + "Hz_dB",
                       std::to_string(report.snrDb));
        EXPECT_GE(report.snrDb, 30.0) << "tone " << report.toneDb << " dB, noise " << report.noiseDb << " dB";
    }
    controller_->SetAudioCallbackReferences(0);

    // IQ reaches the modules only while one of them counts itself in.
    ASSERT_TRUE(WaitForRows(3));
    EXPECT_EQ(probe.iqBlocks, 0);
    controller_->SetIqCallbackReferences(1);
    constexpr size_t kIqSamples = 1 << 17;
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.iq.size() >= 2 * kIqSamples; }, kWaitMs));
    controller_->SetIqCallbackReferences(0);
    const int blocks = probe.iqBlocks;
    ASSERT_TRUE(WaitForRows(10));
    EXPECT_EQ(probe.iqBlocks, blocks);

    const std::span<const std::complex<float>> iq(
        reinterpret_cast<const std::complex<float>*>(probe.iq.data()), kIqSamples);
    const double quiet = veltrix::testing::ToneLevelDb(iq, kSampleRate, 400'000.0);
    EXPECT_GE(veltrix::testing::ToneLevelDb(iq, kSampleRate, 100'000.0), quiet + 30.0);
    EXPECT_GE(veltrix::testing::ToneLevelDb(iq, kSampleRate, -150'000.0), quiet + 30.0);
    host_->Unregister(&probe);
}

std::string RunPython(const std::string& script) {
    const std::string command = "python3 -c '" + script + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    return output;
}

TEST_F(RadioDeviceControllerEngineTest, TheEndOfTheRecordingStopsThePathAndCloseSavesTheDeviceState) {
    const auto recording = WriteRecording(Home().File("two-stations.wav"));
    StartFile(recording);
    ASSERT_TRUE(controller_->Started());
    controller_->SetRepeatEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller_->Started(); }, kWaitMs));
    EXPECT_EQ(controller_->TotalTimeSeconds(), 2u);
    EXPECT_TRUE(controller_->Opened());

    controller_->Close();
    EXPECT_FALSE(controller_->Opened());
    const auto config = std::filesystem::path(backend_->GetSettingsPath()) / "config.json";
    ASSERT_TRUE(std::filesystem::exists(config)) << config;
    const std::string found = RunPython(
        "import json,sys\n"
        "root=json.load(open(\"" +
        config.string() +
        "\"))\n"
        "s=root[\"device_" +
        recording.string() +
        "\"]\n"
        "s=json.loads(s) if isinstance(s,str) else s\n"
        "print(len(s), s[\"DeviceCenterFrequency\"], s[\"DeviceTunedFrequency\"])");
    // The receiver was on the recording's centre when it ended.
    EXPECT_EQ(found, "18 100000000 100000000\n");
}

// Six seconds of an AM station at the centre whose tone tells the second: 500 Hz, 750 Hz, ...
std::filesystem::path WriteTonePerSecond(const std::filesystem::path& path) {
    constexpr uint32_t rate = 250'000;
    veltrix::testing::IqWavOptions options;
    options.sampleRate = rate;
    options.centreFrequencyHz = static_cast<uint32_t>(kCentreHz);
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(rate / 10);
    for (int second = 0; second < 6; ++second) {
        veltrix::testing::SignalGenerator generator(rate);
        generator.AddAm(0.0, 0.3, 500.0 + 250.0 * second, 0.8);
        generator.AddNoise(-80.0, static_cast<uint64_t>(second + 1));
        for (int tenth = 0; tenth < 10; ++tenth) {
            generator.Generate(block.data(), block.size());
            writer.Write(std::span<const complex_t>(block));
        }
    }
    writer.Close();
    return path;
}

TEST_F(RadioDeviceControllerEngineTest, ARecordingOpenedAfreshIsHeardFromItsFirstSecond) {
    // The controller starts the device before it adds and sets up the main receiver; the
    // recording must wait for it, and no setting applied after the start (the sound output, the
    // mute, the sample rate) may throw its first second away. What counts is what the sound card
    // plays: the paced route's file holds the stream that plays now.
    controller_->SetDemodulator(::Demodulator::AM);
    controller_->SetFilterBandwidth(10'000);
    StartFile(WriteTonePerSecond(Home().File("tone-per-second.wav")));
    ASSERT_TRUE(controller_->Started());
    std::vector<float> left;
    size_t start = 0;
    const bool heard = QTest::qWaitFor(
        [&] {
            const veltrix::testing::WavFile played = Home().ReadAlsaWav();
            if (played.channels != 2) {
                return false;
            }
            left = played.Channel(0);
            start = 0;
            while (start < left.size() && std::fabs(left[start]) < 1e-3f) {
                ++start;
            }
            return left.size() >= start + static_cast<size_t>(2.5 * kAudioRate);
        },
        kWaitMs);
    ASSERT_TRUE(heard) << left.size() << " frames at the sound card";
    const auto toneBetween = [&](double from, double to) {
        return veltrix::testing::FindToneFrequency(
            std::span<const float>(left.data() + start + static_cast<size_t>(from * kAudioRate),
                                   static_cast<size_t>((to - from) * kAudioRate)),
            kAudioRate, 300.0, 3000.0);
    };
    EXPECT_NEAR(toneBetween(0.2, 0.8), 500.0, 10.0) << "the first second played";
    EXPECT_NEAR(toneBetween(1.2, 1.8), 750.0, 10.0) << "the second second played";
}

TEST_F(RadioDeviceControllerEngineTest, RepeatChosenWhileStoppedIsWhatEachStartPlays) {
    const auto recording = WriteRecording(Home().File("two-stations.wav"));
    // Chosen before the first Start (the pane's toggle turned off): the device's own default (on)
    // must not come back.
    controller_->SetRepeatEnabled(true);
    controller_->SetRepeatEnabled(false);
    StartFile(recording);
    ASSERT_TRUE(controller_->Started());
    EXPECT_FALSE(controller_->RepeatEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller_->Started(); }, kWaitMs))
        << "the recording ends once: repeat is off";
    // The end was told by every block read after it; those told before the stop are let through.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    controller_->SetRepeatEnabled(true);
    controller_->Start(fileIndex_);
    ASSERT_TRUE(controller_->Started());
    EXPECT_TRUE(controller_->RepeatEnabled());
    // Played through its end and on from the start again, without stopping.
    bool pastFirstSecond = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!controller_->Started()) {
                return false;
            }
            const auto now = controller_->CurrentTimeSeconds();
            if (now >= 1) {
                pastFirstSecond = true;
            }
            return pastFirstSecond && now == 0;
        },
        kWaitMs));
    EXPECT_TRUE(controller_->Started());
    EXPECT_TRUE(controller_->RepeatEnabled());
    controller_->Start(fileIndex_);
    EXPECT_FALSE(controller_->Started());
}

TEST_F(RadioDeviceControllerEngineTest, AnUnattendedStartWithNoFileChosenPlaysTheLastRecording) {
    const auto recording = WriteRecording(Home().File("last-played.wav"));
    StartFile(recording);
    ASSERT_TRUE(controller_->Started());
    controller_->Close();
    // As after a restart: the recording is only remembered, none is chosen.
    controller_->SetIQFilename(std::string());
    failures_.clear();
    controller_->StartUnattended(fileIndex_);
    EXPECT_TRUE(controller_->Started());
    EXPECT_EQ(controller_->IQFilename(), recording.string());
    EXPECT_TRUE(failures_.empty()) << failures_.front();
    controller_->Start(fileIndex_);
}

TEST_F(RadioDeviceControllerEngineTest, FilesThatCannotBePlayedAreReportedAndForgotten) {
    const auto garbage = Home().File("garbage.wav");
    std::ofstream(garbage) << std::string(4096, 'x');
    StartFile(garbage);
    EXPECT_FALSE(controller_->Opened());
    EXPECT_EQ(controller_->IQFilename(), "");
    StartFile(Home().File("missing.wav"));
    EXPECT_FALSE(controller_->Opened());
    // The generic text, then the file and the engine's reason.
    EXPECT_EQ(failures_, (std::vector<std::string>{
                             "File format is invalid\n" + garbage.string() + ": not a WAV IQ file",
                             "File I/O error\n" + Home().File("missing.wav").string() + ": no such file"}));
}

TEST_F(RadioDeviceControllerEngineTest, StartAndStopToggleCleanlyWhileRowsFlow) {
    controller_->SetMainDisplayWidth(800);
    StartFile(WriteRecording(Home().File("two-stations.wav")));
    ASSERT_TRUE(controller_->Started());
    controller_->SetRepeatEnabled(true);
    for (int toggle = 0; toggle < 50; ++toggle) {
        controller_->Start(fileIndex_);
        ASSERT_EQ(controller_->Started(), toggle % 2 == 1) << toggle;
        if (controller_->Started()) {
            ASSERT_TRUE(WaitForRows(1)) << toggle;
        }
    }
    EXPECT_TRUE(controller_->Started());
    EXPECT_TRUE(WaitForRows(2));
}

}  // namespace
