// The diversity pane's layout over its real model and a stand-in main receiver.
#include <gtest/gtest.h>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"
#include "Veltrix.Diversity/Views/DiversityView.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"

// Declared by hand so that SetUp can take their addresses; the definitions come from Qt's QML
// module build.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_Diversity();

namespace diversity_view_test {

using Names = std::vector<std::string>;

// Each test gets a fresh host, model and 500 by 500 window. The members are destroyed in reverse
// order, so the window goes before the model it shows, and the model before the host that owns its
// controller.
class DiversityViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        // The volatile array makes the compiler keep the four references, so the linker cannot
        // drop the statically linked registrations. Without them the QML imports would not
        // resolve.
        static volatile Registration keep[] = {
            &qml_register_types_Veltrix, &qml_register_types_Veltrix_Themes,
            &qml_register_types_Veltrix_Controls, &qml_register_types_Veltrix_Diversity};
        (void)keep;
        // Set before the window is made, because the tests expect a decimal point in texts such as
        // "100.01", whatever the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        model_.SetModuleController(&host_.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/Diversity/Views/DiversityView.qml"), &model_,
            QSize(500, 500));
    }

    // Puts the main receiver in one state and then runs the pending events, so that a check right
    // after the call sees queued updates as well.
    void Set(bool started, bool supports, bool enabled) {
        host_.primary.SetStarted(started);
        host_.primary.SetSupportsDiversity(supports);
        host_.primary.SetDiversityEnabled(enabled);
        QCoreApplication::processEvents();
    }

    // The point of the pad for an amplitude and a phase, in the window.
    QPoint PadPoint(double amplitude, double phaseDegrees) {
        // Phase 0 points up and grows clockwise, hence the 90 degrees taken off, and amplitude 2
        // lies on the rim. On a pad of 200 by 200, amplitude 1 at 60 degrees gives r = 100 and
        // theta = -30 degrees, so the point is about (143.3, 75).
        QQuickItem& pad = window_->Required("Diversity");
        const double r = std::min(pad.width(), pad.height()) / 2;
        const double theta = (phaseDegrees - 90) * std::numbers::pi / 180;
        const QPointF local(pad.width() / 2 + amplitude * r / 2 * std::cos(theta),
                            pad.height() / 2 + amplitude * r / 2 * std::sin(theta));
        // Rounding to whole pixels moves the point slightly, which is why the checks on pad values
        // allow a tolerance.
        return pad.mapToScene(local).toPoint();
    }

    // Replaces the text as a user would: click for focus, select all, delete, type, then commit
    // with Return. An empty text just clears the box and commits that.
    void Type(const char* box, const QString& text) {
        auto& w = *window_;
        w.Click(w.At(box));
        QTest::keyClick(&w.Window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&w.Window(), Qt::Key_Backspace);
        for (char c : text.toLatin1()) {
            QTest::keyClick(&w.Window(), c);
        }
        QTest::keyClick(&w.Window(), Qt::Key_Return);
    }

    module_pane_host::Host host_;
    DiversityViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

