/*
 * Builds, restores and edits the tree of docks and panes, and keeps a locator that finds panes by
 * id. A layout is either created or restored, then InitLayout empties the locator and
 * ConfigureDockLocator fills it from the tree, in that order. Adding, removing, floating and
 * docking back then change the docks' child lists directly and repair what depends on them: the
 * active, default and focused entries, surplus splitters and emptied docks. Locator entries hold
 * plain node pointers, so a pane keeps its entry while it moves between the main tree and a
 * floating window.
 */
#include "Veltrix/Dock/DeviceDockFactory.h"

#include <algorithm>
#include <stdexcept>

#include "Veltrix/Models/DockLayoutSerializer.h"
#include "Veltrix/Models/DockWindowConfigModel.h"

namespace {

constexpr const char* kMainPaneId = "MainSP";

void Detach(std::vector<DockNode*>& list, const DockNode* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Depth-first search for the direct parent of item. The starting dock itself has no parent here,
// so searching for it gives null.
DockBaseNode* FindOwnerBelow(DockBaseNode* dock, const DockNode* item) {
    for (DockNode* child : dock->VisibleDockables) {
        if (child == item) {
            return dock;
        }
        if (child->IsDock()) {
            if (auto* owner = FindOwnerBelow(static_cast<DockBaseNode*>(child), item)) {
                return owner;
            }
        }
    }
    return nullptr;
}

// Removes a splitter left without a neighbour on one side.
void TidySplitters(DockBaseNode& dock) {
    auto& items = dock.VisibleDockables;
    // The index stays put after an erase, because the next item has moved into its place and needs
    // the same test. In [A, splitter, splitter] the first splitter goes as doubled, then the
    // second as trailing, which leaves [A].
    for (size_t i = 0; i < items.size();) {
        const bool splitter = items[i]->Kind() == DockNodeKind::Splitter;
        const bool leading = i == 0;
        const bool trailing = i + 1 == items.size();
        const bool doubled = !trailing && items[i + 1]->Kind() == DockNodeKind::Splitter;
        if (splitter && (leading || trailing || doubled)) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Must follow a change to the child list, or these pointers could name a node that is no longer in
// the dock. The order matters: the default falls back to the active entry, which has to be settled
// first.
void FixActive(DockBaseNode& dock) {
    auto& items = dock.VisibleDockables;
    auto holds = [&](DockNode* n) { return n && std::find(items.begin(), items.end(), n) != items.end(); };
    if (!holds(dock.ActiveDockable)) {
        dock.ActiveDockable = items.empty() ? nullptr : items.front();
    }
    if (!holds(dock.DefaultDockable)) {
        dock.DefaultDockable = dock.ActiveDockable;
    }
    if (!holds(dock.FocusedDockable)) {
        dock.FocusedDockable = nullptr;
    }
    dock.IsEmpty = items.empty();
}

}  // namespace

DeviceDockFactory::DeviceDockFactory(ILayoutProvider& layoutProvider, IModuleController* moduleHost,
                                     ReceiverPaneBinder bindReceiverPane)
    : layoutProvider_(layoutProvider),
      moduleHost_(moduleHost),
      bindReceiverPane_(std::move(bindReceiverPane)),
      layout_(std::make_shared<DockLayout>()) {
    // Prepares nodeFactory_ before DeserialiseLayout hands it to the layout reader.
    RegisterShellPanes(nodeFactory_);
}

// The flag is not reset, so one factory takes up a layout once, through either CreateLayout or
// DeserialiseLayout; a second attempt throws std::logic_error.
void DeviceDockFactory::CreateController() {
    if (controllerCreated_) {
        throw std::logic_error("Should not recreate RadioDeviceController");
    }
    controllerCreated_ = true;
}

void DeviceDockFactory::BindReceiverPane(ReceiverPaneNode& pane) {
    if (bindReceiverPane_) {
        bindReceiverPane_(pane);
    }
}

RootDockNode* DeviceDockFactory::CreateLayout() {
    CreateController();
    layout_ = std::make_shared<DockLayout>();

    auto* mainPane = layout_->Make<ReceiverPaneNode>();
    mainPane->Title = "Primary SP";
    mainPane->Id = kMainPaneId;
    mainPane->CanClose = false;
    mainPane->CanPin = false;
    mainPane->CanFloat = false;
    BindReceiverPane(*mainPane);
    // Before the first InitLayout there is no locator yet; ConfigureDockLocator registers the main
    // pane later.
    if (hasLocator_) {
        Register(kMainPaneId, mainPane);
    }

    auto* mainColumn = layout_->Make<ProportionalDockNode>();
    mainColumn->Orientation = 1;
    // Keeps CollapseEmptied from removing the main column when its last dock goes, since
    // FindMainColumn and AddDockable need it.
    mainColumn->IsCollapsable = false;
    auto* mainTools = layout_->Make<ToolDockNode>();
    mainTools->Proportion = 1;
    mainTools->VisibleDockables = {mainPane};
    mainTools->ActiveDockable = mainPane;
    mainTools->DefaultDockable = mainPane;
    mainTools->Alignment = 3;
    mainTools->GripMode = 0;
    mainColumn->VisibleDockables = {mainTools};

    std::vector<DockNode*> hidden;
    DockBaseNode* top = layoutProvider_.CreateLayout(*this, mainColumn, hidden);

    auto* root = layout_->Make<RootDockNode>();
    root->IsCollapsable = false;
    root->VisibleDockables = {top};
    root->ActiveDockable = top;
    root->DefaultDockable = top;
    root->HiddenDockables = hidden;
    layout_->Root = root;
    root_ = root;
    return root;
}

void DeviceDockFactory::InitLayout(RootDockNode* root) {
    locator_.clear();
    // Reads root_ when it is called, not now, so it stays right when root_ is assigned after this
    // point, as DeserialiseLayout does.
    locator_["Root"] = [this] { return static_cast<DockNode*>(root_); };
    hasLocator_ = true;
    if (root && root->DefaultDockable) {
        root->ActiveDockable = root->DefaultDockable;
    }
}

// Walks docks, hidden panes and floating windows alike, so a pane can be found by id wherever it
// sits. Only the main pane and panes that implement IModule are registered. InitLayout has to run
// first, because it clears the locator.
void DeviceDockFactory::ConfigureDockLocator(DockNode* item) {
    if (!item) {
        return;
    }
    if (item->IsDock()) {
        for (DockNode* child : static_cast<DockBaseNode*>(item)->VisibleDockables) {
            ConfigureDockLocator(child);
        }
    }
    if (item->Kind() == DockNodeKind::RootDock) {
        auto* root = static_cast<RootDockNode*>(item);
        for (DockNode* hidden : root->HiddenDockables) {
            ConfigureDockLocator(hidden);
        }
        for (DockWindowNode* window : root->Windows) {
            ConfigureDockLocator(window->Layout);
        }
    }
    if (!item->IsPane()) {
        return;
    }
    auto* pane = static_cast<DockPaneNode*>(item);
    const bool isMain = pane->Id && *pane->Id == kMainPaneId;
    if (isMain || dynamic_cast<IModule*>(item)) {
        Register(pane->Id.value_or(""), item);
    }
}

std::string DeviceDockFactory::SerialiseLayout() const {
    if (!root_) {
        return {};
    }
    return DockLayoutSerializer::Serialise(*root_);
}

void DeviceDockFactory::DeserialiseLayout(const std::string& text) {
    auto restored = DockWindowConfigModel::ReadRestorableLayout(text, nodeFactory_);
    if (!restored) {
        // The locator is emptied when a layout is taken up; the fresh default's panes must be
        // registered again, or nothing finds the main pane (a floated pane closed later would
        // have nowhere to go back to).
        RootDockNode* root = CreateLayout();
        // CreateLayout has already called CreateController, so this branch must not call it again.
        InitLayout(root);
        ConfigureDockLocator(root);
        return;
    }
    layout_ = restored;
    InitLayout(restored->Root);
    CreateController();
    ConfigureDockLocator(restored->Root);
    // Has to be set before the loop below, which calls each locator entry, including the one for
    // "Root" that returns root_.
    root_ = restored->Root;
    if (auto* pane = dynamic_cast<ReceiverPaneNode*>(Locate(kMainPaneId))) {
        BindReceiverPane(*pane);
    }
    for (const auto& key : LocatorKeys()) {
        if (auto* module = dynamic_cast<IModule*>(Locate(key))) {
            module->SetModuleController(moduleHost_);
        }
    }
}

// Follows the first child three levels down from the root: top, left, main column. Each step
// requires a proportional dock in first place, and null passes through the remaining steps, so a
// tree of another shape gives null.
ProportionalDockNode* DeviceDockFactory::FindMainColumn() const {
    auto firstProportional = [](DockNode* dock) -> ProportionalDockNode* {
        if (!dock || !dock->IsDock()) {
            return nullptr;
        }
        auto& items = static_cast<DockBaseNode*>(dock)->VisibleDockables;
        if (items.empty() || items.front()->Kind() != DockNodeKind::ProportionalDock) {
            return nullptr;
        }
        return static_cast<ProportionalDockNode*>(items.front());
    };
    auto* top = firstProportional(root_);
    auto* left = firstProportional(top);
    return firstProportional(left);
}

// Appends the pane in a tool dock of its own at the end of the main column. Without a main column
// it returns null and leaves the pane as it was.
ToolDockNode* DeviceDockFactory::AddDockable(DockPaneNode* pane, const std::string& id,
                                             const std::string& title, bool canClose) {
    ProportionalDockNode* mainColumn = FindMainColumn();
    if (!mainColumn || !pane) {
        return nullptr;
    }
    pane->Title = title;
    pane->CanFloat = true;
    pane->CanClose = canClose;
    pane->CanPin = false;
    pane->Id = id;
    if (hasLocator_) {
        Register(id, pane);
    }
    // Counted before the new dock is added, and the existing docks keep their proportions. With
    // one tool dock present the new one gets 1, with two it gets 0.5.
    const auto toolDocks =
        std::count_if(mainColumn->VisibleDockables.begin(), mainColumn->VisibleDockables.end(),
                      [](DockNode* n) { return n->Kind() == DockNodeKind::ToolDock; });
    // Single precision on purpose: the stored proportions have always been computed that way.
    const float share = toolDocks <= 0 ? 1.0f : 1.0f / static_cast<float>(toolDocks);

    auto* dock = layout_->Make<ToolDockNode>();
    dock->Proportion = static_cast<double>(share);
    dock->VisibleDockables = {pane};
    dock->ActiveDockable = pane;
    dock->Alignment = 1;
    dock->GripMode = 0;
    // The splitter goes in first, so that it separates the new dock from the one before it.
    mainColumn->VisibleDockables.push_back(layout_->Make<DockSplitterNode>());
    mainColumn->VisibleDockables.push_back(dock);
    return dock;
}

// Looks in the main tree, then in the floating windows. HiddenDockables are not searched, so a
// hidden pane has no owner here.
DockBaseNode* DeviceDockFactory::FindOwner(const DockNode* item) const {
    if (!root_) {
        return nullptr;
    }
    if (auto* owner = FindOwnerBelow(root_, item)) {
        return owner;
    }
    for (DockWindowNode* window : root_->Windows) {
        if (window->Layout) {
            if (auto* owner = FindOwnerBelow(window->Layout, item)) {
                return owner;
            }
        }
    }
    return nullptr;
}

// The result tells whether a locator entry was erased, not whether the item left the tree: a dock,
// or a pane that was not registered, is detached and still gives false.
bool DeviceDockFactory::RemoveDockable(DockNode* item) {
    if (!item) {
        return false;
    }
    DockBaseNode* owner = FindOwner(item);
    if (owner) {
        Detach(owner->VisibleDockables, item);
        FixActive(*owner);
        CollapseEmptied(owner);
    }
    if (!hasLocator_ || !item->IsPane()) {
        return false;
    }
    const auto& id = static_cast<DockPaneNode*>(item)->Id;
    const auto it = id ? locator_.find(*id) : locator_.end();
    if (it == locator_.end()) {
        return false;
    }
    locator_.erase(it);
    return true;
}

// Works upwards, since removing an empty dock can leave its parent empty too. It stops at a dock
// that still has children, is not collapsable, is a root dock or has no owner. If B in [A,
// splitter, B] is emptied, B is detached and the splitter, now trailing, goes as well.
void DeviceDockFactory::CollapseEmptied(DockBaseNode* owner) {
    while (owner && owner->VisibleDockables.empty() && owner->IsCollapsable &&
           owner->Kind() != DockNodeKind::RootDock) {
        DockBaseNode* parent = FindOwner(owner);
        if (!parent) {
            return;
        }
        Detach(parent->VisibleDockables, owner);
        TidySplitters(*parent);
        FixActive(*parent);
        owner = parent;
    }
}

void DeviceDockFactory::RemoveDockableById(const std::string& id) {
    if (DockNode* item = Locate(id)) {
        RemoveDockable(item);
    }
}

// An id matches when it starts with prefix. The output list is cleared first, even when there is
// no locator and the answer is false.
bool DeviceDockFactory::FindDocksByPrefix(const std::string& prefix, std::vector<DockNode*>& found) const {
    found.clear();
    if (!hasLocator_) {
        return false;
    }
    for (const auto& [key, get] : locator_) {
        if (key.rfind(prefix, 0) == 0) {
            if (DockNode* item = get()) {
                found.push_back(item);
            }
        }
    }
    return !found.empty();
}

// A later registration under the same id replaces the earlier one.
void DeviceDockFactory::Register(const std::string& id, DockNode* item) {
    locator_[id] = [item] { return item; };
}

DockNode* DeviceDockFactory::Locate(const std::string& id) const {
    const auto it = locator_.find(id);
    return it == locator_.end() ? nullptr : it->second();
}

std::vector<std::string> DeviceDockFactory::LocatorKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : locator_) {
        keys.push_back(entry.first);
    }
    return keys;
}

namespace {

// Looks for a tool pane at any depth, so nested docks that hold nothing but splitters or other
// empty docks count as empty.
bool HoldsPane(const DockNode* node) {
    if (!node) {
        return false;
    }
    if (node->IsDock()) {
        const auto& items = static_cast<const DockBaseNode*>(node)->VisibleDockables;
        return std::any_of(items.begin(), items.end(), [](const DockNode* item) { return HoldsPane(item); });
    }
    return node->Kind() == DockNodeKind::ToolPane;
}

}  // namespace

// Moves the pane into a new window with its own root and tool dock. Null means nothing was
// changed: there is no layout, the pane may not float (CreateLayout forbids it for the main pane),
// or no dock owns it.
DockWindowNode* DeviceDockFactory::FloatDockable(DockPaneNode* pane, double x, double y, double width,
                                                 double height) {
    if (!root_ || !pane || !pane->CanFloat) {
        return nullptr;
    }
    DockBaseNode* owner = FindOwner(pane);
    if (!owner) {
        return nullptr;
    }
    // Floated again from a floating window: a window left without panes would stay on screen
    // as an empty frame, so it goes.
    DockWindowNode* from = nullptr;
    // Must run before the pane is detached, as afterwards the search below the window would no
    // longer find it.
    for (DockWindowNode* window : root_->Windows) {
        if (window->Layout && FindOwnerBelow(window->Layout, pane) == owner) {
            from = window;
            break;
        }
    }
    Detach(owner->VisibleDockables, pane);
    FixActive(*owner);
    // An added receiver's dock emptied in the main column would keep its share there as a blank
    // frame.
    CollapseEmptied(owner);
    // CollapseEmptied does not remove a root dock, so an emptied window still has its layout and
    // has to be dropped here.
    if (from && !HoldsPane(from->Layout)) {
        auto& windows = root_->Windows;
        windows.erase(std::remove(windows.begin(), windows.end(), from), windows.end());
        if (OnWindowClosed) {
            OnWindowClosed(from);
        }
    }

    auto* tools = layout_->Make<ToolDockNode>();
    tools->VisibleDockables = {pane};
    tools->ActiveDockable = pane;
    tools->DefaultDockable = pane;
    auto* windowRoot = layout_->Make<RootDockNode>();
    windowRoot->VisibleDockables = {tools};
    windowRoot->ActiveDockable = tools;
    windowRoot->DefaultDockable = tools;
    auto* window = layout_->Make<DockWindowNode>();
    window->Id = pane->Id;
    window->Title = pane->Title;
    window->X = x;
    window->Y = y;
    window->Width = width;
    window->Height = height;
    window->Layout = windowRoot;
    windowRoot->Window = window;
    root_->Windows.push_back(window);
    return window;
}

void DeviceDockFactory::DockBack(DockWindowNode* window) {
    if (!root_ || !window) {
        return;
    }
    auto& windows = root_->Windows;
    // Taken off the list before the target is looked up. Otherwise a "Recording" pane floating in
    // this very window would make FindOwner return a dock of the window being closed.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    if (!window->Layout) {
        return;
    }
    // Back beside the recording tools when they are still there; else next to the main pane.
    DockBaseNode* target = FindOwner(Locate("Recording"));
    if (!target) {
        target = FindOwner(Locate(kMainPaneId));
    }
    std::vector<DockPaneNode*> panes;
    std::vector<DockNode*> pending(window->Layout->VisibleDockables.begin(),
                                   window->Layout->VisibleDockables.end());
    while (!pending.empty()) {
        DockNode* node = pending.back();
        pending.pop_back();
        if (node->IsDock()) {
            auto& items = static_cast<DockBaseNode*>(node)->VisibleDockables;
            // Added in reverse because the list is popped from its end, so a dock's children come
            // out in their own order.
            pending.insert(pending.end(), items.rbegin(), items.rend());
        } else if (node->Kind() == DockNodeKind::ToolPane) {
            panes.push_back(static_cast<DockPaneNode*>(node));
        }
    }
    for (DockPaneNode* pane : panes) {
        if (target) {
            target->VisibleDockables.push_back(pane);
            // Set for each pane in turn, so the last one docked back ends up active.
            target->ActiveDockable = pane;
            FixActive(*target);
        }
    }
    // Called last, when the window is off the list and the target dock holds its panes.
    if (OnWindowClosed) {
        OnWindowClosed(window);
    }
}
