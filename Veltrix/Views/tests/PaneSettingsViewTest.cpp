// The receiver pane's settings views (Device and AGC pop-ups, Network Information and Display
// pop-ups, the right tool-bar group and the side bar) over a real pane view model and controller
// on the recording backend, driven with QTest input in an offscreen window.

#include <gtest/gtest.h>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <functional>
#include <memory>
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
#include "Veltrix/ViewModels/IApplicationShell.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"

// Declared at global scope, outside the unnamed namespace below, so that the names link to the
// modules' own registration functions.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_Themes();

namespace {

using device_test::ScriptedBackend;
using Backend = veltrix::ICoreRadioBackend;

// An upper bound in milliseconds, not a delay: qWaitFor returns as soon as its condition holds, so
// only a failing wait costs this much.
constexpr int kWaitMs = 20000;

// The settings views as the pane places them: the pop-ups at their toggles, the right group and
// the side bar.
constexpr const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Controls

ApplicationWindow {
    id: window
    width: 1400
    height: 1000
    visible: true
    property QtObject vm: null

    ToolBarToggleButton {
        id: deviceSettingsButton
        objectName: "DeviceSettingsButton"
        x: 10; y: 10
        DevicePopup { toggle: deviceSettingsButton; viewModel: window.vm }
    }
    ToolBarToggleButton {
        id: networkButton
        objectName: "NetworkInformationButton"
        x: 50; y: 10
        NetworkInfoPopup { toggle: networkButton; viewModel: window.vm }
    }
    ToolBarToggleButton {
        id: displayButton
        objectName: "DisplaySettingsButton"
        x: 90; y: 10
        DisplayPopup { toggle: displayButton; viewModel: window.vm }
    }
    ToolBarRight {
        objectName: "ToolBarRight"
        x: 500; y: 10
        viewModel: window.vm
    }
    SideBar {
        x: 1060; y: 60
        width: 320; height: 930
        viewModel: window.vm
    }
    ToolBarLeft {
        x: 10; y: 940
        viewModel: window.vm
    }
}
)";

