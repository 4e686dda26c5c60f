// The panes a receiver pane makes in the dock layout: additional receivers of its device path and
// the second tuner of a dual-tuner entry, over real controllers on the recording backend and the
// shell's real dock factory.

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/tests/PaneTestSupport.h"

namespace {

using device_test::ScriptedBackend;
using Backend = veltrix::ICoreRadioBackend;

// Upper bound for each `qWaitFor` in this file. The wait returns as soon as its condition holds,
// so only a failing test spends the whole 20 seconds.
constexpr int kWaitMs = 20000;
// The two indexes are positions in `backend_.devices` as `SetUp` fills it, and
// `SetSelectedDeviceIndex` is called with them. Reordering that list means changing these as well.
constexpr int kPlainTuner = 0;
constexpr int kDualTuner = 1;

// The shell's store, keeping the last stored dock layout.
class LayoutKeepingStore final : public IShellStore {
public:
    // Stays empty until the first `SetDockWindowConfig`, and each later call replaces it. A test
    // that searches it for absent text has to check first that it is not empty, or the search
    // would pass with nothing stored.
    std::string storedLayout;

    // The getters return fixed text whatever was stored before, so a layout saved by a test is not
    // read back into the window under test.
    std::string GetDockWindowConfig() override { return "null"; }
    void SetDockWindowConfig(const std::string& text, const std::string&) override { storedLayout = text; }
    std::string GetApplicationWindowConfig() override { return "null"; }
    void SetApplicationWindowConfig(const std::string&) override {}
    void SetApplicationStateConfig(const std::string&) override {}
    std::string GetBuildHash() override { return "test"; }
    void SetAudioMasterMute(bool) override {}
};

// Builds the object graph from the bottom up: services, module host, device path, then the window,
// whose layout calls back to create the main pane. Tests act on `main_` and observe the result in
// three places: the dock nodes found through the factory, the receiver counts of the device paths,
// and the router's source list. Each test begins with the path started on the plain tuner.
class AdditionalReceiverPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Backend::Device tuner;
        tuner.type = "Tolvan";
        tuner.deviceType = Backend::DeviceType::IqDevice;
        tuner.displayName = "Tolvan";
        tuner.id = "tolvan-1";
        // Copied from the first entry, so the two differ only in display name, id and the
        // second-receiver flag. A difference in behaviour between them therefore comes from that
        // flag.
        Backend::Device duo = tuner;
        duo.displayName = "Tolvan Duo";
        duo.id = "tolvan-duo";
        duo.hasSecondaryReceiver = true;
        backend_.devices = {tuner, duo};
        // The host comes first because both the device path and the main pane are given its raw
        // pointer.
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        // The main pane is bound into the layout's main node, as the application does it.
        window_ = std::make_unique<MainWindowViewModel>(MainWindowViewModel::Services{
            .store = shellStore_,
            .layoutProvider = layout_,
            .bindReceiverPane =
                [this](ReceiverPaneNode& node) {
                    // This runs inside the window's constructor, so `path_` and `host_` must
                    // already be set, while `window_` itself is still null. That is why the dock
                    // factory and the window are handed to the pane only afterwards.
                    auto pane = std::make_shared<MainRadioViewModel>(
                        MainRadioViewModel::Services{host_.get(), &globalSettings_, &palettes_});
                    pane->SetId("MainSP");
                    pane->SetTitle("Primary SP");
                    pane->SetRadioDeviceController(path_.get());
                    // `main_` is a plain pointer without ownership. The pane is kept alive by the
                    // shared pointer in the node's `Binding`, so `main_` is good only as long as
                    // the pane is held there.
                    main_ = pane.get();
                    node.Binding = pane;
                },
        });
        // Confirms that the constructor really called the binding callback. A fatal failure here
        // also keeps the test body from running with a null `main_`.
        ASSERT_NE(main_, nullptr);
        main_->SetDockFactory(&Factory());
        main_->SetMainWindowViewModel(window_.get());
        // `qWaitFor` keeps the event loop turning while it polls, so the device refresh can
        // finish. The pane is started only once the device list is complete.
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
        main_->Start();
        ASSERT_TRUE(path_->Started());
    }
    void TearDown() override {
        // Torn down in the reverse of the building order: the window goes before the path and the
        // path before the host, because each was built on raw pointers to the ones released after
        // it.
        window_.reset();
        path_.reset();
        host_.reset();
    }

    DeviceDockFactory& Factory() { return window_->DockFactory(); }

    // The pane shown under `id`, or null.
    MainRadioViewModel* PaneAt(const std::string& id) {
        // Both casts pass null through, so one null result covers three cases: no node with this
        // id, a node of another kind, and a node bound to something other than a
        // `MainRadioViewModel`.
        auto* node = dynamic_cast<ReceiverPaneNode*>(Factory().Locate(id));
        return node ? dynamic_cast<MainRadioViewModel*>(node->Binding.get()) : nullptr;
    }
    std::vector<std::string> PaneIds(const std::string& prefix) {
        std::vector<DockNode*> found;
        Factory().FindDocksByPrefix(prefix, found);
        std::vector<std::string> ids;
        for (DockNode* item : found) {
            // The unchecked cast relies on the prefix matching pane nodes only, so pass pane
            // prefixes here. A node without an id yields an empty string, which keeps the number
            // of results equal to the number of nodes.
            ids.push_back(static_cast<DockPaneNode*>(item)->Id.value_or(""));
        }
        return ids;
    }
    // The user closes the pane's tab.
    void CloseTab(const std::string& id) {
        // Goes through the layout mirror, where other tests call `Close` or `OnClose` on the pane
        // directly. The assertion leaves only this helper; the calling test carries on after a
        // missing node.
        DockNode* node = Factory().Locate(id);
        ASSERT_NE(node, nullptr) << id;
        window_->LayoutMirror().ClosePane(*node);
    }
    // The second device path, as its pane holds it.
    RadioDeviceController* SecondPath() {
        // Null both when there is no second-tuner pane and when its controller is of another type.
        // It is looked up anew on each call, so a device change cannot leave a test with an
        // outdated pointer.
        MainRadioViewModel* pane = PaneAt("SecondarySP");
        return pane ? dynamic_cast<RadioDeviceController*>(pane->Controller()) : nullptr;
    }
    bool RouterKnows(const std::string& name) const {
        const auto sources = router_.AvailableSources();
        return std::find(sources.begin(), sources.end(), name) != sources.end();
    }

    // Declaration order matters in this block: the settings provider is built on `store_`, and the
    // profiles and palettes on `globalSettings_`. Members are destroyed in reverse, so each goes
    // before what it was built on.
    ScriptedBackend backend_;
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    LayoutKeepingStore shellStore_;
    pane_test::MainColumnOnTheLeft layout_;
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainWindowViewModel> window_;
    MainRadioViewModel* main_ = nullptr;
};

