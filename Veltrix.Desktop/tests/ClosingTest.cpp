/*
 * Checks what MainWindowViewModel does when the shell closes, resets its layout or toggles mute.
 * Each test builds a view model over an in-memory store, calls it directly without a window, and
 * then reads the recorded writes, stored sections, receiver calls or log lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DesktopLayoutProvider.h"
#include "ShellTestSupport.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Both actions go into one list, so a test can check their order as well as that they happened.
struct RecordingReceiver : IReceiverPaneBinding {
    std::vector<std::string> calls;
    void RemoveChildVirtualReceivers() override { calls.push_back("remove receivers"); }
    void CloseController() override { calls.push_back("close device"); }
    // Always has a value, which gives the closing sequence an application state to save.
    std::optional<std::string> PrimaryApplicationState() override { return std::string("{}"); }
};

}  // namespace

TEST(Closing, AStoreThatCannotWriteStillClosesTheDeviceAndTriesEverySave) {
    MemoryShellStore store;
    GlobalSettingsProvider globalSettings(store, [](const std::string&) {});
    DesktopLayoutProvider provider;
    auto receiver = std::make_shared<RecordingReceiver>();
    std::vector<std::string> log;
    MainWindowViewModel viewModel(
        {.store = store,
         .layoutProvider = provider,
         .globalSettings = &globalSettings,
         .bindReceiverPane = [&](ReceiverPaneNode& pane) { pane.Binding = receiver; },
         .log = [&](const std::string& line) { log.push_back(line); }});

    // Switched on and cleared only after construction, so the list below holds nothing but the
    // attempts made by CloseLayout.
    store.failWrites = true;
    store.writes.clear();
    viewModel.CloseLayout();

    EXPECT_THAT(receiver->calls, ElementsAre("remove receivers", "close device"));
    // The store notes an attempt even when the write fails. All three appear, which shows that one
    // failed save does not stop the next.
    EXPECT_THAT(store.writes, ElementsAre("dock_window", "application_state", "global_settings"));
    EXPECT_THAT(log, Contains(HasSubstr("\"dock_window\"")));
    EXPECT_THAT(log, Contains(HasSubstr("\"application_state\"")));
    // The failure's own text may carry stored values; it stays out of the log.
    EXPECT_THAT(log, Not(Contains(HasSubstr("secret-value"))));

    // The exit handler runs the sequence again; it fails the same way and still closes.
    viewModel.CloseLayout();
    // Two calls for each run, so 2 + 2 = 4.
    EXPECT_EQ(receiver->calls.size(), 4u);
}

TEST(Closing, ALayoutResetStoresNullSectionsAndAsksToQuit) {
    MemoryShellStore store;
    DesktopLayoutProvider provider;
    int shutdowns = 0;
    MainWindowViewModel viewModel(
        {.store = store, .layoutProvider = provider, .requestShutdown = [&] { ++shutdowns; }});
    viewModel.ResetDockLayout();
    EXPECT_EQ(shutdowns, 1);
    // Closing normally saves the current layout. After a reset it must not, or the old arrangement
    // would replace the "null" that makes the next start build the default.
    viewModel.CloseLayout();
    EXPECT_EQ(store.sections["dock_window"], "null");
    EXPECT_EQ(store.sections["application_window"], "null");
}

TEST(Closing, TheWindowTitleCarriesTheBuildHashAndLinuxIgnoresMute) {
    MemoryShellStore store;
    DesktopLayoutProvider provider;
    // Only the store and the layout provider are given; the optional callbacks stay at their
    // defaults.
    MainWindowViewModel viewModel({store, provider});
    EXPECT_EQ(viewModel.VeltrixTitle(), QStringLiteral("Veltrix (abc123)"));
    EXPECT_FALSE(viewModel.CustomTitleBarIsVisible());
    EXPECT_EQ(viewModel.MuteColumn(), 4);
    // The command may be called, but it must neither change the state nor send a mute to the
    // store.
    viewModel.ToggleMuteCommand();
    EXPECT_FALSE(viewModel.IsMuted());
    EXPECT_THAT(store.writes, Not(Contains("mute")));
}
