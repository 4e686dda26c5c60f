#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix/Models/SettingsSectionStore.h"

// One line about a section that could not be used; standard error when no sink is given.
using SettingsLog = std::function<void(const std::string&)>;
void WriteSettingsLog(const SettingsLog& log, const std::string& line);

// Reads a section through Model::FromJson. A section that cannot be read is treated like a
// missing one (nothing, so the owner keeps its defaults) and reported once: a hand-edited
// settings file must not stop the program from starting.
template <typename Model>
std::optional<Model> LoadSection(ISettingsSectionStore& store, const std::string& key,
                                 const SettingsLog& log = {}) {
    try {
        return Model::FromJson(store.GetSection(key));
    } catch (const SettingsJsonError& e) {
        WriteSettingsLog(
            log, "settings section \"" + key + "\" could not be read, using the defaults: " + e.what());
        return std::nullopt;
    }
}
