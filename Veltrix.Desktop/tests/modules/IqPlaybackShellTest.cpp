// The IQ playback and AGC panes in the whole program over the real engine: a generated AM
// recording plays at its own pace into a WAV file, the panes are used as the user uses them, and
// the sound is measured.
#include <gtest/gtest.h>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"

namespace iq_playback_shell_test {

using shell_steps::LastSound;
using shell_steps::PlayThroughThePanePicker;
using veltrix::testing::ShellHarness;

constexpr const char* kName = "Veltrix_IQ_20240315_235950_7100000HZ.wav";
constexpr int kWaitMs = 60000;

// 2 MS/s, 60 s, one AM station at the centre: 500 Hz, 1500 Hz from 30 s; 20 dB weaker from 50 s.
std::filesystem::path MakeRecording(const std::filesystem::path& folder, const char* name = kName,
                                    double seconds = 60) {
    auto path = folder / name;
    shell_steps::MakeRecording(path, 7100000, 2000000, seconds, {"am:0:500:0:tone=1500@30:level=-20@50"});
    return path;
}

// Types the path into the open file dialog and accepts it, or cancels it for an empty path.
void AnswerFileDialog(ShellHarness& shell, const std::string& path) {
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(shell) != nullptr; }, kWaitMs))
        << "no file dialog";
    QQuickWindow* window = &shell.MainWindow();
    if (path.empty()) {
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        for (const char c : path) {
            QTest::keyClick(window, c);
        }
        QTest::keyClick(window, Qt::Key_Return);
    }
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(shell) == nullptr; }, kWaitMs));
}

// The message the program shows over the main window, or "" while none shows.
QString OverlayMessage(ShellHarness& shell) {
    auto* main = shell.Application().ViewModel();
    if (!main->property("OverlayViewModelVisible").toBool()) {
        return {};
    }
    auto* overlay = main->property("OverlayViewModel").value<QObject*>();
    return overlay ? overlay->property("MessageBoxText").toString() : QString();
}

// Dismisses the message shown, as its button does.
void DismissMessage(ShellHarness& shell) {
    auto* overlay = shell.Application().ViewModel()->property("OverlayViewModel").value<QObject*>();
    if (overlay) {
        QMetaObject::invokeMethod(overlay, "MessageBoxOkCommand");
    }
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return OverlayMessage(shell).isEmpty(); }, kWaitMs));
}

// The tone's level 1.0 s after the sound's sharp drop (the first 50 ms stretch more than 10 dB
// below the steady half second before it, and staying down) against its level in that half second, in dB;
// none without a drop followed by 1.1 s of sound.
std::optional<double> RecoveryAfterDrop(const std::vector<float>& sound, uint32_t rate, double tone) {
    if (rate == 0) {
        return std::nullopt;
    }
    const size_t block = rate / 20;
    const auto level = [&](size_t from, size_t count) {
        return veltrix::testing::ToneLevelDb(std::span<const float>(sound.data() + from, count), rate, tone);
    };
    for (size_t at = 10 * block; at + 23 * block <= sound.size(); at += block) {
        const double before = level(at - 10 * block, 10 * block);
        // A steady tone before, and the level still down 6 dB in the next two stretches: no
        // gap in the stream or change of tone.
        const bool steady =
            std::fabs(level(at - 10 * block, 5 * block) - level(at - 5 * block, 5 * block)) < 2.0;
        if (steady && level(at, block) < before - 10.0 && level(at + block, block) < before - 6.0 &&
            level(at + 2 * block, block) < before - 6.0) {
            // The 100 ms around 1.0 s after the stretch the drop fell in.
            return level(at + 19 * block, 2 * block) - before;
        }
    }
    return std::nullopt;
}

// The pane of the main pane's first additional receiver, or null; its dock id in `dockId`.
MainRadioViewModel* VrxPane(MainRadioViewModel& main, std::string* dockId = nullptr) {
    std::vector<DockNode*> found;
    if (!main.DockFactory() || !main.DockFactory()->FindDocksByPrefix("VRX-MainSP", found)) {
        return nullptr;
    }
    for (DockNode* item : found) {
        if (auto* node = dynamic_cast<ReceiverPaneNode*>(item)) {
            if (auto* pane = dynamic_cast<MainRadioViewModel*>(node->Binding.get())) {
                if (dockId != nullptr) {
                    *dockId = node->Id.value_or("");
                }
                return pane;
            }
        }
    }
    return nullptr;
}

