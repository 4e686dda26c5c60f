/*
 * Checks how the desktop program picks its mode and its renderer. The mode choice, the renderer
 * test and the scene graph setting are called as static functions of Program over tables of
 * inputs. The server tests start the program as a child process and judge its exit code and
 * output; one of them also reads a log of engine calls from a temporary folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "Program.h"
#include "testing/TempHome.h"

using ::testing::HasSubstr;
using veltrix::native::test_support::RunProgram;

namespace {

// Reads the whole file. One that cannot be opened gives an empty string, so the caller's searches
// then find nothing.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(ProgramMode, OnlyAnExactServerOptionFirstSelectsTheServer) {
    // The lists hold the arguments without the program's name. The option must be the first entry
    // and match to the letter: another case, a blank, an attached value or an entry in front of it
    // turns it down, while what follows it does not matter.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{}, false},
        {{"--server"}, true},
        {{"--server", "--help"}, true},
        {{"--Server"}, false},
        {{"--SERVER"}, false},
        {{" --server"}, false},
        {{"--server "}, false},
        {{"--server=1"}, false},
        {{"-server"}, false},
        {{"server"}, false},
        {{"--help", "--server"}, false},
        {{""}, false},
    };
    for (const auto& [arguments, server] : cases) {
        // Brackets make blanks visible in a failure message: an empty argument prints as [] where
        // an empty list prints nothing.
        std::string shown;
        for (const auto& a : arguments) {
            shown += "[" + a + "]";
        }
        EXPECT_EQ(Program::IsServerMode(arguments), server) << shown;
    }
}

TEST(ProgramMode, ServerModeStartsTheEngineThenHandsOverEveryArgument) {
    const veltrix::testing::TempDir folder("veltrix-desktop");
    const auto log = folder.Path() / "calls.txt";
    // The library path leads to the echo folder, and the log variable names the file that is read
    // back below. No display or Qt platform value is given, since server mode has to work without
    // a window.
    const auto result = RunProgram(VELTRIX_DESKTOP, {"--server", "--help"},
                                   {{"LD_LIBRARY_PATH", VELTRIX_ECHO_DIR},
                                    {"KESTRUNE_ECHO_LOG", log.string()},
                                    {"DISPLAY", std::nullopt},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"QT_QPA_PLATFORM", std::nullopt}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string calls = ReadFile(log);
    const auto start = calls.find("CoreRadio_Start(");
    const auto first = calls.find("push_back(ptr, \"--server\")");
    const auto second = calls.find("push_back(ptr, \"--help\")");
    const auto execute = calls.find("CoreRadioServerManager_Execute(");
    // These checks must come before the comparisons: npos is the largest size_t, so a missing
    // Execute call would still satisfy EXPECT_LT(second, execute).
    ASSERT_NE(start, std::string::npos) << calls;
    ASSERT_NE(first, std::string::npos) << calls;
    ASSERT_NE(second, std::string::npos) << calls;
    ASSERT_NE(execute, std::string::npos) << calls;
    EXPECT_LT(start, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, execute);
}

TEST(ProgramMode, ServerHelpWithTheRealEngineIsTheServersOwn) {
    const auto result = RunProgram(VELTRIX_DESKTOP, {"--server", "--help"},
                                   {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
    // Success and some output are enough here; the wording of the help is left open.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(result.output.empty());
}

TEST(ProgramMode, WithoutTheEngineTheProgramNamesWhatItTriedAndFails) {
    const veltrix::testing::TempDir folder("veltrix-desktop");
    const auto copy = folder.Path() / "Veltrix.Desktop";
    // Only the program file is copied, so nothing that lies beside it in its own folder comes
    // along.
    std::filesystem::copy_file(VELTRIX_DESKTOP, copy);
    // The owner needs the execute bit to start the copy. By default this call replaces the old
    // bits, so group and others get none.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const auto result = RunProgram(copy.string(), {"--server"}, {{"LD_LIBRARY_PATH", std::nullopt}});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_THAT(result.output, HasSubstr("could not be loaded"));
    EXPECT_THAT(result.output, HasSubstr("libKestrune.so"));
}

TEST(ProgramMode, SoftwareRasterisersAreToldFromGraphicsProcessors) {
    // LLVM in the name does not decide: the llvmpipe line has it, but so does the Radeon line,
    // which must give false. Mesa does not decide either, and an empty name counts as not
    // software.
    const std::vector<std::pair<std::string, bool>> cases{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [renderer, software] : cases) {
        EXPECT_EQ(Program::IsSoftwareRasteriser(renderer), software) << renderer;
    }
}

TEST(ProgramMode, TheSceneGraphSettingNamesABackendOrLeavesTheChoiceToTheRenderer) {
    // Case does not matter. An empty setting or an unlisted name such as vulkan falls back to Auto
    // instead of failing.
    const std::vector<std::pair<std::string, Program::SceneGraph>> cases{
        {"software", Program::SceneGraph::Software},
        {"Software", Program::SceneGraph::Software},
        {"opengl", Program::SceneGraph::OpenGl},
        {"OpenGL", Program::SceneGraph::OpenGl},
        {"", Program::SceneGraph::Auto},
        {"auto", Program::SceneGraph::Auto},
        {"vulkan", Program::SceneGraph::Auto},
    };
    for (const auto& [setting, choice] : cases) {
        EXPECT_EQ(Program::SceneGraphFromSetting(setting), choice) << setting;
    }
}
