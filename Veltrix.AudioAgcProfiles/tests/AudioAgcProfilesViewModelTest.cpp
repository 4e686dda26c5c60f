/*
 * Drives the AGC model against a test host and checks what it stores, what it announces and in
 * which order. In the fixture, listeners on the settings, the profiles and the model all write
 * into one journal, so a single comparison covers both the content and the order of a change. The
 * number formatting needs no host and is tested without the fixture.
 */
#include "Veltrix.AudioAgcProfiles/ViewModels/AudioAgcProfilesViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "testing/ModulePaneHost.h"

namespace agc_profiles_model_test {

using module_pane_host::Announcements;
using module_pane_host::Host;

class AudioAgcProfilesViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What else listens, in the order a running program subscribes: the receivers' controllers
        // before the pane (they exist before it is hooked up).
        host_.globalSettings.PropertyChanged().Subscribe(
            [this](IGlobalSettingsProvider*, const std::string& name) {
                journal_.push_back("settings:" + name);
            });
        // Subscribed ahead of the model, so "receiver:1" is expected in the journal before the
        // pane's own names.
        host_.agcProfiles.OnProfileChanged().Subscribe([this](AudioAgcProfileType type) {
            journal_.push_back("receiver:" + std::to_string(int(type)));
        });
        model_.SetModuleController(&host_.moduleController);
        QObject::connect(&model_, &AudioAgcProfilesViewModel::propertyChanged, &context_,
                         [this](const QString& name) { journal_.push_back(name.toStdString()); });
    }

    // Members are destroyed in reverse order, so the model, whose destructor unsubscribes from the
    // host's controllers, has to be declared after the host.
    Host host_;
    AudioAgcProfilesViewModel model_{&host_.agcProfiles};
    QObject context_;
    std::vector<std::string> journal_;
};

TEST_F(AudioAgcProfilesViewModelTest, ShowsTheDefaultProfilesAsSinglePrecisionValues) {
    // Attack, hold and release for slow, then medium, then fast, matching the order of the getters
    // below.
    const float expected[] = {10.1f, 0, 4000, 10.1f, 0, 2200, 10.1f, 496, 603};
    const float shown[] = {model_.SlowAttack(),   model_.SlowHold(),   model_.SlowRelease(),
                           model_.MediumAttack(), model_.MediumHold(), model_.MediumRelease(),
                           model_.FastAttack(),   model_.FastHold(),   model_.FastRelease()};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(shown[i], expected[i]) << i;
    }
    // 10.1 has no exact binary form; widening the float to double exposes its rounding and proves
    // that single precision is kept.
    EXPECT_EQ(static_cast<double>(model_.FastAttack()), 10.100000381469727);
}

TEST_F(AudioAgcProfilesViewModelTest, ChangeIsStoredInTheRecordThenAnnouncedToSettingsReceiversAndPane) {
    struct Case {
        void (AudioAgcProfilesViewModel::*set)(float);
        float value;
        std::vector<std::string> journal;
    };
    // The cases build on each other: the last two repeat values stored by the third and the first,
    // so they must follow them and expect an empty journal. One changed time refreshes all three
    // names of its profile, in the order attack, release, hold.
    const Case cases[] = {
        {&AudioAgcProfilesViewModel::SetMediumRelease,
         2500,
         {"settings:AudioAgcMediumProfile", "receiver:1", "MediumAttack", "MediumRelease", "MediumHold"}},
        {&AudioAgcProfilesViewModel::SetSlowAttack,
         1.5f,
         {"settings:AudioAgcSlowProfile", "receiver:0", "SlowAttack", "SlowRelease", "SlowHold"}},
        {&AudioAgcProfilesViewModel::SetFastHold,
         0,
         {"settings:AudioAgcFastProfile", "receiver:2", "FastAttack", "FastRelease", "FastHold"}},
        // Equal values change nothing at all.
        {&AudioAgcProfilesViewModel::SetFastHold, 0, {}},
        {&AudioAgcProfilesViewModel::SetMediumRelease, 2500, {}},
    };
    for (const auto& c : cases) {
        // Each case is compared with its own entries alone, while the stored values carry over to
        // the next case.
        journal_.clear();
        (model_.*c.set)(c.value);
        EXPECT_EQ(journal_, c.journal);
    }
    // Read through the settings instead of the model, to show that the write reached the shared
    // record.
    EXPECT_EQ(host_.globalSettings.AudioAgcMediumProfile()->Release(), 2500.0f);
    EXPECT_EQ(model_.SlowAttack(), 1.5f);
    EXPECT_EQ(model_.FastHold(), 0.0f);
}

TEST_F(AudioAgcProfilesViewModelTest, NothingButAKnownProfileOrTheExactStartedNameRefreshesThePane) {
    // Raised directly on the event. The fixture's listener notes both numbers, but the model drops
    // them, so no property name follows.
    host_.agcProfiles.OnProfileChanged().Raise(static_cast<AudioAgcProfileType>(3));
    host_.agcProfiles.OnProfileChanged().Raise(static_cast<AudioAgcProfileType>(-1));
    // Near misses, one with a trailing space and one in lower case; the model compares the whole
    // name exactly.
    host_.primary.PropertyChanged().Raise(&host_.primary, "Started ");
    host_.primary.PropertyChanged().Raise(&host_.primary, "started");
    EXPECT_EQ(journal_, (std::vector<std::string>{"receiver:3", "receiver:-1"}));
    journal_.clear();
    host_.primary.SetStarted(true);
    EXPECT_EQ(journal_, std::vector<std::string>{"Started"});
    EXPECT_TRUE(model_.Started());
}

TEST_F(AudioAgcProfilesViewModelTest, HookedUpOnceForTheSameHostAndNaNIsStoredLikeAnyValue) {
    // A second call with the same host returns early. Had it subscribed again, the three pane
    // names would appear twice in the journal below.
    model_.SetModuleController(&host_.moduleController);
    journal_.clear();
    model_.SetFastAttack(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(journal_, (std::vector<std::string>{"settings:AudioAgcFastProfile", "receiver:2", "FastAttack",
                                                  "FastRelease", "FastHold"}));
    EXPECT_TRUE(std::isnan(model_.FastAttack()));
    journal_.clear();
    // The record already holds NaN, yet the comparison with it is false, so the whole path runs
    // again: one settings entry, one receiver entry and three pane names.
    model_.SetFastAttack(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(journal_.size(), 5u) << "NaN never equals the stored value";
}

TEST(AudioAgcProfilesValueText, IsTheShortestTextOfTheFloatInTheLocale) {
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        float value;
        const char* en;
        const char* de;
    };
    // The two locales differ only in the decimal sign here: 39.9 becomes "39,9" in German, while
    // whole numbers show neither a decimal part nor a group separator.
    const Case cases[] = {
        {10.1f, "10.1", "10,1"}, {4000, "4000", "4000"}, {400, "400", "400"},  {0, "0", "0"},
        {39.9f, "39.9", "39,9"}, {-5, "-5", "-5"},       {1.1f, "1.1", "1,1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioAgcProfilesViewModel::ValueText(c.value, en).toStdString(), c.en) << c.value;
        EXPECT_EQ(AudioAgcProfilesViewModel::ValueText(c.value, de).toStdString(), c.de) << c.value;
    }
}

}  // namespace agc_profiles_model_test