TEST(IqPlaybackInTheProgram, ShowsSeeksAndPlaysTheRecordingWithTheEditedAgcProfile) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeRecording(ShellHarness::Home().Path());
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);

    // The main receiver on AM with the Medium profile.
    pane->SetDemodulatorIndex(0);
    const auto profiles = pane->AvailableAudioAgcProfiles();
    ASSERT_TRUE(profiles.contains("Medium"));
    pane->SetAudioAgcProfileIndex(static_cast<int>(profiles.indexOf("Medium")));

    // An additional receiver on the same station with the Slow profile, added with the pane's
    // "+": its own pane comes into the dock layout, and its sound is a stream of its own (the
    // second one opened).
    shell.Click("AddVrxButton");
    std::string vrxDock;
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return VrxPane(*pane, &vrxDock) != nullptr; }, kWaitMs));
    MainRadioViewModel* vrx = VrxPane(*pane, &vrxDock);
    ASSERT_NE(vrx, nullptr);
    const std::string vrxTab = "DockTab_" + vrxDock;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item(vrxTab.c_str()) && shell.Required(vrxTab.c_str()).isVisible(); }, kWaitMs))
        << vrxTab;
    EXPECT_TRUE(vrx->Started());
    vrx->SetDemodulatorIndex(0);
    vrx->SetAudioAgcProfileIndex(static_cast<int>(vrx->AvailableAudioAgcProfiles().indexOf("Slow")));
    ASSERT_EQ(vrx->AvailableAudioAgcProfiles().value(vrx->AudioAgcProfileIndex()), "Slow");

    // The pane shows the recording and its recorded start.
    shell.ShowPane("IqPlayback");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("IqFileProgress") && shell.Required("IqFileProgress").isVisible(); },
        kWaitMs));
    EXPECT_EQ(shell.Text("FileText"), kName);
    EXPECT_EQ(shell.Text("StartDateText"), "15 March 2024");
    EXPECT_EQ(shell.Text("StartTimeText"), "23:59:50");

    // The Medium release slider dragged to its left end.
    shell.ShowPane("AGC");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Item("MediumReleaseSlider") && shell.Required("MediumReleaseSlider").isVisible();
        },
        kWaitMs));
    EXPECT_FALSE(shell.Required("AgcVeil").isVisible());
    shell.Drag(shell.WindowOf("MediumReleaseSlider"), shell.At("MediumReleaseSlider", 0.5),
               shell.At("MediumReleaseSlider", -0.3));
    EXPECT_EQ(shell.Text("MediumReleaseText"), "400");

    // A click at 75 % of the bar: playback goes on from 45 s, where the tone is 1500 Hz.
    shell.ShowPane("IqPlayback");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return shell.Required("IqFileProgress").isVisible(); }, kWaitMs));
    (void)shell.Grab();
    QQuickItem& bar = shell.Required("IqFileProgress");
    shell.ClickAt(*bar.window(), bar.mapToScene(QPointF(bar.width() * 0.75, 8)).toPoint());
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 45; }, 10000))
        << "position " << path->CurrentTimeSeconds() << " bar " << bar.width() << "x" << bar.height()
        << " at " << bar.mapToScene(QPointF(0, 0)).x() << "," << bar.mapToScene(QPointF(0, 0)).y()
        << " window " << bar.window()->width() << "x" << bar.window()->height() << " visible "
        << bar.isVisible();
    uint32_t rate = 0;
    double high = 0, low = 0;
    EXPECT_TRUE(ShellHarness::WaitFor(
        [&] {
            const auto sound = LastSound(2.0, rate);
            if (sound.empty()) {
                return false;
            }
            high = veltrix::testing::ToneLevelDb(sound, rate, 1500);
            low = veltrix::testing::ToneLevelDb(sound, rate, 500);
            return high - low >= 20;
        },
        10000))
        << "1500 Hz " << high << " dB, 500 Hz " << low << " dB";
    ::testing::Test::RecordProperty("tone_1500_over_500_db", std::to_string(high - low));

    // Recorded times of day: 23:59:50 plus 45 s and more is just after midnight.
    shell.Click("PlaybackSettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Item("UseRecordedStartTimeSwitch") &&
                   shell.Required("UseRecordedStartTimeSwitch").isVisible();
        },
        kWaitMs));
    shell.Click("UseRecordedStartTimeSwitch");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Text("CurrentTimeText").startsWith("00:00:"); }, 10000))
        << shell.Text("CurrentTimeText").toStdString();

    // The carrier drops by 20 dB at 50 s. Found in each receiver's sound (each runs behind the
    // file by its own latency), 1.0 s later: the main receiver's Medium profile (400 ms release)
    // has brought its tone back, the additional receiver's Slow profile (4 s release) has not.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 52; }, kWaitMs));
    std::optional<double> main;
    std::optional<double> slow;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            if (!main) {
                const auto sound = LastSound(6.0, rate);
                main = RecoveryAfterDrop(sound, rate, 1500);
            }
            if (!slow) {
                uint32_t vrxRate = 0;
                const auto sound = LastSound(6.0, vrxRate, 1);
                slow = RecoveryAfterDrop(sound, vrxRate, 1500);
            }
            return main && slow;
        },
        6000))
        << "no drop in the sound: main receiver " << main.has_value() << ", additional receiver "
        << slow.has_value();
    EXPECT_NEAR(*main, 0.0, 3.0);
    EXPECT_LE(*slow, -8.0);
    ::testing::Test::RecordProperty("tone_level_change_1s_after_drop_db", std::to_string(*main));
    ::testing::Test::RecordProperty("vrx_slow_tone_level_change_1s_after_drop_db", std::to_string(*slow));

    // Repeat on: the end wraps to the start and playback goes on.
    if (!path->RepeatEnabled()) {
        shell.Click("IQFileRepeatButton");
    }
    ASSERT_TRUE(path->RepeatEnabled());
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() < 5; }, kWaitMs))
        << "no wrap at the end";
    EXPECT_TRUE(path->Started());

    // Repeat off, a click near the end: the device stops at the end of the file.
    shell.Click("IQFileRepeatButton");
    ASSERT_FALSE(path->RepeatEnabled());
    shell.ClickAt(*bar.window(), bar.mapToScene(QPointF(bar.width() * 0.95, 8)).toPoint());
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 55; }, 10000))
        << "position " << path->CurrentTimeSeconds();
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return !path->Started(); }, kWaitMs))
        << "still playing at the end";

    // The profile is saved with the global settings at Quit.
    ASSERT_TRUE(shell.Quit());
    const std::string settings = ShellHarness::ReadSectionWithPython("global_settings");
    EXPECT_NE(settings.find("\"Release\": 400"), std::string::npos) << settings;
}

}  // namespace iq_playback_shell_test