// SetUp builds the controllers and the pane but no window. A test calls Show itself, so it can put
// the device or the pane into a state first and have the scene start from it.
class PaneSettingsViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The QML modules are linked statically; naming their registration keeps them in.
        using Registration = void (*)();
        // The array is volatile so that the stored addresses are not optimised away although
        // nothing reads them.
        static volatile Registration keep[] = {&qml_register_types_Veltrix,
                                               &qml_register_types_Veltrix_Controls,
                                               &qml_register_types_Veltrix_Themes};
        (void)keep;
    }

    // Fills the scripted backend before building the controller on it, then waits for the device
    // refresh to finish, so that a test starts from a settled device list.
    void SetUp() override {
        Backend::Device tuner;
        tuner.type = "Tolvan";
        tuner.deviceType = Backend::DeviceType::IqDevice;
        tuner.displayName = "Tolvan";
        tuner.id = "tolvan-1";
        // Assigned rather than appended: ThePpmBoxReadsTheCLocaleAndAnEmptyBoxMeansNone runs SetUp
        // again on the same backend_ and must start from one device again.
        backend_.devices = {tuner};
        backend_.script.supportsDiversity = true;
        backend_.script.supportsMultipleVrx = true;
        // The host comes first because path_ is given a raw pointer to it, and the pane is then
        // given pointers to both.
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        pane_ = MakePane(path_.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
    }
    // Tears down against the order of use: the window goes before the panes its bindings read, the
    // panes before the controllers they were given, and path_ before host_. A test without an
    // additional receiver has an empty vrxPane_, and resetting that does nothing.
    void TearDown() override {
        window_.reset();
        vrxPane_.reset();
        pane_.reset();
        path_.reset();
        host_.reset();
    }

    // Serves the main pane and an additional receiver's pane alike; the controller alone makes the
    // difference. host_ must exist already, and the controller has to outlive the pane.
    std::unique_ptr<MainRadioViewModel> MakePane(IRadioDeviceController* controller) {
        auto pane = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{host_.get(), &globalSettings_, &palettes_});
        pane->SetRadioDeviceController(controller);
        return pane;
    }

    // The scene over `pane` with every side-bar section open, shown and exposed.
    void Show(MainRadioViewModel* pane) {
        // The sections are opened on the view model before the scene is made, so they start open
        // and no test has to click its way to a control.
        for (auto open :
             {&MainRadioViewModel::SetDeviceExpanderOpen, &MainRadioViewModel::SetControlExpanderOpen,
              &MainRadioViewModel::SetAgcExpanderOpen, &MainRadioViewModel::SetAudioExpanderOpen,
              &MainRadioViewModel::SetBandsExpanderOpen, &MainRadioViewModel::SetOptionsExpanderOpen}) {
            (pane->*open)(true);
        }
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_);
        // The text comes from kScene; the URL only names it in error messages and serves as the
        // base for relative addresses.
        component.setData(kScene, QUrl(QStringLiteral("qrc:/pane-settings-test/Scene.qml")));
        // The pane goes in as an initial property, set before creation completes, so the views
        // need not start on the null default of vm and be switched over later. The caller owns the
        // object that comes back.
        QObject* made = component.createWithInitialProperties({{"vm", QVariant::fromValue<QObject*>(pane)}});
        ASSERT_NE(made, nullptr) << component.errorString().toStdString();
        // A root that is not a window makes the cast null, which the next assertion reports.
        window_.reset(qobject_cast<QQuickWindow*>(made));
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Starts through the pane but checks the controller, without waiting: the start has to take
    // effect before Start returns. Fatal assertions need a function returning void, hence no
    // result.
    void StartDevice() {
        pane_->Start();
        ASSERT_TRUE(path_->Started());
    }

    // Searches by QObject parentage, which also reaches pop-ups, since those are not items. A
    // missing name records a failure and gives null. Items without such a parent, as a repeater's
    // are, need CollectItems instead.
    QObject* Find(const char* name) {
        QObject* found = window_->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Null for an object that is not an item, such as a pop-up itself; those are read through Find
    // and their properties.
    QQuickItem* Item(const char* name) { return qobject_cast<QQuickItem*>(Find(name)); }
    // isVisible is the effective state: an item inside a hidden parent or a closed pop-up counts
    // as hidden whatever its own setting. A missing item reads as hidden, after Find has recorded
    // the failure.
    bool Visible(const char* name) {
        auto* item = Item(name);
        return item && item->isVisible();
    }
    // Effective as well: an item is disabled when a parent is, so a whole group switched off shows
    // in each of its controls.
    bool Enabled(const char* name) {
        auto* item = Item(name);
        return item && item->isEnabled();
    }
    // Writes the property instead of clicking, so the pointer is not involved and no other pop-up
    // sees a press outside itself. A pop-up may still be in its transition on return; WaitOpened
    // covers that.
    void SetOn(const char* toggle, bool on) {
        Find(toggle)->setProperty("checked", on);
        QCoreApplication::processEvents();
    }
    // The Device pop-up's height once its grid has laid out its rows.
    double PopupHeight() {
        // Layouts place their rows in the polish step, normally just before the next frame.
        // Forcing it here keeps the height from being the one before a row appeared or went.
        Item("DeviceSettingsGrid")->ensurePolished();
        return Item("DeviceSettingsPopupBorder")->implicitHeight();
    }
    // Qt reports a pop-up as opened only while it is visible and no enter or exit transition is
    // running, so this is still false while it fades in.
    bool Opened(const char* popup) { return Find(popup)->property("opened").toBool(); }
    // Waits for a pop-up's open (or closed) state, which follows its transitions.
    bool WaitOpened(const char* popup, bool opened) {
        return QTest::qWaitFor([&] { return Opened(popup) == opened; }, kWaitMs);
    }
    // A press and release at a point of an item, in the item's own coordinates.
    void ClickAt(QQuickItem* item, QPointF local) {
        // Scene coordinates are the window's coordinates, which QTest expects. The move comes
        // first so that the item under the pointer sees a hover before the press.
        const QPoint at = item->mapToScene(local).toPoint();
        QTest::mouseMove(window_.get(), at);
        QTest::mouseClick(window_.get(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    void ClickAt(const char* name) {
        auto* item = Item(name);
        ASSERT_NE(item, nullptr);
        ClickAt(item, QPointF(item->width() / 2, item->height() / 2));
    }
    // Drags the slider's handle to a fraction of its track (0 the left end, 1 the right end).
    void DragSliderTo(const char* name, double fraction) {
        // The fraction is a place on the track, not a value: on a reversed slider 0 gives the
        // largest value. The handle is gripped where it stands now, so a drag starts from the
        // current value.
        auto* slider = Item(name);
        ASSERT_NE(slider, nullptr);
        auto* handle = qvariant_cast<QQuickItem*>(slider->property("handle"));
        ASSERT_NE(handle, nullptr);
        const QPointF grip = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
        // The handle's centre cannot reach the track's ends; it stops half a handle inside the
        // padding. With width 200, padding 6 on both sides and a handle 20 wide, left is 16 and
        // span is 200 - 6 - 10 - 16 = 168, so a fraction of 0.5 lands at 100.
        const double left = slider->property("leftPadding").toDouble() + handle->width() / 2;
        const double span =
            slider->width() - slider->property("rightPadding").toDouble() - handle->width() / 2 - left;
        const QPointF target = slider->mapToScene(QPointF(left + span * fraction, slider->height() / 2));
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, grip.toPoint());
        // Several small moves, as a hand makes them, so that the slider passes its drag threshold
        // and follows. Step 10 is the target itself, where the button is then released.
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(window_.get(), (grip + (target - grip) * step / 10.0).toPoint());
        }
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, target.toPoint());
        QCoreApplication::processEvents();
    }

    // Order matters from here on: globalSettings_ is built on store_, and the two controllers
    // after it on globalSettings_. These plain members outlive a TearDown called by hand; only the
    // pointers below are rebuilt.
    ScriptedBackend backend_;
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainRadioViewModel> pane_;
    std::unique_ptr<MainRadioViewModel> vrxPane_;
    // Declared before window_, so the engine outlives the scene it made.
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

// One element's expected state. enabled is compared only when visible is true, so in a row such as
// {"IfGainText", false, true} the last value has no effect.
struct Expectation {
    const char* name;
    bool visible;
    bool enabled;
};

// Walks one pane through a series of states and compares the listed elements after each, with the
// Device and Display pop-ups open throughout.
TEST_F(PaneSettingsViewTest, EachStateShowsAndEnablesItsElements) {
    Show(pane_.get());
    const std::vector<Expectation> started = {
        {"SampleRateList", true, true},
        {"AntennaList", true, true},
        {"IfAgcSwitch", true, true},
        {"AGCSettingsButton", true, false},
        {"IFGainSlider", true, true},
        {"IfGainText", true, true},
        {"RFGainSlider", true, true},
        {"DiversitySwitch", true, true},
        {"FftSizeList", true, true},
        {"FFTRateSlider", true, true},
        {"ModeList", true, true},
        {"AudioDeviceList", true, true},
        {"SquelchThresholdSlider", true, false},
        {"TuningStepSizeList", true, false},
        {"NoiseBlankerSwitch", true, false},
        {"TouchControlsButton", true, true},
        {"BandsTabButton", true, true},
    };
    struct Step {
        const char* state;
        std::function<void()> apply;
        std::vector<Expectation> expected;
    };
    // The steps build on each other: each apply starts from the state the one before it left, so
    // they cannot be reordered or run alone.
    const std::vector<Step> steps = {
        {"stopped",
         [] {},
         {{"ModeList", true, false},
          {"AudioDeviceList", true, true},
          {"AgcSwitch", true, false},
          {"PowerDisplayList", true, false},
          {"WaterfallPaletteList", true, false}}},
        {"started",
         [this] {
             StartDevice();
             // What the scripted front end offers beyond its defaults.
             path_->SetHasMultipleAntennas(true);
             path_->SetHasBiasT(true);
             path_->SetSupportsDiversity(true);
             path_->SetSupportsPpmCorrection(true);
             path_->SetCanSetDisplayFftSize(true);
             // This is why TuningStepSizeList is expected visible but disabled in the started
             // list.
             pane_->SetTuningStepEnabled(false);
         },
         started},
        {"no exclusive control",
         [this] { path_->SetHaveExclusiveControl(false); },
         {{"SampleRateList", true, false},
          {"AntennaList", true, false},
          {"IfAgcSwitch", true, false},
          {"IFGainSlider", true, false},
          {"RFGainSlider", true, false},
          {"BiasTSwitch", true, false},
          {"DiversitySwitch", true, false},
          {"PpmCorrectionBox", true, false},
          {"AutoPpmCalibration", true, false},
          {"SideBarRfGainSlider", true, false},
          {"SideBarAntennaList", true, false}}},
        {"HDR on",
         [this] {
             // Undoes the step before, so that what is disabled now is due to HDR alone;
             // RFGainSlider being enabled again shows it.
             path_->SetHaveExclusiveControl(true);
             path_->SetHdrModeActive(true);
         },
         {{"IfAgcSwitch", true, false},
          {"AGCSettingsButton", true, false},
          {"IFGainSlider", true, false},
          {"IfGainText", false, true},
          {"RFGainSlider", true, true}}},
        {"device without the optional rows",
         [this] {
             path_->SetHdrModeActive(false);
             path_->SetHasMultipleAntennas(false);
             path_->SetHasBiasT(false);
             path_->SetSupportsDiversity(false);
         },
         {{"AntennaList", false, true},
          {"BiasTSwitch", false, true},
          {"DiversitySwitch", false, true},
          {"SideBarAntennaRow", false, true},
          {"IFGainSlider", true, true}}},
    };
    // Has to be on before the steps run, because they look at side-bar device rows such as
    // SideBarRfGainSlider and SideBarAntennaList.
    globalSettings_.SetShowSidebarDeviceControls(true);
    SetOn("DeviceSettingsButton", true);
    SetOn("DisplaySettingsButton", true);
    double fullHeight = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        step.apply();
        QCoreApplication::processEvents();
        for (const Expectation& e : step.expected) {
            EXPECT_EQ(Visible(e.name), e.visible) << e.name;
            if (e.visible) {
                EXPECT_EQ(Enabled(e.name), e.enabled) << e.name;
            }
        }
        // Taken with the optional rows switched on, while the last step switches antenna, bias-T
        // and diversity off. The comparison after the loop needs both heights.
        if (std::string(step.state) == "started") {
            fullHeight = PopupHeight();
        }
    }
    // The rows that went collapse: the Device pop-up shrank.
    EXPECT_LT(PopupHeight(), fullHeight);

    // The side bar's device section follows the preference while it is shown.
    EXPECT_TRUE(Visible("DeviceExpander"));
    // Neither a wait nor event processing follows: the section has to react within the setter's
    // own change notification.
    globalSettings_.SetShowSidebarDeviceControls(false);
    EXPECT_FALSE(Visible("DeviceExpander"));
    globalSettings_.SetShowSidebarDeviceControls(true);
    EXPECT_TRUE(Visible("DeviceExpander"));
}

