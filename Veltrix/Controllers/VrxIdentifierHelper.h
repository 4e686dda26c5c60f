#pragma once

#include <string>

#include "Veltrix/Controllers/ControllerIdentifiers.h"

// The pool of virtual-receiver identifiers of one device path. Each path keeps its own, so the
// same identifier may be in use on the primary and the secondary path at once.
class VrxIdentifierHelper {
public:
    // The lowest free identifier, now taken; None when all nine are in use.
    VrxIdentifier AllocateIdentifier();
    // Throws std::invalid_argument "Identifier is not allocated" unless every bit of the
    // identifier is in use; the pool is then unchanged. None releases nothing.
    void ReleaseIdentifier(VrxIdentifier identifier);

    VrxIdentifier AllocatedIds() const { return _allocatedIds; }

    // "VRX0" for Zero up to "VRX8" for Eight.
    static std::string DisplayName(VrxIdentifier identifier);
    // The name of a virtual receiver as a source: "Primary SP-VRX0", "Secondary SP-VRX8".
    static std::string SourceName(DeviceIdentifier parent, VrxIdentifier identifier);

private:
    VrxIdentifier _allocatedIds = VrxIdentifier::None;
};
