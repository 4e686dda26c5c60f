// The Recording pane in the whole program over the real engine: a generated FM recording plays
// from the FILE device, the pane records its audio and its IQ as the user does, and the files are
// measured and compared with the source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.NativeBackend/CoreRadioNativeBackendImpl.h"
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"

namespace recording_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr uint64_t kCentre = 100000000;
constexpr uint64_t kStation = kCentre + 300000;

RecordingViewModel* RecordingPane() {
    return dynamic_cast<RecordingViewModel*>(
        ModuleControllerSingleton::Instance().GetModuleByName("Recording"));
}

// Interleaved 16-bit samples of a WAV file from `from` values on (its data starts at `dataStart`).
std::vector<int16_t> ReadSamples(const std::filesystem::path& path, uint64_t dataStart, uint64_t from,
                                 size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(dataStart + from * 2));
    std::vector<int16_t> values(count);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * 2));
    values.resize(static_cast<size_t>(in.gcount()) / 2);
    return values;
}

// The offset of the "data" chunk's samples.
uint64_t DataStart(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> head(4096);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    for (size_t at = 12; at + 8 <= static_cast<size_t>(in.gcount());) {
        uint32_t size = 0;
        std::memcpy(&size, head.data() + at + 4, 4);
        if (std::string(head.data() + at, 4) == "data") {
            return at + 8;
        }
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data chunk in " + path.string());
}

bool Near(const std::vector<int16_t>& a, size_t aFrom, const std::vector<int16_t>& b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (std::abs(int{a[aFrom + i]} - int{b[i]}) > 1) {
            return false;
        }
    }
    return true;
}

TEST(RecordingInTheProgram, RecordsTheAudioAndTheIqOfAPlayingFileAsTheyWere) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    ShellHarness shell(options);
    const auto source = ShellHarness::Home().Path() / "Veltrix_IQ_20240315_120000_100000000HZ.wav";
    shell_steps::MakeRecording(source, kCentre, 2000000, 40, {"300000:1000:0"});

    RecordingViewModel* recording = RecordingPane();
    ASSERT_NE(recording, nullptr);
    IRadioDeviceController* primary = ModuleControllerSingleton::Instance()[PrimarySourceName];
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->AudioCallbackReferences(), 1) << "the pane holds one audio reference";

    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, source.string()));
    pane->SetDemodulatorIndex(static_cast<int>(pane->AvailableDemodulators().indexOf("WFM")));
    pane->SetDeviceTunedFrequency(kStation);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->Started(); }, kWaitMs));

    // Audio: record, wait for 6 s in the file, stop. A machine too busy to keep pace with the
    // recording's 2 MHz drops input blocks, and their gaps are heard in the file as they are in the
    // speaker: a recording that shows them is made again, up to three in all. A recorder that
    // damages what it writes fails every one of them.
    shell.ShowPane("Recording");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return shell.Required("RecordingStartStopButton").isEnabled(); },
                                      kWaitMs));
    const auto folder = ShellHarness::Home().Path() / "Documents";
    auto& backend = ShellHarness::Backend();
    shell_steps::MeasuredTone tone;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const uint64_t uiDropsBefore = backend.GetDroppedSampleBlocks();
        shell.Click("RecordingStartStopButton");
        ASSERT_TRUE(recording->IsRecording());
        ASSERT_TRUE(
            ShellHarness::WaitFor([&] { return recording->Recorder().DurationSeconds() >= 6; }, kWaitMs));
        EXPECT_EQ(shell.Text("RecordingDurationText").left(7), "00:00:0");
        shell.Click("RecordingStartStopButton");
        ASSERT_FALSE(recording->IsRecording());
        const auto audioFile = folder / recording->OutputFileName().toStdString();
        ASSERT_TRUE(std::filesystem::exists(audioFile)) << audioFile;
        EXPECT_NE(audioFile.filename().string().find("_100300000HZ"), std::string::npos);
        tone = shell_steps::MeasureTone(audioFile, 1000, 1, 5.5);
        std::printf(
            "recorded audio, take %d: %s (blocks dropped on the way to the window: %llu, "
            "recorder overflows: %llu)\n",
            attempt, tone.line.c_str(),
            static_cast<unsigned long long>(backend.GetDroppedSampleBlocks() - uiDropsBefore),
            static_cast<unsigned long long>(recording->Overflows()));
        if (tone.snrDb >= 30.0) {
            break;
        }
    }
    EXPECT_NEAR(tone.frequency, 1000.0, 5.0) << tone.line;
    EXPECT_GE(tone.snrDb, 30.0) << tone.line;
    ::testing::Test::RecordProperty("recorded_tone_snr_db", tone.snrDbText);

    // IQ: the device's samples as they came, with no block lost on the way.
    recording->SetSelectedTypeIndex(1);
    const uint64_t droppedBefore = backend.GetDroppedSampleBlocks();
    shell.Click("RecordingStartStopButton");
    ASSERT_TRUE(recording->IsRecording());
    EXPECT_EQ(primary->IqCallbackReferences(), 1);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->Recorder().DurationSeconds() >= 5; }, kWaitMs));
    shell.Click("RecordingStartStopButton");
    ASSERT_FALSE(recording->IsRecording());
    EXPECT_EQ(primary->IqCallbackReferences(), 0);
    EXPECT_EQ(backend.GetDroppedSampleBlocks(), droppedBefore);
    EXPECT_EQ(recording->Overflows(), 0);
    const auto iqFile = folder / recording->OutputFileName().toStdString();
    EXPECT_NE(iqFile.filename().string().find("_100000000HZ"), std::string::npos) << iqFile;

    const auto recorded = ReadSamples(iqFile, 80, 0, 2 * 2000000 * 5);
    ASSERT_GE(recorded.size(), 2u * 2000000 * 5);
    const uint64_t sourceStart = DataStart(source);
    // Where the recording begins in the source: the first frames found again, within 1 LSB.
    constexpr size_t kChunk = 1 << 22;
    constexpr size_t kProbe = 64;
    std::optional<uint64_t> offset;
    for (uint64_t at = 0; !offset && at < 2ull * 2000000 * 40; at += kChunk - kProbe) {
        const auto chunk = ReadSamples(source, sourceStart, at, kChunk);
        for (size_t i = 0; i + kProbe <= chunk.size(); i += 2) {
            if (Near(chunk, i, recorded, kProbe)) {
                offset = at + i;
                break;
            }
        }
        if (chunk.size() < kChunk) {
            break;
        }
    }
    ASSERT_TRUE(offset.has_value()) << "the recorded IQ is nowhere in the source";
    const auto original = ReadSamples(source, sourceStart, *offset, recorded.size());
    ASSERT_EQ(original.size(), recorded.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        mismatches += std::abs(int{recorded[i]} - int{original[i]}) > 1 ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0u) << "of " << recorded.size() << " values";

    // The recording plays back from the FILE device at the centre its name gives.
    primary->UpdateIqFileName(iqFile.string());
    EXPECT_TRUE(ShellHarness::WaitFor(
        [&] { return primary->IQFilename() == iqFile.string() && primary->Started(); }, kWaitMs));
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return primary->DeviceCenterFrequency() == kCentre; }, kWaitMs))
        << primary->DeviceCenterFrequency();
    const uint64_t seconds = (std::filesystem::file_size(iqFile) - 80) / 4 / 2000000;
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return primary->TotalTimeSeconds() == seconds; }, kWaitMs))
        << "the recorded file of " << seconds << " s does not play: " << primary->TotalTimeSeconds();
    ASSERT_TRUE(shell.Quit());
}

}  // namespace recording_shell_test