TEST_F(PaneSettingsViewTest, AnAdditionalReceiversPaneShowsOnlyWhatItsReceiverOwns) {
    StartDevice();
    // The cast is needed for the concrete controller's Start; null would mean that no additional
    // receiver was made.
    auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    // Kept in the fixture rather than in a local, so that TearDown destroys this pane before
    // path_, which supplied its controller.
    vrxPane_ = MakePane(vrx);
    // With the preference on, a hidden DeviceExpander can only come from the kind of pane.
    globalSettings_.SetShowSidebarDeviceControls(true);
    Show(vrxPane_.get());
    SetOn("DisplaySettingsButton", true);
    // The pop-up must be open before the checks: in a closed one the FFT elements would be hidden
    // anyway and prove nothing.
    ASSERT_TRUE(WaitOpened("DisplayPopup", true));
    for (const char* hidden :
         {"DeviceExpander", "NoiseBlankerSwitch", "NoiseBlankerThresholdSlider", "BandsTabButton",
          "TouchControlsButton", "OtherActionsButton", "FftSizeList", "FftWindowList", "FFTRateSlider"}) {
        EXPECT_FALSE(Visible(hidden)) << hidden;
    }
    for (const char* shown : {"RefLevelSlider", "WaterfallGainSlider", "KeyPadTabButton", "ModeList"}) {
        EXPECT_TRUE(Visible(shown)) << shown;
    }
    // With the bands tab hidden, the tabs must not stay on index 0.
    EXPECT_EQ(Find("BandsKeyPadTabs")->property("currentIndex").toInt(), 1);
}

