#pragma once

#include "common/ICoreRadioPlatformCommon.h"

class CoreRadioPlatformCommonFactory {
public:
    // The one platform object of the process, created on the first call (thread-safe) and never
    // destroyed.
    static ICoreRadioPlatformCommon* GetInstance();
};
