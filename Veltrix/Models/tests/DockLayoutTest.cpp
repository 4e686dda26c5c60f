/*
 * Tests writing a dock layout as text, reading it back with its node references intact, and
 * turning down stored sections that cannot be used. Small builders assemble a layout whose text
 * must equal a fixture; the same fixture then goes through the settings store and the reader, and
 * the rebuilt tree is checked node by node. A table of hand-written sections separates usable from
 * unusable ones. Nodes come from DockLayout::Make and are linked by plain pointers, which nothing
 * here deletes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Veltrix/Models/DockLayoutSerializer.h"
#include "Veltrix/Models/DockWindowConfigModel.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/TempHome.h"

namespace {

template <typename T>
T* Pane(DockLayout& layout, T* node, const char* id, const char* title, bool canClose = true) {
    node->Id = id;
    node->Title = title;
    node->CanClose = canClose;
    return node;
}

// Every pane is a ToolPaneNode in C++; what tells them apart is the type tag made from paneClass,
// by which the reader later finds the maker of the node.
ToolPaneNode* ToolPane(DockLayout& layout, const char* paneClass, const char* id, const char* title,
                       bool canClose = true) {
    return Pane(layout, layout.Make<ToolPaneNode>(DockNodeFactory::PaneTag(paneClass)), id, title, canClose);
}

// Callers pass one of the panes as the active one, so the same node is reached twice: as a child
// and as a reference to that child.
ToolDockNode* ToolDock(DockLayout& layout, const char* id, std::vector<DockNode*> panes, DockNode* active) {
    auto* dock = Pane(layout, layout.Make<ToolDockNode>(), id, id);
    // The count must be taken before the next line moves the vector away; after the move its size
    // is unspecified.
    dock->OpenedDockablesCount = static_cast<int32_t>(panes.size());
    dock->VisibleDockables = std::move(panes);
    dock->ActiveDockable = active;
    return dock;
}

// The main root and the root inside the floating window are both made here, so both are written as
// not closable, not pinnable and not floatable.
RootDockNode* Root(DockLayout& layout, const char* id) {
    auto* root = Pane(layout, layout.Make<RootDockNode>(), id, id, false);
    root->CanPin = false;
    root->CanFloat = false;
    return root;
}

// The layout of the fixture: a split with two tool docks and a splitter, a hidden and a pinned
// pane, and a floating window whose root refers back to it.
DockLayout MakeLayout() {
    DockLayout layout;
    RootDockNode* root = Root(layout, "Root");
    layout.Root = root;
    root->HiddenDockables = {
        ToolPane(layout, "ScheduledEventsViewModel", "ScheduledEvents", "Timed Recordings")};
    root->LeftPinnedDockables = {ToolPane(layout, "RecordingViewModel", "Recording", "Recording")};

    auto* window = layout.Make<DockWindowNode>();
    window->Id = "FloatWin";
    window->X = 200;
    window->Y = 120;
    window->Width = 640.5;
    window->Height = 480;
    window->Topmost = true;
    window->Title = "Profiles";
    RootDockNode* floatRoot = Root(layout, "FloatRoot");
    // This closes a cycle: the window's Layout is this root, and the root's Window is that window.
    // The writer has to emit a reference for the second visit, or it would recurse without end.
    floatRoot->Window = window;
    auto* profiles = ToolPane(layout, "ProfilesViewModel", "Profiles", "Profiles");
    auto* profilesDock = ToolDock(layout, "ProfilesDock", {profiles}, profiles);
    floatRoot->VisibleDockables = {profilesDock};
    floatRoot->ActiveDockable = profilesDock;
    window->Layout = floatRoot;
    root->Windows = {window};

    auto* split = Pane(layout, layout.Make<ProportionalDockNode>(), "MainLayout", "MainLayout");
    auto* main = ToolPane(layout, "MainRadioViewModel", "MainSP", "Receiver", false);
    auto* mainDock = ToolDock(layout, "MainDock", {main}, main);
    mainDock->Proportion = 0.7;
    auto* splitter = Pane(layout, layout.Make<DockSplitterNode>(), "Splitter1", "Splitter1");
    auto* aux = ToolPane(layout, "AuxSpectrumViewModel", "AuxSpectrum", "Aux Spectrum");
    auto* sideDock = ToolDock(layout, "SideDock", {ToolPane(layout, "RdsViewModel", "RDS", "RDS"), aux}, aux);
    split->VisibleDockables = {mainDock, splitter, sideDock};
    split->ActiveDockable = mainDock;
    // The splitter counts as an opened child like the two docks, which makes three.
    split->OpenedDockablesCount = 3;
    root->VisibleDockables = {split};
    root->ActiveDockable = split;
    // The visible child, the active one and the default one are a single node; after reading they
    // must again be one object and not three copies.
    root->DefaultDockable = split;
    root->OpenedDockablesCount = 1;
    return layout;
}

TEST(DockLayoutTest, LayoutIsWrittenAsTheFixture) {
    const DockLayout layout = MakeLayout();
    // The whole text is compared, so the order of the members and the form of the numbers count as
    // well.
    EXPECT_EQ(DockLayoutSerializer::Serialise(*layout.Root), MODELS_FIXTURE("dock_layout.json"));
}

class DockLayoutStoreTest : public veltrix::testing::TempHomeTest {};

TEST_F(DockLayoutStoreTest, LayoutRoundTripsThroughTheStoreWithNodeIdentity) {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    models_test::EngineSettingsStore store(path);
    const std::string fixture = MODELS_FIXTURE("dock_layout.json");
    ASSERT_TRUE(store.Config().SetDockWindowConfig(fixture, "0"));
    // Checks the stored file before the C++ reader is used, so a failure here points to the
    // storing side and not to the reading below.
    EXPECT_EQ(models_test::CompareWithPython(path, SettingsSections::DockWindow,
                                             MODELS_FIXTURE_PATH("dock_layout.json"), "layout"),
              "");

    const DockNodeFactory factory;
    const auto layout =
        DockWindowConfigModel::ReadRestorableLayout(store.GetSection(SettingsSections::DockWindow), factory);
    ASSERT_TRUE(layout);
    EXPECT_EQ(DockLayoutSerializer::Serialise(*layout->Root), fixture);

    const RootDockNode& root = *layout->Root;
    ASSERT_EQ(root.VisibleDockables.size(), 1u);
    // Compares addresses: a reader that built a second node for a reference would fail here even
    // if both nodes held equal values.
    EXPECT_EQ(root.ActiveDockable, root.VisibleDockables[0]);
    EXPECT_EQ(root.DefaultDockable, root.VisibleDockables[0]);
    // NaN is unequal to itself, so EXPECT_EQ could not check for an absent proportion.
    EXPECT_TRUE(std::isnan(root.Proportion));
    // The cast is not checked at run time; it relies on the fixture having a proportional dock as
    // the first child of the root.
    const auto& split = static_cast<const ProportionalDockNode&>(*root.VisibleDockables[0]);
    ASSERT_EQ(split.VisibleDockables.size(), 3u);
    EXPECT_EQ(split.VisibleDockables[1]->Kind(), DockNodeKind::Splitter);
    const auto& mainDock = static_cast<const ToolDockNode&>(*split.VisibleDockables[0]);
    EXPECT_EQ(mainDock.Proportion, 0.7);
    EXPECT_EQ(mainDock.ActiveDockable, mainDock.VisibleDockables[0]);
    EXPECT_EQ(mainDock.ActiveDockable->TypeTag(), DockNodeFactory::PaneTag("MainRadioViewModel"));
    EXPECT_FALSE(static_cast<const DockPaneNode&>(*mainDock.ActiveDockable).CanClose);
    ASSERT_EQ(root.Windows.size(), 1u);
    const DockWindowNode& window = *root.Windows[0];
    EXPECT_EQ(window.Width, 640.5);
    ASSERT_TRUE(window.Layout);
    EXPECT_EQ(window.Layout->Window, &window);
    EXPECT_EQ(root.HiddenDockables[0]->TypeTag(), DockNodeFactory::PaneTag("ScheduledEventsViewModel"));
    EXPECT_EQ(static_cast<const DockPaneNode&>(*root.LeftPinnedDockables[0]).Id, "Recording");

    // A layout reset stores null; the next start builds the default.
    ASSERT_TRUE(store.Config().SetDockWindowConfig("null", "0"));
    EXPECT_FALSE(
        DockWindowConfigModel::ReadRestorableLayout(store.GetSection(SettingsSections::DockWindow), factory));
}

// The smallest usable section, with a placeholder for the members of the root dock and one for
// the version member.
std::string Section(const std::string& rootMembers, const std::string& version = "\"version\": \"0\", ") {
    // The members of the root follow its type directly, so rootMembers must be empty or begin with
    // a comma, while version must end with one. An empty version leaves that member out
    // altogether.
    return "{" + version + "\"layout\": {\"$id\": \"1\", \"$type\": \"Veltrix.Dock.RootDock\"" + rootMembers +
           "}}";
}

// Defines node 2 as the only child of the root, which is node 1. kActive refers to it by id and
// must be appended after this text, because a reference ahead of its definition is refused.
const std::string kPanes =
    ", \"VisibleDockables\": [{\"$id\": \"2\", \"$type\": \"Veltrix.Panes.MainRadioViewModel\", \"Id\": "
    "\"MainSP\"}]";
const std::string kActive = ", \"ActiveDockable\": {\"$ref\": \"2\"}";

TEST(DockLayoutReadTest, StoredLayoutsThatCannotBeUsedGiveTheDefault) {
    struct Row {
        const char* what;
        std::string text;
        bool usable;
    };
    // The text stops before Height and the closing brace. One row adds Height, a layout and the
    // brace; another only closes it, which gives a window without Height.
    const std::string window =
        "{\"$id\": \"9\", \"$type\": \"Veltrix.Dock.DockWindow\", \"X\": 1, \"Y\": 2, \"Width\": 3";
    // Rows made from kPanes and kActive vary one thing about a section that otherwise works, so a
    // wrong result points to a single rule. A version must be a whole number from 0 up to the
    // largest int32_t: 2147483648 is one too many, while spaces around it or a plus sign are
    // accepted. Member names match in any case, and the main pane is also found inside the layout
    // of a floating window.
    const Row rows[] = {
        {"the smallest usable layout", Section(kPanes + kActive), true},
        {"version with spaces", Section(kPanes + kActive, "\"version\": \" 7 \", "), true},
        {"version with a plus sign", Section(kPanes + kActive, "\"version\": \"+3\", "), true},
        {"names in capitals",
         "{\"VERSION\": \"0\", \"LAYOUT\": {\"$id\": \"1\", \"$type\": \"Veltrix.Dock.RootDock\", "
         "\"VISIBLEDOCKABLES\": [{\"$id\": \"2\", \"$type\": \"Veltrix.Panes.MainRadioViewModel\", \"ID\": "
         "\"MainSP\"}], \"ActiveDockable\": {\"$ref\": \"2\"}}}",
         true},
        {"main pane only in a floating window",
         Section(", \"Windows\": [" + window +
                 ", \"Height\": 4, \"Layout\": {\"$id\": \"3\", \"$type\": \"Veltrix.Dock.RootDock\"" +
                 kPanes +
                 "}}], \"VisibleDockables\": [{\"$id\": \"4\", \"$type\": \"Veltrix.Panes.RdsViewModel\"}], "
                 "\"ActiveDockable\": {\"$ref\": \"4\"}"),
         true},
        {"NaN and numbers for a proportion", Section(kPanes + kActive + ", \"Proportion\": \"NaN\""), true},
        {"unknown members are skipped", Section(kPanes + kActive + ", \"Extra\": {\"$type\": \"x\"}"), true},
        {"empty text", "", false},
        {"never written", "null", false},
        {"not JSON", "{\"version\": ", false},
        {"an array", "[]", false},
        {"unknown type tag",
         Section(
             ", \"VisibleDockables\": [{\"$id\": \"2\", \"$type\": \"Veltrix.Panes.GoneViewModel\", \"Id\": "
             "\"MainSP\"}]" +
             kActive),
         false},
        {"reference before its definition", Section(kActive + kPanes), false},
        {"reference to an unknown id", Section(kPanes + ", \"ActiveDockable\": {\"$ref\": \"77\"}"), false},
        {"window without Height", Section(kPanes + kActive + ", \"Windows\": [" + window + "}]"), false},
        {"a pane where a window belongs", Section(kPanes + kActive + ", \"Windows\": [{\"$ref\": \"2\"}]"),
         false},
        {"a tool dock as the layout",
         "{\"version\": \"0\", \"layout\": {\"$id\": \"1\", \"$type\": \"Veltrix.Dock.ToolDock\"" + kPanes +
             kActive + "}}",
         false},
        {"type after the members",
         "{\"version\": \"0\", \"layout\": {\"$id\": \"1\"" + kPanes + kActive +
             ", \"$type\": \"Veltrix.Dock.RootDock\"}}",
         false},
        {"a flag given as a number", Section(kPanes + kActive + ", \"IsActive\": 1"), false},
        {"a proportion given as text", Section(kPanes + kActive + ", \"Proportion\": \"wide\""), false},
        {"version -1", Section(kPanes + kActive, "\"version\": \"-1\", "), false},
        {"version 1.5", Section(kPanes + kActive, "\"version\": \"1.5\", "), false},
        {"version empty", Section(kPanes + kActive, "\"version\": \"\", "), false},
        {"version in letters", Section(kPanes + kActive, "\"version\": \"zero\", "), false},
        {"version beyond 32 bits", Section(kPanes + kActive, "\"version\": \"2147483648\", "), false},
        {"version missing", Section(kPanes + kActive, ""), false},
        {"layout null", "{\"version\": \"0\", \"layout\": null}", false},
        {"no active pane", Section(kPanes), false},
        {"no main pane",
         Section(
             ", \"VisibleDockables\": [{\"$id\": \"2\", \"$type\": \"Veltrix.Panes.RdsViewModel\", \"Id\": "
             "\"RDS\"}]" +
             kActive),
         false},
    };
    const DockNodeFactory factory;
    for (const auto& row : rows) {
        // Only null or not null is compared, and an unusable section must give null without
        // throwing. The loop goes on after a failed row, so the printed name is needed to tell
        // which one it was.
        EXPECT_EQ(DockWindowConfigModel::ReadRestorableLayout(row.text, factory) != nullptr, row.usable)
            << row.what;
    }
}

TEST(DockLayoutReadTest, ANodeTheWriterCannotWriteGivesNoText) {
    DockLayout layout;
    layout.Root = layout.Make<RootDockNode>();
    // A single null child makes the whole text empty; the failure is not reported by an exception
    // or by a gap in the array.
    layout.Root->VisibleDockables = {nullptr};
    EXPECT_EQ(DockLayoutSerializer::Serialise(*layout.Root), "");
}

TEST(DockLayoutReadTest, ShellAndModulesCanRegisterTheirOwnPaneClasses) {
    DockNodeFactory factory;
    int made = 0;
    // A new factory already knows this tag, so the registration must replace the built-in maker;
    // the counter rises only if the lambda is the one used.
    factory.Register(DockNodeFactory::PaneTag("MainRadioViewModel"), [&] {
        ++made;
        return std::make_unique<ToolPaneNode>(DockNodeFactory::PaneTag("MainRadioViewModel"));
    });
    ASSERT_TRUE(DockWindowConfigModel::ReadRestorableLayout(Section(kPanes + kActive), factory));
    // The section names the pane twice, once as a child and once by reference, yet the maker runs
    // once because the reference reuses the node.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(DockNodeFactory::PaneClasses().size(), 12u);
}

}  // namespace
