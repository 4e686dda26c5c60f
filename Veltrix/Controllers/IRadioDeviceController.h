#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "Veltrix.Shared/Event.h"
#include "Veltrix/Controllers/RadioDeviceControllerProperties.h"

// The controller surface of one receiver: a device path's main receiver and a virtual receiver
// look the same to panes, modules, the display router and the module host. Everything is used on
// the user-interface thread; the events may be subscribed from any thread.
class IRadioDeviceController {
public:
    // Sender and the property's name, compared exactly by the listeners.
    using PropertyChangedEvent = Event<IRadioDeviceController*, const std::string&>;
    // One display row: a byte per pixel column, valid for the duration of the call.
    using MainFftAvailable = Event<std::span<const uint8_t>>;
    using AuxFftAvailable = Event<std::span<const uint8_t>>;
    using AudioFftAvailable = Event<std::span<const uint8_t>>;
    using SamOffsetAvailableDelegate = Event<float>;  // Hz
    using ApplicationStateRestored = Event<>;
    // The handler opens the file dialog and calls the completion when it closes: with the chosen
    // path, or with nothing when the user cancelled.
    using IqFileDialogCompletion = std::function<void(std::optional<std::string>)>;
    using RequestIqFileDialogDelegate = Event<const IqFileDialogCompletion&>;
    using RequestNewVrxDelegate = Event<>;
    using RequestDisableBandFramingDelegate = Event<>;
    using RequestBandFramingDelegate = Event<const std::string&>;
    using OpenFailureDelegate = Event<const std::string&>;
    using AuthenticationRequiredDelegate = Event<bool>;  // true after a rejected login
    using DeviceDisconnectedDelegate = Event<const std::string&>;

    virtual ~IRadioDeviceController() = default;

    virtual PropertyChangedEvent& PropertyChanged() = 0;
    virtual MainFftAvailable& OnMainFftAvailable() = 0;
    virtual AuxFftAvailable& OnAuxFftAvailable() = 0;
    virtual AudioFftAvailable& OnAudioFftAvailable() = 0;
    virtual SamOffsetAvailableDelegate& OnSamOffsetAvailable() = 0;
    virtual ApplicationStateRestored& OnApplicationStateRestored() = 0;
    virtual RequestIqFileDialogDelegate& OnRequestIqFileDialog() = 0;
    virtual RequestNewVrxDelegate& OnRequestNewVrx() = 0;
    virtual RequestDisableBandFramingDelegate& OnRequestDisableBandFraming() = 0;
    virtual RequestBandFramingDelegate& OnRequestBandFraming() = 0;
    virtual OpenFailureDelegate& OnOpenFailure() = 0;
    virtual AuthenticationRequiredDelegate& OnAuthenticationRequired() = 0;
    virtual DeviceDisconnectedDelegate& OnDeviceDisconnected() = 0;

    virtual void RefreshDeviceList() = 0;
    virtual void Start(int32_t deviceIndex) = 0;
    // Start for a caller nobody watches (a timed event): a stopped or played recording starts
    // again with its own file rather than asking for one, and a running device stays running.
    virtual void StartUnattended(int32_t deviceIndex) {
        if (!Started()) {
            Start(deviceIndex);
        }
    }
    // The recording the next Start of the file entry plays without asking for one (a profile
    // holds its path); an empty path, or one that is gone by then, leaves the picker to ask.
    virtual void PlayIqFileAtNextStart(const std::string& path) { (void)path; }
    virtual void Open() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void UpdateIqFileName(const std::string& fileName) = 0;
    virtual void SaveApplicationState() = 0;
    virtual void ResetRdsDecoder() = 0;
    virtual void SetHdrEnable(bool enable) = 0;
    virtual void SetSeek(uint32_t seconds) = 0;
    // Returns the bandwidth the engine chose.
    virtual double SetDisplayPrescale(int64_t centerOffset, double requestedBandwidth) = 0;
    virtual void SetDisplayPrescaleDisable() = 0;
    virtual bool InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) = 0;
    virtual bool RemoveReceiverNotch(uint32_t notchId) = 0;
    virtual bool SetReceiverNotchOffset(uint32_t notchId, int64_t offset) = 0;
    virtual bool SetReceiverNotchBandwidth(uint32_t notchId, uint32_t bandwidth) = 0;
    virtual void BindDisplayRouter() = 0;
    virtual void UnbindDisplayRouter() = 0;
    // Null when the path can carry no further receiver.
    virtual IRadioDeviceController* AddVirtualReceiver() = 0;
    virtual void RemoveVirtualReceiver(IRadioDeviceController* vrx) = 0;
    virtual bool HasSecondaryDevice(int32_t deviceIndex) = 0;
    virtual IRadioDeviceController* AddSecondaryDevice() = 0;
    virtual void RemoveSecondaryDevice() = 0;
    virtual void OnPrimaryDevicePropertyChanged(const std::string& propertyName) = 0;
    virtual void RequestNewVrx() = 0;
    virtual void RequestDisableBandFraming() = 0;
    virtual void RequestBandFraming(const std::string& bandName) = 0;

#define VELTRIX_SURFACE_PROPERTY_RW(Type, Name) \
    virtual Type Name() const = 0;              \
    virtual void Set##Name(Type value) = 0;
#define VELTRIX_SURFACE_PROPERTY_RO(Type, Name) virtual Type Name() const = 0;
#define VELTRIX_SURFACE_PROPERTY_CLASS(Type, Name)
#define VELTRIX_SURFACE_PROPERTY(Type, Name, Kind, Access, Holder, Operation) \
    VELTRIX_SURFACE_PROPERTY_##Access(Type, Name)

    RADIO_DEVICE_CONTROLLER_PROPERTIES(VELTRIX_SURFACE_PROPERTY)

#undef VELTRIX_SURFACE_PROPERTY
#undef VELTRIX_SURFACE_PROPERTY_CLASS
#undef VELTRIX_SURFACE_PROPERTY_RO
#undef VELTRIX_SURFACE_PROPERTY_RW
};
