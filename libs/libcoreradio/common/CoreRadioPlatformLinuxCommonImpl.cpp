#include "common/CoreRadioPlatformLinuxCommonImpl.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr char kSettingsFolderName[] = "/.veltrix/";

// The home directory of the calling user's password-database entry, or empty.
std::string HomeFromPasswordDatabase() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 16384;
    // The entry may be larger than the suggestion; grow a few times, then give up.
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::vector<char> storage(size);
        struct passwd entry {};
        struct passwd* result = nullptr;
        int rc = getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &result);
        if (rc == ERANGE) {
            size *= 2;
            continue;
        }
        if (rc != 0 || result == nullptr || result->pw_dir == nullptr) {
            return {};
        }
        return result->pw_dir;
    }
    return {};
}

}  // namespace

std::string CoreRadioPlatformLinuxCommonImpl::GetConfigPath() {
    std::string home;
    // An empty HOME is treated like a missing one: it would put the settings into the root folder.
    const char* env = std::getenv("HOME");
    if (env != nullptr && env[0] != '\0') {
        home = env;
    } else {
        home = HomeFromPasswordDatabase();
    }
    if (home.empty()) {
        return {};
    }
    return home + kSettingsFolderName;
}
