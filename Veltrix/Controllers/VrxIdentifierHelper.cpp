/*
 * Hands out receiver identifiers as single bits of one mask, so allocating sets the lowest clear
 * bit, releasing clears it, and the naming functions turn the bit's position into a number.
 */
#include "Veltrix/Controllers/VrxIdentifierHelper.h"

#include <bit>
#include <stdexcept>

namespace {
constexpr uint32_t kAllBits = 0x1FF;  // Zero .. Eight
}

VrxIdentifier VrxIdentifierHelper::AllocateIdentifier() {
    const auto used = static_cast<uint32_t>(_allocatedIds);
    for (uint32_t bit = 1; bit <= 256; bit <<= 1) {
        // With Zero and Two in use the mask is 0b101, so the first clear bit is 2 and One is
        // given.
        if ((used & bit) == 0) {
            _allocatedIds = static_cast<VrxIdentifier>(used | bit);
            return static_cast<VrxIdentifier>(bit);
        }
    }
    return VrxIdentifier::None;
}

void VrxIdentifierHelper::ReleaseIdentifier(VrxIdentifier identifier) {
    const auto bits = static_cast<uint32_t>(identifier);
    const auto used = static_cast<uint32_t>(_allocatedIds);
    if ((used & bits) != bits) {
        throw std::invalid_argument("Identifier is not allocated");
    }
    _allocatedIds = static_cast<VrxIdentifier>(used & ~bits);
}

std::string VrxIdentifierHelper::DisplayName(VrxIdentifier identifier) {
    // None has no bit to count and is named like Zero, where countr_zero would give 32.
    const auto bits = static_cast<uint32_t>(identifier) & kAllBits;
    // One bit per receiver: the bit's position is the receiver's number.
    return "VRX" + std::to_string(bits == 0 ? 0 : std::countr_zero(bits));
}

std::string VrxIdentifierHelper::SourceName(DeviceIdentifier parent, VrxIdentifier identifier) {
    const std::string chain = parent == DeviceIdentifier::Primary ? PrimarySourceName : SecondarySourceName;
    return chain + "-" + DisplayName(identifier);
}
