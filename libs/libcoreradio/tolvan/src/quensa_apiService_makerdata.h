#pragma once

// The maker's data the device service needs and the project cannot ship: the USB vendor id, the
// product id of each model and the two bridge firmware images. They are files in a "tolvan"
// folder beside the engine library: "devices.txt" (lines "vendor = 0x...." and "<model> = 0x...."
// for TolvanB, TolvanD, TolvanE, TolvanF, TolvanN, TolvanC and TolvanG), "bridge.img" (6083 bytes,
// every model but the TolvanE) and "bridge_e.img" (6115 bytes, TolvanE). A model without a line
// is never recognised, so a devices file without ids lists no front end at all.

#include <cstdint>
#include <string>
#include <vector>

struct tolvan_MakerIdsT {
    bool hasVendor = false;
    uint16_t vendorId = 0;
    struct Model {
        uint16_t productId;
        uint8_t hwVersion;
        const char* modelText;
    };
    std::vector<Model> models;

    // The model of a vendor/product pair; null when it is not a Tolvan front end.
    const Model* find(uint16_t vid, uint16_t pid) const;
};

// The folder the maker's files are read from: the one set below, else "tolvan" beside the engine
// library (found from the library's own location).
std::string tolvan_MakerDataFolder();
// Tests point the service at their own files; an empty folder goes back to the library's.
void tolvan_SetMakerDataFolder(const std::string& folder);

// The ids of the devices file; no ids when the file is missing or unreadable. A malformed line is
// skipped with a log line by the caller (its text is in problems).
tolvan_MakerIdsT tolvan_ReadMakerIds(std::vector<std::string>* problems = nullptr);

constexpr size_t tolvan_BridgeImageBytes = 6083;
constexpr size_t tolvan_BridgeImageBytesE = 6115;
// The bridge image for a hardware version; false (image empty) when the file is missing or not of
// the image's size.
bool tolvan_ReadBridgeImage(uint8_t hwVersion, std::vector<uint8_t>& image, std::string& problem);
