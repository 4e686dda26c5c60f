// The views' code behind finds some of its QML's elements by object name (the spectrum and
// waterfall it feeds, the popups it places, the pads it listens to). In the whole program, with
// every such pane shown, each name the code asked for must have found its element.
#include <gtest/gtest.h>

#include <string>

#include "Veltrix/Views/NamedElements.h"
#include "testing/ShellHarness.h"

namespace named_elements_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

bool LookedUp(const char* viewClass) {
    for (const auto& lookup : named_elements::Lookups()) {
        if (lookup.view == viewClass) {
            return true;
        }
    }
    return false;
}

TEST(NamedElementsInTheProgram, EveryElementTheCodeBehindLooksUpIsInItsView) {
    named_elements::ForgetLookups();
    ShellHarness::Options options;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);

    struct Case {
        const char* dockId;  // null: shown from the start
        const char* viewClass;
    };
    const Case cases[] = {
        {nullptr, "MainRadioView"},     {"AuxSP", "AuxSpectrumView"},   {"AudioSP", "SpectrumPaneView"},
        {"WFMMPX", "SpectrumPaneView"}, {"Diversity", "DiversityView"}, {"RDS", "RdsView"},
    };
    for (const Case& c : cases) {
        if (c.dockId) {
            shell.ShowPane(c.dockId);
        }
        EXPECT_TRUE(ShellHarness::WaitFor([&] { return LookedUp(c.viewClass); }, kWaitMs))
            << (c.dockId ? c.dockId : "main pane") << ": " << c.viewClass << " looked nothing up";
    }

    int names = 0;
    for (const auto& lookup : named_elements::Lookups()) {
        ++names;
        EXPECT_TRUE(lookup.found) << lookup.view.constData() << " looks up \"" << lookup.name.constData()
                                  << "\", which its view does not hold";
    }
    // The receiver pane alone wires ten named elements.
    EXPECT_GE(names, 15);
    EXPECT_TRUE(shell.Quit());
}

}  // namespace named_elements_shell_test
