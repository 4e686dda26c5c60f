#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Veltrix.Shared/SettingsJson.h"

// The main window's placement, the section "application_window". NaN means unknown; it lives
// only in memory: an unknown value is left out of the text and reads back as unknown.
class WindowConfigModel {
public:
    static constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();

#define WINDOW_CONFIG_MODEL_PROPERTIES(P) \
    P(double, X, Unknown)                 \
    P(double, Y, Unknown)                 \
    P(double, Width, Unknown)             \
    P(double, Height, Unknown)            \
    P(int32_t, WindowState, 0)
    WINDOW_CONFIG_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    // Throws SettingsJsonError for an infinite value.
    static std::string ToJson(const WindowConfigModel& model);
    // Nothing for the literal null; throws SettingsJsonError for text that breaks the rules.
    static std::optional<WindowConfigModel> FromJson(std::string_view text);
};
