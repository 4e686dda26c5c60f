#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Module/IModule.h"
#include "Veltrix/Models/DockLayoutModel.h"

// The panes the shell places in the dock layout. Both kinds are stand-ins: the receiver pane
// and the module panes replace them as they are built, under the same type tags, so a stored
// layout keeps working across that change.

// What the shutdown sequence needs of a receiver pane's receiver. The receiver pane binds one to
// its node; a stand-in pane has none and nothing to close.
class IReceiverPaneBinding {
public:
    virtual ~IReceiverPaneBinding() = default;
    virtual void RemoveChildVirtualReceivers() = 0;
    virtual void CloseController() = 0;
    // The primary receiver's state as JSON, when this pane drives the primary device.
    virtual std::optional<std::string> PrimaryApplicationState() = 0;
    // The user closes the pane: false keeps it; a pane that cannot close itself throws.
    virtual bool OnClose() { return true; }
};

class ReceiverPaneNode : public ToolPaneNode {
public:
    ReceiverPaneNode() : ToolPaneNode(DockNodeFactory::PaneTag("MainRadioViewModel")) {}

    std::shared_ptr<IReceiverPaneBinding> Binding;
};

// One module's tool pane, attached to the module host like the module it stands for.
class ModulePlaceholderPane : public ToolPaneNode, public IModule {
public:
    ModulePlaceholderPane(std::string paneClass, std::string moduleName)
        : ToolPaneNode(DockNodeFactory::PaneTag(paneClass)), moduleName_(std::move(moduleName)) {}

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override { moduleController_ = value; }
    std::string Name() const override { return moduleName_; }

    IModuleController* ModuleController() const { return moduleController_; }

private:
    std::string moduleName_;
    IModuleController* moduleController_ = nullptr;
};

// The module panes in the order the default layout creates them.
struct ModulePaneKind {
    const char* title;
    const char* id;
    const char* paneClass;
    bool canFloat;
    // False where the dock layer's defaults for a new item stay in force.
    bool setPermissions;
};
const std::vector<ModulePaneKind>& ModulePaneKinds();

// Makes the shell's panes for their type tags, also when a stored layout is read.
void RegisterShellPanes(DockNodeFactory& factory);
