/*
 * Reads the device ids and the bridge images from a folder on disk. The folder is either one set
 * explicitly, kept under a mutex, or a path derived from the location of the loaded library. Id
 * lines are trimmed, parsed and matched against a fixed model table, and the result is a plain
 * value that callers search by vendor and product id. Both readers look the folder up on each
 * call, so a changed folder applies to the next read.
 */
#include "tolvan/src/quensa_apiService_makerdata.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {

std::mutex g_folderGuard;
std::string g_folder;

struct ModelName {
    const char* key;
    uint8_t hwVersion;
    const char* modelText;
};

// The model text is what the device name carries: the TolvanF family shares the TolvanE's.
constexpr ModelName kModels[] = {
    {"TolvanB", 255, "B"}, {"TolvanD", 2, "D"}, {"TolvanE", 3, "E"}, {"TolvanF", 4, "E"},
    {"TolvanN", 5, "E"},   {"TolvanC", 6, "E"}, {"TolvanG", 7, "E"},
};

// The cast matters because isspace is undefined for negative char values.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

// Base 0 accepts 0x1F as hex but also reads 010 as octal 8. Trailing characters and values above
// 0xFFFF are refused, and out is then left untouched.
bool ParseId(const std::string& text, uint16_t& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v > 0xFFFF) {
        return false;
    }
    out = static_cast<uint16_t>(v);
    return true;
}

// Asks the dynamic linker which file holds a function of this library; /a/b/libx.so gives /a/b, a
// bare file name gives ".".
std::string LibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&tolvan_MakerDataFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Matches nothing until a vendor line was read; with duplicate product ids the first entry wins.
const tolvan_MakerIdsT::Model* tolvan_MakerIdsT::find(uint16_t vid, uint16_t pid) const {
    if (!hasVendor || vid != vendorId) {
        return nullptr;
    }
    for (const Model& m : models) {
        if (m.productId == pid) {
            return &m;
        }
    }
    return nullptr;
}

std::string tolvan_MakerDataFolder() {
    {
        std::lock_guard lock(g_folderGuard);
        if (!g_folder.empty()) {
            return g_folder;
        }
    }
    return LibraryFolder() + "/tolvan";
}

void tolvan_SetMakerDataFolder(const std::string& folder) {
    std::lock_guard lock(g_folderGuard);
    g_folder = folder;
}

tolvan_MakerIdsT tolvan_ReadMakerIds(std::vector<std::string>* problems) {
    tolvan_MakerIdsT ids;
    std::ifstream in(tolvan_MakerDataFolder() + "/devices.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        line = Trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (line.empty()) {
            continue;
        }
        const size_t eq = line.find('=');
        const std::string key = Trim(line.substr(0, eq));
        uint16_t value = 0;
        // The test for a missing '=' comes first, so the value is parsed only when there is one.
        if (eq == std::string::npos || !ParseId(Trim(line.substr(eq + 1)), value)) {
            if (problems != nullptr) {
                problems->push_back(line);
            }
            continue;
        }
        if (key == "vendor") {
            ids.hasVendor = true;
            ids.vendorId = value;
            continue;
        }
        bool known = false;
        for (const ModelName& m : kModels) {
            if (key == m.key) {
                // Repeated lines for one model each add an entry, so a model can have several
                // product ids, whereas a second vendor line replaces the first.
                ids.models.push_back({value, m.hwVersion, m.modelText});
                known = true;
            }
        }
        if (!known && problems != nullptr) {
            problems->push_back(line);
        }
    }
    return ids;
}

bool tolvan_ReadBridgeImage(uint8_t hwVersion, std::vector<uint8_t>& image, std::string& problem) {
    const bool e = hwVersion == 3;
    const std::string path = tolvan_MakerDataFolder() + (e ? "/bridge_e.img" : "/bridge.img");
    const size_t expected = e ? tolvan_BridgeImageBytesE : tolvan_BridgeImageBytes;
    image.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "bridge image " + path + " not found";
        return false;
    }
    // One byte more than the image may have tells a longer file from the right one.
    image.resize(expected + 1);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // For the 6083-byte image up to 6084 bytes are requested: a 7000-byte file yields 6084 and is
    // refused, an exact one yields 6083.
    const auto got = static_cast<size_t>(in.gcount());
    if (got != expected) {
        problem = "bridge image " + path + " has " + (got > expected ? "more" : std::to_string(got)) +
                  " bytes, expected " + std::to_string(expected);
        image.clear();
        return false;
    }
    image.resize(expected);
    return true;
}