TEST_F(AdditionalReceiverPanesTest, AddVrxPlacesAClosableStartedPaneAndClosingItFreesTheIdentifier) {
    const int usb = MainRadioViewModel::DemodulatorToIndex(Demodulator::USB);
    // Mode and filter are chosen before the receiver is added, so the checks below can show that
    // it starts from the main pane's choices.
    main_->SetDemodulatorIndex(usb);
    main_->SetFilterSizeItem(QStringLiteral("2.8K"));
    // Ties the text "2.8K" to 2800 Hz at the controller, so the later comparisons are about a
    // value that really took effect.
    ASSERT_EQ(path_->FilterBandwidth(), 2800u);

    main_->AddVrxCommand()->execute({});
    // The id is built from the owner's pane id and the receiver's number: owner `MainSP` and
    // number 0 give `VRX-MainSP-VRX0`. The title follows the same pattern with the owner's title.
    MainRadioViewModel* vrxPane = PaneAt("VRX-MainSP-VRX0");
    ASSERT_NE(vrxPane, nullptr);
    // The added receiver starts on the main one's choices and then goes its own way in its own
    // pane; the main pane keeps showing what its receiver runs.
    EXPECT_EQ(vrxPane->DemodulatorIndex(), usb);
    vrxPane->SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    vrxPane->SetFilterSizeItem(QStringLiteral("6K"));
    EXPECT_EQ(vrxPane->FilterSizeItem(), QStringLiteral("6K"));
    EXPECT_EQ(main_->DemodulatorIndex(), usb);
    EXPECT_EQ(main_->FilterSizeItem(), QStringLiteral("2.8K"));
    EXPECT_EQ(path_->Demodulator(), Demodulator::USB);
    EXPECT_EQ(path_->FilterBandwidth(), 2800u);
    EXPECT_EQ(vrxPane->Title(), "Primary SP - VRX0");
    EXPECT_EQ(vrxPane->VirtualReceiverOwner(), main_);
    EXPECT_EQ(vrxPane->DockFactory(), &Factory());
    EXPECT_EQ(vrxPane->MainWindowViewModel(), window_.get());
    auto* node = static_cast<DockPaneNode*>(Factory().Locate("VRX-MainSP-VRX0"));
    EXPECT_TRUE(node->CanClose);
    auto* vrx = dynamic_cast<VirtualReceiverController*>(vrxPane->Controller());
    ASSERT_NE(vrx, nullptr);
    EXPECT_TRUE(vrx->ReceiverStarted());
    EXPECT_EQ(path_->VirtualReceiverCount(), 1u);
    // The dock host shows the new layout once the event loop turns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* root = qobject_cast<DockItem*>(window_->Layout());
            return root && root->Node().IsDock() && Factory().FindOwner(node) != nullptr;
        },
        kWaitMs));

    // Number 0 is taken, so this one becomes VRX1. Closing VRX0 then leaves a count of 1 with only
    // VRX1 in use, and the next receiver gets 0 again, not 2.
    main_->AddVirtualReceiver();
    EXPECT_NE(PaneAt("VRX-MainSP-VRX1"), nullptr);
    CloseTab("VRX-MainSP-VRX0");
    EXPECT_EQ(PaneAt("VRX-MainSP-VRX0"), nullptr);
    EXPECT_EQ(path_->VirtualReceiverCount(), 1u);
    EXPECT_EQ(Factory().FindOwner(node), nullptr);
    // The freed identifier is the lowest again.
    main_->AddVirtualReceiver();
    EXPECT_NE(PaneAt("VRX-MainSP-VRX0"), nullptr);
    EXPECT_EQ(path_->VirtualReceiverCount(), 2u);
}

