// The diversity pane in the whole program over the real engine: the file source cannot combine two
// tuners, so the pane stays veiled and says why while it plays, and says nothing once stopped.
#include <gtest/gtest.h>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"

namespace diversity_shell_test {

using veltrix::testing::ShellHarness;

// Upper limit in milliseconds for each wait below; a condition that holds sooner ends its wait
// sooner.
constexpr int kWaitMs = 60000;

// Writes the recording into the given folder and returns its path. The centre frequency stands
// both in the file name and in the call, 7100000 each time, so change the two together. The
// carrier's offset is 0, which puts it on the centre itself.
std::filesystem::path MakeShortRecording(const std::filesystem::path& folder) {
    auto path = folder / "Veltrix_IQ_20240315_120000_7100000HZ.wav";
    shell_steps::MakeRecording(path, 7100000, 2000000, 20, {"am:0:1000:0"});
    return path;
}

// False means either that no item has this name or that it is hidden, by itself or through a
// parent. A negative check therefore also passes when the item does not exist.
bool Shown(ShellHarness& shell, const char* name) {
    QQuickItem* item = shell.Item(name);
    return item && item->isVisible();
}

TEST(DiversityInTheProgram, FileSourceIsVeiledAsUnsupportedWhilePlayingAndPlainlyVeiledWhenStopped) {
    ShellHarness::Options options;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeShortRecording(ShellHarness::Home().Path());
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);

    shell.ShowPane("Diversity");
    // Waiting for the veil first proves the view is there; otherwise the negative checks after it
    // would pass on a pane still empty.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityVeil"); }, kWaitMs))
        << "the pane holds no diversity view";
    EXPECT_FALSE(Shown(shell, "DiversityNotSupportedMessage"));
    EXPECT_FALSE(Shown(shell, "DiversityNotEnabledMessage"));
    EXPECT_FALSE(shell.Required("DiversitySettingsButton").isEnabled());

    // A fatal assertion inside the helper only leaves the helper, so the wrapper is needed to end
    // the test here.
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    shell.ShowPane("Diversity");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityNotSupportedMessage"); }, kWaitMs));
    EXPECT_EQ(shell.Text("DiversityNotSupportedMessage"), "Diversity is not supported by current source");
    EXPECT_TRUE(Shown(shell, "DiversityVeil"));
    EXPECT_FALSE(Shown(shell, "DiversityNotEnabledMessage"));
    EXPECT_TRUE(shell.Required("DiversitySettingsButton").isEnabled());

    // Switched on anyway: the editing area is there, still under the veil and its message.
    path->SetDiversityEnabled(true);
    // The grid's appearance shows that the switch has reached the view, so the veil and message
    // are checked only after it.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityGrid"); }, kWaitMs));
    EXPECT_TRUE(Shown(shell, "DiversityVeil"));
    EXPECT_TRUE(Shown(shell, "DiversityNotSupportedMessage"));

    shell.ClickWhenEnabled("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !path->Started(); }, kWaitMs));
    // The controller stopping and the message going are awaited separately, as the view may follow
    // later. Diversity is still switched on here, yet the veil must stay.
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return !Shown(shell, "DiversityNotSupportedMessage"); }, kWaitMs));
    EXPECT_TRUE(Shown(shell, "DiversityVeil"));
    EXPECT_FALSE(Shown(shell, "DiversityNotEnabledMessage"));
    EXPECT_FALSE(shell.Required("DiversitySettingsButton").isEnabled());
    EXPECT_TRUE(shell.Quit());
}

}  // namespace diversity_shell_test
