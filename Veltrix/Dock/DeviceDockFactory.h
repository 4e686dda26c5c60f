#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Models/DockLayoutModel.h"

class IModuleController;
class DeviceDockFactory;

// Builds the module panes and the layout around the main column.
class ILayoutProvider {
public:
    virtual ~ILayoutProvider() = default;
    // Returns the top-level dock; `hidden` receives the panes that exist but are not shown.
    virtual DockBaseNode* CreateLayout(DeviceDockFactory& factory, ProportionalDockNode* mainColumn,
                                       std::vector<DockNode*>& hidden) = 0;
};

// The program's dock factory: owns the current layout's nodes, builds the default layout,
// serialises and restores it, keeps the locator from pane id to pane, and adds and removes
// panes at run time. The nodes are the truth; views mirror them.
class DeviceDockFactory {
public:
    // Run on the primary receiver pane of every layout built or restored: it gets its controller
    // there. The receiver pane supplies it; without one the pane stays a stand-in.
    using ReceiverPaneBinder = std::function<void(ReceiverPaneNode&)>;

    DeviceDockFactory(ILayoutProvider& layoutProvider, IModuleController* moduleHost,
                      ReceiverPaneBinder bindReceiverPane = {});

    RootDockNode* Root() const { return root_; }
    DockLayout& Layout() { return *layout_; }
    const DockNodeFactory& NodeFactory() const { return nodeFactory_; }
    IModuleController* ModuleHost() const { return moduleHost_; }

    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        return layout_->Make<T>(std::forward<Args>(args)...);
    }

    RootDockNode* CreateLayout();
    void InitLayout(RootDockNode* root);
    void ConfigureDockLocator(DockNode* item);
    // "" when the layout cannot be written.
    std::string SerialiseLayout() const;
    // Restores the "dock_window" text, or builds the default layout; always ends with a root.
    void DeserialiseLayout(const std::string& text);

    // Adds a pane in a new tool dock under the main column; null when the layout has lost the
    // shape that holds the main column.
    ToolDockNode* AddDockable(DockPaneNode* pane, const std::string& id, const std::string& title,
                              bool canClose);
    bool RemoveDockable(DockNode* item);
    void RemoveDockableById(const std::string& id);
    bool FindDocksByPrefix(const std::string& prefix, std::vector<DockNode*>& found) const;

    // Registration of an id that is present replaces the entry.
    void Register(const std::string& id, DockNode* item);
    bool HasLocator() const { return hasLocator_; }
    DockNode* Locate(const std::string& id) const;
    std::vector<std::string> LocatorKeys() const;

    // Moves a floatable pane out into a floating window with this geometry.
    DockWindowNode* FloatDockable(DockPaneNode* pane, double x, double y, double width, double height);
    // Puts the window's panes back into the layout and forgets the window.
    void DockBack(DockWindowNode* window);
    // The dock whose visible items hold `item`, searched from the root and its floating windows.
    DockBaseNode* FindOwner(const DockNode* item) const;

    // Told when a floating window's host should close (the window was docked back).
    std::function<void(DockWindowNode*)> OnWindowClosed;

private:
    // Takes a dock left without items out of its parent, and so on up, as far as the docks may
    // collapse.
    void CollapseEmptied(DockBaseNode* owner);
    void CreateController();
    ProportionalDockNode* FindMainColumn() const;
    void BindReceiverPane(ReceiverPaneNode& pane);

    ILayoutProvider& layoutProvider_;
    IModuleController* moduleHost_;
    ReceiverPaneBinder bindReceiverPane_;
    DockNodeFactory nodeFactory_;
    std::shared_ptr<DockLayout> layout_;
    RootDockNode* root_ = nullptr;
    bool controllerCreated_ = false;
    bool hasLocator_ = false;
    std::map<std::string, std::function<DockNode*()>> locator_;
};
