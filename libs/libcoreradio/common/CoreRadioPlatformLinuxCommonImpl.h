#pragma once

#include "common/ICoreRadioPlatformCommon.h"

// Linux: the settings folder is "$HOME/.veltrix/", or the password database's home directory of
// the calling user followed by "/.veltrix/" when HOME is not set.
class CoreRadioPlatformLinuxCommonImpl : public ICoreRadioPlatformCommon {
public:
    CoreRadioPlatformLinuxCommonImpl() = default;
    ~CoreRadioPlatformLinuxCommonImpl() override = default;

    std::string GetConfigPath() override;
};
