// The settings store: the first byte picks the way in (a section set from JSON text, or the text
// as the config.json found at start, whose server and net radio lists are then read), the rest is the text.
// Whatever the store accepts it must write as a file that a new store loads back unchanged.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "config/CoreRadioCommonConfig.h"

namespace {

// The loader refuses larger files: the store must never write one.
constexpr uintmax_t kLoadLimitBytes = 64ull * 1024 * 1024;
// Reloading a large file for every input would slow the run down to little use.
constexpr uintmax_t kReloadCheckBytes = 1024 * 1024;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "veltrix-fuzz-settings-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Folder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "settings store: %s\n", what);
        std::abort();
    }
}

void CheckWrittenFile(CoreRadioCommonConfig& store, const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        return;
    }
    Check(size <= kLoadLimitBytes, "wrote a file larger than the loader accepts");
    if (size > kReloadCheckBytes) {
        return;
    }
    CoreRadioCommonConfig reloaded(path);
    Check(reloaded.GetConfig() == store.GetConfig(), "the written file does not load back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string path = Folder() / "config.json";
    std::filesystem::remove(path);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const uint8_t way = data[0] % 7;

    if (way == 6) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << text;
        }
        CoreRadioCommonConfig store(path);
        store.GetGlobalSettingsConfig();
        store.GetModuleSettingsConfig();
        store.GetNetworkServerConfig();
        store.GetNetradioConfig();
        if (store.WriteConfigFile()) {
            CheckWrittenFile(store, path);
        }
        return 0;
    }

    CoreRadioCommonConfig store(path);
    bool stored = false;
    switch (way) {
        case 0:
            stored = store.SetGlobalSettingsConfig(text);
            store.GetGlobalSettingsConfig();
            break;
        case 1:
            stored = store.SetModuleSettingsConfig(text);
            store.GetModuleSettingsConfig();
            break;
        case 2:
            stored = store.SetApplicationStateConfig(text);
            store.GetApplicationStateConfig();
            break;
        case 3:
            stored = store.SetApplicationWindowConfig(text);
            store.GetApplicationWindowConfig();
            break;
        case 4:
            stored = store.SetDeviceStateConfig("fuzz", text);
            store.GetDeviceStateConfig("fuzz");
            break;
        case 5:
            stored = store.SetDockWindowConfig(text, "1");
            store.GetDockWindowConfig();
            break;
    }
    if (stored) {
        CheckWrittenFile(store, path);
    }
    return 0;
}
