// The main pane's menus, the module entries in them and the module host's close and device
// requests, over real controllers on the recording backend.

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/tests/PaneTestSupport.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace pane_menus_test {

namespace {

using device_test::ScriptedBackend;
using Backend = veltrix::ICoreRadioBackend;
using Headers = std::vector<std::string>;

// Upper bound, not a delay: QTest::qWaitFor runs the event loop and returns as soon as its
// condition holds, so a passing test rarely gets near 20 seconds.
constexpr int kWaitMs = 20000;

// A module's menu entry; it counts how often it ran.
class ProbeMenuProvider : public IModuleMenuItemProvider {
public:
    int runs = 0;
    void Execute(Completion done) override {
        ++runs;
        // Completes inside the call, which lets a test read runs straight after Click without
        // waiting.
        done(nullptr);
    }
};

// The application as the panes see it: the native menu it was given and what it was asked.
class ProbeShell : public IApplicationShell {
public:
    std::vector<NativeMenuItem> nativeMenu;
    // Counted apart from the contents, because a refresh that delivers an identical menu can't be
    // seen in nativeMenu.
    int nativeMenuUpdates = 0;
    // Requests in the order they arrived, so a test can check sequence as well as presence.
    std::vector<std::string> asked;

    void SetNativeMenu(const std::vector<NativeMenuItem>& items) override {
        // Each call replaces the whole menu; nothing is merged with the previous one.
        nativeMenu = items;
        ++nativeMenuUpdates;
    }
    void OpenServerListDialog() override { asked.push_back("Remote Devices"); }
    void OpenGlobalSettingsDialog() override { asked.push_back("Preferences"); }
    void OpenAboutDialog() override { asked.push_back("About"); }
    void Quit() override { asked.push_back("Quit"); }

    Headers NativeHeaders() const {
        Headers headers;
        for (const auto& item : nativeMenu) {
            headers.push_back(item.header.toStdString());
        }
        return headers;
    }
};

// Reads the items afresh from the pane on each call, so the result reflects registrations made
// since the last one. Separators come through as the header "-".
Headers ToolBarHeaders(const MainRadioViewModel& pane) {
    Headers headers;
    for (const auto& item : pane.MainRadioMenuItems()) {
        headers.push_back(item.toMap().value(QStringLiteral("header")).toString().toStdString());
    }
    return headers;
}

// Runs the command of the tool-bar item with that header, as the menu's click does.
bool Click(const MainRadioViewModel& pane, const QString& header) {
    for (const auto& item : pane.MainRadioMenuItems()) {
        const auto map = item.toMap();
        if (map.value(QStringLiteral("header")).toString() == header) {
            // The map carries the command as a plain QObject pointer. A missing command, or an
            // object of another class, casts to null and is reported as false, just like an
            // unknown header.
            auto* command = qobject_cast<Command*>(map.value(QStringLiteral("command")).value<QObject*>());
            if (!command) {
                return false;
            }
            command->execute(map.value(QStringLiteral("parameter")));
            return true;
        }
    }
    return false;
}

class PaneMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell is set on the class, not on a pane, so it is in place before MakePane builds
        // one.
        MainRadioViewModel::SetApplicationShell(&shell_);
        Backend::Device first;
        first.type = "Tolvan";
        first.deviceType = Backend::DeviceType::IqDevice;
        first.displayName = "Tolvan";
        first.id = "tolvan-1";
        // Copies the type and device type, so the two devices differ just in display name and id.
        Backend::Device second = first;
        second.displayName = "Tolvan 2";
        second.id = "tolvan-2";
        backend_.devices = {first, second};
        // The host comes before the device controller, which is handed a raw pointer to it.
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
    }
    void TearDown() override {
        // Reverse of the order of creation: the pane holds pointers to the controller and the
        // host, and the controller to the host, so each user goes before what it points to.
        pane_.reset();
        path_.reset();
        host_.reset();
        // The class-wide pointer would otherwise outlive shell_, which dies with this test's
        // fixture.
        MainRadioViewModel::SetApplicationShell(nullptr);
    }

    // Kept apart from BindPane so that a test can register modules while the pane exists but has
    // no device controller yet.
    void MakePane() {
        pane_ = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{host_.get(), &globalSettings_, &palettes_});
    }
    void BindPane() {
        if (!pane_) {
            MakePane();
        }
        pane_->SetRadioDeviceController(path_.get());
        // The device list may fill in later, through the event loop. Tests that select by index
        // need both scripted devices present first.
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
        ASSERT_EQ(pane_->AvailableDevices().size(), 2);
    }
    size_t CallCount(const std::string& prefix) const { return backend_.CallsTo(prefix).size(); }

    ProbeShell shell_;
    ScriptedBackend backend_;
    models_test::InMemorySettingsStore store_;
    // Declaration order matters from here: members are built top to bottom, and the settings
    // provider takes store_, while the profile and palette controllers take the provider.
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainRadioViewModel> pane_;
};