namespace iq_playback_shell_test {

// Files that are no IQ recording, picked as a user picks them: each is refused with the open
// failure shown, the playback pane names no file and no date, and nothing plays. A good file plays
// afterwards; the playback pane's own picker switches to another file, and a cancelled pick keeps
// the one playing.
TEST(IqPlaybackInTheProgram, RefusesFilesThatAreNoRecordingAndSwitchesThroughItsOwnPicker) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto folder = ShellHarness::Home().Path();
    const auto good = MakeRecording(folder, "Veltrix_IQ_20240315_143005_7100000HZ.wav", 20);
    const auto second = MakeRecording(folder, "Veltrix_IQ_20240101_120000_7100000HZ.wav", 20);
    const auto half = MakeRecording(folder, "Veltrix_IQ_20240102_120000_7100000HZ.wav", 0.5);
    const auto text = folder / "Veltrix_IQ_20240103_120000_7100000HZ.wav";
    std::ofstream(text) << "These are notes, no recording.\n";
    // The header of a 20 s recording with only its first 64 KiB of samples.
    const auto cut = folder / "Veltrix_IQ_20240104_120000_7100000HZ.wav";
    std::filesystem::copy_file(good, cut);
    std::filesystem::resize_file(cut, 65536);

    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    const int fileIndex = shell_steps::FileDeviceIndex(*pane);
    ASSERT_GE(fileIndex, 0) << "the device list has no file entry";
    shell.ShowPane("IqPlayback");

    bool first = true;
    for (const auto& bad : {text, cut, half}) {
        SCOPED_TRACE(bad.filename().string());
        if (first) {
            // Choosing the file entry asks for the file.
            pane->SetSelectedDeviceIndex(fileIndex);
            if (!ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(shell) != nullptr; },
                                       5000)) {
                shell.ClickWhenEnabled("StartStopButton");
            }
            first = false;
        } else {
            // The message is read and dismissed, as a user does before trying again.
            ASSERT_NO_FATAL_FAILURE(DismissMessage(shell));
            shell.ClickWhenEnabled("StartStopButton");
        }
        ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(shell, bad.string()));
        if (!pane->Started() && OverlayMessage(shell).isEmpty()) {
            shell.ClickWhenEnabled("StartStopButton");
        }
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return !OverlayMessage(shell).isEmpty(); }, kWaitMs))
            << "no open failure shown";
        ::testing::Test::RecordProperty(bad.filename().string(), OverlayMessage(shell).toStdString());
        EXPECT_FALSE(pane->Started());
        EXPECT_EQ(shell.Text("FileText"), "");
        EXPECT_EQ(shell.Text("StartDateText"), "Unknown");
        EXPECT_EQ(shell.Text("StartTimeText"), "Unknown");
    }

    // A good file plays afterwards.
    ASSERT_NO_FATAL_FAILURE(DismissMessage(shell));
    shell.ClickWhenEnabled("StartStopButton");
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(shell, good.string()));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane->Started(); }, kWaitMs))
        << "the good file did not play";
    shell.ShowPane("IqPlayback");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Text("FileText") == good.filename().c_str(); }, kWaitMs));
    EXPECT_EQ(shell.Text("StartDateText"), "15 March 2024");
    EXPECT_TRUE(OverlayMessage(shell).isEmpty());
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 2; }, kWaitMs));

    // "Select IQ File" to a second file: playback starts again with its name.
    shell.Click("IQFilePicker");
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(shell, second.string()));
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Text("FileText") == second.filename().c_str(); }, kWaitMs))
        << shell.Text("FileText").toStdString();
    EXPECT_EQ(shell.Text("StartDateText"), "01 January 2024");
    EXPECT_EQ(shell.Text("StartTimeText"), "12:00:00");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane->Started(); }, kWaitMs))
        << "the second file did not play";
    EXPECT_EQ(path->IQFilename(), second.string());

    // Cancel changes nothing: the same file goes on playing.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 1; }, kWaitMs));
    shell.Click("IQFilePicker");
    ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(shell, ""));
    const auto position = path->CurrentTimeSeconds();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= position + 1; }, kWaitMs))
        << "playback did not go on after the cancelled pick";
    EXPECT_TRUE(pane->Started());
    EXPECT_EQ(path->IQFilename(), second.string());
    EXPECT_EQ(shell.Text("FileText"), second.filename().c_str());
    EXPECT_TRUE(OverlayMessage(shell).isEmpty());
}

}  // namespace iq_playback_shell_test

