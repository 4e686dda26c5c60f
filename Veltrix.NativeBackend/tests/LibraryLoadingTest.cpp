/*
 * Checks how the engine library is found and what callers see when it, or one of its entries, is
 * missing. Apart from the first test, each one runs the probe program in a process of its own,
 * because a library once loaded, or a failed search once remembered, would affect every later call
 * in the same process. The tests steer the search through LD_LIBRARY_PATH and judge the probe by
 * its exit code and its key=value lines.
 */
#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "CoreRadio.h"
#include "testing/TempHome.h"

namespace fs = std::filesystem;
using namespace veltrix::native;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using veltrix::native::test_support::RunProgram;

namespace {

// RTLD_NOLOAD gives a handle only if the library is already in the process, so the result is empty
// until some call has loaded it. The path is copied before dlclose gives back the reference taken
// here.
std::string LoadedEnginePath() {
    void* handle = dlopen("libKestrune.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return {};
    }
    link_map* map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    std::string path = map ? map->l_name : "";
    dlclose(handle);
    return path;
}

}  // namespace

// The hash is asked for first so that the library is loaded by the time its path is looked up.
// Both paths are made canonical, so links on the way do not matter.
TEST(LibraryLoading, TheEngineIsFoundThroughTheLibraryPath) {
    veltrix::testing::TempHome home;
    CoreRadio root;
    EXPECT_EQ(root.GetBuildHash().value_or("").size(), 9u);
    EXPECT_EQ(fs::canonical(LoadedEnginePath()), fs::canonical(KESTRUNE_LIBRARY));
}

// The probe and the library are copied into one folder and LD_LIBRARY_PATH is removed, which
// leaves the program's own run path to find the engine.
TEST(LibraryLoading, TheEngineIsFoundBesideTheProgramWithoutALibraryPath) {
    veltrix::testing::TempDir folder("veltrix-origin");
    const fs::path program = folder.File("probe");
    fs::copy_file(NATIVEBACKEND_PROBE, program);
    fs::copy_file(KESTRUNE_LIBRARY, folder.File("libKestrune.so"));
    veltrix::testing::TempHome home;

    const auto result = RunProgram(program.string(), {"engine"}, {{"LD_LIBRARY_PATH", std::nullopt}});

    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_EQ(result.Values("hash").size(), 1u) << result.output;
    EXPECT_EQ(result.Values("hash")[0].size(), 9u);
}

// The library path points at an empty folder. Three calls and one constant must all fail with the
// identical text, and although four file names are tried, that counts as a single load.
TEST(LibraryLoading, AMissingLibraryFailsEveryCallWithTheSameErrorAfterOneSearch) {
    veltrix::testing::TempDir empty("veltrix-no-engine");

    const auto result =
        RunProgram(NATIVEBACKEND_PROBE, {"absent"}, {{"LD_LIBRARY_PATH", empty.Path().string()}});

    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto calls = result.Values("call");
    ASSERT_EQ(calls.size(), 3u) << result.output;
    EXPECT_THAT(calls[0], HasSubstr("LibraryNotFoundError"));
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_EQ(calls[2], calls[0]);
    EXPECT_EQ(result.Values("constant"), std::vector<std::string>{calls[0]});
    for (const char* name : {"Kestrune.so:", "libKestrune.so:", "Kestrune:", "libKestrune:"}) {
        EXPECT_THAT(calls[0], HasSubstr(name));
    }
    EXPECT_EQ(result.Values("attempt").size(), 4u) << result.output;
    EXPECT_THAT(result.Values("loads"), ElementsAre("1"));
}

// The stub library lacks new_CoreRadio. The probe alternates that call with one that exists, so a
// failed lookup must neither spoil the other entry nor cause another load.
TEST(LibraryLoading, AMissingEntryFailsOnEachCallWhileTheOthersWork) {
    const auto result = RunProgram(NATIVEBACKEND_PROBE, {"stub-missing-entry"},
                                   {{"LD_LIBRARY_PATH", NATIVEBACKEND_STUB_DIR}});

    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto missing = result.Values("missing");
    ASSERT_EQ(missing.size(), 2u) << result.output;
    for (const auto& outcome : missing) {
        EXPECT_THAT(outcome, HasSubstr("EntryNotFoundError"));
        EXPECT_THAT(outcome, HasSubstr("new_CoreRadio"));
    }
    EXPECT_THAT(result.Values("present"), ElementsAre("1001", "1001"));
    EXPECT_THAT(result.Values("loads"), ElementsAre("1"));
}

TEST(LibraryLoading, RacingFirstCallsRegisterOnceAndConstantsFillOnceInTableOrder) {
    const auto result = RunProgram(NATIVEBACKEND_PROBE, {"stub-first-call-race"},
                                   {{"LD_LIBRARY_PATH", NATIVEBACKEND_STUB_DIR}});

    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.Values("registrations"), ElementsAre("1", "1", "1"));
    // The first constant read fills the whole table: 30 getters run in the order 0 to 29, and a
    // later constant runs none.
    EXPECT_THAT(result.Values("first-read"), ElementsAre("30"));
    std::string order;
    for (int i = 0; i < 30; ++i) {
        order += (i ? "," : "") + std::to_string(i);
    }
    EXPECT_THAT(result.Values("order"), ElementsAre(order));
    EXPECT_THAT(result.Values("value"), ElementsAre("1029"));
    EXPECT_THAT(result.Values("text"), ElementsAre("text 2"));
    EXPECT_THAT(result.Values("second-read"), ElementsAre("0"));
    EXPECT_THAT(result.Values("loads"), ElementsAre("1"));
}
