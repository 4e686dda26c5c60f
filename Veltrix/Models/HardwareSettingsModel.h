#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Veltrix.Shared/SettingsJson.h"

// A front end's hardware state, the section "device_" + device id. Everything starts at zero or
// false. DeviceTunedFrequency records where the main receiver was when the device closed; a start
// takes the tuned frequency from the receiver model, not from here.
class HardwareSettingsModel {
public:
#define HARDWARE_SETTINGS_MODEL_PROPERTIES(X) \
    X(uint32_t, SelectedAntenna, 0)           \
    X(bool, DeviceAgcEnable, false)           \
    X(uint32_t, IfGr, 0)                      \
    X(uint32_t, IfAgcAttack, 0)               \
    X(uint32_t, IfAgcDecay, 0)                \
    X(uint32_t, IfAgcDecayDelay, 0)           \
    X(uint32_t, IfAgcDecayThreshold, 0)       \
    X(uint32_t, LnaState, 0)                  \
    X(int32_t, SetPoint, 0)                   \
    X(bool, BiasTEnabled, false)              \
    X(bool, RepeatEnabled, false)             \
    X(bool, DabNotchEnabled, false)           \
    X(bool, RfNotchEnabled, false)            \
    X(bool, RefClkOutputEnabled, false)       \
    X(uint64_t, DeviceCenterFrequency, 0)     \
    X(uint64_t, DeviceTunedFrequency, 0)      \
    X(double, DeviceSampleRate, 0.0)          \
    X(double, DevicePpmCorrection, 0.0)
    HARDWARE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    static std::string ToJson(const HardwareSettingsModel& model);
    // Nothing for the literal null; throws SettingsJsonError for text that breaks the rules.
    static std::optional<HardwareSettingsModel> FromJson(std::string_view text);

    bool operator==(const HardwareSettingsModel&) const = default;
};