namespace iq_playback_shell_test {

// The view model behind a pane's element: the nearest element up the tree that holds one.
QObject* ViewModelOf(QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        if (auto* model = item->property("viewModel").value<QObject*>()) {
            return model;
        }
    }
    return nullptr;
}

// A stored profile outside the sliders' ranges (a release of 10 ms, a hold of -5 ms) shows as
// stored and reaches the running receiver: the engine refuses the negative hold, takes the short
// release, and the station plays on with its tone, no silence or overflow from a broken gain.
TEST(IqPlaybackInTheProgram, AgcProfileOutsideTheSliderRangesShowsAsStoredAndTheStationPlaysOn) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeRecording(ShellHarness::Home().Path(), kName, 20);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    pane->SetDemodulatorIndex(0);
    pane->SetAudioAgcProfileIndex(static_cast<int>(pane->AvailableAudioAgcProfiles().indexOf("Medium")));

    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= 2; }, kWaitMs));
    uint32_t rate = 0;

    shell.ShowPane("AGC");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Item("MediumReleaseSlider") && shell.Required("MediumReleaseSlider").isVisible();
        },
        kWaitMs));
    QObject* agc = ViewModelOf(shell.Item("MediumReleaseSlider"));
    ASSERT_NE(agc, nullptr);
    agc->setProperty("MediumRelease", 10.0f);
    agc->setProperty("MediumHold", -5.0f);
    EXPECT_EQ(shell.Text("MediumReleaseText"), "10");
    EXPECT_EQ(shell.Text("MediumHoldText"), "-5");
    EXPECT_EQ(agc->property("MediumRelease").toFloat(), 10.0f);
    EXPECT_EQ(agc->property("MediumHold").toFloat(), -5.0f);

    const auto changedAt = path->CurrentTimeSeconds();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->CurrentTimeSeconds() >= changedAt + 3; }, kWaitMs));
    EXPECT_TRUE(pane->Started());
    std::vector<float> after;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            after = LastSound(2.0, rate);
            return !after.empty();
        },
        kWaitMs))
        << "less than 2 s of sound";
    size_t fullScale = 0;
    double energy = 0;
    for (const float v : after) {
        ASSERT_TRUE(std::isfinite(v));
        fullScale += std::fabs(v) >= 0.999f ? 1 : 0;
        energy += static_cast<double>(v) * v;
    }
    EXPECT_GT(energy / static_cast<double>(after.size()), 1e-6) << "silence";
    EXPECT_LT(fullScale, after.size() / 100) << "the sound is clipped";
    // The station's tone stands well clear of a frequency it does not hold.
    const double tone = veltrix::testing::ToneLevelDb(after, rate, 500);
    const double elsewhere = veltrix::testing::ToneLevelDb(after, rate, 2300);
    EXPECT_GT(tone, elsewhere + 20.0) << "500 Hz " << tone << " dB, 2300 Hz " << elsewhere << " dB";
    ::testing::Test::RecordProperty("tone_over_elsewhere_with_out_of_range_profile_db",
                                    std::to_string(tone - elsewhere));
    // The values stay stored as they are.
    EXPECT_EQ(agc->property("MediumRelease").toFloat(), 10.0f);
    EXPECT_EQ(agc->property("MediumHold").toFloat(), -5.0f);
}

}  // namespace iq_playback_shell_test