TEST_F(PaneSettingsViewTest, APopUpFollowsItsToggleAndAClickOutsideReleasesIt) {
    StartDevice();
    Show(pane_.get());
    SetOn("DisplaySettingsButton", true);
    ASSERT_TRUE(WaitOpened("DisplayPopup", true));
    EXPECT_TRUE(Visible("FftSizeList"));
    // A click far from the pop-up closes it and releases its toggle.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(700, 900));
    // The toggle has to be released along with the pop-up: left checked, the later click on it
    // would uncheck it and open nothing.
    ASSERT_TRUE(WaitOpened("DisplayPopup", false));
    EXPECT_FALSE(Find("DisplaySettingsButton")->property("checked").toBool());
    // The FFT lists are hidden while the pop-up is closed.
    EXPECT_FALSE(Item("FftSizeList")->property("visible").toBool());
    EXPECT_FALSE(Item("FftWindowList")->property("visible").toBool());

    // The toggle opens it again, by a click on the toggle.
    ClickAt("DisplaySettingsButton");
    ASSERT_TRUE(WaitOpened("DisplayPopup", true));
    EXPECT_TRUE(Find("DisplaySettingsButton")->property("checked").toBool());
}

TEST_F(PaneSettingsViewTest, TheAgcPopUpClosesAndReopensWithTheDevicePopUp) {
    StartDevice();
    // AGCSettingsButton is disabled while the device's AGC is off, and a click on it would then do
    // nothing.
    pane_->SetDeviceAgcEnable(true);
    Show(pane_.get());
    SetOn("DeviceSettingsButton", true);
    ASSERT_TRUE(WaitOpened("DevicePopup", true));
    ASSERT_TRUE(Enabled("AGCSettingsButton"));
    ClickAt("AGCSettingsButton");
    ASSERT_TRUE(WaitOpened("AGCPopup", true));

    SetOn("DeviceSettingsButton", false);
    ASSERT_TRUE(WaitOpened("DevicePopup", false));
    ASSERT_TRUE(WaitOpened("AGCPopup", false));
    // The AGC toggle stays checked while its pop-up is closed. That is what brings the AGC pop-up
    // back when the Device pop-up reopens.
    EXPECT_TRUE(Find("AGCSettingsButton")->property("checked").toBool());

    SetOn("DeviceSettingsButton", true);
    ASSERT_TRUE(WaitOpened("DevicePopup", true));
    EXPECT_TRUE(WaitOpened("AGCPopup", true));
}

