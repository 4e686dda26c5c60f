/*
 * Keeps shell settings in a map, so tests can look at what was stored and what was attempted. Both
 * store interfaces work on the same sections, so text written through one can be read through the
 * other. Text goes through Write, which notes the key before it stores or throws.
 */
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix/Models/SettingsSectionStore.h"
#include "Veltrix/ViewModels/IShellStore.h"

// A settings store in memory that can be told to refuse every write, as a full or read-only disk
// makes the engine's store do. It records every write it was asked for, refused or not.
class MemoryShellStore final : public IShellStore, public ISettingsSectionStore {
public:
    bool failWrites = false;
    // The text null is JSON's null, the same answer GetSection gives for a key that is not there.
    std::map<std::string, std::string> sections{{"dock_window", "null"}, {"application_window", "null"}};
    std::string dockVersion;
    std::vector<std::string> writes;

    std::string GetDockWindowConfig() override { return sections["dock_window"]; }
    void SetDockWindowConfig(const std::string& layout, const std::string& version) override {
        Write("dock_window", layout);
        // Reached only if Write did not throw, so a refused layout leaves the old version in
        // place.
        dockVersion = version;
    }
    std::string GetApplicationWindowConfig() override { return sections["application_window"]; }
    void SetApplicationWindowConfig(const std::string& text) override { Write("application_window", text); }
    void SetApplicationStateConfig(const std::string& text) override { Write("application_state", text); }
    std::string GetBuildHash() override { return "abc123"; }
    void SetAudioMasterMute(bool) override { writes.push_back("mute"); }

    std::string GetSection(const std::string& key) override {
        const auto it = sections.find(key);
        return it == sections.end() ? "null" : it->second;
    }
    bool SetSection(const std::string& key, const std::string& text) override {
        Write(key, text);
        return true;
    }
    std::string GetSettingsPath() override { return "/nonexistent"; }

private:
    void Write(const std::string& key, const std::string& text) {
        writes.push_back(key);
        if (failWrites) {
            // Thrown before the assignment, so the section keeps its earlier text.
            throw std::runtime_error("IOError: cannot write " + key + " holding secret-value");
        }
        sections[key] = text;
    }
};
