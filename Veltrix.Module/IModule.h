#pragma once

#include <span>
#include <string>

#include "Veltrix.Module/IModuleControllerEvent.h"
#include "Veltrix.Module/ModuleScheduledEvent.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"

class IModuleController;

// What the host calls on a registered module, always on the user-interface thread and in the
// order the modules registered. Sample spans belong to the caller and are reused for the next
// block: a module that keeps samples copies them.
class IModule {
public:
    virtual ~IModule() = default;

    virtual void OnReceiverAudioAvailable(DeviceIdentifier sourceReceiver, VrxIdentifier vrxId,
                                          std::span<const float> samples, bool squelchMuted) = 0;
    // Interleaved I and Q.
    virtual void OnDeviceIqAvailable(DeviceIdentifier sourceDevice, std::span<const float> samples) = 0;
    virtual void OnModuleControllerEvent(const IModuleControllerEvent& ev) = 0;
    virtual void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) = 0;
    virtual void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                           const std::string& displayName,
                                           const std::string& propertyName) = 0;
    virtual void OnGlobalSettingsPropertyChanged(const std::string& propertyName) = 0;

    // Hands the module its host; a module connects itself (Register, subscriptions, settings)
    // when the host differs from the one it held.
    virtual void SetModuleController(IModuleController* value) = 0;
    // Fixed per module ("Recording", "Profiles", ...): other modules find it by this name.
    virtual std::string Name() const = 0;
};
