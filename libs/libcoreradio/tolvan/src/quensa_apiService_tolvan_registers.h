#pragma once

// The bridge's register numbers and the bit handling that the receiver's sources share.

#include <cstdint>

#include "tolvan/quensa_api/src/quensa_api_comms.h"

// Records the error where it happened, for quensa_api_GetLastError.
#define TOLVAN_LAST_ERROR(...) quensa_api_SetLastError(&lastError, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace tolvan_registers {

inline constexpr uint8_t kRegFsFrac = 4;
inline constexpr uint8_t kRegFsInt = 3;
inline constexpr uint8_t kRegFormat = 7;
inline constexpr uint8_t kRegGpioConfig = 8;
inline constexpr uint8_t kRegTuner = 9;
inline constexpr uint8_t kRegSyncPeriod = 18;
inline constexpr uint8_t kRegSyncLow = 19;
inline constexpr uint8_t kRegSyncHigh = 20;
// The two GPIO extenders.
inline constexpr uint8_t kExtA = 18;
inline constexpr uint8_t kExtB = 19;

// The synchronous-update field of a register address: the write takes effect at the sync point.
inline uint8_t SyncAddress(uint8_t syncUpdate, uint8_t reg) {
    return static_cast<uint8_t>(((syncUpdate & 7) << 5) | reg);
}

inline uint8_t SetBit(uint8_t byte, int bit, bool on) {
    return static_cast<uint8_t>(on ? byte | (1u << bit) : byte & ~(1u << bit));
}

inline uint8_t SetField(uint8_t byte, int shift, uint8_t mask, uint32_t value) {
    return static_cast<uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
}

}  // namespace tolvan_registers