TEST_F(PaneSettingsViewTest, TheReversedIfGainSliderWritesWholeReductions) {
    StartDevice();
    Show(pane_.get());
    SetOn("DeviceSettingsButton", true);
    ASSERT_TRUE(WaitOpened("DevicePopup", true));
    // Left end: the largest reduction; right end: the smallest.
    DragSliderTo("IFGainSlider", 0.0);
    EXPECT_EQ(path_->IfGr(), 59u);
    DragSliderTo("IFGainSlider", 1.0);
    EXPECT_EQ(path_->IfGr(), 20u);
    DragSliderTo("IFGainSlider", 0.5);
    // Halfway between 59 and 20 is 39.5, so 39 or 40 is expected; the bounds 38 and 41 leave room
    // for the handle landing on a whole pixel.
    const uint middle = path_->IfGr();
    EXPECT_GE(middle, 38u);
    EXPECT_LE(middle, 41u);
    // 79 is 59 + 20, so the text mirrors the reduction within its range: 59 reads as 20 and 20 as
    // 59, and the number grows towards the right end.
    EXPECT_EQ(Find("IfGainText")->property("text").toString(), QString::number(79 - middle));
    // A value the device refuses leaves the slider where the device is.
    pane_->SetIfGr(70);
    // 70 lies outside the 20 to 59 the slider covers, so the earlier value must survive in the
    // controller and in the slider.
    EXPECT_EQ(path_->IfGr(), middle);
    EXPECT_EQ(Find("IFGainSlider")->property("value").toDouble(), static_cast<double>(middle));

    // The RF gain runs reversed too: the right end is the lowest LNA state.
    DragSliderTo("RFGainSlider", 1.0);
    EXPECT_EQ(path_->LnaState(), 0u);
}

TEST_F(PaneSettingsViewTest, AnAntennaIsChosenByName) {
    StartDevice();
    Show(pane_.get());
    SetOn("DeviceSettingsButton", true);
    ASSERT_TRUE(WaitOpened("DevicePopup", true));
    auto* list = Find("AntennaList");
    // The user's choice, as the list reports it.
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "activated", Q_ARG(int, 2)));
    EXPECT_EQ(pane_->SelectedAntenna(), "Antenna C");
    // The signal was raised on the pop-up's list, so the side bar's list can only have followed
    // through the view model.
    EXPECT_EQ(Find("SideBarAntennaList")->property("currentIndex").toInt(), 2);
}

