#pragma once

#include <utility>

#include "Veltrix/Controllers/IRadioDeviceController.h"

// Every property of the controller surface as a plain stored value: read back as written, with
// no notice and no engine call. A virtual receiver has many device-level properties that mean
// nothing for it; it keeps those here and answers the rest itself.
class VirtualReceiverStoredSurface : public IRadioDeviceController {
public:
#define VRX_STORED_RW(Type, Name)         \
    Type Name() const override {          \
        return Name##_;                   \
    }                                     \
    void Set##Name(Type value) override { \
        Name##_ = std::move(value);       \
    }
#define VRX_STORED_RO(Type, Name) \
    Type Name() const override {  \
        return Name##_;           \
    }
#define VRX_STORED_CLASS(Type, Name)
#define VRX_STORED(Type, Name, Kind, Access, Holder, Operation) VRX_STORED_##Access(Type, Name)
    RADIO_DEVICE_CONTROLLER_PROPERTIES(VRX_STORED)
#undef VRX_STORED
#undef VRX_STORED_CLASS
#undef VRX_STORED_RO
#undef VRX_STORED_RW

protected:
#define VRX_STORED_FIELD(Type, Name, Kind, Access, Holder, Operation) Type Name##_{};
    RADIO_DEVICE_CONTROLLER_PROPERTIES(VRX_STORED_FIELD)
#undef VRX_STORED_FIELD
};
