#pragma once

#include <string>

// What the engine takes from the operating system it runs on.
class ICoreRadioPlatformCommon {
public:
    // The user's settings folder, always ending in a slash; nothing is created. Empty when no home
    // folder can be found (neither HOME nor a password-database entry), in which case the caller
    // works without a settings folder.
    virtual std::string GetConfigPath() = 0;

    virtual ~ICoreRadioPlatformCommon() = default;
};
