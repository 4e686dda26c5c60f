/*
 * Stands in for a receiver controller in tests: a property setter stores its value and raises
 * PropertyChanged, while device operations, apart from adding and removing notches, do nothing or
 * return a fixed answer. One property table is expanded twice, into accessors and into the fields
 * behind them, so the two cannot drift apart. Generated setters go through Assign, which logs the
 * call, compares, stores and notifies, in that order. A test drives the object, then reads
 * setterCalls or its own event handlers to see what happened.
 */
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"

namespace controllers_test {

// A receiver controller whose every property is a plain stored value with the store-and-notify
// rule, generated from the property table. It records the setter calls in order.
class StubRadioDeviceController : public IRadioDeviceController {
public:
    // Writes the fields directly instead of calling the setters, so a new stub starts with an
    // empty setterCalls and has raised nothing.
    explicit StubRadioDeviceController(DeviceIdentifier deviceId = DeviceIdentifier::Primary,
                                       VrxIdentifier vrxId = VrxIdentifier::None) {
        DeviceId_ = deviceId;
        VrxId_ = vrxId;
        // Without a VRX the name is the bare device name; with one the helper builds it, so
        // Secondary with Eight gives "Secondary SP-VRX8".
        DisplayName_ =
            vrxId == VrxIdentifier::None
                ? std::string(deviceId == DeviceIdentifier::Primary ? PrimarySourceName : SecondarySourceName)
                : VrxIdentifierHelper::SourceName(deviceId, vrxId);
    }

    // Returned by reference, so a handler added through the interface sits on the same object that
    // Assign raises. The other events below are not raised by the stub itself.
    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }
    MainFftAvailable& OnMainFftAvailable() override { return mainFft_; }
    AuxFftAvailable& OnAuxFftAvailable() override { return auxFft_; }
    AudioFftAvailable& OnAudioFftAvailable() override { return audioFft_; }
    SamOffsetAvailableDelegate& OnSamOffsetAvailable() override { return samOffset_; }
    ApplicationStateRestored& OnApplicationStateRestored() override { return restored_; }
    RequestIqFileDialogDelegate& OnRequestIqFileDialog() override { return iqFileDialog_; }
    RequestNewVrxDelegate& OnRequestNewVrx() override { return newVrx_; }
    RequestDisableBandFramingDelegate& OnRequestDisableBandFraming() override { return disableBandFraming_; }
    RequestBandFramingDelegate& OnRequestBandFraming() override { return bandFraming_; }
    OpenFailureDelegate& OnOpenFailure() override { return openFailure_; }
    AuthenticationRequiredDelegate& OnAuthenticationRequired() override { return authenticationRequired_; }
    DeviceDisconnectedDelegate& OnDeviceDisconnected() override { return deviceDisconnected_; }

    // Calls to these operations do not show up in setterCalls, even those named Set, because only
    // Assign appends to it.
    void RefreshDeviceList() override {}
    void Start(int32_t) override {}
    void Open() override {}
    void Stop() override {}
    void Close() override {}
    void UpdateIqFileName(const std::string&) override {}
    void SaveApplicationState() override {}
    void ResetRdsDecoder() override {}
    void SetHdrEnable(bool) override {}
    void SetSeek(uint32_t) override {}
    double SetDisplayPrescale(int64_t, double) override { return 0.0; }
    void SetDisplayPrescaleDisable() override {}
    // Changes the map in place, so no setter call is logged and no PropertyChanged follows. On an
    // empty map the id is 0 + 1 = 1.
    bool InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) override {
        notchId = static_cast<uint32_t>(ActiveNotches_.size()) + 1;
        ActiveNotches_[notchId] = {offset, bandwidth};
        return true;
    }
    // erase returns how many entries went, so an unknown id gives false.
    bool RemoveReceiverNotch(uint32_t notchId) override { return ActiveNotches_.erase(notchId) > 0; }
    bool SetReceiverNotchOffset(uint32_t, int64_t) override { return false; }
    bool SetReceiverNotchBandwidth(uint32_t, uint32_t) override { return false; }
    void BindDisplayRouter() override {}
    void UnbindDisplayRouter() override {}
    IRadioDeviceController* AddVirtualReceiver() override { return nullptr; }
    void RemoveVirtualReceiver(IRadioDeviceController*) override {}
    bool HasSecondaryDevice(int32_t) override { return false; }
    IRadioDeviceController* AddSecondaryDevice() override { return nullptr; }
    void RemoveSecondaryDevice() override {}
    void OnPrimaryDevicePropertyChanged(const std::string&) override {}
    void RequestNewVrx() override {}
    void RequestDisableBandFraming() override {}
    void RequestBandFraming(const std::string&) override {}

