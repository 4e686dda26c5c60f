// A settings pop-up fades while one of its sliders moves: the pane's view with its real pop-ups
// and sliders, the fade timer's tick called by hand.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickItem>

#include <optional>

#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "testing/PaneHarness.h"
#include "testing/TempHome.h"

namespace {

using veltrix::testing::PaneHarness;

constexpr double kFaded = MainRadioView::FadedOpacity;
constexpr double kRestored = MainRadioView::RestoredOpacity;

class PopupFadeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_.emplace();
        home_->RouteAlsaToNull();
    }
    static void TearDownTestSuite() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        home_.reset();
    }
    void SetUp() override { harness_.emplace(QSize(1400, 800)); }
    void TearDown() override {
        // A harness that failed to come up (no engine library) has nothing to wait for; reading it
        // would crash the program and lose every test after this one.
        if (!harness_) {
            return;
        }
        // The device list is refreshed on a pooled thread that must not outlive the engine.
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Pane().RefreshDevicesComplete(); }));
        harness_.reset();
    }

    QObject* Named(const char* name) {
        QObject* found = harness_->View().findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    double Opacity(const char* border) { return Named(border)->property("opacity").toDouble(); }
    void SetOn(const char* toggle, bool on) { Named(toggle)->setProperty("checked", on); }
    bool Opened(const char* popup) {
        return PaneHarness::WaitFor([&] { return Named(popup)->property("opened").toBool(); });
    }
    // Moves a slider to another value, as a binding or the user would.
    void Nudge(const char* slider) {
        QObject* item = Named(slider);
        const double from = item->property("from").toDouble(), to = item->property("to").toDouble();
        const double value = item->property("value").toDouble();
        item->setProperty("value", value == from ? to : from);
    }

    static inline std::optional<veltrix::testing::TempHome> home_;
    std::optional<PaneHarness> harness_;
};

TEST_F(PopupFadeTest, TheLastFadedPopUpComesBackAtTheTickAndAClosedOneNeverFades) {
    // A change while the pop-ups are closed fades nothing.
    Nudge("SetPointSlider");
    Nudge("RFGainSlider");
    Nudge("RefLevelSlider");
    EXPECT_EQ(Opacity("AGCSettingsPopupBorder"), kRestored);
    EXPECT_EQ(Opacity("DeviceSettingsPopupBorder"), kRestored);
    EXPECT_EQ(Opacity("DisplaySettingsPopupBorder"), kRestored);
    EXPECT_FALSE(harness_->View().MenuFadeTimer().isActive());

    SetOn("DeviceSettingsButton", true);
    ASSERT_TRUE(Opened("DevicePopup"));
    SetOn("AGCSettingsButton", true);
    ASSERT_TRUE(Opened("AGCPopup"));

    // AGC, then Device within one interval: both fade; the tick restores only the Device one.
    Nudge("AGCAttackSlider");
    EXPECT_EQ(Opacity("AGCSettingsPopupBorder"), kFaded);
    EXPECT_TRUE(harness_->View().MenuFadeTimer().isActive());
    // The RF gain's range is empty on a device not yet open: its change comes as the slider
    // would report it.
    harness_->View().Device_ValueChanged(Named("RFGainSlider"));
    EXPECT_EQ(Opacity("DeviceSettingsPopupBorder"), kFaded);
    EXPECT_EQ(harness_->View().PopupName(), "Device");
    harness_->View().Timer_Tick();
    EXPECT_EQ(Opacity("DeviceSettingsPopupBorder"), kRestored);
    EXPECT_EQ(Opacity("AGCSettingsPopupBorder"), kFaded);
    EXPECT_FALSE(harness_->View().MenuFadeTimer().isActive());
    Nudge("AGCDecaySlider");
    harness_->View().Timer_Tick();
    EXPECT_EQ(Opacity("AGCSettingsPopupBorder"), kRestored);

    // The IF gain moved while its slider is disabled (the IF AGC moves it) fades nothing.
    harness_->Pane().SetDeviceAgcEnable(true);
    ASSERT_FALSE(Named("IFGainSlider")->property("enabled").toBool());
    Nudge("IFGainSlider");
    EXPECT_EQ(Opacity("DeviceSettingsPopupBorder"), kRestored);
    EXPECT_FALSE(harness_->View().MenuFadeTimer().isActive());

    SetOn("DisplaySettingsButton", true);
    ASSERT_TRUE(Opened("DisplayPopup"));
    Nudge("WaterfallGainSlider");
    EXPECT_EQ(Opacity("DisplaySettingsPopupBorder"), kFaded);
    harness_->View().Timer_Tick();
    EXPECT_EQ(Opacity("DisplaySettingsPopupBorder"), kRestored);
}

}  // namespace
