#pragma once

#include <functional>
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
    ModulePlaceholderPane(const std::string& paneClass, std::string moduleName)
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

// A module's tool pane: the node the layout keeps, holding the module's view model. The view model
// is the module the host sees; the node passes every call on to it and keeps its type tag, so a
// stored layout reads the same whether a module is built or still a stand-in.
class ModulePane : public ToolPaneNode, public IModule {
public:
    ModulePane(const std::string& paneClass, std::shared_ptr<IModule> model, bool hasView = true)
        : ToolPaneNode(DockNodeFactory::PaneTag(paneClass)), model_(std::move(model)), hasView_(hasView) {}

    void OnReceiverAudioAvailable(DeviceIdentifier device, VrxIdentifier vrx, std::span<const float> samples,
                                  bool squelchMuted) override {
        model_->OnReceiverAudioAvailable(device, vrx, samples, squelchMuted);
    }
    void OnDeviceIqAvailable(DeviceIdentifier device, std::span<const float> samples) override {
        model_->OnDeviceIqAvailable(device, samples);
    }
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override {
        model_->OnModuleControllerEvent(ev);
    }
    void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) override {
        model_->OnModuleScheduledEvent(ev);
    }
    void OnReceiverPropertyChanged(DeviceIdentifier device, VrxIdentifier vrx, const std::string& displayName,
                                   const std::string& propertyName) override {
        model_->OnReceiverPropertyChanged(device, vrx, displayName, propertyName);
    }
    void OnGlobalSettingsPropertyChanged(const std::string& name) override {
        model_->OnGlobalSettingsPropertyChanged(name);
    }
    void SetModuleController(IModuleController* value) override { model_->SetModuleController(value); }
    std::string Name() const override { return model_->Name(); }

    // The pane's view model (a QObject the view binds to).
    IModule& Model() const { return *model_; }
    // False while the module is built without its view: the pane then says so as a stand-in does.
    bool HasView() const { return hasView_; }

private:
    std::shared_ptr<IModule> model_;
    bool hasView_;
};

// Makes a module's view model, without side effects: a node made while a stored layout is only
// tried is dropped again before it is handed its host.
using ModulePaneModelMaker = std::function<std::shared_ptr<IModule>()>;
// From now on the panes of this class hold the module's view model in place of the stand-in. The
// modules register at start-up, before a layout is built or restored; an empty maker puts the
// stand-in back. A module whose view is still to come passes hasView false.
void RegisterModulePaneModel(const std::string& paneClass, ModulePaneModelMaker maker, bool hasView = true);
// The pane of a class: the module's own when it is registered, else the stand-in.
std::unique_ptr<ToolPaneNode> MakeModulePane(const std::string& paneClass, const std::string& moduleName);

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