TEST_F(AdditionalReceiverPanesTest, ATenthReceiverAddsNothingAndAVrxPaneAddsNone) {
    // Ten requests, nine receivers: numbers 0 to 8 are handed out and the tenth call returns
    // without throwing or adding a pane.
    for (int i = 0; i < 10; ++i) {
        main_->AddVirtualReceiver();
    }
    EXPECT_EQ(path_->VirtualReceiverCount(), 9u);
    EXPECT_EQ(PaneIds("VRX-").size(), 9u);
    EXPECT_NE(PaneAt("VRX-MainSP-VRX8"), nullptr);

    MainRadioViewModel* vrxPane = PaneAt("VRX-MainSP-VRX3");
    ASSERT_NE(vrxPane, nullptr);
    // Written as try and catch because the message is checked as well as the type. `ADD_FAILURE`
    // is reached only when nothing was thrown.
    try {
        vrxPane->AddVirtualReceiver();
        ADD_FAILURE() << "an additional receiver made another";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Receiver must be main receiver");
    }
}

TEST_F(AdditionalReceiverPanesTest,
       ADualTunerEntryBringsTheSecondTunerPaneAndADeviceChangeTakesEverythingAway) {
    // Added before the device change so that there is a receiver pane for the change to remove.
    main_->AddVirtualReceiver();
    // Selecting the entry is enough to create the second-tuner pane; it is already there before
    // the path is started again.
    main_->SetSelectedDeviceIndex(kDualTuner);
    // The device change took the first entry's receiver pane away.
    EXPECT_TRUE(PaneIds("VRX-").empty());
    EXPECT_EQ(path_->VirtualReceiverCount(), 0u);
    MainRadioViewModel* second = PaneAt("SecondarySP");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Title(), "Secondary SP");
    EXPECT_FALSE(static_cast<DockPaneNode*>(Factory().Locate("SecondarySP"))->CanClose);
    ASSERT_NE(SecondPath(), nullptr);
    EXPECT_TRUE(SecondPath()->IsSecondaryDevice());
    EXPECT_TRUE(RouterKnows("Secondary SP"));
    // A second-tuner pane keeps no device list of its own.
    EXPECT_TRUE(second->AvailableDevices().isEmpty());

    // One start on the main pane is expected to bring up both paths. The receivers below are added
    // only after both report that they run.
    main_->Start();
    ASSERT_TRUE(path_->Started());
    ASSERT_TRUE(SecondPath()->Started());
    main_->AddVirtualReceiver();
    second->AddVirtualReceiver();
    second->AddVirtualReceiver();
    // Numbering is kept per owner: the main pane and the second-tuner pane both begin at 0, and
    // the owner's id in the middle keeps the pane ids distinct.
    EXPECT_EQ(PaneIds("VRX-MainSP"), (std::vector<std::string>{"VRX-MainSP-VRX0"}));
    EXPECT_EQ(PaneIds("VRX-SecondarySP"),
              (std::vector<std::string>{"VRX-SecondarySP-VRX0", "VRX-SecondarySP-VRX1"}));
    EXPECT_EQ(PaneAt("VRX-SecondarySP-VRX1")->Title(), "Secondary SP - VRX1");
    EXPECT_EQ(SecondPath()->VirtualReceiverCount(), 2u);

    main_->SetSelectedDeviceIndex(kPlainTuner);
    EXPECT_TRUE(PaneIds("VRX-").empty());
    EXPECT_EQ(Factory().Locate("SecondarySP"), nullptr);
    EXPECT_EQ(path_->VirtualReceiverCount(), 0u);
    EXPECT_FALSE(RouterKnows("Secondary SP"));

    // And back: the second tuner comes again, exactly once.
    main_->SetSelectedDeviceIndex(kDualTuner);
    EXPECT_NE(PaneAt("SecondarySP"), nullptr);
    try {
        // Selecting the dual tuner already made the pane, so asking for it again by hand must
        // throw instead of making a duplicate.
        main_->AddSecondaryDevice();
        ADD_FAILURE() << "a second second-tuner pane was made";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Secondary device window should be null");
    }
}