TEST_F(PaneSettingsViewTest, ThePpmBoxReadsTheCLocaleAndAnEmptyBoxMeansNone) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Set before the scene is built, so that the box is created under this locale. German
        // writes a decimal comma, yet "1.5" must still be read as 1.5 and shown as "1.500".
        QLocale::setDefault(locale);
        // The framework has already run SetUp once for this test; that set is dropped and a new
        // one built for each locale.
        TearDown();
        SetUp();
        StartDevice();
        path_->SetSupportsPpmCorrection(true);
        Show(pane_.get());
        SetOn("DeviceSettingsButton", true);
        ASSERT_TRUE(WaitOpened("DevicePopup", true));
        auto* box = Item("PpmCorrectionBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("text").toString(), "0.000");
        box->forceActiveFocus();
        // Selecting everything makes the typed text replace "0.000" instead of joining it.
        QTest::keySequence(window_.get(), QKeySequence::SelectAll);
        for (const char c : std::string("1.5")) {
            QTest::keyClick(window_.get(), c);
        }
        QTest::keyClick(window_.get(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(path_->Model().DevicePpmCorrection(), 1.5);
        EXPECT_EQ(box->property("text").toString(), "1.500");

        QTest::keySequence(window_.get(), QKeySequence::SelectAll);
        QTest::keyClick(window_.get(), Qt::Key_Backspace);
        QTest::keyClick(window_.get(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(path_->Model().DevicePpmCorrection(), 0.0);
    }
    // The default locale belongs to the whole process and would otherwise carry over into the
    // tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(PaneSettingsViewTest, TheVolumeAtZeroMutesAndRaisedAgainUnmutes) {
    StartDevice();
    Show(pane_.get());
    DragSliderTo("VolumeSlider", 0.0);
    EXPECT_EQ(pane_->AudioVolumePercent(), 0u);
    EXPECT_TRUE(pane_->AudioMuteEnabled());
    EXPECT_EQ(Find("MuteButton")->property("iconKey").toString(), "fa-thin fa-volume-mute");
    DragSliderTo("VolumeSlider", 1.0);
    // The slider's right end stands for 50 percent, not 100.
    EXPECT_EQ(pane_->AudioVolumePercent(), 50u);
    EXPECT_FALSE(pane_->AudioMuteEnabled());
    EXPECT_EQ(Find("MuteButton")->property("iconKey").toString(), "fa-thin fa-volume-up");
}

TEST_F(PaneSettingsViewTest, WaterfallGainWritesTheContrastMember) {
    StartDevice();
    Show(pane_.get());
    SetOn("DisplaySettingsButton", true);
    ASSERT_TRUE(WaitOpened("DisplayPopup", true));
    // Remembered before the drag, to show that the slider named for gain leaves the gain member
    // alone. The two are crossed: WaterfallGainSlider writes the contrast, and
    // WaterfallContrastSlider the gain.
    const uint gain = pane_->DisplayWaterfallGain();
    DragSliderTo("WaterfallGainSlider", 1.0);
    EXPECT_EQ(pane_->DisplayWaterfallContrast(), 100u);
    EXPECT_EQ(pane_->DisplayWaterfallGain(), gain);
    DragSliderTo("WaterfallContrastSlider", 0.0);
    EXPECT_EQ(pane_->DisplayWaterfallGain(), 0u);
}

TEST_F(PaneSettingsViewTest, TheRightGroupRunsItsCommandsAndTheMenuItsItems) {
    StartDevice();
    Show(pane_.get());
    const uint zoom = pane_->ViewZoom();
    // The zoom is checked by the value the signal carries, one more than the current one, and by
    // its being sent exactly once.
    QSignalSpy zoomed(pane_.get(), &MainRadioViewModel::OnZoomChanged);
    ClickAt("ZoomInButton");
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toInt(), static_cast<int>(zoom) + 1);
    // The same button hides the side bar and brings it back, so the two clicks must end where they
    // began.
    ClickAt("HidePanelButton");
    EXPECT_EQ(pane_->SidebarIsVisible(), false);
    ClickAt("HidePanelButton");
    EXPECT_EQ(pane_->SidebarIsVisible(), true);
}

// The application as the pane's menu reaches it: what it was asked to open.
class AskedShell : public IApplicationShell {
public:
    // Kept in the order of the calls, so a command that ran twice or a stray one shows up in the
    // comparison too.
    std::vector<std::string> asked;
    // Leaves no entry, so a menu handed to the shell does not disturb what the test compares.
    void SetNativeMenu(const std::vector<NativeMenuItem>&) override {}
    void OpenServerListDialog() override { asked.push_back("Remote Devices"); }
    void OpenGlobalSettingsDialog() override { asked.push_back("Preferences"); }
    void OpenAboutDialog() override { asked.push_back("About"); }
    void Quit() override { asked.push_back("Quit"); }
};

// Every item below `item` in the scene, the pop-ups' overlay included.
void CollectItems(QQuickItem* item, std::vector<QQuickItem*>& out) {
    // A parent comes before its children and siblings keep their order, which lets the entries
    // found be compared with the menu's own order.
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        CollectItems(child, out);
    }
}

TEST_F(PaneSettingsViewTest, OtherActionsShowsThePanesMenuAndItsPreferencesEntryOpensTheDialog) {
    AskedShell shell;
    // The shell is shared by all panes and is a local here, so it is taken out again at the end of
    // the test, before it goes out of scope.
    MainRadioViewModel::SetApplicationShell(&shell);
    Show(pane_.get());
    ClickAt("OtherActionsButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find("OtherPopup")->property("opened").toBool(); }, kWaitMs));

    std::vector<std::string> expected;
    for (const QVariant& entry : pane_->MainRadioMenuItems()) {
        const QVariantMap item = entry.toMap();
        // Separators carry no header to compare, so they are left out of the expected list.
        if (!item.value("separator").toBool()) {
            expected.push_back(item.value("header").toString().toStdString());
        }
    }
    // Without this, an empty menu would match an empty scene.
    ASSERT_FALSE(expected.empty());
    std::vector<QQuickItem*> items;
    CollectItems(window_->contentItem(), items);
    std::vector<std::string> shown;
    QQuickItem* preferences = nullptr;
    for (QQuickItem* item : items) {
        if (item->objectName().startsWith("MenuEntry") && item->isVisible()) {
            shown.push_back(item->property("text").toString().toStdString());
            if (shown.back() == "Preferences") {
                preferences = item;
            }
        }
    }
    EXPECT_EQ(shown, expected);
    ASSERT_NE(preferences, nullptr);
    ClickAt(preferences, QPointF(preferences->width() / 2, preferences->height() / 2));
    EXPECT_EQ(shell.asked, (std::vector<std::string>{"Preferences"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Find("OtherPopup")->property("opened").toBool(); }, kWaitMs));
    EXPECT_FALSE(Find("OtherActionsButton")->property("checked").toBool());
    MainRadioViewModel::SetApplicationShell(nullptr);
}

}  // namespace

// Holds a refresh halfway, so that the placeholder can be seen for certain, then lets it finish
// with a second device in the list.
TEST_F(PaneSettingsViewTest, TheDeviceListShowsTheDevicesARefreshFound) {
    Show(pane_.get());
    auto* list = Item("DeviceList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("displayText").toString(), QStringLiteral("Tolvan"));

    Backend::Device file;
    file.type = "FILE";
    file.deviceType = Backend::DeviceType::IqDevice;
    file.displayName = "IQ File";
    backend_.devices.push_back(file);
    std::atomic<bool> listed{false};
    // Blocks the listing until the flag turns true. The test keeps processing events meanwhile, so
    // the hook has to run on another thread. If the flag is already true, wait returns at once.
    backend_.beforeDeviceList = [&] { listed.wait(false); };
    pane_->RefreshDeviceList();
    // Not a fatal assertion on purpose: leaving the test here would skip the release below and
    // keep the listing blocked.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list->property("displayText").toString() == QStringLiteral("Refreshing..."); },
        kWaitMs));
    // The flag is stored before the notification because wait checks the value again on waking and
    // would go back to sleep on false.
    listed = true;
    listed.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
    // The list the refresh found, not its "Refreshing..." placeholder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("count").toInt() == 2; }, kWaitMs));
    // The added device comes second and must not take over the selection.
    EXPECT_EQ(list->property("displayText").toString(), QStringLiteral("Tolvan"));
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
}
