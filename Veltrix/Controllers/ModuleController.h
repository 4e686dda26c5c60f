#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Models/ModuleSettingsModel.h"
#include "Veltrix/Models/SettingsSectionStore.h"

// A module registered or unregistered a module while the host was calling the modules.
class ModuleListChangedError : public std::logic_error {
public:
    ModuleListChangedError()
        : std::logic_error("The module list changed while the modules were being called") {}
};

// The host of the optional modules: their sources, the modules themselves, their menu items and
// their stored settings. One per process (ModuleControllerSingleton); user-interface thread only.
class ModuleController : public IModuleController {
public:
    struct Services {
        ISettingsSectionStore& store;
        IGlobalSettingsProvider& globalSettings;
        IDisplayRouterController& displayRouter;
        IAudioAgcProfilesController& audioAgcProfiles;
        IColourPaletteController& colourPalettes;
    };

    // Loads the module settings from the store at once.
    explicit ModuleController(Services services);
    // Saves the module settings.
    ~ModuleController() override;
    ModuleController(const ModuleController&) = delete;
    ModuleController& operator=(const ModuleController&) = delete;

    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }
    RequestAddToMenu& OnRequestAddToMenu() override { return onRequestAddToMenu_; }
    RequestRemoveFromMenu& OnRequestRemoveFromMenu() override { return onRequestRemoveFromMenu_; }
    RequestToClose& OnRequestToClose() override { return onRequestToClose_; }
    RequestChangeDevice& OnRequestChangeDevice() override { return onRequestChangeDevice_; }
    ModuleEvent& OnModuleEvent() override { return onModuleEvent_; }
    ModuleSchedulerEvent& OnModuleScheduledEvent() override { return onModuleScheduledEvent_; }

    std::vector<std::string> ActiveSources() const override;
    uint32_t Version() const override { return _version; }
    IRadioDeviceController* operator[](const std::string& displayName) const override;
    IDisplayRouterController& DisplayRouter() override { return services_.displayRouter; }
    IAudioAgcProfilesController& AudioAgcProfilesController() override { return services_.audioAgcProfiles; }
    IGlobalSettingsProvider& GlobalSettingsProvider() override { return services_.globalSettings; }
    IColourPaletteController& ColourPaletteController() override { return services_.colourPalettes; }
    bool RdsStandardIsRbds() const { return services_.globalSettings.RdsStandardIsRbds(); }
    bool DeviceDiscoveryEnabled() const { return services_.globalSettings.DeviceDiscoveryEnabled(); }

    void Register(IModule* module) override;
    void Unregister(IModule* module) override;
    IModule* GetModuleByName(const std::string& name) const override;
    void RegisterMenu(IModuleMenuItemProvider* module, const std::string& header) override;
    void UnregisterMenu(IModuleMenuItemProvider* module) override;
    bool FindSource(const std::string& displayName, DeviceIdentifier& deviceId,
                    VrxIdentifier& vrxId) const override;
    void PostEvent(const IModuleControllerEvent& ev) override;
    void PostScheduledEvent(const ModuleScheduledEvent& ev) override;
    std::string GetProperty(const std::string& property) const override;
    std::string GetSettingsPath() override;

    using IModuleController::Get;
    using IModuleController::Set;
    std::optional<std::string> Get(const std::string& key,
                                   const std::optional<std::string>& defaultValue) const override;
    int32_t Get(const std::string& key, int32_t defaultValue) const override;
    double Get(const std::string& key, double defaultValue) const override;
    bool Get(const std::string& key, bool defaultValue) const override;
    void Set(const std::string& key, const std::string& value) override;
    void Set(const std::string& key, int32_t value) override;
    void Set(const std::string& key, double value) override;
    void Set(const std::string& key, bool value) override;

    void CloseApplication() override;
    void ChangeDevice(int32_t deviceIndex) override;

    // Adds the source unless the name is taken, and relays its property changes to the modules.
    void RegisterSource(const std::string& displayName, IRadioDeviceController* controller);
    void UnregisterSource(const std::string& displayName);
    // Called from the closures the engine's adapters post to this thread: an error of a module
    // ends the fan-out and is logged here, since nothing above may see it.
    void ReceiverAudioReady(DeviceIdentifier deviceId, VrxIdentifier vrxId, std::span<const float> samples,
                            bool squelchMuted);
    void DeviceIqReady(DeviceIdentifier deviceId, std::span<const float> samples);
    // Runs, one after the other, the providers registered under the header; `done` is called
    // when the last has finished, or with the first error.
    void OpenMenu(const std::string& header, IModuleMenuItemProvider::Completion done);
    void SaveModuleSettings();

private:
    struct Source {
        IRadioDeviceController* controller = nullptr;
        IRadioDeviceController::PropertyChangedEvent::Token token = 0;
    };

    void LoadModuleSettings();
    ModuleSettingModel* FindSetting(const std::string& key);
    const ModuleSettingModel* FindSetting(const std::string& key) const;
    void StoreSetting(const std::string& key, std::string text);
    void OnSourcePropertyChanged(IRadioDeviceController* sender, const std::string& propertyName);
    void OnGlobalSettingChanged(const std::string& propertyName);

    // Calls every module in registration order and stops with ModuleListChangedError when the
    // list changes on the way (also after the last call).
    template <typename Call>
    void FanOut(Call&& call) {
        const uint64_t version = modulesVersion_;
        for (size_t i = 0;; ++i) {
            if (version != modulesVersion_) {
                throw ModuleListChangedError();
            }
            if (i >= _modules.size()) {
                return;
            }
            call(*_modules[i]);
        }
    }

    Services services_;
    PropertyChangedEvent propertyChanged_;
    ModuleEvent onModuleEvent_;
    ModuleSchedulerEvent onModuleScheduledEvent_;
    RequestAddToMenu onRequestAddToMenu_;
    RequestRemoveFromMenu onRequestRemoveFromMenu_;
    RequestToClose onRequestToClose_;
    RequestChangeDevice onRequestChangeDevice_;

    std::map<std::string, Source> _activeSources;
    std::vector<IModule*> _modules;
    uint64_t modulesVersion_ = 0;
    std::vector<std::pair<IModuleMenuItemProvider*, std::string>> _modulesMenuItems;
    std::vector<ModuleSettingModel> _moduleSettings;
    uint32_t _version = 0;
    IGlobalSettingsProvider::PropertyChangedEvent::Token globalSettingsToken_ = 0;
};