TEST_F(PaneMenusTest, ModuleEntriesLandBetweenTheFixedItemsInRegistrationOrder) {
    ProbeMenuProvider timed, other;
    // One module registers before the pane is bound (as at start-up), one after.
    MakePane();
    host_->RegisterMenu(&timed, "Timed Recordings");
    BindPane();
    // toStdString yields UTF-8, so the ellipsis in the expected text has to be encoded as UTF-8
    // too for the comparison to hold.
    EXPECT_EQ(ToolBarHeaders(*pane_), (Headers{"Open IQ File\u2026", "Remote Devices", "Timed Recordings",
                                               "-", "Preferences", "-", "About Veltrix"}));
    // The native menu has its own layout: module entries follow the About item, and there are no
    // separators and no file entry.
    EXPECT_EQ(shell_.NativeHeaders(),
              (Headers{"About Veltrix", "Timed Recordings", "Remote Devices", "Preferences", "Quit"}));
    EXPECT_EQ(shell_.nativeMenu.back().keyGesture, QStringLiteral("Cmd+Q"));

    host_->RegisterMenu(&other, "Other");
    EXPECT_EQ(ToolBarHeaders(*pane_), (Headers{"Open IQ File\u2026", "Remote Devices", "Timed Recordings",
                                               "Other", "-", "Preferences", "-", "About Veltrix"}));
    EXPECT_EQ(shell_.NativeHeaders(), (Headers{"About Veltrix", "Timed Recordings", "Other", "Remote Devices",
                                               "Preferences", "Quit"}));

    // An entry's click runs the module that registered it, and only that one.
    ASSERT_TRUE(Click(*pane_, "Other"));
    EXPECT_EQ(other.runs, 1);
    EXPECT_EQ(timed.runs, 0);

    // Removing a text nobody registered changes nothing but still refreshes the native menu.
    const int updates = shell_.nativeMenuUpdates;
    host_->OnRequestRemoveFromMenu().Raise("Missing");
    EXPECT_EQ(shell_.nativeMenuUpdates, updates + 1);
    // Unchanged from the lists above: four fixed native items plus two modules make 6, and six
    // fixed tool-bar items, separators included, plus two make 8.
    EXPECT_EQ(shell_.NativeHeaders().size(), 6u);
    EXPECT_EQ(ToolBarHeaders(*pane_).size(), 8u);

    // Removal here goes by provider, not by text; the remaining entry moves up into the gap.
    host_->UnregisterMenu(&timed);
    EXPECT_EQ(ToolBarHeaders(*pane_), (Headers{"Open IQ File\u2026", "Remote Devices", "Other", "-",
                                               "Preferences", "-", "About Veltrix"}));
    EXPECT_EQ(shell_.NativeHeaders(),
              (Headers{"About Veltrix", "Other", "Remote Devices", "Preferences", "Quit"}));
}

TEST_F(PaneMenusTest, TheFixedItemsReachTheApplication) {
    BindPane();
    for (const char* header : {"Remote Devices", "Preferences", "About Veltrix"}) {
        ASSERT_TRUE(Click(*pane_, QString::fromLatin1(header))) << header;
    }
    // The native menu's Quit is the shared close command.
    shell_.nativeMenu.back().command->execute(shell_.nativeMenu.back().parameter);
    // The shell records "About" for the item headed "About Veltrix", so the two texts differ on
    // purpose.
    EXPECT_EQ(shell_.asked, (std::vector<std::string>{"Remote Devices", "Preferences", "About", "Quit"}));
}

TEST_F(PaneMenusTest, ACloseRequestQuitsOnlyAfterTheModulesCallHasReturned) {
    BindPane();
    host_->CloseApplication();
    // Nothing runs the event loop between the request and this check; a wait placed before it
    // would let the quit through.
    EXPECT_TRUE(shell_.asked.empty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shell_.asked.empty(); }, kWaitMs));
    // Every pane hears the request; one quit is what the application sees first.
    EXPECT_EQ(shell_.asked.front(), "Quit");
}

TEST_F(PaneMenusTest, ADeviceChangeRequestStartsStopsAndSelectsAsNeeded) {
    BindPane();
    struct Row {
        const char* what;
        bool startedBefore;
        int index;
        int selectedAfter;
        bool startedAfter;
        size_t opens;
    };
    // With two devices the valid indexes are 0 and 1, so 2 is the first beyond the end. Rejected
    // requests leave the selection at 0, where each row starts.
    const Row rows[] = {
        {"the selected device, stopped: it starts", false, 0, 0, true, 1},
        {"the selected device, running: nothing", true, 0, 0, true, 0},
        {"another device: stop, select, start", true, 1, 1, true, 1},
        {"beyond the list: nothing", true, 2, 0, true, 0},
        {"a negative index: nothing", false, -1, 0, false, 0},
    };
    // The rows share one pane and controller, so the running state carries over from one row to
    // the next and their order matters.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pane_->SetSelectedDeviceIndex(0);
        // Start is called whichever way the state differs, so it serves as a toggle: if the last
        // row finds the device still running, this call has to stop it.
        if (row.startedBefore != path_->Started()) {
            pane_->Start();
        }
        ASSERT_EQ(path_->Started(), row.startedBefore);
        // Drops the opens made while preparing the row, leaving those caused by the request.
        backend_.ClearCalls();
        host_->ChangeDevice(row.index);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !path_->StartPending(); }, kWaitMs));
        EXPECT_EQ(pane_->SelectedDeviceIndex(), row.selectedAfter);
        EXPECT_EQ(path_->Started(), row.startedAfter);
        // Tells a restart from no action where Started can't: rows two and three are both running
        // before and after, yet expect 0 and 1 opens.
        EXPECT_EQ(CallCount("OpenDevice("), row.opens);
    }
}

}  // namespace

}  // namespace pane_menus_test
