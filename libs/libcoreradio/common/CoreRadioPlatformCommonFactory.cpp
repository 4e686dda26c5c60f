#include "common/CoreRadioPlatformCommonFactory.h"

#include "common/CoreRadioPlatformLinuxCommonImpl.h"

ICoreRadioPlatformCommon* CoreRadioPlatformCommonFactory::GetInstance() {
    // Deliberately never destroyed: other static objects may still ask for it at exit.
    static ICoreRadioPlatformCommon* const instance = new CoreRadioPlatformLinuxCommonImpl();
    return instance;
}
