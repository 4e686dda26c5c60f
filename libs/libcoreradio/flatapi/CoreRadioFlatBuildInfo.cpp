// The build's identity: the commit it was built from and its configuration name, both written
// into KestruneBuildId.h by the build (see cmake/WriteBuildId.cmake).

#include "KestruneBuildId.h"
#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"

using namespace kestrune::flat;

// The root argument is not used: the identity belongs to the library.
KESTRUNE_ENTRY char* CoreRadio_GetBuildHash(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(KESTRUNE_BUILD_HASH); });
}

KESTRUNE_ENTRY char* CoreRadio_GetBuildType(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(KESTRUNE_BUILD_TYPE); });
}
