// The Profiles pane in the whole program over the real engine: a generated recording with two
// WFM stations plays at its own pace into a WAV file; a profile is stored on one station with the
// pane's own controls, applied again after retuning and after stopping the device, and the sound
// is measured each time.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ChildProgram.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"

namespace profiles_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr uint64_t kCentre = 100000000;
constexpr uint64_t kOneKilohertzStation = kCentre + 200000;
constexpr uint64_t kThreeKilohertzStation = kCentre - 250000;

std::filesystem::path MakeRecording(const std::filesystem::path& folder) {
    auto path = folder / "two-stations.wav";
    shell_steps::MakeRecording(path, kCentre, 1000000, 90, {"200000:1000:0", "-250000:3000:0"});
    return path;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path ProfilesFile() {
    return ShellHarness::Home().Path() / ".veltrix" / "profiles.json";
}

// The left channel of what has played so far.
std::vector<float> Played(uint32_t& rate) {
    if (!std::filesystem::exists(ShellHarness::Home().AlsaWavPath(0))) {
        return {};
    }
    const auto wav = ShellHarness::Home().ReadAlsaWav(0);
    rate = wav.sampleRate;
    return wav.Channel(0);
}

// How far the 1 kHz tone stands above everything else in 1.5 s of sound that began playing at
// least 2 s after `from` samples had played (what was buffered before the change has played out).
// Under ThreadSanitizer the sound comes with gaps for many seconds after a change: there later
// stretches, a second apart, are heard until one stands `clean` dB clear or 18 s more have passed.
std::optional<double> ToneAboveRest(size_t from, double clean = 30.0) {
    const int patienceSeconds = 2 * (veltrix::testing::kTimeoutScale - 1);
    uint32_t rate = 0;
    std::vector<float> sound;
    std::optional<double> heard;
    for (int late = 0; late <= patienceSeconds; ++late) {
        size_t start = 0;
        const bool enough = ShellHarness::WaitFor(
            [&] {
                sound = Played(rate);
                if (rate == 0) {
                    return false;
                }
                start = from + static_cast<size_t>(2 + late) * rate;
                return sound.size() >= start + static_cast<size_t>(1.5 * rate);
            },
            kWaitMs);
        if (!enough) {
            return heard;
        }
        veltrix::testing::ToneSnrOptions options;
        options.toneHz = 1000;
        options.bandLowHz = 100;
        options.bandHighHz = 15000;
        const auto report = veltrix::testing::ToneSnr(
            std::span<const float>(sound.data() + start, static_cast<size_t>(1.5 * rate)), rate, options);
        heard = report.sinadDb;
        if (*heard >= clean) {
            break;
        }
    }
    return heard;
}

size_t PlayedCount() {
    uint32_t rate = 0;
    return Played(rate).size();
}

// What python3's json module reads of the first stored profile, one value a line.
std::string ReadProfileWithPython() {
    const auto python = veltrix::testing::RunProgram(
        "python3",
        {"-c",
         "import json,sys\n"
         "d=json.load(open(sys.argv[1]))\n"
         "p=d['StoredProfiles']\n"
         "print(len(p)); print(p[0]['Name']); print(p[0]['Type']); print(p[0]['DisplayName'])\n"
         "print(p[0]['VFOFrequency']); print(p[0]['Demodulator']); print(len(p[0]))",
         ProfilesFile().string()},
        std::chrono::minutes(1));
    if (!python.finished) {
        return "python3 did not finish";
    }
    return python.out + python.err;
}

void DoubleClickRow(ShellHarness& shell, const char* row) {
    QQuickWindow& window = shell.WindowOf(row);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, shell.At(row));
}

