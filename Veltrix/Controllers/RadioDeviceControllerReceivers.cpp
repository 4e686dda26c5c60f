// The further receivers of a device path: the secondary path of a device with a second tuner,
// and the virtual receivers on the path's open device.

#include <algorithm>
#include <stdexcept>

#include "Veltrix.Module/IModuleControllerEvent.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"

// An index outside the list answers false instead of reading past Devices_, because the tests run
// left to right and stop at the first that fails. With two devices, -1 fails the first test and 2
// fails at 2 < 2.
bool RadioDeviceController::HasSecondaryDevice(int32_t deviceIndex) {
    return deviceIndex >= 0 && static_cast<size_t>(deviceIndex) < Devices_.size() &&
           Devices_[static_cast<size_t>(deviceIndex)].HasSecondaryReceiver();
}

// The new path receives this controller as its primary. The returned pointer is only borrowed:
// _secondaryDevice owns the object, and the pointer dies in ForgetSecondaryDevice.
IRadioDeviceController* RadioDeviceController::AddSecondaryDevice() {
    if (_secondaryDevice) {
        throw std::logic_error("Secondary device should be null");
    }
    _secondaryDevice = std::make_unique<RadioDeviceController>(
        _backend, this, _displayRouterController, _moduleController, _audioAgcProfilesController);
    if (_displayRouterController) {
        _displayRouterController->RegisterSource(SecondarySourceName, _secondaryDevice.get());
    }
    if (_moduleController) {
        _moduleController->RegisterSource(SecondarySourceName, _secondaryDevice.get());
    }
    _secondaryDevice->BindDisplayRouter();
    return _secondaryDevice.get();
}

void RadioDeviceController::RemoveSecondaryDevice() {
    if (!_secondaryDevice) {
        return;
    }
    // Stopping and closing have to happen here, because ForgetSecondaryDevice only undoes the
    // registrations and destroys the object.
    _secondaryDevice->Stop();
    _secondaryDevice->Close();
    ForgetSecondaryDevice();
}

// Needs an existing secondary, as it is dereferenced without a test. The registrations hold a bare
// pointer, so they are withdrawn before reset() destroys the object.
void RadioDeviceController::ForgetSecondaryDevice() {
    _secondaryDevice->UnbindDisplayRouter();
    if (_displayRouterController) {
        _displayRouterController->UnregisterSource(SecondarySourceName);
    }
    if (_moduleController) {
        _moduleController->UnregisterSource(SecondarySourceName);
    }
    _secondaryDevice.reset();
}

// The secondary path follows the primary's state rather than toggling: a toggle would start a
// secondary whose earlier start failed when the primary stops.
void RadioDeviceController::OnPrimaryDevicePropertyChanged(const std::string& propertyName) {
    if (!_primaryDevice) {
        throw std::logic_error("Primary device is null");
    }
    if (propertyName != "Started") {
        return;
    }
    const bool primaryStarted = _primaryDevice->Started();
    if (primaryStarted != Started_) {
        // Start is called for both directions and is relied on to switch: primary on and this path
        // off starts it, primary off and this path on stops it. Equal states call nothing.
        Start(_primaryDevice->SelectedDeviceIndex());
    }
}

void RadioDeviceController::TellSecondaryDevice() {
    if (_secondaryDevice) {
        _secondaryDevice->OnPrimaryDevicePropertyChanged("Started");
    }
}

// Gives nullptr when no identifier is left, so callers have to test the result. The receiver
// itself stays owned by _childVrxControllers.
IRadioDeviceController* RadioDeviceController::AddVirtualReceiver() {
    const VrxIdentifier id = _vrxIdentifiers.AllocateIdentifier();
    if (id == VrxIdentifier::None) {
        return nullptr;
    }
    auto vrx = std::make_unique<VirtualReceiverController>(_backend, id, *this, _displayRouterController,
                                                           _moduleController, _audioAgcProfilesController);
    vrx->Open();
    // Taken before the move, since vrx is empty once the list owns the receiver.
    VirtualReceiverController* added = vrx.get();
    _childVrxControllers.push_back(std::move(vrx));
    if (_moduleController) {
        _moduleController->RegisterSource(added->GetDeviceDisplayName(), added);
        _moduleController->PostEvent(
            IModuleControllerEvent(IModuleControllerEvent::EventType::VrxAdded, DeviceId_));
    }
    return added;
}

// Closing first takes the receiver out of the engine, so nothing calls its adapters any more
// when it is destroyed.
void RadioDeviceController::RemoveVirtualReceiver(IRadioDeviceController* vrx) {
    const auto found = std::find_if(_childVrxControllers.begin(), _childVrxControllers.end(),
                                    [vrx](const auto& child) { return child.get() == vrx; });
    if (vrx == nullptr || found == _childVrxControllers.end()) {
        throw std::invalid_argument("Must be a virtual receiver");
    }
    // Moved out of the list first, because erase would otherwise destroy the receiver while Close,
    // VrxId and the display name are still needed. It is destroyed when this method returns.
    std::unique_ptr<VirtualReceiverController> removed = std::move(*found);
    _childVrxControllers.erase(found);
    removed->Close();
    // Released only after Close, so a new receiver cannot be given the identifier while the old
    // one is still open under it.
    _vrxIdentifiers.ReleaseIdentifier(removed->VrxId());
    if (_moduleController) {
        _moduleController->UnregisterSource(removed->GetDeviceDisplayName());
        _moduleController->PostEvent(
            IModuleControllerEvent(IModuleControllerEvent::EventType::VrxRemoved, DeviceId_));
    }
}

void RadioDeviceController::OpenAllVirtualReceivers() {
    for (const auto& vrx : _childVrxControllers) {
        vrx->Open();
    }
}

void RadioDeviceController::StartAllVirtualReceivers() {
    for (const auto& vrx : _childVrxControllers) {
        vrx->Start(-1);
    }
}

void RadioDeviceController::StopAllVirtualReceivers() {
    for (const auto& vrx : _childVrxControllers) {
        vrx->Stop();
    }
}

void RadioDeviceController::CloseAllVirtualReceivers() {
    for (const auto& vrx : _childVrxControllers) {
        vrx->Close();
    }
}
