/*
 * Builds the default dock tree in two passes. The first makes a pane for each module kind, gives
 * it its permissions and host, and files it by id; the second picks panes by id and nests them in
 * tool docks and columns around the given main column. The caller receives the top node as the
 * result and the panes that start out of sight through hidden.
 */
#include "DesktopLayoutProvider.h"

#include <map>

DockBaseNode* DesktopLayoutProvider::CreateLayout(DeviceDockFactory& factory,
                                                  ProportionalDockNode* mainColumn,
                                                  std::vector<DockNode*>& hidden) {
    // Lookups below use at(), so an id that ModulePaneKinds() does not list throws
    // std::out_of_range instead of putting a null pane in the tree.
    std::map<std::string, DockPaneNode*> panes;
    for (const auto& kind : ModulePaneKinds()) {
        // The cast is unchecked: MakeModulePane has to yield a ToolPaneNode for every kind.
        auto* pane =
            static_cast<ToolPaneNode*>(factory.Layout().Adopt(MakeModulePane(kind.paneClass, kind.id)));
        pane->Title = kind.title;
        pane->Id = kind.id;
        if (kind.setPermissions) {
            pane->CanClose = false;
            pane->CanPin = false;
            pane->CanFloat = kind.canFloat;
        }
        if (auto* module = dynamic_cast<IModule*>(pane)) {
            module->SetModuleController(factory.ModuleHost());
        }
        // Without a locator the pane is still filed in the local map, so the arrangement does not
        // depend on registration.
        if (factory.HasLocator()) {
            factory.Register(kind.id, pane);
        }
        panes[kind.id] = pane;
    }

    // Puts the panes in one dock in the order given, the first being active. The list must not be
    // empty, because front() is taken from it.
    auto toolDock = [&](std::initializer_list<const char*> ids, int alignment) {
        auto* dock = factory.Make<ToolDockNode>();
        for (const char* id : ids) {
            dock->VisibleDockables.push_back(panes.at(id));
        }
        dock->ActiveDockable = dock->VisibleDockables.front();
        dock->DefaultDockable = dock->VisibleDockables.front();
        dock->Alignment = alignment;
        dock->GripMode = 0;
        return dock;
    };

    auto* frequencies = toolDock({"Frequencies"}, 0);
    frequencies->Proportion = 0.2;
    frequencies->IsCollapsable = true;

    auto* leftColumn = factory.Make<ProportionalDockNode>();
    leftColumn->Orientation = 1;
    leftColumn->IsCollapsable = false;
    leftColumn->VisibleDockables = {mainColumn, factory.Make<DockSplitterNode>(), frequencies};

    auto* spectra = toolDock({"AuxSP", "AudioSP", "WFMMPX", "RDS"}, 2);
    // Only the upper dock gets a proportion; the recording dock below keeps the node's initial
    // value.
    spectra->Proportion = 0.5;
    auto* recording = toolDock({"Recording", "Diversity", "IqPlayback", "AGC", "Profiles"}, 2);

    auto* rightColumn = factory.Make<ProportionalDockNode>();
    rightColumn->Orientation = 1;
    rightColumn->Proportion = 0.25;
    rightColumn->IsCollapsable = true;
    rightColumn->VisibleDockables = {spectra, factory.Make<DockSplitterNode>(), recording};
    rightColumn->ActiveDockable = panes.at("AuxSP");
    rightColumn->DefaultDockable = panes.at("AuxSP");

    auto* top = factory.Make<ProportionalDockNode>();
    top->Orientation = 0;
    top->IsCollapsable = false;
    top->VisibleDockables = {leftColumn, factory.Make<DockSplitterNode>(), rightColumn};
    top->ActiveDockable = leftColumn;
    top->DefaultDockable = leftColumn;

    // Replaces whatever the caller's vector held.
    hidden = {panes.at("TimedRecordings")};
    return top;
}
