/*
 * Exercises JsonFileStore against real files in temporary folders. The main test is a table in
 * which each case arranges a folder, then checks what Read, Write or SetAside did to it; the loop
 * at the end gives each case a fresh folder and a store limited to 1024 bytes. The checks look at
 * the folder's content as well as the returned values, since a leftover temporary file or an
 * altered original counts as a failure. A second test fixes the form of the dated names.
 */
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Veltrix.Shared/JsonFileStore.h"
#include "testing/TempHome.h"

namespace json_file_store_test {

namespace fs = std::filesystem;

// Binary mode and truncation make the file hold exactly these bytes, whatever was there before.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists hidden files too, so a temporary file left behind shows up. Sorting is needed because
// directory iteration has no defined order.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// File permissions bind root only once its file-system identity is another user's (which also
// drops its power to override them); the folder is then what an ordinary user meets.
class AsNobody {
public:
    // setfsuid affects only the calling thread and reports no error. In a run that is not root it
    // changes nothing, and the ordinary user's permissions already bind.
    AsNobody() { ::setfsuid(65534); }
    ~AsNobody() { ::setfsuid(0); }
    // A copy would be destroyed on its own and give root's identity back too early.
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
};

// What a caller does with a read: the JSON parse that tells a usable file from one to set aside.
bool Parses(const JsonFileStore::ReadResult& read) {
    // With exceptions turned off, the parser marks bad text as discarded instead of throwing. The
    // status is tested first, so the bytes of a failed read are never parsed.
    return read.status == JsonFileStore::ReadStatus::Read &&
           !nlohmann::json::parse(read.bytes, nullptr, false).is_discarded();
}

// Cases run in sequence and share nothing but the two sample texts. The lambdas that need these
// capture copies of them.
TEST(JsonFileStore, ReadsWritesAndSetsAsideSoThatNoStoredFileIsEverLost) {
    const std::string old = "{\"Version\": 1}";
    const std::string fresh = "{\"Version\": 2,\n  \"StoredEvents\": []}";
    struct Case {
        const char* name;
        // Puts the folder in the state of the case; returns false when this run cannot make it
        // (the case is then passed over with a note).
        std::function<bool(const fs::path& folder, const fs::path& file)> arrange;
        std::function<void(const JsonFileStore& store, const fs::path& folder, const fs::path& file)> check;
    };
    const Case cases[] = {
        {"a missing file reads as missing and nothing appears",
         [](const fs::path&, const fs::path&) { return true; },
         [](const JsonFileStore& store, const fs::path& folder, const fs::path&) {
             const auto read = store.Read();
             EXPECT_EQ(read.status, JsonFileStore::ReadStatus::Missing);
             EXPECT_EQ(read.problem, JsonFileStore::Problem::None);
             EXPECT_TRUE(read.bytes.empty());
             EXPECT_TRUE(Names(folder).empty());
         }},
        {"a file over the limit is refused by its size and left alone",
         [](const fs::path&, const fs::path& file) {
             // One byte more than the 1024 the store is given in the loop below.
             WriteBytes(file, std::string(1025, ' '));
             return true;
         },
         [](const JsonFileStore& store, const fs::path&, const fs::path& file) {
             const auto read = store.Read();
             EXPECT_EQ(read.status, JsonFileStore::ReadStatus::Unreadable);
             EXPECT_EQ(read.problem, JsonFileStore::Problem::TooLarge);
             // The refusal still reports the real size although no bytes are handed out.
             EXPECT_EQ(read.size, 1025u);
             EXPECT_TRUE(read.bytes.empty());
             EXPECT_EQ(read.Reason(store.MaxBytes()), "it is larger than 1 KiB");
             EXPECT_EQ(ReadBytes(file).size(), 1025u);
         }},
        {"a file of exactly the limit is read whole, its byte-order mark kept",
         [](const fs::path&, const fs::path& file) {
             // The mark takes three bytes and the braces two, so 1019 spaces fill the file up to
             // the limit. This catches a comparison that refuses the limit itself.
             std::string bytes = "\xEF\xBB\xBF{}";
             bytes.resize(1024, ' ');
             WriteBytes(file, bytes);
             return true;
         },
         [](const JsonFileStore& store, const fs::path&, const fs::path&) {
             const auto read = store.Read();
             ASSERT_EQ(read.status, JsonFileStore::ReadStatus::Read);
             EXPECT_EQ(read.bytes.size(), 1024u);
             // rfind with position 0 can only match at the start, which makes this a prefix test.
             EXPECT_EQ(read.bytes.rfind("\xEF\xBB\xBF{}", 0), 0u);
         }},
        {"a folder in the file's place is no file, and is set aside whole",
         [](const fs::path&, const fs::path& file) {
             fs::create_directory(file);
             // The file inside shows later that the folder was moved with its content and not
             // recreated empty.
             WriteBytes(file / "inside", "kept");
             return true;
         },
         [](const JsonFileStore& store, const fs::path& folder, const fs::path&) {
             const auto read = store.Read();
             EXPECT_EQ(read.status, JsonFileStore::ReadStatus::Unreadable);
             EXPECT_EQ(read.problem, JsonFileStore::Problem::NotAFile);
             std::string error;
             const auto aside = store.SetAside(error);
             ASSERT_TRUE(aside) << error;
             EXPECT_EQ(ReadBytes(fs::path(*aside) / "inside"), "kept");
             // Only the renamed folder remains, so nothing is left under the original name.
             EXPECT_EQ(Names(folder).size(), 1u);
         }},
        {"unreadable JSON is set aside once, byte for byte, under its dated UTC name",
         [](const fs::path&, const fs::path& file) {
             // The comma before the closing brace makes this invalid JSON, though the file itself
             // can be read without trouble.
             WriteBytes(file, "{\"Version\": 1,}");
             return true;
         },
         [](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             const auto read = store.Read();
             ASSERT_FALSE(Parses(read));
             // The name has a resolution of one second and the clock may tick during the call, so
             // the times on both sides of it are accepted.
             const std::time_t before = std::time(nullptr);
             std::string error;
             const auto aside = store.SetAside(error);
             const std::time_t after = std::time(nullptr);
             ASSERT_TRUE(aside) << error;
             EXPECT_TRUE(*aside == JsonFileStore::AsideName(file.string(), before) ||
                         *aside == JsonFileStore::AsideName(file.string(), after))
                 << *aside;
             EXPECT_TRUE(std::regex_match(fs::path(*aside).filename().string(),
                                          std::regex(R"(events\.json\.unreadable-\d{8}-\d{6})")))
                 << *aside;
             EXPECT_EQ(ReadBytes(*aside), "{\"Version\": 1,}");
             EXPECT_FALSE(fs::exists(file));
             // Nothing left to set aside: a second attempt moves nothing and says so.
             EXPECT_FALSE(store.SetAside(error));
             EXPECT_FALSE(error.empty());
             // A new file written in its place leaves the copy set aside as it was.
             EXPECT_EQ(store.Write("{}"), "");
             EXPECT_EQ(ReadBytes(*aside), "{\"Version\": 1,}");
             // The two names are the new events.json and the copy set aside.
             EXPECT_EQ(Names(folder).size(), 2u);
         }},
        {"a dated name already taken gets the next number, never overwritten",
         [](const fs::path&, const fs::path& file) {
             WriteBytes(file, "second");
             const std::time_t now = std::time(nullptr);
             // Taken for this second and the next, whichever the set-aside lands in.
             WriteBytes(JsonFileStore::AsideName(file.string(), now), "first");
             WriteBytes(JsonFileStore::AsideName(file.string(), now + 1), "first");
             return true;
         },
         [](const JsonFileStore& store, const fs::path& folder, const fs::path&) {
             std::string error;
             const auto aside = store.SetAside(error);
             ASSERT_TRUE(aside) << error;
             // The number is added to the end of the dated name. A plain dated name ends in six
             // digits after its last hyphen, so it cannot be mistaken for a numbered one.
             EXPECT_TRUE(aside->ends_with("-2")) << *aside;
             EXPECT_EQ(ReadBytes(*aside), "second");
             // Both files that occupied the dated names must still hold their own content.
             for (const auto& name : Names(folder)) {
                 if (!name.ends_with("-2")) {
                     EXPECT_EQ(ReadBytes(folder / name), "first") << name;
                 }
             }
         }},
        {"a write replaces the file, keeps its permissions and leaves no temporary file",
         [old](const fs::path&, const fs::path& file) {
             WriteBytes(file, old);
             // Owner read and write plus group read is a deliberately specific mode, so a
             // replacement file that merely took default permissions would normally show.
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             return true;
         },
         [fresh](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             EXPECT_EQ(store.Write(fresh), "");
             EXPECT_EQ(ReadBytes(file), fresh);
             // The exact list proves that no temporary file remains beside the result.
             EXPECT_EQ(Names(folder), std::vector<std::string>{"events.json"});
             EXPECT_EQ(fs::status(file).permissions(),
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         }},
        {"a write through a link replaces the linked file and keeps the link",
         [old](const fs::path& folder, const fs::path& file) {
             fs::create_directory(folder / "real");
             // The target has the same file name as the link but lies in a subfolder, so replacing
             // the link instead of its target would leave this copy with the old text.
             WriteBytes(folder / "real" / "events.json", old);
             fs::create_symlink(folder / "real" / "events.json", file);
             return true;
         },
         [fresh](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             EXPECT_EQ(store.Write(fresh), "");
             // symlink_status looks at the link itself; plain status would follow it and describe
             // the target.
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
             EXPECT_EQ(ReadBytes(folder / "real" / "events.json"), fresh);
             // A temporary file would be noticed in the target's folder as well.
             EXPECT_EQ(Names(folder / "real"), std::vector<std::string>{"events.json"});
         }},
        {"a full disk keeps the old file whole, reports and leaves no temporary file",
         [old](const fs::path&, const fs::path& file) {
             WriteBytes(file, old);
             return true;
         },
         [old, fresh](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             // The second argument stands in for the system's write call. It puts half of the data
             // into the descriptor and then fails as a full disk does, so the store has a partly
             // written file to clean up.
             const std::string error =
                 store.Write(fresh, [](int fd, const char* data, size_t size) -> ssize_t {
                     // Part of the text reaches the disk, then it is full.
                     (void)::write(fd, data, size / 2);
                     // Set after the real write, which could otherwise overwrite errno.
                     errno = ENOSPC;
                     return -1;
                 });
             EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
             // The old text survives only if the new one was going to a separate file.
             EXPECT_EQ(ReadBytes(file), old);
             EXPECT_EQ(Names(folder), std::vector<std::string>{"events.json"});
         }},
        {"a write into a read-only folder keeps the old file and reports",
         [old](const fs::path& folder, const fs::path& file) {
             WriteBytes(file, old);
             // The other identity must be able to pass through the parent folder; otherwise the
             // failure would come from the path and not from the folder under test.
             fs::permissions(folder.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
             // Where permissions bind nobody (a file system that ignores them), the case cannot
             // be made.
             AsNobody nobody;
             const fs::path probe = folder / "probe";
             // O_EXCL with O_CREAT demands a new file, so success proves that this identity can
             // create entries in the folder. The probe is then removed and the case passed over.
             const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             if (fd >= 0) {
                 ::close(fd);
                 ::unlink(probe.c_str());
                 return false;
             }
             return true;
         },
         [old, fresh](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             std::string error;
             {
                 // The block ends the borrowed identity right after the write, so the checks below
                 // read the folder as the original user again.
                 AsNobody nobody;
                 error = store.Write(fresh);
             }
             // The message must name the step that failed as well as the system's reason, which
             // the next line checks.
             EXPECT_NE(error.find("cannot create a file beside"), std::string::npos) << error;
             EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
             EXPECT_EQ(ReadBytes(file), old);
             EXPECT_EQ(Names(folder), std::vector<std::string>{"events.json"});
         }},
        {"a rename that fails removes its temporary file and reports",
         [](const fs::path&, const fs::path& file) {
             // A folder with something in it cannot be replaced by a file, by anyone.
             fs::create_directory(file);
             // The content matters: rename refuses to put a file over a directory, and this file
             // proves afterwards that the directory was left untouched.
             WriteBytes(file / "inside", "kept");
             return true;
         },
         [fresh](const JsonFileStore& store, const fs::path& folder, const fs::path& file) {
             const std::string error = store.Write(fresh);
             EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
             EXPECT_EQ(ReadBytes(file / "inside"), "kept");
             // The write got as far as the rename, so a temporary file had existed and must be
             // gone by now.
             EXPECT_EQ(Names(folder), std::vector<std::string>{"events.json"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        veltrix::testing::TempDir dir;
        // A subfolder gives the cases a directory whose permissions they can change without
        // touching those of the temporary folder around it.
        const fs::path folder = dir.Path() / "settings";
        fs::create_directory(folder);
        const fs::path file = folder / "events.json";
        if (!c.arrange(folder, file)) {
            std::cout << "[ NOTE     ] passed over here: " << c.name << '\n';
            // A case that cannot be made may already have taken away write permission, so it is
            // given back before the temporary folder is removed.
            fs::permissions(folder, fs::perms::owner_all);
            continue;
        }
        // The store is built only after the arrangement, with the limit that the size cases count
        // on.
        c.check(JsonFileStore(file.string(), 1024), folder, file);
        // The temporary folder must stay removable.
        fs::permissions(folder, fs::perms::owner_all);
    }
}

// Fixed times make the expected names independent of the clock and of the machine's time zone.
TEST(JsonFileStore, AsideNamesCarryTheUtcTimeInOneForm) {
    struct Case {
        std::int64_t unixSeconds;
        const char* name;
    };
    // The first row is the Unix epoch and shows that zeros are padded. The second is the last
    // second of 2024, where a local-time conversion would usually land on another hour or even
    // another year. The third has single-digit month, day and seconds: 1740839707 is 14:35:07 UTC
    // on 1 March 2025, written 20250301-143507.
    const Case cases[] = {
        {0, "/s/profiles.json.unreadable-19700101-000000"},
        {1735689599, "/s/profiles.json.unreadable-20241231-235959"},
        {1740839707, "/s/profiles.json.unreadable-20250301-143507"},
    };
    for (const auto& c : cases) {
        // The folder /s need not exist, because the name is worked out from the path and the time
        // passed in.
        EXPECT_EQ(JsonFileStore::AsideName("/s/profiles.json", c.unixSeconds), c.name);
    }
}

}  // namespace json_file_store_test