TEST_F(DiversityViewTest, EditingAreaVeilAndMessageFollowTheDevicesState) {
    struct Case {
        bool started, supports, enabled;
        bool grid, veil;
        const char* message;
    };
    // The grid follows enabled alone, while the veil lifts when all three flags are set. A message
    // needs a started receiver, and missing support wins over not being enabled, as the row true,
    // false, false shows.
    const Case cases[] = {
        {false, true, false, false, true, ""},
        {false, false, true, true, true, ""},
        {true, false, false, false, true, "DiversityNotSupportedMessage"},
        {true, false, true, true, true, "DiversityNotSupportedMessage"},
        {true, true, false, false, true, "DiversityNotEnabledMessage"},
        {true, true, true, true, false, ""},
    };
    auto& w = *window_;
    for (const auto& c : cases) {
        Set(c.started, c.supports, c.enabled);
        const std::string state =
            std::to_string(c.started) + std::to_string(c.supports) + std::to_string(c.enabled);
        EXPECT_EQ(w.Required("DiversityGrid").isVisible(), c.grid) << state;
        EXPECT_EQ(w.Required("DiversityVeil").isVisible(), c.veil) << state;
        for (const char* message : {"DiversityNotSupportedMessage", "DiversityNotEnabledMessage"}) {
            // Comparing as std::string compares the characters rather than the pointers. An empty
            // expected message matches neither name, so both must be hidden.
            EXPECT_EQ(w.Required(message).isVisible(), std::string(message) == c.message) << state << message;
        }
        EXPECT_EQ(w.Required("DiversitySettingsButton").isEnabled(), c.started) << state;
    }
    // Both messages are hidden after the last case; their texts can be read all the same.
    EXPECT_EQ(w.Text("DiversityNotSupportedMessage"), "Diversity is not supported by current source");
    EXPECT_EQ(w.Text("DiversityNotEnabledMessage"), "Diversity is not enabled");
}

TEST_F(DiversityViewTest, PadPressesBecomeValuesAndALockStopsItsValue) {
    auto& w = *window_;
    Set(true, true, true);
    model_.SetDiversityAmplitudeStepSizeIndex(4);
    model_.SetDiversityPhaseStepSizeIndex(4);
    (void)w.Window().grabWindow();
    w.Click(PadPoint(1, 60));
    EXPECT_NEAR(host_.primary.DiversityAmplitude(), 1.0, 0.05);
    EXPECT_NEAR(host_.primary.DiversityPhase(), 60.0, 0.5);
    // QString::number prints six significant digits, so a float held as 60.0999985 reads as 60.1,
    // and the box must show the same.
    EXPECT_EQ(w.Text("DiversityAmplitudeBox"), QString::number(host_.primary.DiversityAmplitude()));
    EXPECT_EQ(w.Text("DiversityPhaseBox"), QString::number(host_.primary.DiversityPhase()));

    // The phase lock: its box is disabled and the pad changes the amplitude only.
    w.Click(w.At("DiversityLockPhaseSwitch"));
    ASSERT_TRUE(model_.DiversityLockPhase());
    EXPECT_FALSE(w.Required("DiversityPhaseBox").isEnabled());
    EXPECT_TRUE(w.Required("DiversityAmplitudeBox").isEnabled());
    const float phase = host_.primary.DiversityPhase();
    // This point differs from the first in amplitude and in phase, so an unchanged phase can be
    // put down to the lock.
    w.Click(PadPoint(1.5, 240));
    EXPECT_NEAR(host_.primary.DiversityAmplitude(), 1.5, 0.05);
    // Compared exactly, since a locked value must not be written at all, not even with a near one.
    EXPECT_EQ(host_.primary.DiversityPhase(), phase);
}

TEST_F(DiversityViewTest, ChosenStepIsTheBoxIncrementAndTheArrowsStepByIt) {
    auto& w = *window_;
    Set(true, true, true);
    host_.primary.SetDiversityPhase(100);
    // Index 3 stands for a step of 0.01 and index 0 for 0.00001, so one press of the up arrow
    // takes 100 to 100.01.
    model_.SetDiversityPhaseStepSizeIndex(3);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(w.Required("DiversityPhaseBox").property("increment").toFloat(), 0.01f);
    w.Click(w.At("DiversityPhaseBoxUp"));
    EXPECT_FLOAT_EQ(host_.primary.DiversityPhase(), 100.01f);
    EXPECT_EQ(w.Text("DiversityPhaseBox"), "100.01");
    model_.SetDiversityPhaseStepSizeIndex(0);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(w.Required("DiversityPhaseBox").property("increment").toFloat(), 0.00001f);
}

