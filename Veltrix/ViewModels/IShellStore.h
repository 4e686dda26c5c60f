#pragma once

#include <string>

// What the main window needs of the engine: its own settings sections, the build hash and the
// master mute. The backend stands behind it in the program; tests put a store there that fails.
// Every setter may throw (a pending engine error).
class IShellStore {
public:
    virtual ~IShellStore() = default;
    virtual std::string GetDockWindowConfig() = 0;
    virtual void SetDockWindowConfig(const std::string& layout, const std::string& version) = 0;
    virtual std::string GetApplicationWindowConfig() = 0;
    virtual void SetApplicationWindowConfig(const std::string& text) = 0;
    virtual void SetApplicationStateConfig(const std::string& text) = 0;
    virtual std::string GetBuildHash() = 0;
    virtual void SetAudioMasterMute(bool mute) = 0;
};
