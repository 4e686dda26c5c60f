#pragma once

#include <nlohmann/json.hpp>

class CoreRadioCommonDefaultConfig {
public:
    // The configuration document used before a file was read and whenever it cannot be parsed:
    // the JSON value null.
    static nlohmann::ordered_json GetDefaultConfig();
};
