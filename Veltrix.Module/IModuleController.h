#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Module/IModuleControllerEvent.h"
#include "Veltrix.Module/IModuleMenuItemProvider.h"
#include "Veltrix.Module/ModuleScheduledEvent.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Models/IAudioAgcProfilesController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

// The host as the modules see it: the only way a module reaches receivers, displays, palettes,
// AGC profiles, global settings, other modules and its own stored settings.
class IModuleController {
public:
    using PropertyChangedEvent = Event<IModuleController*, const std::string&>;
    using RequestAddToMenu = Event<const std::string&>;
    using RequestRemoveFromMenu = Event<const std::string&>;
    using RequestToClose = Event<>;
    using RequestChangeDevice = Event<int32_t>;
    using ModuleEvent = Event<const IModuleControllerEvent&>;
    using ModuleSchedulerEvent = Event<const ModuleScheduledEvent&>;

    virtual ~IModuleController() = default;

    virtual PropertyChangedEvent& PropertyChanged() = 0;
    virtual RequestAddToMenu& OnRequestAddToMenu() = 0;
    virtual RequestRemoveFromMenu& OnRequestRemoveFromMenu() = 0;
    virtual RequestToClose& OnRequestToClose() = 0;
    virtual RequestChangeDevice& OnRequestChangeDevice() = 0;
    virtual ModuleEvent& OnModuleEvent() = 0;
    virtual ModuleSchedulerEvent& OnModuleScheduledEvent() = 0;

    // The registered source names in ascending order.
    virtual std::vector<std::string> ActiveSources() const = 0;
    virtual uint32_t Version() const = 0;
    // The controller registered under the name, or null.
    virtual IRadioDeviceController* operator[](const std::string& displayName) const = 0;
    virtual IDisplayRouterController& DisplayRouter() = 0;
    virtual IAudioAgcProfilesController& AudioAgcProfilesController() = 0;
    virtual IGlobalSettingsProvider& GlobalSettingsProvider() = 0;
    virtual IColourPaletteController& ColourPaletteController() = 0;

    // A module may not register or unregister a module from inside one of its IModule calls.
    virtual void Register(IModule* module) = 0;
    virtual void Unregister(IModule* module) = 0;
    virtual IModule* GetModuleByName(const std::string& name) const = 0;
    virtual void RegisterMenu(IModuleMenuItemProvider* module, const std::string& header) = 0;
    virtual void UnregisterMenu(IModuleMenuItemProvider* module) = 0;
    // False with both identifiers None for a name that is not registered.
    virtual bool FindSource(const std::string& displayName, DeviceIdentifier& deviceId,
                            VrxIdentifier& vrxId) const = 0;
    virtual void PostEvent(const IModuleControllerEvent& ev) = 0;
    virtual void PostScheduledEvent(const ModuleScheduledEvent& ev) = 0;
    virtual std::string GetProperty(const std::string& property) const = 0;
    virtual std::string GetSettingsPath() = 0;

    // Module settings, keyed "<Module>.<Setting>". Get gives the default for a missing key and
    // for a stored text that is not of the asked type; Set keeps the value in memory until the
    // host saves.
    virtual std::optional<std::string> Get(const std::string& key,
                                           const std::optional<std::string>& defaultValue) const = 0;
    virtual int32_t Get(const std::string& key, int32_t defaultValue) const = 0;
    virtual double Get(const std::string& key, double defaultValue) const = 0;
    virtual bool Get(const std::string& key, bool defaultValue) const = 0;
    // Without it a literal default would pick the boolean overload.
    std::optional<std::string> Get(const std::string& key, const char* defaultValue) const {
        return Get(key, std::optional<std::string>(defaultValue));
    }
    virtual void Set(const std::string& key, const std::string& value) = 0;
    virtual void Set(const std::string& key, int32_t value) = 0;
    virtual void Set(const std::string& key, double value) = 0;
    virtual void Set(const std::string& key, bool value) = 0;
    void Set(const std::string& key, const char* value) { Set(key, std::string(value)); }

    virtual void CloseApplication() = 0;
    virtual void ChangeDevice(int32_t deviceIndex) = 0;
};