// Override is either the keyword or empty, which lets one body serve both interface properties and
// stub-only ones. #Name turns the property name into the text that is logged and sent with the
// event.
#define STUB_ACCESSORS(Type, Name, Override)      \
    Type Name() const Override {                  \
        return Name##_;                           \
    }                                             \
    void Set##Name(Type value) Override {         \
        Assign(Name##_, std::move(value), #Name); \
    }
#define STUB_PROPERTY_RW(Type, Name) STUB_ACCESSORS(Type, Name, override)
// Only the getter overrides here; the setter exists on the stub alone, so a test needs the
// concrete type to change the value.
#define STUB_PROPERTY_RO(Type, Name)              \
    Type Name() const override {                  \
        return Name##_;                           \
    }                                             \
    void Set##Name(Type value) {                  \
        Assign(Name##_, std::move(value), #Name); \
    }
// The empty last argument drops the keyword, as neither accessor overrides anything in the
// interface.
#define STUB_PROPERTY_CLASS(Type, Name) STUB_ACCESSORS(Type, Name, )
// Pastes the Access column onto the macro name, so each value in that column needs a matching
// STUB_PROPERTY_ macro above.
#define STUB_PROPERTY(Type, Name, Kind, Access, Holder, Operation) STUB_PROPERTY_##Access(Type, Name)
    RADIO_DEVICE_CONTROLLER_PROPERTIES(STUB_PROPERTY)
#undef STUB_PROPERTY
#undef STUB_PROPERTY_CLASS
#undef STUB_PROPERTY_RO
#undef STUB_PROPERTY_RW
#undef STUB_ACCESSORS

    // Names of the setters called, in order, also those that changed nothing.
    std::vector<std::string> setterCalls;

private:
    template <typename T>
    void Assign(T& field, T value, const char* name) {
        // Logged before the comparison, since an unchanged value returns early.
        setterCalls.emplace_back(name);
        // The device records have no equality (lists compare by identity in the controllers).
        if constexpr (!std::is_same_v<T, AvailableDeviceList>) {
            // Setting an equal value raises no event; a device list skips this check and notifies
            // every time.
            if (field == value) {
                return;
            }
        }
        // Stored before raising, so a handler that calls the getter already sees the new value.
        field = std::move(value);
        propertyChanged_.Raise(this, name);
    }

    PropertyChangedEvent propertyChanged_;
    MainFftAvailable mainFft_;
    AuxFftAvailable auxFft_;
    AudioFftAvailable audioFft_;
    SamOffsetAvailableDelegate samOffset_;
    ApplicationStateRestored restored_;
    RequestIqFileDialogDelegate iqFileDialog_;
    RequestNewVrxDelegate newVrx_;
    RequestDisableBandFramingDelegate disableBandFraming_;
    RequestBandFramingDelegate bandFraming_;
    OpenFailureDelegate openFailure_;
    AuthenticationRequiredDelegate authenticationRequired_;
    DeviceDisconnectedDelegate deviceDisconnected_;

// The braces value-initialise each field, so numbers start at zero and flags at false instead of
// being indeterminate.
#define STUB_FIELD(Type, Name, Kind, Access, Holder, Operation) Type Name##_{};
    RADIO_DEVICE_CONTROLLER_PROPERTIES(STUB_FIELD)
#undef STUB_FIELD
};

}  // namespace controllers_test