TEST_F(DiversityViewTest, PressOutsideTheOpenPopupClosesItAndReleasesTheToggle) {
    auto& w = *window_;
    Set(true, true, true);
    w.Click(w.At("DiversitySettingsButton"));
    // The list may not exist until the pop-up has opened, so the lookup is tested for null before
    // its visibility. The wait runs the event loop for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return w.Item("DiversityAmplitudeStepList") && w.Item("DiversityAmplitudeStepList")->isVisible();
        },
        5000));
    EXPECT_TRUE(w.Required("DiversitySettingsButton").property("checked").toBool());
    // The pop-up's left edge is the button's.
    QQuickItem& border = w.Required("DiversitySettingsPopupBorder");
    QQuickItem& button = w.Required("DiversitySettingsButton");
    // Both corners are mapped to scene coordinates before they are compared, and one pixel of
    // rounding is allowed. The second check puts the pop-up's top at the button's bottom edge.
    EXPECT_NEAR(border.mapToScene(QPointF(0, 0)).x(), button.mapToScene(QPointF(0, 0)).x(), 1);
    EXPECT_NEAR(border.mapToScene(QPointF(0, 0)).y(), button.mapToScene(QPointF(0, button.height())).y(), 1);

    // Inside the window but away from the pop-up, near the bottom right corner.
    w.Click(QPoint(450, 480));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Required("DiversityAmplitudeStepList").isVisible(); }, 5000));
    EXPECT_FALSE(w.Required("DiversitySettingsButton").property("checked").toBool());
}

TEST_F(DiversityViewTest, TypedValuesAreWrittenAndTextThatIsNoNumberPutsTheHeldValueBack) {
    auto& w = *window_;
    Set(true, true, true);
    host_.primary.SetDiversityAmplitude(1.25f);
    host_.primary.SetDiversityPhase(60);
    QCoreApplication::processEvents();
    // Drops the calls made by the set-up above, so that what is recorded from here on comes from
    // typing.
    host_.primary.setterCalls.clear();
    for (const char* box : {"DiversityAmplitudeBox", "DiversityPhaseBox"}) {
        for (const char* text : {"abc", "nan", "inf", "1e40", "", "1,2,3"}) {
            Type(box, QString::fromLatin1(text));
            // "Diversity" has nine letters, so the character at index 9 is A for the amplitude box
            // and P for the phase box.
            EXPECT_EQ(w.Text(box), box[9] == 'A' ? "1.25" : "60") << box << " " << text;
        }
    }
    // The streamed part is evaluated on failure alone, when the list has a first entry to print.
    EXPECT_TRUE(host_.primary.setterCalls.empty()) << host_.primary.setterCalls.front();

    Type("DiversityAmplitudeBox", "0");
    Type("DiversityPhaseBox", "240.5");
    // One write for each box, in typing order. Zero is a proper value here, unlike the empty text
    // above.
    EXPECT_EQ(host_.primary.setterCalls, (Names{"DiversityAmplitude", "DiversityPhase"}));
    EXPECT_EQ(host_.primary.DiversityAmplitude(), 0.0f);
    EXPECT_EQ(host_.primary.DiversityPhase(), 240.5f);
    EXPECT_EQ(w.Text("DiversityPhaseBox"), "240.5");
}

TEST_F(DiversityViewTest, PadReportsReachOnlyADiversityModel) {
    Set(true, true, true);
    auto* view = qobject_cast<DiversityView*>(window_->Window().rootObject());
    ASSERT_NE(view, nullptr);
    view->DiversityPhaseChanged(120);
    EXPECT_EQ(host_.primary.DiversityPhase(), 120.0f);
    QObject other;
    view->setViewModel(&other);
    // Clears the write made by the 120 report, so an empty list shows that a plain QObject as the
    // model receives nothing.
    host_.primary.setterCalls.clear();
    view->DiversityPhaseChanged(200);
    view->DiversityAmplitudeChanged(1.5f);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    // A null model must be tolerated too: the report is dropped without a call.
    view->setViewModel(nullptr);
    view->DiversityAmplitudeChanged(1.5f);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
}

}  // namespace diversity_view_test
