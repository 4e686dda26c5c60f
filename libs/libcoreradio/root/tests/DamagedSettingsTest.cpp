// A settings file the engine cannot load must not be destroyed by the next save. Each case runs a
// whole engine life in a child process (the settings store is one per process): the root starts,
// one setting changes, the root stops. Afterwards the user's original bytes are still on disk
// (kept aside, or the link's target untouched), the new config.json loads, and the engine said
// once, on standard error and in its notice, where the old file went. The store of the parent
// must not exist yet when the children are made: the test runs in a process of its own, as the
// suite runs every test.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/CoreRadioCommonConfig.h"
#include "root/CoreRadio.h"
#include "testing/TempHome.h"

namespace damaged_settings_test {

namespace {

namespace fs = std::filesystem;
using veltrix::testing::ScopedEnv;
using veltrix::testing::TempDir;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string Deep(int levels) {
    return "{\"global_settings\": " + std::string(levels, '[') + std::string(levels, ']') + "}";
}

// What one engine life reported: its notice and its standard error.
struct Life {
    std::string notice;
    std::string stderrText;
    bool exitedCleanly = false;
};

// Starts a root, changes one setting, stops it, all in a child process with HOME set as it is.
Life RunEngineLife(const fs::path& scratch) {
    const fs::path noticeFile = scratch / "notice.txt";
    const fs::path errFile = scratch / "stderr.txt";
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        int status = 0;
        {
            CoreRadio root;
            if (!root.Start() || !root.SetGlobalSettingsConfig(R"({"changed": true})")) {
                status = 2;
            }
            std::ofstream(noticeFile) << root.GetConfigLoadNotice();
            root.Stop();
        }
        std::fflush(stderr);
        ::_exit(status);
    }
    Life life;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        life.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    life.notice = ReadAll(noticeFile);
    life.stderrText = ReadAll(errFile);
    return life;
}

std::vector<fs::path> KeptFiles(const fs::path& folder) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("config.json.bad-", 0) == 0) {
            kept.push_back(entry.path());
        }
    }
    return kept;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

struct Case {
    const char* what;
    // Puts the damaged settings in place under the settings folder; returns the bytes that must
    // survive (empty for a folder, whose content is checked by name).
    std::function<std::string(const fs::path& folder, const fs::path& outside)> make;
    bool keptAside;     // a kept copy is made and named
    bool linkSurvives;  // config.json is still a link to the same target afterwards
};

TEST(DamagedSettings, TheOriginalSurvivesAStartASettingsChangeAndAStop) {
    const std::string good = R"({"networkserver_sources": [{"ip_address": "192.0.2.1", "port": 4464}]})";
    const Case cases[] = {
        {"a stray comma",
         [](const fs::path& f, const fs::path&) {
             std::string text = R"({"networkserver_sources": [{"port": 4464},], "global_settings": 1})";
             WriteAll(f / "config.json", text);
             return text;
         },
         true, false},
        {"a cut-off file",
         [](const fs::path& f, const fs::path&) {
             std::string text = R"({"networkserver_sources": [{"ip_address": "192.0.2.1", "pass)";
             WriteAll(f / "config.json", text);
             return text;
         },
         true, false},
        {"a file over the load limit",
         [](const fs::path& f, const fs::path&) {
             std::string text = R"({"global_settings": ")" + std::string(64 * 1024 * 1024, 'x') + "\"}";
             WriteAll(f / "config.json", text);
             return text;
         },
         true, false},
        {"a very deep document",
         [](const fs::path& f, const fs::path&) {
             std::string text = Deep(5000);
             WriteAll(f / "config.json", text);
             return text;
         },
         true, false},
        {"a link to a file that is not JSON",
         [](const fs::path& f, const fs::path& outside) {
             std::string text = "export PATH=$HOME/bin:$PATH\n";
             WriteAll(outside / "profile", text);
             fs::create_symlink(outside / "profile", f / "config.json");
             return text;
         },
         true, false},
        {"a folder",
         [](const fs::path& f, const fs::path&) {
             fs::create_directories(f / "config.json" / "inside");
             WriteAll(f / "config.json" / "inside" / "note", "kept");
             return std::string();
         },
         true, false},
        {"a link to a valid file",
         [good](const fs::path& f, const fs::path& outside) {
             WriteAll(outside / "shared.json", good);
             fs::create_symlink(outside / "shared.json", f / "config.json");
             return std::string(good);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home("damaged-home");
        TempDir outside("damaged-outside");
        TempDir scratch("damaged-scratch");
        const fs::path folder = home.Path() / ".veltrix";
        fs::create_directories(folder);
        const std::string original = c.make(folder, outside.Path());
        const fs::path linkTarget =
            fs::is_symlink(folder / "config.json") ? fs::read_symlink(folder / "config.json") : fs::path();

        Life life;
        {
            ScopedEnv env("HOME", home.Path().string());
            life = RunEngineLife(scratch.Path());
        }
        EXPECT_TRUE(life.exitedCleanly) << life.stderrText;
        EXPECT_FALSE(fs::exists(folder / "config.json-new"));

        const std::vector<fs::path> kept = KeptFiles(folder);
        if (c.keptAside) {
            ASSERT_EQ(kept.size(), 1u) << life.stderrText;
            const fs::path& copy = kept.front();
            if (original.empty()) {
                EXPECT_EQ(ReadAll(copy / "inside" / "note"), "kept");
            } else {
                EXPECT_TRUE(ReadAll(copy) == original) << "the kept copy holds the original bytes";
                EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write);
            }
            EXPECT_NE(life.notice.find(copy.string()), std::string::npos) << life.notice;
            EXPECT_EQ(Count(life.stderrText, copy.string()), 1u) << life.stderrText;
        } else {
            EXPECT_TRUE(kept.empty());
            EXPECT_EQ(life.notice, "");
        }
        if (!linkTarget.empty()) {
            if (c.linkSurvives) {
                ASSERT_TRUE(fs::is_symlink(folder / "config.json"));
                EXPECT_EQ(fs::read_symlink(folder / "config.json"), linkTarget);
            } else {
                EXPECT_EQ(ReadAll(linkTarget), original) << "the link's target is left as it was";
            }
        }

        // The file now in place loads, with the change and, for a good file, what it held.
        ::testing::internal::CaptureStderr();
        CoreRadioCommonConfig reloaded((folder / "config.json").string());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reloaded.GetLoadNotice(), "");
        EXPECT_EQ(CoreRadioCommonConfig::Json::parse(reloaded.GetGlobalSettingsConfig()),
                  CoreRadioCommonConfig::Json::parse(R"({"changed": true})"));
        if (c.linkSurvives) {
            ASSERT_EQ(reloaded.GetNetworkServerConfig().size(), 1u);
            EXPECT_EQ(reloaded.GetNetworkServerConfig()[0].port, 4464);
        }
    }
}

}  // namespace

}  // namespace damaged_settings_test