TEST(ProfilesInTheProgram, StoresAProfileAndAppliesItToARunningAndToAStoppedDevice) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeRecording(ShellHarness::Home().Path());
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    auto* profiles =
        dynamic_cast<ProfilesViewModel*>(ModuleControllerSingleton::Instance().GetModuleByName("Profiles"));
    ASSERT_NE(profiles, nullptr);

    path->SetDemodulator(Demodulator::WFM);
    path->SetDeviceTunedFrequency(kOneKilohertzStation);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return profiles->Started(); }, kWaitMs));
    const auto tuned = ToneAboveRest(PlayedCount());
    ASSERT_TRUE(tuned);
    EXPECT_GE(*tuned, 30.0) << "before the profile";

    // Add Profile, type the name, Enter.
    shell.ShowPane("Profiles");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("StoreProfileButton") && shell.Required("StoreProfileButton").isVisible(); },
        kWaitMs));
    shell.Click("StoreProfileButton");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Required("NameTextBox").hasActiveFocus(); }, kWaitMs));
    for (const char c : std::string("Morning")) {
        QTest::keyClick(&shell.WindowOf("NameTextBox"), c);
    }
    QTest::keyClick(&shell.WindowOf("NameTextBox"), Qt::Key_Return);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return std::filesystem::exists(ProfilesFile()); }, kWaitMs));
    const auto entry = path->Devices().at(static_cast<size_t>(path->SelectedDeviceIndex()));
    EXPECT_EQ(ReadProfileWithPython(), "1\nMorning\n1\n" + entry.DisplayName().value_or("") + "\n" +
                                           std::to_string(kOneKilohertzStation) + "\n5\n42\n");
    EXPECT_EQ(shell.Text("ProfileRowText0"), "Morning");

    // A new profile left unnamed leaves the file as it was.
    const std::string saved = ReadAll(ProfilesFile());
    shell.Click("StoreProfileButton");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Required("NameTextBox").hasActiveFocus(); }, kWaitMs));
    QTest::keyClick(&shell.WindowOf("NameTextBox"), Qt::Key_Return);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !profiles->NameEditEnabled(); }, kWaitMs));
    EXPECT_EQ(profiles->Profiles().size(), 1u);
    EXPECT_EQ(ReadAll(ProfilesFile()), saved);

    // Elsewhere, on AM: a double click on the row brings the station and WFM back.
    path->SetDeviceTunedFrequency(kThreeKilohertzStation);
    path->SetDemodulator(Demodulator::AM);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return shell.Item("ProfileRowText0") != nullptr; }, kWaitMs));
    DoubleClickRow(shell, "ProfileRowText0");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->Demodulator() == Demodulator::WFM; }, kWaitMs));
    EXPECT_EQ(path->DeviceTunedFrequency(), kOneKilohertzStation);
    const auto applied = ToneAboveRest(PlayedCount());
    ASSERT_TRUE(applied);
    EXPECT_GE(*applied, 30.0) << "after applying to the running device";
    ::testing::Test::RecordProperty("ToneAboveRestRunningDb", std::to_string(*applied));
    std::fprintf(stderr, "1 kHz above the rest: %.1f dB before, %.1f dB after applying\n", *tuned, *applied);

    // Elsewhere, and the device stopped: the double click starts it and applies after "Started".
    path->SetDeviceTunedFrequency(kThreeKilohertzStation);
    path->SetDemodulator(Demodulator::AM);
    shell.ClickWhenEnabled("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !pane->Started(); }, kWaitMs));
    const size_t beforeRestart = PlayedCount();
    DoubleClickRow(shell, "ProfileRowText0");
    // Starting the file entry asks for its file, as the Start button does.
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell_steps::VisibleFileDialog(shell) != nullptr || pane->Started(); }, kWaitMs));
    if (shell_steps::VisibleFileDialog(shell)) {
        QQuickWindow* window = &shell.MainWindow();
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        for (const char c : recording.string()) {
            QTest::keyClick(window, c);
        }
        QTest::keyClick(window, Qt::Key_Return);
    }
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane->Started(); }, kWaitMs))
        << "the device did not start; file dialog open: "
        << (shell_steps::VisibleFileDialog(shell) != nullptr);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !profiles->ApplyPending(); }, kWaitMs));
    EXPECT_EQ(path->Demodulator(), Demodulator::WFM);
    EXPECT_EQ(path->DeviceTunedFrequency(), kOneKilohertzStation);
    const auto restarted = ToneAboveRest(std::max(beforeRestart, PlayedCount()));
    ASSERT_TRUE(restarted);
    EXPECT_GE(*restarted, 30.0) << "after applying to the restarted device";
    ::testing::Test::RecordProperty("ToneAboveRestRestartedDb", std::to_string(*restarted));
    std::fprintf(stderr, "1 kHz above the rest after the restart: %.1f dB\n", *restarted);

    ASSERT_TRUE(shell.Quit());
}

}  // namespace profiles_shell_test
