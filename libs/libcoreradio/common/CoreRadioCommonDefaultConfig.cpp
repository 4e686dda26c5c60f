/*
 * Builds a new JSON value per call, so callers share no state.
 */
#include "common/CoreRadioCommonDefaultConfig.h"

nlohmann::ordered_json CoreRadioCommonDefaultConfig::GetDefaultConfig() {
    return nlohmann::ordered_json();
}
