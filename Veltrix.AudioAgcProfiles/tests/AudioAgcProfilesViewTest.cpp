// The AGC pane's layout over its real model, the profiles and a stand-in main receiver.
#include <gtest/gtest.h>
#include <QtGui/QFont>
#include <QtQuick/QQuickItem>

#include <memory>
#include <string>

#include "Veltrix.AudioAgcProfiles/ViewModels/AudioAgcProfilesViewModel.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"

// Declared at global scope because the linker looks for them there; inside the namespace below
// they would name other functions.
void qml_register_types_Veltrix_AudioAgcProfiles();
void qml_register_types_Veltrix_Themes();

namespace agc_profiles_view_test {

// Shows the real QML view over a hooked-up model, so a drag on a slider can be followed through
// the model into the settings.
class AudioAgcProfilesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        // Taking both addresses into a volatile array keeps the references to the pane's and the
        // theme's type registrations in the test program.
        static volatile Registration keep[] = {&qml_register_types_Veltrix_AudioAgcProfiles,
                                               &qml_register_types_Veltrix_Themes};
        (void)keep;
        // valueText formats with the default locale, so it is pinned here; otherwise "10.1" could
        // read "10,1" on another machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Done before the view is built, because a model without a host reads zero for every time.
        model_.SetModuleController(&host_.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/AudioAgcProfiles/Views/AudioAgcProfilesView.qml"), &model_,
            QSize(460, 720));
    }

    // Destruction runs from the bottom up: the window goes first, then the model it shows, then
    // the host the model unsubscribes from.
    module_pane_host::Host host_;
    AudioAgcProfilesViewModel model_{&host_.agcProfiles};
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

TEST_F(AudioAgcProfilesViewTest, CardsShowTheProfilesAndTheVeilBlocksDraggingUntilTheReceiverRuns) {
    auto& w = *window_;
    const char* const texts[][2] = {
        {"FastAttackText", "10.1"},   {"FastHoldText", "496"}, {"FastReleaseText", "603"},
        {"MediumAttackText", "10.1"}, {"MediumHoldText", "0"}, {"MediumReleaseText", "2200"},
        {"SlowAttackText", "10.1"},   {"SlowHoldText", "0"},   {"SlowReleaseText", "4000"}};
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(w.Text(name), text) << name;
    }
    EXPECT_TRUE(w.Required("AgcVeil").isVisible());
    EXPECT_DOUBLE_EQ(w.Required("AgcVeil").opacity(), 0.8);
    // The receiver has not started, so the drag must leave the release at its default of 2200.
    w.Drag(w.At("MediumReleaseSlider"), w.At("MediumReleaseSlider", -0.2));
    EXPECT_EQ(model_.MediumRelease(), 2200.0f) << "the veil takes the drag";

    // The model passes the start on as a change of Started, which has to lift the veil before the
    // next drag can reach the slider.
    host_.primary.SetStarted(true);
    EXPECT_FALSE(w.Required("AgcVeil").isVisible());
    // The drag aims beyond the low end, and the value has to stop at the slider's limit of 400.
    w.Drag(w.At("MediumReleaseSlider", 0.3), w.At("MediumReleaseSlider", -0.2));
    EXPECT_EQ(model_.MediumRelease(), 400.0f);
    EXPECT_EQ(host_.globalSettings.AudioAgcMediumProfile()->Release(), 400.0f);
    EXPECT_EQ(w.Text("MediumReleaseText"), "400");
    // The same at the high end, where the attack stops at 40 and shows as "40" without a decimal
    // part.
    w.Drag(w.At("FastAttackSlider", 0.3), w.At("FastAttackSlider", 1.2));
    EXPECT_EQ(model_.FastAttack(), 40.0f);
    EXPECT_EQ(w.Text("FastAttackText"), "40");
}

// Each card's labels are dialog text blocks: the class's size, wrapping and plain text; the
// read-outs beside them keep the theme's default text.
TEST_F(AudioAgcProfilesViewTest, LabelsAreDialogTextBlocksAndReadOutsAreNot) {
    auto& w = *window_;
    // The item names are put together from profile and parameter, for example "FastAttackLabel"
    // and "FastAttackText", which gives nine pairs.
    for (const char* profile : {"Fast", "Medium", "Slow"}) {
        for (const char* parameter : {"Attack", "Hold", "Release"}) {
            const std::string name = std::string(profile) + parameter;
            SCOPED_TRACE(name);
            QQuickItem& label = w.Required((name + "Label").c_str());
            EXPECT_EQ(label.property("text").toString(), QString::fromLatin1(parameter));
            EXPECT_EQ(label.property("styleClass").toString(), QStringLiteral("Dialog_TextBlock"));
            EXPECT_EQ(label.property("font").value<QFont>().pixelSize(), 14);
            EXPECT_EQ(label.property("wrapMode").toInt(), 4);  // Text.Wrap
            EXPECT_EQ(label.property("textFormat").toInt(), int(Qt::PlainText));
            QQuickItem& value = w.Required((name + "Text").c_str());
            // An invalid variant means that the item has no such property at all, which sets the
            // read-out apart from a label.
            EXPECT_FALSE(value.property("styleClass").isValid());
        }
    }
}

TEST_F(AudioAgcProfilesViewTest, SnappedAttackTakesOnlyTenthsAndStoredValuesOutsideTheRangesShowAsStored) {
    auto& w = *window_;
    host_.primary.SetStarted(true);
    w.Drag(w.At("SlowAttackSlider", 0.05), w.At("SlowAttackSlider", 0.517));
    const float attack = model_.SlowAttack();
    // Tenths are not exact in a float, so ten times the value is held against the nearest whole
    // number with a tolerance of a thousandth.
    EXPECT_NEAR(attack * 10, std::round(attack * 10), 1e-3) << attack;
    EXPECT_EQ(w.Text("SlowAttackText"), model_.valueText(attack));

    // A profile read from a hand-edited file keeps its values; the sliders never write them back.
    model_.SetSlowRelease(10);
    // Like the 10 above, this lies outside the slider's range, so a slider writing its limited
    // position back would change the stored value.
    model_.SetSlowHold(-5);
    EXPECT_EQ(w.Text("SlowReleaseText"), "10");
    EXPECT_EQ(w.Text("SlowHoldText"), "-5");
    // Lets queued events run first, so that a delayed write-back would show in the checks that
    // follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(model_.SlowRelease(), 10.0f);
    EXPECT_EQ(model_.SlowHold(), -5.0f);
}

}  // namespace agc_profiles_view_test
