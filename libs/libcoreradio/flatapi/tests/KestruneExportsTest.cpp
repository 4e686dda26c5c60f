// The library exports exactly the flat entry points of entries.txt: every listed name, and
// nothing else (no C++ symbol, no template instantiation of the standard library).

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The names of the entry list (its files separated by '|'); a name listed twice fails the test.
std::set<std::string> ReadEntryList() {
    std::set<std::string> names;
    std::istringstream files(KESTRUNE_ENTRY_LISTS);
    std::string file;
    while (std::getline(files, file, '|')) {
        std::ifstream in(file);
        EXPECT_TRUE(in.good()) << file;
        std::string line;
        while (std::getline(in, line)) {
            const auto begin = line.find_first_not_of(" \t\r");
            if (begin == std::string::npos || line[begin] == '#') {
                continue;
            }
            const auto end = line.find_last_not_of(" \t\r");
            const auto name = line.substr(begin, end - begin + 1);
            EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        }
    }
    return names;
}

// Symbol names of `nm <options> <file>` lines whose type letter is one of `types` (every type
// when empty); a version suffix (name@VERSION) is cut off.
std::set<std::string> Symbols(const std::string& options, const std::string& file, const std::string& types) {
    std::set<std::string> names;
    const std::string command = "nm " + options + " '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) {
        return names;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        std::istringstream line(buffer);
        std::string address, type, name;
        if (!(line >> address >> type >> name)) {
            continue;  // archive member headers and blank lines
        }
        if (!types.empty() && (type.size() != 1 || types.find(type[0]) == std::string::npos)) {
            continue;
        }
        names.insert(name.substr(0, name.find('@')));
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string text;
    for (const auto& name : a) {
        if (b.count(name) == 0) {
            text += "  " + name + "\n";
        }
    }
    return text;
}

TEST(KestruneExports, LibraryExportsExactlyTheEntryList) {
    const auto listed = ReadEntryList();
    ASSERT_GT(listed.size(), 200u);

    const auto exported = Symbols("-D --defined-only", VELTRIX_OUTPUT_DIR "/libKestrune.so", "");
    ASSERT_FALSE(exported.empty()) << "nm found no symbol in libKestrune.so";

    EXPECT_EQ(Difference(listed, exported), "") << "listed but not exported";
    EXPECT_EQ(Difference(exported, listed), "") << "exported but not listed";
}

// Every C function defined in the flat layer is in the list: an entry written but not listed
// would be hidden by the version script and unreachable for hosts.
TEST(KestruneExports, EveryFlatFunctionIsListed) {
    const auto listed = ReadEntryList();
    auto defined = Symbols("-g --defined-only", KESTRUNE_FLAT_ARCHIVE, "T");
    std::set<std::string> cFunctions;
    for (const auto& name : defined) {
        if (name.rfind("_Z", 0) != 0) {
            cFunctions.insert(name);
        }
    }
    ASSERT_FALSE(cFunctions.empty());
    EXPECT_EQ(Difference(cFunctions, listed), "") << "defined in the flat layer but not listed";
    EXPECT_EQ(Difference(listed, cFunctions), "") << "listed but not defined in the flat layer";
}

}  // namespace
