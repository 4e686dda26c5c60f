#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Veltrix/Models/SettingsSectionStore.h"
#include "config/CoreRadioCommonConfig.h"

// A file of the fixtures folder, and its text. Macros, so that the checkout's path is only in the
// sources that read a fixture: in an inline function every source that includes this header would
// hold it, and the compiler cache would take each of them for a new compile in a checkout at
// another folder.
#define MODELS_FIXTURE_PATH(name) (std::filesystem::path(VELTRIX_MODELS_FIXTURES) / (name))
#define MODELS_FIXTURE(name) models_test::ReadFile(MODELS_FIXTURE_PATH(name))

namespace models_test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A store that keeps each section's text as it was handed over.
class InMemorySettingsStore : public ISettingsSectionStore {
public:
    std::string GetSection(const std::string& key) override {
        auto [it, added] = sections_.try_emplace(key, "null");
        return it->second;
    }
    bool SetSection(const std::string& key, const std::string& text) override {
        ++writes;
        sections_[key] = text;
        return true;
    }
    std::string GetSettingsPath() override { return settingsPath; }

    int writes = 0;
    // Tests whose modules keep files of their own point it at a temporary folder.
    std::string settingsPath = "/settings";

private:
    std::map<std::string, std::string> sections_;
};

// The engine's own settings code behind the same interface, so texts and files are the real ones.
class EngineSettingsStore : public ISettingsSectionStore {
public:
    explicit EngineSettingsStore(const std::string& path) : config_(path) { config_.LoadConfigFile(); }

    std::string GetSection(const std::string& key) override {
        if (key == SettingsSections::GlobalSettings)
            return config_.GetGlobalSettingsConfig();
        if (key == SettingsSections::ModuleSettings)
            return config_.GetModuleSettingsConfig();
        if (key == SettingsSections::ApplicationWindow)
            return config_.GetApplicationWindowConfig();
        if (key == SettingsSections::ApplicationState)
            return config_.GetApplicationStateConfig();
        if (key == SettingsSections::DockWindow)
            return config_.GetDockWindowConfig();
        return config_.GetDeviceStateConfig(key.substr(std::string(SettingsSections::DevicePrefix).size()));
    }
    bool SetSection(const std::string& key, const std::string& text) override {
        if (key == SettingsSections::GlobalSettings)
            return config_.SetGlobalSettingsConfig(text);
        if (key == SettingsSections::ModuleSettings)
            return config_.SetModuleSettingsConfig(text);
        if (key == SettingsSections::ApplicationWindow)
            return config_.SetApplicationWindowConfig(text);
        if (key == SettingsSections::ApplicationState)
            return config_.SetApplicationStateConfig(text);
        if (key == SettingsSections::DockWindow)
            return config_.SetDockWindowConfig(text, "0");
        return config_.SetDeviceStateConfig(key.substr(std::string(SettingsSections::DevicePrefix).size()),
                                            text);
    }
    std::string GetSettingsPath() override { return std::filesystem::path(config_.GetPath()).parent_path(); }

    CoreRadioCommonConfig& Config() { return config_; }

private:
    CoreRadioCommonConfig config_;
};

// Runs python3's json module over config.json and the fixture and compares the member order and
// the kind of every token (an integer is not a float, a boolean is not a number). Empty when
// they agree, else python's report.
inline std::string CompareWithPython(const std::filesystem::path& configFile, const std::string& section,
                                     const std::filesystem::path& fixture, const std::string& member = "") {
    const std::string script =
        "import json, sys\n"
        "def tag(v):\n"
        "    if isinstance(v, tuple): return ('object', [(k, tag(x)) for k, x in v[1]])\n"
        "    if isinstance(v, list): return ('array', [tag(x) for x in v])\n"
        "    return (type(v).__name__, v)\n"
        "hook = lambda pairs: ('pairs', pairs)\n"
        "doc = dict(json.load(open(sys.argv[1]), object_pairs_hook=hook)[1])[sys.argv[2]]\n"
        "if len(sys.argv) > 4: doc = dict(doc[1])[sys.argv[4]]\n"
        "want = json.load(open(sys.argv[3]), object_pairs_hook=hook)\n"
        "if tag(doc) != tag(want):\n"
        "    print('stored:', tag(doc)); print('fixture:', tag(want)); sys.exit(1)\n";
    const std::filesystem::path scriptFile = configFile.parent_path() / "compare.py";
    std::ofstream(scriptFile) << script;
    std::string command = "python3 '" + scriptFile.string() + "' '" + configFile.string() + "' '" + section +
                          "' '" + fixture.string() + "'";
    if (!member.empty()) {
        command += " '" + member + "'";
    }
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "python3 could not be started";
    }
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) {
        output.append(buf, n);
    }
    const int status = pclose(pipe);
    return status == 0 ? std::string() : (output.empty() ? "python3 failed" : output);
}

}  // namespace models_test
