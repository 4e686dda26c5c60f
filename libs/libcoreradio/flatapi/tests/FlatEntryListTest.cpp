// The list of entry names holds the engine's whole outward interface: 642 names, of which those of
// the callback interfaces, receivers and devices make up the part in entries-devices.txt.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The build passes the paths as one text joined by '|': "a.txt|b.txt" gives two paths. A trailing
// '|' adds no empty one, because the last getline then reads nothing and ends the loop.
std::vector<std::string> ListFiles() {
    std::vector<std::string> files;
    std::stringstream all(KESTRUNE_ENTRY_LISTS);
    std::string file;
    while (std::getline(all, file, '|')) {
        files.push_back(file);
    }
    return files;
}

// A file that cannot be opened fails the test here by name, but does not stop it: the function
// returns no names, and the totals then fall short as well.
std::vector<std::string> ReadNames(const std::string& file) {
    std::vector<std::string> names;
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
        // The carriage return counts as white space, so a list with Windows line ends reads the
        // same. Blank lines and those whose first visible character is '#' are skipped.
        const auto begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos || line[begin] == '#') {
            continue;
        }
        // For "  abc " the first visible character is at 2 and the last at 4, so the length is 4 -
        // 2 + 1 = 3.
        names.push_back(line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1));
    }
    return names;
}

// rfind with position 0 can match only at the start of the name, so a prefix that appears further
// in does not count.
size_t CountPrefix(const std::vector<std::string>& names, const std::string& prefix) {
    size_t count = 0;
    for (const auto& name : names) {
        count += name.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST(FlatEntryList, HoldsEveryEntryOfTheEngineOnce) {
    // Names from all files go into one set while total counts every line, so a name repeated
    // within a file or across two makes the set smaller than the total.
    std::set<std::string> unique;
    size_t total = 0;
    std::vector<std::string> devices;
    for (const auto& file : ListFiles()) {
        const auto names = ReadNames(file);
        total += names.size();
        unique.insert(names.begin(), names.end());
        // The size is checked first because size() - 19 would wrap around for a shorter path and
        // compare would then throw. 19 is the length of the file name.
        if (file.size() >= 19 && file.compare(file.size() - 19, 19, "entries-devices.txt") == 0) {
            devices = names;
        }
    }
    EXPECT_EQ(total, 642u);
    EXPECT_EQ(unique.size(), total);

    // Callback interfaces: five entries each.
    const std::vector<std::string> interfaces = {"ICoreRadioReceiverFftCallback",
                                                 "ICoreRadioReceiverAudioFftCallback",
                                                 "ICoreRadioReceiverMpxFftCallback",
                                                 "ICoreRadioReceiverAudioCallback",
                                                 "ICoreRadioReceiverMainDisplayFftCallback",
                                                 "ICoreRadioReceiverPowerMeasurementCallback",
                                                 "ICoreRadioReceiverGainCallback",
                                                 "ICoreRadioReceiverOverloadCallback",
                                                 "ICoreRadioReceiverHdrModeCallback",
                                                 "ICoreRadioReceiverDisconnectedCallback",
                                                 "ICoreRadioReceiverPlaybackStatsCallback",
                                                 "ICoreRadioReceiverWfmStereoCallback",
                                                 "ICoreRadioReceiverRdsConstellationCallback",
                                                 "ICoreRadioReceiverRdsUpdateCallback",
                                                 "ICoreRadioReceiverSamOffsetCallback",
                                                 "ICoreRadioDeviceFftCallback",
                                                 "ICoreRadioDeviceIqCallback",
                                                 "ICoreRadioDeviceDisconnectedCallback",
                                                 "ICoreRadioDeviceRemoteInformationCallback",
                                                 "ICoreRadioDeviceNetworkStatisticsCallback",
                                                 "ICoreRadioDeviceParamsChangedCallback"};
    const std::set<std::string> deviceSet(devices.begin(), devices.end());
    for (const auto& i : interfaces) {
        for (const auto& name : {"new_" + i, "delete_" + i, i + "_Execute", i + "_ExecuteSwigExplicit" + i,
                                 i + "_director_connect"}) {
            // A count of 0 means that the entry is missing from the devices part, even if another
            // list holds it.
            EXPECT_EQ(deviceSet.count(name), 1u) << name;
        }
    }
    // Receivers (118 and the two of the audio sink) and devices (152).
    EXPECT_EQ(CountPrefix(devices, "ICoreRadioReceiver_") + deviceSet.count("delete_ICoreRadioReceiver"),
              118u);
    // The underscore ending each prefix keeps the groups apart: "ICoreRadioReceiver_" matches
    // neither the audio sink nor the callbacks. A delete entry starts with "delete_", so the
    // prefix misses it and it is added separately.
    EXPECT_EQ(CountPrefix(devices, "ICoreRadioReceiverAudioSink_") +
                  deviceSet.count("delete_ICoreRadioReceiverAudioSink"),
              2u);
    EXPECT_EQ(CountPrefix(devices, "ICoreRadioDevice_") + deviceSet.count("delete_ICoreRadioDevice"), 152u);
    // 105 is 21 interfaces times five entries. The sum, 377, leaves no room for a name outside the
    // four groups.
    EXPECT_EQ(devices.size(), 105u + 118u + 2u + 152u);
}

}  // namespace