TEST_F(AdditionalReceiverPanesTest, ClosingASecondTunerReceiverPaneLeavesTheMainPathsReceiversAlone) {
    main_->SetSelectedDeviceIndex(kDualTuner);
    main_->Start();
    MainRadioViewModel* second = PaneAt("SecondarySP");
    ASSERT_NE(second, nullptr);
    main_->AddVirtualReceiver();
    main_->AddVirtualReceiver();
    second->AddVirtualReceiver();
    MainRadioViewModel* secondVrx = PaneAt("VRX-SecondarySP-VRX0");
    ASSERT_NE(secondVrx, nullptr);
    // Fetched before the other pane is closed, so the later check concerns this same receiver and
    // not a replacement under the same id.
    auto* mainVrx = dynamic_cast<VirtualReceiverController*>(PaneAt("VRX-MainSP-VRX1")->Controller());
    ASSERT_NE(mainVrx, nullptr);

    secondVrx->Close();
    EXPECT_EQ(PaneIds("VRX-MainSP"), (std::vector<std::string>{"VRX-MainSP-VRX0", "VRX-MainSP-VRX1"}));
    EXPECT_EQ(path_->VirtualReceiverCount(), 2u);
    EXPECT_EQ(SecondPath()->VirtualReceiverCount(), 1u);
    EXPECT_TRUE(mainVrx->ReceiverStarted());
    // The main path's next receiver still gets the lowest free identifier after its two.
    main_->AddVirtualReceiver();
    EXPECT_NE(PaneAt("VRX-MainSP-VRX2"), nullptr);

    // The second tuner's own close takes only its receivers.
    second->RemoveChildVirtualReceivers();
    // The main path keeps three receivers: its first two and the VRX2 added just above.
    EXPECT_TRUE(PaneIds("VRX-SecondarySP").empty());
    EXPECT_EQ(SecondPath()->VirtualReceiverCount(), 0u);
    EXPECT_EQ(path_->VirtualReceiverCount(), 3u);
}

TEST_F(AdditionalReceiverPanesTest, TheStoredLayoutHoldsNeitherReceiverNorSecondTunerPanes) {
    main_->SetSelectedDeviceIndex(kDualTuner);
    main_->Start();
    main_->AddVirtualReceiver();
    PaneAt("SecondarySP")->AddVirtualReceiver();
    window_->CloseLayout();
    // Guards the two checks for absent text below, which an empty string would satisfy.
    ASSERT_FALSE(shellStore_.storedLayout.empty());
    // The quotes make this match the whole id. Without them the text would also be found inside
    // `VRX-MainSP-VRX0`.
    EXPECT_NE(shellStore_.storedLayout.find("\"MainSP\""), std::string::npos);
    EXPECT_EQ(shellStore_.storedLayout.find("VRX-"), std::string::npos);
    EXPECT_EQ(shellStore_.storedLayout.find("SecondarySP"), std::string::npos);
    EXPECT_FALSE(path_->Opened());
}

TEST_F(AdditionalReceiverPanesTest, ClosingAReceiverPaneWithoutOwnerIsRefusedAndTheTabStays) {
    main_->AddVirtualReceiver();
    MainRadioViewModel* vrxPane = PaneAt("VRX-MainSP-VRX0");
    ASSERT_NE(vrxPane, nullptr);
    // Without an owner the pane has nobody to hand its receiver back to, so `OnClose` throws. When
    // the tab is closed instead, the exception must not escape, and both the pane and its receiver
    // stay.
    vrxPane->SetVirtualReceiverOwner(nullptr);
    EXPECT_THROW(vrxPane->OnClose(), std::logic_error);
    CloseTab("VRX-MainSP-VRX0");
    EXPECT_NE(PaneAt("VRX-MainSP-VRX0"), nullptr);
    EXPECT_EQ(path_->VirtualReceiverCount(), 1u);
}

}  // namespace
