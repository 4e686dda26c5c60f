/*
 * Checks the platform helpers against a real file system: the settings folder path, how files are
 * made, classified, renamed and removed, host name lookup and the default settings document.
 * PlatformTest gives its cases a temporary folder, root_, and lets them change HOME, from which
 * the settings path is derived. HOME belongs to the whole process, so later tests depend on the
 * fixture putting it back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/CoreRadioCommonDefaultConfig.h"
#include "common/CoreRadioCommonFile.h"
#include "common/CoreRadioCommonNetwork.h"
#include "common/CoreRadioPlatformCommonFactory.h"
#include "testing/TempHome.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards; HOME is restored to its previous value.
class PlatformTest : public ::testing::Test {
protected:
    // Masks off the file type, leaving the permission, set-id and sticky bits, so a result
    // compares directly with 0700. A link is followed.
    static mode_t ModeOf(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    // HOME as the test found it, given back when the test is over.
    static std::optional<std::string> HomeNow() {
        // The text is copied at once because a later setenv or unsetenv may invalidate the
        // pointer; nullopt keeps an unset HOME apart from an empty one.
        const char* home = std::getenv("HOME");
        return home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    }
    // Members are built in this order, so HOME is captured before a test can change it, and root_
    // must stay below folder_, whose path it takes.
    veltrix::testing::ScopedEnv home_{"HOME", HomeNow()};
    veltrix::testing::TempDir folder_{"veltrix-common"};
    fs::path root_ = folder_.Path();
};

TEST_F(PlatformTest, SettingsFolderUnderHomeIsCreatedOwnerOnly) {
    fs::path home = root_ / "missing-home";  // the home folder itself does not exist yet
    setenv("HOME", home.c_str(), 1);
    ICoreRadioPlatformCommon* platform = CoreRadioPlatformCommonFactory::GetInstance();
    std::string path = platform->GetConfigPath();
    EXPECT_EQ(path, home.string() + "/.veltrix/");
    EXPECT_FALSE(fs::exists(path)) << "GetConfigPath must not create anything";

    EXPECT_TRUE(CoreRadioCommonFile::make_dirs(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(ModeOf(path), 0700u);

    // Preparing an existing folder changes nothing.
    ASSERT_EQ(chmod(path.c_str(), 0750), 0);
    EXPECT_TRUE(CoreRadioCommonFile::make_dirs(path));
    EXPECT_EQ(ModeOf(path), 0750u);

    // A home folder ending in a slash gives a double slash; nothing is normalised.
    setenv("HOME", (root_.string() + "/").c_str(), 1);
    // The same platform object now gives a new path, so HOME has to be read on each call, not
    // stored at the first.
    EXPECT_EQ(platform->GetConfigPath(), root_.string() + "//.veltrix/");
    EXPECT_TRUE(CoreRadioCommonFile::make_dirs(platform->GetConfigPath()));
    EXPECT_EQ(ModeOf(root_ / ".veltrix"), 0700u);

    // A file in the way: the folder cannot be made, and that is reported, not thrown.
    fs::path blocked = root_ / "blocked";
    // The temporary stream closes at the end of the statement, so the file exists before make_dirs
    // meets it.
    std::ofstream(blocked).put('x');
    EXPECT_FALSE(CoreRadioCommonFile::make_dirs((blocked / ".veltrix/").string()));
}

TEST_F(PlatformTest, WithoutHomeThePasswordDatabaseHomeIsUsed) {
    struct passwd* entry = getpwuid(getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) {
        GTEST_SKIP() << "the calling user has no password-database entry";
    }
    std::string expected = std::string(entry->pw_dir) + "/.veltrix/";
    unsetenv("HOME");
    EXPECT_EQ(CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath(), expected);
    setenv("HOME", "", 1);  // an empty HOME is no home folder either
    EXPECT_EQ(CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath(), expected);
}

TEST_F(PlatformTest, FactoryHandsOutOneObjectToConcurrentFirstCallers) {
    // Sized up front so that each thread writes only its own element; this needs no lock as long
    // as the vector is not resized.
    std::vector<ICoreRadioPlatformCommon*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CoreRadioPlatformCommonFactory::GetInstance(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (auto* p : seen) {
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(p, seen[0]);
    }
}

TEST_F(PlatformTest, IsFileClassifiesPaths) {
    fs::path regular = root_ / "regular";
    std::ofstream(regular) << "x";
    fs::path folder = root_ / "folder";
    fs::create_directory(folder);
    fs::create_symlink(regular, root_ / "link-to-regular");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0600), 0);

    struct Case {
        const char* name;
        bool expected;
    };
    // The link to a regular file counts and the dangling one does not: the target decides, not the
    // link itself.
    const Case cases[] = {
        {"regular", true},   {"link-to-regular", true}, {"folder", false},
        {"dangling", false}, {"pipe", false},           {"missing", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreRadioCommonFile::is_file((root_ / c.name).c_str()), c.expected) << c.name;
    }
    EXPECT_FALSE(CoreRadioCommonFile::is_file(nullptr));
    EXPECT_FALSE(CoreRadioCommonFile::is_file("/dev/null"));
}

TEST_F(PlatformTest, FolderAndFileHelpers) {
    fs::path dir = root_ / "d";
    EXPECT_TRUE(CoreRadioCommonFile::make_dir(dir.c_str()));
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_TRUE(CoreRadioCommonFile::make_dir(dir.c_str())) << "an existing folder counts as made";
    // make_dir creates one level only: the parent "no" is missing, so this fails where make_dirs
    // would create both.
    EXPECT_FALSE(CoreRadioCommonFile::make_dir((root_ / "no" / "parent").c_str()));
    EXPECT_FALSE(CoreRadioCommonFile::make_dir(nullptr));

    fs::path a = dir / "a";
    fs::path b = dir / "b";
    std::ofstream(a) << "new";
    std::ofstream(b) << "old";
    // The target exists and must be replaced: the settings store publishes its "-new" companion
    // over config.json with this call.
    EXPECT_TRUE(CoreRadioCommonFile::rename_file(a.c_str(), b.c_str()));
    EXPECT_FALSE(fs::exists(a));
    std::string content;
    std::ifstream(b) >> content;
    EXPECT_EQ(content, "new");
    EXPECT_FALSE(CoreRadioCommonFile::rename_file(a.c_str(), b.c_str()));

    EXPECT_FALSE(CoreRadioCommonFile::remove_dir(dir.c_str())) << "not empty";
    EXPECT_TRUE(CoreRadioCommonFile::remove_file(b.c_str()));
    EXPECT_FALSE(CoreRadioCommonFile::remove_file(b.c_str()));
    EXPECT_TRUE(CoreRadioCommonFile::remove_dir(dir.c_str()));
    EXPECT_FALSE(fs::exists(dir));
}

TEST(CommonNetworkTest, ResolvesDottedAddressesAndFailsWithoutTouchingTheResult) {
    struct Case {
        const char* host;
        bool resolves;
        const char* expected;  // address text afterwards
    };
    // Names under .invalid are reserved never to resolve, so these failures need no particular
    // network; upper case and a trailing dot are covered too.
    const Case cases[] = {
        {"192.168.1.20", true, "192.168.1.20"},    {"10.0.0.1", true, "10.0.0.1"},
        {"veltrix-server.invalid", false, "keep"}, {"INVALID", false, "keep"},
        {"a.b.invalid.", false, "keep"},           {"", false, "keep"},
    };
    for (const Case& c : cases) {
        // Set again for each case, so an earlier success cannot hide a failed lookup that wrote
        // something.
        std::string address = "keep";
        EXPECT_EQ(CoreRadioCommonNetwork::GetHostByName(c.host, address), c.resolves) << c.host;
        EXPECT_EQ(address, c.expected) << c.host;
    }
}

TEST(CommonDefaultConfigTest, DefaultDocumentIsNull) {
    // The settings store starts from this null; indexing it with a key turns it into an object, so
    // sections need no special first step.
    EXPECT_TRUE(CoreRadioCommonDefaultConfig::GetDefaultConfig().is_null());
}

}  // namespace
