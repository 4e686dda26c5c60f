#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QVariant>

#include "testing/ModulePaneHost.h"

namespace diversity_model_test {

using module_pane_host::Announcements;
using module_pane_host::Host;
using Names = std::vector<std::string>;

// The table is checked in both directions, which also pins the order of the step array to that of
// the texts compared at the end.
TEST(DiversityStepSizes, IndexAndStepMapBothWaysAndAnythingElseIsDisabled) {
    const float disabled = 0.00001f;
    const struct {
        int index;
        float step;
    } pairs[] = {{0, disabled}, {1, 0.0001f}, {2, 0.001f}, {3, 0.01f}, {4, 0.1f}};
    for (const auto& p : pairs) {
        EXPECT_EQ(DiversityViewModel::IndexToStepSize(p.index), p.step) << p.index;
        EXPECT_EQ(DiversityViewModel::StepSizeToIndex(p.step), p.index) << p.step;
    }
    // 5 is one past the last entry.
    for (int index : {-1, 5, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(DiversityViewModel::IndexToStepSize(index), disabled) << index;
    }
    // 0.1000001f is a different float from 0.1f, which shows that the lookup has no tolerance.
    for (float step : {0.0f, 0.5f, 0.1000001f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(DiversityViewModel::StepSizeToIndex(step), 0) << step;
    }
    // No host is attached: the texts belong to the model itself.
    DiversityViewModel model;
    EXPECT_EQ(model.DiversityStepSizes(), (QStringList{"Disabled", "0.0001", "0.001", "0.01", "0.1"}));
}

class DiversityViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.SetModuleController(&host_.moduleController);
        // Drops anything logged during hookup, so each test starts from an empty list.
        host_.primary.setterCalls.clear();
    }

    // Declared before the model and so destroyed after it: the model's destructor still looks up
    // its controller through this host.
    Host host_;
    DiversityViewModel model_;
};

TEST_F(DiversityViewModelTest, ChosenStepGoesToTheControllerAndTheSameChoiceWritesNothing) {
    model_.SetDiversityAmplitudeStepSizeIndex(4);
    EXPECT_EQ(host_.primary.DiversityAmplitudeStep(), 0.1f);
    EXPECT_EQ(model_.DiversityAmplitudeStep(), 0.1f);
    EXPECT_EQ(model_.DiversityAmplitudeStepSizeIndex(), 4);

    // "Disabled" is a real step, fine enough that the pad does not round.
    model_.SetDiversityAmplitudeStepSizeIndex(0);
    EXPECT_EQ(host_.primary.DiversityAmplitudeStep(), 0.00001f);
    EXPECT_EQ(model_.DiversityAmplitudeStepSizeIndex(), 0);

    // The phase list is set after the amplitude list, so a mix-up of the two would show in the
    // amplitude step below.
    model_.SetDiversityPhaseStepSizeIndex(3);
    EXPECT_EQ(host_.primary.DiversityPhaseStep(), 0.01f);
    EXPECT_EQ(host_.primary.DiversityAmplitudeStep(), 0.00001f) << "each list has its own step";

    host_.primary.setterCalls.clear();
    Announcements seen(model_);
    // Both are the positions already chosen, so the setters return before writing or raising.
    model_.SetDiversityPhaseStepSizeIndex(3);
    model_.SetDiversityAmplitudeStepSizeIndex(0);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    EXPECT_TRUE(seen.names.empty());
}

TEST_F(DiversityViewModelTest, StepAnnouncedByTheControllerMovesTheListWithoutAWriteBack) {
    Announcements seen(model_);
    // The change starts at the source, as if another part of the program had made it.
    host_.primary.SetDiversityPhaseStep(0.01f);
    host_.primary.setterCalls.clear();
    EXPECT_EQ(model_.DiversityPhaseStepSizeIndex(), 3);
    // The relayed name comes first, then the list position derived from it.
    EXPECT_EQ(seen.names, (Names{"DiversityPhaseStep", "DiversityPhaseStepSizeIndex"}));
    EXPECT_TRUE(host_.primary.setterCalls.empty());

    host_.primary.SetDiversityAmplitudeStep(0.25f);
    EXPECT_EQ(model_.DiversityAmplitudeStepSizeIndex(), 0) << "no list entry: Disabled";
}

TEST_F(DiversityViewModelTest, StateNoticesAreRelayedAndTheCombinedFlagFollowsAllThree) {
    Announcements seen(model_);
    host_.primary.SetStarted(true);
    // The combined flag is still false here; its name is raised because one of its inputs changed,
    // not because its result did.
    EXPECT_EQ(seen.names, (Names{"Started", "DiversityEnabledAndStarted"}));
    host_.primary.SetDiversityEnabled(true);
    EXPECT_FALSE(model_.DiversityEnabledAndStarted()) << "the source cannot combine";
    seen.names.clear();
    host_.primary.SetSupportsDiversity(true);
    EXPECT_EQ(seen.names, (Names{"SupportsDiversity", "DiversityEnabledAndStarted"}));
    EXPECT_TRUE(model_.DiversityEnabledAndStarted());
    // Losing one of the three is enough to turn it off.
    host_.primary.SetStarted(false);
    EXPECT_FALSE(model_.DiversityEnabledAndStarted());
}

TEST_F(DiversityViewModelTest, LocksArePaneStateAndRaiseOnlyTheirOwnName) {
    Announcements seen(model_);
    model_.SetDiversityLockPhase(true);
    // The repeat must leave no second entry in the names compared below.
    model_.SetDiversityLockPhase(true);
    model_.SetDiversityLockAmplitude(true);
    EXPECT_EQ(seen.names, (Names{"DiversityLockPhase", "DiversityLockAmplitude"}));
    EXPECT_TRUE(host_.primary.setterCalls.empty());
}

TEST_F(DiversityViewModelTest, ValuesReachTheControllerOnlyWhenTheyDifferInSinglePrecision) {
    // 0.123 is not exact in single precision: the pad reports it again on every computation.
    host_.primary.SetDiversityAmplitude(0.123f);
    host_.primary.SetDiversityPhase(90.0f);
    host_.primary.setterCalls.clear();
    Announcements seen(model_);
    // The cast gives the same float as 0.123f, so there is nothing to write.
    model_.SetDiversityAmplitude(static_cast<float>(0.123));
    model_.SetDiversityPhase(90.0f);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    EXPECT_TRUE(seen.names.empty());
    // The same through the property, as the layout writes it (a double from QML).
    model_.setProperty("DiversityAmplitude", 0.12300000001);
    // The double narrows to that same float before the setter compares, so the tiny excess is
    // gone.
    EXPECT_TRUE(host_.primary.setterCalls.empty());

    model_.SetDiversityAmplitude(1.5f);
    model_.SetDiversityPhase(240.0f);
    // One write each and in call order; the values that matched earlier have left nothing here.
    EXPECT_EQ(host_.primary.setterCalls, (Names{"DiversityAmplitude", "DiversityPhase"}));
    EXPECT_EQ(seen.names, (Names{"DiversityAmplitude", "DiversityPhase"})) << "relayed from the controller";
    EXPECT_EQ(model_.DiversityAmplitude(), 1.5f);

    // Only code can produce a NaN; it counts as a change.
    host_.primary.setterCalls.clear();
    // A NaN compares unequal even to another NaN, so the check for an unchanged value cannot stop
    // it.
    model_.SetDiversityPhase(std::nanf(""));
    EXPECT_EQ(host_.primary.setterCalls, Names{"DiversityPhase"});
}

TEST_F(DiversityViewModelTest, EnableIsWrittenWhenItChangesAndAnnounced) {
    Announcements seen(model_);
    // The source starts out disabled, so this asks for the state it already has.
    model_.SetDiversityEnabled(false);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    model_.SetDiversityEnabled(true);
    EXPECT_EQ(host_.primary.setterCalls, Names{"DiversityEnabled"});
    EXPECT_TRUE(host_.primary.DiversityEnabled());
    // Looks at the last name only: the setter raises it after the controller call returns, behind
    // anything relayed during that call.
    EXPECT_EQ(seen.names.back(), "DiversityEnabled");
}

TEST(DiversityViewModelHookup, SeedsTheListsFromTheStepsInForceAndWithoutAMainSourceWritesNothing) {
    Host host;
    // All of this is set before the model exists, so the model can know it only by reading the
    // controller, not from notices.
    host.primary.SetDiversityAmplitudeStep(0.1f);
    host.primary.SetDiversityPhaseStep(0.001f);
    host.primary.SetStarted(true);
    host.primary.SetSupportsDiversity(true);
    host.primary.SetDiversityEnabled(true);
    host.primary.SetDiversityAmplitude(1.25f);
    {
        // The inner scope ends this model while the source is still registered, so its
        // subscription is released before the source is taken away below.
        DiversityViewModel model;
        model.SetModuleController(&host.moduleController);
        // 0.1f is entry 4 of the list and 0.001f is entry 2.
        EXPECT_EQ(model.DiversityAmplitudeStepSizeIndex(), 4);
        EXPECT_EQ(model.DiversityPhaseStepSizeIndex(), 2);
        EXPECT_TRUE(model.DiversityEnabledAndStarted());
        EXPECT_EQ(model.DiversityAmplitude(), 1.25f);
        EXPECT_EQ(model.Name(), "Diversity");
    }

    // The host stays but its lookup no longer finds the primary source, so the next model is
    // attached without a controller.
    host.moduleController.UnregisterSource(PrimarySourceName);
    host.primary.setterCalls.clear();
    DiversityViewModel orphan;
    orphan.SetModuleController(&host.moduleController);
    EXPECT_FALSE(orphan.Started());
    EXPECT_FALSE(orphan.DiversityEnabledAndStarted());
    EXPECT_EQ(orphan.DiversityAmplitude(), 0.0f);
    // The step reads 0 rather than the "Disabled" step, because there is no controller to ask.
    EXPECT_EQ(orphan.DiversityAmplitudeStep(), 0.0f);
    orphan.SetDiversityAmplitude(1);
    orphan.SetDiversityPhase(90);
    orphan.SetDiversityEnabled(false);
    // The position is stored before the write is attempted, and the write is then skipped.
    orphan.SetDiversityAmplitudeStepSizeIndex(3);
    EXPECT_TRUE(host.primary.setterCalls.empty());
    EXPECT_EQ(orphan.DiversityAmplitudeStepSizeIndex(), 3) << "the list's position is the pane's own";
}

}  // namespace diversity_model_test
