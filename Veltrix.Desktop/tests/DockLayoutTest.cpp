/*
 * Exercises DeviceDockFactory together with DesktopLayoutProvider: the default tree, added
 * receiver panes, floating and docking back, storing and restoring, and module panes backed by a
 * registered model. A test usually makes a Shell or a view model, lets it build or restore a
 * layout, changes it through the factory, and compares the tree by pane ids or node addresses.
 * Nodes belong to the layout of their factory, so pointers taken from it are used only while that
 * factory lives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "DesktopLayoutProvider.h"
#include "ShellTestSupport.h"
#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Stands for the module host; the stand-in panes only keep the pointer.
alignas(void*) char hostToken[64];
// No controller lives at this address. It may be stored and compared, but a call through it would
// be undefined.
IModuleController* const kHost = reinterpret_cast<IModuleController*>(hostToken);

// Gives an empty string for null, for a node that is not a pane and for a pane without an id, so
// callers can compare without checking first.
std::string IdOf(const DockNode* node) {
    return node && node->IsPane() ? static_cast<const DockPaneNode*>(node)->Id.value_or("") : "";
}

// The cast is unchecked, so kind must be the one that belongs to T.
template <typename T>
T& As(DockNode* node, DockNodeKind kind) {
    EXPECT_NE(node, nullptr);
    EXPECT_EQ(node->Kind(), kind);
    return *static_cast<T*>(node);
}

// Describes one level of a dock in order: a pane by its id, a splitter as "|", a nested dock as an
// empty string. The left column therefore reads "", "|", "".
std::vector<std::string> Ids(const DockBaseNode& dock) {
    std::vector<std::string> ids;
    for (DockNode* node : dock.VisibleDockables) {
        ids.push_back(node->Kind() == DockNodeKind::Splitter ? "|" : IdOf(node));
    }
    return ids;
}

// Walks depth first in display order and appends to panes without clearing it. Only
// VisibleDockables are followed, so hidden panes and floating windows have to be collected
// separately. The node must not be null.
void CollectPanes(DockNode* node, std::vector<DockPaneNode*>& panes) {
    if (node->IsDock()) {
        for (DockNode* child : static_cast<DockBaseNode*>(node)->VisibleDockables) {
            CollectPanes(child, panes);
        }
    } else if (node->Kind() == DockNodeKind::ToolPane) {
        panes.push_back(static_cast<DockPaneNode*>(node));
    }
}

struct Shell {
    // Declared before factory because members are initialised in this order and the factory is
    // constructed from the provider.
    DesktopLayoutProvider provider;
    DeviceDockFactory factory{provider, kHost};
};

// The layout the program would store: the section the engine puts together from the two texts.
std::string Section(const std::string& version, const std::string& layout) {
    // The version is quoted but the layout is pasted in as raw JSON: version "0" and layout "{}"
    // give {"version":"0","layout":{}}. Neither is escaped.
    return R"({"version":")" + version + R"(","layout":)" + layout + "}";
}

}  // namespace

// Walks the default tree from the root down and checks each level against what the provider sets,
// then checks the panes' permissions, hosts and registration.
TEST(DefaultLayout, FirstStartBuildsTheDefaultArrangement) {
    Shell shell;
    shell.factory.DeserialiseLayout("null");
    RootDockNode* root = shell.factory.Root();
    // ASSERT rather than EXPECT wherever the next lines dereference or index the result.
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->IsCollapsable);
    ASSERT_EQ(root->VisibleDockables.size(), 1u);
    ASSERT_EQ(root->HiddenDockables.size(), 1u);
    EXPECT_EQ(IdOf(root->HiddenDockables[0]), "TimedRecordings");

    auto& top = As<ProportionalDockNode>(root->VisibleDockables[0], DockNodeKind::ProportionalDock);
    EXPECT_EQ(root->ActiveDockable, &top);
    EXPECT_EQ(top.Orientation, 0);
    // NaN marks a proportion that was not set; the provider gives none to the top node or the left
    // column.
    EXPECT_TRUE(std::isnan(top.Proportion));
    EXPECT_FALSE(top.IsCollapsable);
    ASSERT_EQ(top.VisibleDockables.size(), 3u);

    auto& left = As<ProportionalDockNode>(top.VisibleDockables[0], DockNodeKind::ProportionalDock);
    EXPECT_EQ(top.ActiveDockable, &left);
    EXPECT_EQ(left.Orientation, 1);
    EXPECT_TRUE(std::isnan(left.Proportion));
    auto& mainColumn = As<ProportionalDockNode>(left.VisibleDockables[0], DockNodeKind::ProportionalDock);
    EXPECT_EQ(mainColumn.Orientation, 1);
    EXPECT_TRUE(std::isnan(mainColumn.Proportion));
    auto& mainTools = As<ToolDockNode>(mainColumn.VisibleDockables[0], DockNodeKind::ToolDock);
    EXPECT_EQ(mainTools.Proportion, 1);
    EXPECT_EQ(mainTools.Alignment, 3);
    EXPECT_THAT(Ids(mainTools), ElementsAre("MainSP"));
    // The main column and the frequencies dock are nested docks without a pane id, hence the empty
    // strings on both sides of the splitter.
    EXPECT_THAT(Ids(left), ElementsAre("", "|", ""));
    auto& frequencies = As<ToolDockNode>(left.VisibleDockables[2], DockNodeKind::ToolDock);
    EXPECT_EQ(frequencies.Proportion, 0.2);
    EXPECT_EQ(frequencies.Alignment, 0);
    EXPECT_THAT(Ids(frequencies), ElementsAre("Frequencies"));

    auto& right = As<ProportionalDockNode>(top.VisibleDockables[2], DockNodeKind::ProportionalDock);
    EXPECT_EQ(right.Proportion, 0.25);
    EXPECT_EQ(IdOf(right.ActiveDockable), "AuxSP");
    auto& spectra = As<ToolDockNode>(right.VisibleDockables[0], DockNodeKind::ToolDock);
    EXPECT_EQ(spectra.Proportion, 0.5);
    EXPECT_THAT(Ids(spectra), ElementsAre("AuxSP", "AudioSP", "WFMMPX", "RDS"));
    auto& recording = As<ToolDockNode>(right.VisibleDockables[2], DockNodeKind::ToolDock);
    EXPECT_TRUE(std::isnan(recording.Proportion));
    EXPECT_THAT(Ids(recording), ElementsAre("Recording", "Diversity", "IqPlayback", "AGC", "Profiles"));
    // The provider makes the first pane of a tool dock the active one.
    EXPECT_EQ(IdOf(recording.ActiveDockable), "Recording");

    // Only the AGC pane may float; every module pane knows its host.
    std::vector<DockPaneNode*> panes;
    CollectPanes(root, panes);
    // The walk does not reach hidden panes. It finds MainSP, Frequencies, four spectra and five
    // recording tools, 11 in all, and this one makes 12.
    panes.push_back(static_cast<DockPaneNode*>(root->HiddenDockables[0]));
    ASSERT_EQ(panes.size(), 12u);
    for (DockPaneNode* pane : panes) {
        // TimedRecordings, hidden at the start, is expected to be floatable as well.
        EXPECT_EQ(pane->CanFloat, pane->Id == "AGC" || pane->Id == "TimedRecordings") << *pane->Id;
        if (auto* module = dynamic_cast<ModulePlaceholderPane*>(pane)) {
            EXPECT_EQ(module->ModuleController(), kHost);
        }
    }
    // A default build finds its panes as a restored one does.
    EXPECT_THAT(
        shell.factory.LocatorKeys(),
        UnorderedElementsAre("Root", "MainSP", "AuxSP", "AudioSP", "WFMMPX", "RDS", "Diversity",
                             "Frequencies", "IqPlayback", "Recording", "Profiles", "TimedRecordings", "AGC"));
    // The locator must return the very node that sits in the tree, not an equal one. Its 13 keys
    // are the 12 panes and "Root".
    EXPECT_EQ(shell.factory.Locate("MainSP"), mainTools.VisibleDockables[0]);
}

TEST(DefaultLayout, AFloatedPaneOfAFreshDefaultLayoutDocksBackBesideTheRecordingTools) {
    Shell shell;
    shell.factory.DeserialiseLayout("null");
    auto* agc = static_cast<DockPaneNode*>(shell.factory.Locate("AGC"));
    ASSERT_NE(agc, nullptr);
    DockWindowNode* window = shell.factory.FloatDockable(agc, 300, 200, 400, 300);
    ASSERT_NE(window, nullptr);
    shell.factory.DockBack(window);
    auto* recording = shell.factory.FindOwner(shell.factory.Locate("Recording"));
    ASSERT_NE(recording, nullptr);
    // AGC returns at the end of the dock, not to its old place between IqPlayback and Profiles.
    EXPECT_THAT(Ids(*recording), ElementsAre("Recording", "Diversity", "IqPlayback", "Profiles", "AGC"));
    EXPECT_TRUE(shell.factory.Root()->Windows.empty());
}

TEST(DefaultLayout, AddedReceiverPanesShareTheMainColumnInSinglePrecision) {
    Shell shell;
    shell.factory.DeserialiseLayout("null");
    std::vector<double> proportions;
    for (int i = 0; i < 3; ++i) {
        auto* pane = shell.factory.Make<ReceiverPaneNode>();
        ToolDockNode* dock = shell.factory.AddDockable(pane, "VRX-MainSP-" + std::to_string(i), "x", true);
        ASSERT_NE(dock, nullptr);
        // Read straight after each addition, so the list holds the share each dock got at that
        // moment, not the final shares.
        proportions.push_back(dock->Proportion);
    }
    // The shares are 1/1, 1/2 and 1/3. The last is 1/3 rounded to float and widened to double; the
    // comparison is exact, so a value computed in double, 0.333333333333333, would fail.
    EXPECT_THAT(proportions, ElementsAre(1.0, 0.5, 0.3333333432674408));

    std::vector<DockNode*> found;
    EXPECT_TRUE(shell.factory.FindDocksByPrefix("VRX-MainSP", found));
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(shell.factory.RemoveDockable(found[0]));
    // found still holds the entries of the search before, so the empty list afterwards shows that
    // a search without a match clears it.
    EXPECT_FALSE(shell.factory.FindDocksByPrefix("VRX-Other", found));
    EXPECT_TRUE(found.empty());

    // A pane the locator does not know still leaves the layout.
    auto* stray = shell.factory.Make<ReceiverPaneNode>();
    ToolDockNode* strayDock = shell.factory.AddDockable(stray, "SecondarySP", "Secondary SP", false);
    shell.factory.RemoveDockableById("SecondarySP");
    EXPECT_EQ(shell.factory.FindOwner(stray), nullptr);
    // The dock made for the pane has to go with it, or an empty frame would remain.
    EXPECT_EQ(shell.factory.FindOwner(strayDock), nullptr);
    // The pane has already left, so a second removal finds nothing and reports false.
    EXPECT_FALSE(shell.factory.RemoveDockable(stray));

    // Once the main column is gone from where it is looked for, nothing is added.
    auto& top = static_cast<DockBaseNode&>(*shell.factory.Root()->VisibleDockables[0]);
    // Drops the left column, and with it the main column nested inside.
    top.VisibleDockables.erase(top.VisibleDockables.begin());
    EXPECT_EQ(shell.factory.AddDockable(shell.factory.Make<ReceiverPaneNode>(), "VRX-MainSP-9", "x", true),
              nullptr);
}

// Feeds usable and unusable sections to a new factory each time. Whatever the input, the result
// must be a complete layout with all panes registered and their hosts set.
TEST(DefaultLayout, RestoreDecidesBetweenTheStoredAndTheDefaultLayout) {
    std::string layout;
    {
        // The scope ends the first shell before the cases run; only the serialised text is carried
        // over.
        Shell first;
        first.factory.DeserialiseLayout("null");
        layout = first.factory.SerialiseLayout();
        ASSERT_FALSE(layout.empty());
    }
    auto withoutActive = nlohmann::ordered_json::parse(layout);
    // Removes the key from the outermost object only; nested docks keep theirs.
    withoutActive.erase("ActiveDockable");
    std::string withoutMain = layout;
    // The 8 characters are the six of MainSP and its two quotes. Only the first occurrence is
    // replaced, and replace throws if find comes back empty-handed.
    withoutMain.replace(withoutMain.find("\"MainSP\""), 8, "\"Other\"");

    // restored only words the failure message. The stored layout is itself a default one, so both
    // outcomes are held to the same assertions.
    struct Case {
        std::string section;
        bool restored;
    };
    const std::vector<Case> cases{
        {"null", false},
        {"", false},
        {Section("-1", layout), false},
        {Section("abc", layout), false},
        {R"({"version":"0","layout":null})", false},
        {Section("0", withoutActive.dump()), false},
        {Section("0", withoutMain), false},
        {"{not json", false},
        {Section("0", layout), true},
        {Section(" 3 ", layout), true},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, which keeps a whole serialised layout out of the failure output.
        SCOPED_TRACE(c.section.substr(0, 40));
        Shell shell;
        shell.factory.DeserialiseLayout(c.section);
        ASSERT_NE(shell.factory.Root(), nullptr);
        const auto keys = shell.factory.LocatorKeys();
        EXPECT_THAT(keys, UnorderedElementsAre("Root", "MainSP", "AuxSP", "AudioSP", "WFMMPX", "RDS",
                                               "Diversity", "Frequencies", "IqPlayback", "Recording",
                                               "Profiles", "TimedRecordings", "AGC"));
        for (const auto& key : keys) {
            if (auto* module = dynamic_cast<ModulePlaceholderPane*>(shell.factory.Locate(key))) {
                EXPECT_EQ(module->ModuleController(), kHost) << key;
            }
        }
        // Even where the stored text had lost its MainSP id, the main pane must be found and be a
        // receiver pane.
        EXPECT_NE(dynamic_cast<ReceiverPaneNode*>(shell.factory.Locate("MainSP")), nullptr);
        // What was stored comes back as it was; anything else gives the default, which it equals.
        EXPECT_EQ(shell.factory.SerialiseLayout(), layout) << (c.restored ? "restored" : "default");
    }
}

// Takes a floated pane through a full cycle: float, close, store, restore in a second view model,
// and dock back. The first view model is gone before the second is made, so only the store links
// them.
TEST(DefaultLayout, AFloatedAgcPaneIsStoredTopmostWithItsGeometryAndComesBack) {
    MemoryShellStore store;
    DesktopLayoutProvider provider;
    std::string stored;
    {
        MainWindowViewModel viewModel({store, provider});
        auto& factory = viewModel.DockFactory();
        auto* recording = static_cast<DockPaneNode*>(factory.Locate("Recording"));
        std::vector<DockPaneNode*> panes;
        CollectPanes(factory.Root(), panes);
        DockPaneNode* agc = nullptr;
        for (DockPaneNode* pane : panes) {
            if (pane->Id == "AGC") {
                agc = pane;
            }
            if (pane->Id == "Recording") {
                recording = pane;
            }
        }
        ASSERT_NE(agc, nullptr);
        // Recording is not allowed to float, so the call is refused with a null result.
        EXPECT_EQ(factory.FloatDockable(recording, 0, 0, 10, 10), nullptr);
        // The four numbers are x, y, width and height, as the stored window below confirms: X 120,
        // Y 80, Width 420, Height 310.
        ASSERT_NE(factory.FloatDockable(agc, 120, 80, 420, 310), nullptr);
        // Closing is what writes the dock section; floating alone is not relied on to store
        // anything.
        viewModel.CloseLayout();
        stored = store.sections["dock_window"];
        EXPECT_EQ(store.dockVersion, "0");
    }
    const auto json = nlohmann::json::parse(stored);
    ASSERT_EQ(json["Windows"].size(), 1u);
    const auto& window = json["Windows"][0];
    EXPECT_EQ(window["Topmost"], true);
    EXPECT_EQ(window["X"], 120);
    EXPECT_EQ(window["Y"], 80);
    EXPECT_EQ(window["Width"], 420);
    EXPECT_EQ(window["Height"], 310);
    EXPECT_EQ(window["Title"], "AGC");

    // The next start restores the window with the pane in it.
    store.sections["dock_window"] = Section("0", stored);
    MainWindowViewModel again({store, provider});
    RootDockNode* root = again.DockFactory().Root();
    ASSERT_EQ(root->Windows.size(), 1u);
    EXPECT_EQ(root->Windows[0]->X, 120);
    EXPECT_TRUE(root->Windows[0]->Topmost);
    std::vector<DockPaneNode*> floating;
    // Floating panes hang under the window's own layout and are not reached from the root's
    // visible nodes.
    CollectPanes(root->Windows[0]->Layout, floating);
    ASSERT_EQ(floating.size(), 1u);
    EXPECT_EQ(floating[0]->Id, "AGC");
    EXPECT_NE(again.DockFactory().Locate("AGC"), nullptr);

    // Docked back, it sits with the recording tools again.
    again.DockFactory().DockBack(root->Windows[0]);
    EXPECT_TRUE(root->Windows.empty());
    // The pane outlives the window it was in, so the pointer taken before docking back is still
    // good.
    EXPECT_NE(again.DockFactory().FindOwner(floating[0]), nullptr);
}

// A second float must move the pane to a new window and remove the one it leaves empty.
TEST(DefaultLayout, FloatingAPaneAgainFromItsFloatingWindowLeavesNoEmptyWindow) {
    Shell shell;
    shell.factory.DeserialiseLayout("null");
    auto* agc = static_cast<DockPaneNode*>(shell.factory.Locate("AGC"));
    ASSERT_NE(agc, nullptr);
    DockWindowNode* first = shell.factory.FloatDockable(agc, 300, 200, 400, 300);
    ASSERT_NE(first, nullptr);
    std::vector<DockWindowNode*> closed;
    // Set only after the first float, so the list records just the windows closed from here on.
    shell.factory.OnWindowClosed = [&](DockWindowNode* window) { closed.push_back(window); };

    DockWindowNode* second = shell.factory.FloatDockable(agc, 350, 250, 400, 300);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(shell.factory.Root()->Windows.size(), 1u) << "the emptied window is gone";
    EXPECT_EQ(shell.factory.Root()->Windows[0], second);
    // Exactly one notice is expected, for the emptied window. first is only compared by address
    // from here on.
    EXPECT_EQ(closed, std::vector<DockWindowNode*>{first});
    // The new window's layout holds a dock, and that dock owns the pane.
    EXPECT_EQ(shell.factory.FindOwner(agc), second->Layout->VisibleDockables[0]);

    // Closing the one window left docks the pane back and leaves no window at all.
    shell.factory.DockBack(second);
    EXPECT_TRUE(shell.factory.Root()->Windows.empty());
    auto* recording = shell.factory.FindOwner(shell.factory.Locate("Recording"));
    ASSERT_NE(recording, nullptr);
    EXPECT_THAT(Ids(*recording), ElementsAre("Recording", "Diversity", "IqPlayback", "Profiles", "AGC"));
}

// Floated out of the main column, an added receiver's pane takes its dock with it: an emptied dock
// left there kept its share of the column as a blank frame beside the main pane until a restart.
TEST(DefaultLayout, AnAddedReceiversPaneFloatedOutOfTheMainColumnLeavesNoEmptyDockThere) {
    Shell shell;
    shell.factory.DeserialiseLayout("null");
    // Two steps up: from the pane to its tool dock, and from there to the main column.
    DockBaseNode* column = shell.factory.FindOwner(shell.factory.FindOwner(shell.factory.Locate("MainSP")));
    ASSERT_NE(column, nullptr);
    // A copy, not a reference, because the column's own list changes as docks are added and
    // removed.
    const std::vector<DockNode*> beforeAdding = column->VisibleDockables;
    auto* pane = shell.factory.Make<ReceiverPaneNode>();
    ToolDockNode* dock = shell.factory.AddDockable(pane, "VRX-MainSP-0", "Primary SP - VRX0", true);
    ASSERT_NE(dock, nullptr);
    // Makes sure the dock really was in the column, without which the comparison after floating
    // would prove nothing.
    ASSERT_EQ(shell.factory.FindOwner(dock), column);

    DockWindowNode* window = shell.factory.FloatDockable(pane, 48, 348, 400, 300);
    ASSERT_NE(window, nullptr);
    // Compares node addresses in order, so a leftover dock, a leftover splitter or a rebuilt
    // neighbour would each show up.
    EXPECT_EQ(column->VisibleDockables, beforeAdding) << "the emptied dock or its splitter stayed";
    // Floating moves the pane but must not unregister it.
    EXPECT_EQ(shell.factory.Locate("VRX-MainSP-0"), pane);

    // Docked back beside the recording tools, the main column stays as it was before "+".
    shell.factory.DockBack(window);
    auto* recording = shell.factory.FindOwner(shell.factory.Locate("Recording"));
    ASSERT_NE(recording, nullptr);
    // A receiver pane docks back beside the recording tools as well, not into the column it came
    // from.
    EXPECT_EQ(shell.factory.FindOwner(pane), recording);
    EXPECT_EQ(column->VisibleDockables, beforeAdding);
    EXPECT_TRUE(shell.factory.Root()->Windows.empty());
}

namespace module_pane_seam_test {

// A module's view model as the seam sees it: a QObject module that notes its host.
class NotingModel : public QObject, public IModule {
public:
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    // Keeps every call instead of the last value, so the tests can tell one assignment of the host
    // from several.
    void SetModuleController(IModuleController* value) override { hosts.push_back(value); }
    std::string Name() const override { return "Noting"; }
    std::vector<IModuleController*> hosts;
};

TEST(ModulePaneSeam, ARegisteredModuleHoldsItsPaneInTheDefaultAndInARestoredLayout) {
    int made = 0;
    // The registration is not tied to a Shell: both shells below use it. The lambda refers to the
    // local made, so it must be withdrawn before this test returns.
    RegisterModulePaneModel("IqPlaybackViewModel", [&made] {
        ++made;
        return std::make_shared<NotingModel>();
    });
    std::string stored;
    {
        Shell shell;
        shell.factory.DeserialiseLayout("");
        auto* pane = dynamic_cast<ModulePane*>(shell.factory.Locate("IqPlayback"));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->Title, "IQ Playback");
        EXPECT_FALSE(pane->CanClose);
        EXPECT_FALSE(pane->CanFloat);
        EXPECT_EQ(pane->Name(), "Noting");
        // Equality with a list of one means the host was set exactly once, on the model behind the
        // pane.
        EXPECT_EQ(static_cast<NotingModel&>(pane->Model()).hosts, std::vector<IModuleController*>{kHost});
        // The other modules keep their stand-ins.
        EXPECT_NE(dynamic_cast<ModulePlaceholderPane*>(shell.factory.Locate("AGC")), nullptr);
        stored = shell.factory.SerialiseLayout();
        EXPECT_NE(stored.find("IqPlaybackViewModel"), std::string::npos) << "the type tag is kept";
    }
    {
        Shell shell;
        shell.factory.DeserialiseLayout(Section("0", stored));
        auto* pane = dynamic_cast<ModulePane*>(shell.factory.Locate("IqPlayback"));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(static_cast<NotingModel&>(pane->Model()).hosts, std::vector<IModuleController*>{kHost});
        // Restoring and storing again must give the same text, so the model-backed pane adds and
        // loses nothing in the layout.
        EXPECT_EQ(shell.factory.SerialiseLayout(), stored);
    }
    // One model at least for each of the two shells; the exact number is left open.
    EXPECT_GE(made, 2);
    // An empty function withdraws the registration, which also keeps it from reaching later tests.
    RegisterModulePaneModel("IqPlaybackViewModel", {});
    Shell shell;
    shell.factory.DeserialiseLayout("");
    EXPECT_NE(dynamic_cast<ModulePlaceholderPane*>(shell.factory.Locate("IqPlayback")), nullptr);
}

}  // namespace module_pane_seam_test
