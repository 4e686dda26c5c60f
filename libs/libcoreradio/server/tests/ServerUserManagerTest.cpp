/*
 * Runs CoreRadioServerUserManager against real files in a temporary folder and checks its return
 * values, its stderr text, the accounts it holds and the bytes and mode left on disk. A file test
 * plants something at the path, builds a manager on it, loads or changes accounts, and reads back
 * through the manager or straight from disk. Several tests keep the manager in an inner block,
 * because its destructor may write and the checks after the block look at the result. Stderr
 * capture has to start before the call that logs and is closed by fetching the text. The password
 * test at the end needs no file, since that check is static.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "server/CoreRadioServerUserManager.h"
#include "testing/TempHome.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so each one starts in its own empty folder
// and no accounts file leaks from one test to the next.
class UsersFileTest : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of its statement, so the text is flushed and
    // closed before the mode changes. The mode is set with chmod because a mode given at creation
    // would be cut by the umask. The 0600 default also keeps the warning about other readers out
    // of logs that are compared exactly.
    void WriteFile(const std::string& text, mode_t mode = 0600) {
        std::ofstream(_path, std::ios::binary | std::ios::trunc) << text;
        chmod(_path.c_str(), mode);
    }
    // A missing file reads as an empty string, the same as an empty one.
    std::string ReadFile() const {
        std::ifstream in(_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The declaration order matters: the folder comes from the directory object and the path from
    // the folder, and members are initialised in the order they are declared.
    veltrix::testing::TempDir _dir{"veltrix-users"};
    fs::path _folder = _dir.Path();
    std::string _path = (_folder / "users.cfg").string();
};

// One row of the load table. The message is the complete stderr output, compared for equality, so
// one extra logged line fails the row.
struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no file at all
    bool loads;
    size_t accounts;
    const char* message;
};

TEST_F(UsersFileTest, LoadsTheFileAsTheTableSays) {
    // The table keeps only a pointer into this string, so it has to outlive the loop below.
    const std::string twoAccounts =
        R"({"users":[{"id":1,"idle_limit":0,"password":"a","session_limit":0,"user":"ann"},)"
        R"({"id":2,"idle_limit":0,"password":"b","session_limit":0,"user":"bob"}]})";
    const std::string parseFailed = "Failed to parse users file: ";
    // Null and an empty object count as an empty list, while an object with members is refused.
    // One bad entry rejects the whole file: where entry 1 is valid and entry 2 lacks its id, no
    // account is kept. Messages number entries from 1 and add the user name where there is one.
    // The two name rows sit on either side of the 16-byte limit.
    const LoadCase cases[] = {
        {"missing file", nullptr, false, 0, "Failed to read users file: there is no such file\n"},
        {"not JSON", "{\"users\":[", false, 0, "Failed to parse users file: it is not valid JSON\n"},
        {"empty array", R"({"users":[]})", true, 0, "Loaded 0 user(s)\n"},
        {"null users", R"({"users":null})", true, 0, "Loaded 0 user(s)\n"},
        {"empty object", R"({"users":{}})", true, 0, "Loaded 0 user(s)\n"},
        {"object with members", R"({"users":{"a":1}})", false, 0,
         "Failed to parse users file: \"users\" is not a list\n"},
        {"a number", R"({"users":5})", false, 0, "Failed to parse users file: \"users\" is not a list\n"},
        {"two accounts", twoAccounts.c_str(), true, 2, "Loaded 2 user(s)\n"},
        // Nothing that exists and gives no account passes for "no accounts".
        {"empty document", "{}", false, 0, "Failed to parse users file: it has no \"users\" list\n"},
        {"list under another name", R"({"Users":[{"user":"ann"}]})", false, 0,
         "Failed to parse users file: it has no \"users\" list\n"},
        {"a list alone", "[]", false, 0, "Failed to parse users file: it has no \"users\" list\n"},
        {"account without id",
         R"({"users":[{"user":"bob","password":"b","session_limit":1,"idle_limit":2,"id":3},)"
         R"({"idle_limit":0,"password":"a","session_limit":0,"user":"ann"}]})",
         false, 0, "Failed to parse users file: entry 2 (\"ann\") has no \"id\"\n"},
        {"entry that is no account", R"({"users":[5]})", false, 0,
         "Failed to parse users file: entry 1 is not an account\n"},
        {"password of wrong type",
         R"({"users":[{"user":"ann","password":"a","session_limit":1,"idle_limit":2,"id":3},)"
         R"({"user":"bob","password":7,"session_limit":1,"idle_limit":2,"id":3}]})",
         false, 0, "Failed to parse users file: entry 2 (\"bob\") has a member of the wrong type\n"},
        {"limit as text",
         R"({"users":[{"user":"ann","password":"a","session_limit":"1","idle_limit":2,"id":3}]})", false, 0,
         "Failed to parse users file: entry 1 (\"ann\") has a member of the wrong type\n"},
        {"huge fraction",
         R"({"users":[{"user":"ann","password":"a","session_limit":1e300,"idle_limit":2,"id":3}]})", false, 0,
         "Failed to parse users file: entry 1 (\"ann\") has a member of the wrong type\n"},
        {"name of 16 bytes",
         R"({"users":[{"user":"sixteen-bytes-ok","password":"a","session_limit":0,"idle_limit":0,"id":3}]})",
         true, 1, "Loaded 1 user(s)\n"},
        {"name longer than a login carries",
         R"({"users":[{"user":"seventeen-bytes-x","password":"a","session_limit":0,"idle_limit":0,"id":3}]})",
         false, 0,
         "Failed to parse users file: entry 1 (\"seventeen-bytes-x\"): the user name is longer than 16 "
         "bytes\n"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error, so this also works on the first row. A
        // row without text then really finds nothing at the path.
        fs::remove(_path);
        if (c.file != nullptr) {
            WriteFile(c.file);
        }
        // A new manager for each row makes the account count meaningful: a failed load keeps
        // accounts read earlier, so a shared manager would carry them into the refused rows.
        CoreRadioServerUserManager users(_path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(users.LoadUsersFile(), c.loads);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(users.GetUsers().size(), c.accounts);
    }
}

TEST_F(UsersFileTest, NumbersWrapIntoTheirFieldsAndDuplicatesReachTheFirst) {
    // 4294967297 is 2^32 + 1 and arrives as 1, 65537 is 2^16 + 1 and arrives as 1, and 2.9 is cut
    // to 2. Such numbers load without error, unlike the 1e300 in the table above, which is
    // refused.
    WriteFile(
        R"({"users":[{"user":"ann","password":"p1","session_limit":4294967297,"idle_limit":2.9,"id":65537},)"
        R"({"user":"ann","password":"p2","session_limit":0,"idle_limit":0,"id":9}]})");
    CoreRadioServerUserManager users(_path);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(users.LoadUsersFile());
    ::testing::internal::GetCapturedStderr();
    const auto all = users.GetUsers();
    // Loading does not reject a repeated name: both entries stay in the list, and a look-up by
    // name reaches the first, so p2 is never matched.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 1);
    EXPECT_EQ(all[0].session_limit, 1u);
    EXPECT_EQ(all[0].idle_limit, 2u);

    CoreRadioServerUserManagerUser_t found;
    // 77 is neither stored id (1 or 9), so finding it unchanged proves that GetUser did not write
    // the field. Callers who need an id must take it from GetUsers.
    found.id = 77;
    ASSERT_TRUE(users.GetUser("ann", found));
    EXPECT_EQ(found.password, "p1");
    EXPECT_EQ(found.id, 77) << "the look-up leaves the caller's id alone";
    EXPECT_FALSE(users.GetUser("Ann", found)) << "names are case-sensitive";
}

TEST_F(UsersFileTest, AFailedReadKeepsTheAccountsReadBeforeAndSaysWhy) {
    WriteFile(R"({"users":[{"user":"ann","password":"a","session_limit":0,"idle_limit":0,"id":1}]})");
    CoreRadioServerUserManager users(_path);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(users.LoadUsersFile());
    EXPECT_TRUE(users.IsLoaded());
    // This is valid JSON without a users list, so the second load fails on the content and not on
    // the syntax.
    WriteFile(R"({"accounts":[]})");
    EXPECT_FALSE(users.LoadUsersFile());
    // One capture spans both loads, which checks the order of the two lines as well as their text.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Loaded 1 user(s)\nFailed to parse users file: it has no \"users\" list\n");
    // IsLoaded tells whether the latest load succeeded, not whether accounts are held: here it is
    // false while one account remains. GetLoadError gives the bare reason, without the prefix used
    // in the log.
    EXPECT_FALSE(users.IsLoaded());
    EXPECT_EQ(users.GetLoadError(), "it has no \"users\" list");
    EXPECT_EQ(users.GetUsers().size(), 1u);
}

// What stands at the name instead of a file: each refused with what it is, the valid link read.
TEST_F(UsersFileTest, FoldersDanglingLinksAndHugeFilesAreRefusedBeforeAnyIsRead) {
    const std::string valid =
        R"({"users":[{"user":"ann","password":"a","session_limit":0,"idle_limit":0,"id":1}]})";
    const fs::path target = _folder / "elsewhere.cfg";
    std::ofstream(target) << valid;
    struct Case {
        // Each row's function creates its own object at the users path. It runs inside the loop,
        // after the previous row's object has been removed.
        const char* name;
        std::function<void()> make;
        bool loads;
        std::string error;
    };
    const Case cases[] = {
        {"folder", [&] { fs::create_directory(_path); }, false, "it is a folder, not a file"},
        {"dangling link", [&] { fs::create_symlink(_folder / "gone.cfg", _path); }, false,
         "it is a link to a file that does not exist"},
        {"link to a valid file", [&] { fs::create_symlink(target, _path); }, true, ""},
        {"huge file",
         [&] {
             std::ofstream out(_path);
             // The wrapper adds 12 bytes to kMaxFileSize spaces, so the file is just over the
             // limit. JSON allows blanks inside a list, so the text would otherwise be a valid
             // empty list and only its size can cause the refusal.
             out << R"({"users":[)" << std::string(CoreRadioServerUserManager::kMaxFileSize, ' ') << "]}";
         },
         false, "it is larger than 1024 KiB, far more than any accounts file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For a link this deletes the link and not what it points to, so the target file survives
        // between rows.
        fs::remove_all(_path);
        c.make();
        CoreRadioServerUserManager users(_path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(users.LoadUsersFile(), c.loads);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(users.GetLoadError(), c.error);
        EXPECT_EQ(users.GetUsers().size(), c.loads ? 1u : 0u);
        // A successful row has an empty error, which would match any log, so the text is checked
        // only for refusals.
        if (!c.loads) {
            EXPECT_THAT(log, ::testing::HasSubstr(c.error));
        }
    }
}

TEST_F(UsersFileTest, ChangesFollowTheAccountRules) {
    CoreRadioServerUserManager users(_path);
    // AddUser applies the same limit as the loader: 16 bytes pass and 17 are refused.
    EXPECT_TRUE(users.AddUser(std::string(16, 'x'), "pw", 0, 0));
    EXPECT_FALSE(users.AddUser(std::string(17, 'y'), "pw", 0, 0));
    EXPECT_FALSE(users.AddUser("ann", "", 0, 0));
    EXPECT_TRUE(users.AddUser("ann", "secret", 5, 6));
    EXPECT_FALSE(users.AddUser("ann", "other", 0, 0));
    // The refused calls left nothing behind, so the list holds the 16-byte name and then ann.
    // Their ids must differ.
    EXPECT_NE(users.GetUsers()[0].id, users.GetUsers()[1].id);

    EXPECT_TRUE(users.UpdateUser("ann", 10, 20));
    // An empty password is refused when an account is added but accepted here. ValidatePassword
    // accepts neither hash form for an empty password, as the last test shows.
    EXPECT_TRUE(users.SetPassword("ann", ""));
    EXPECT_FALSE(users.UpdateUser("nobody", 1, 1));
    EXPECT_FALSE(users.SetPassword("nobody", "x"));
    EXPECT_FALSE(users.RemoveUser("nobody"));
    CoreRadioServerUserManagerUser_t ann;
    ASSERT_TRUE(users.GetUser("ann", ann));
    EXPECT_EQ(ann.session_limit, 10u);
    EXPECT_EQ(ann.idle_limit, 20u);
    EXPECT_EQ(ann.password, "");

    EXPECT_TRUE(users.RemoveUser(std::string(16, 'x')));
    EXPECT_EQ(users.GetUsers().size(), 1u);
    EXPECT_TRUE(users.Reset());
    // The manager is still alive at this point, so the empty list was written by Reset itself and
    // not by the destructor.
    EXPECT_EQ(ReadFile(), R"({"users":[]})");
}

TEST_F(UsersFileTest, SavedFileReadsBackInMemberOrderAndOnlyItsOwnerMayReadIt) {
    // With no umask bits to help, the 0600 checked below must come from the manager. The umask
    // belongs to the whole process, so the old value is put back afterwards.
    const mode_t previous = umask(0);
    {
        CoreRadioServerUserManager users(_path);
        // The quote inside the password has to be escaped on writing and come back unchanged.
        ASSERT_TRUE(users.AddUser("ann", "pa\"ss", 3, 4));
        ASSERT_TRUE(users.AddUser("bob", "pw", 0, 0));
    }
    umask(previous);
    struct stat st {};
    ASSERT_EQ(stat(_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No stored value contains a blank or a line end, so finding one would mean formatting between
    // the members.
    EXPECT_EQ(ReadFile().find_first_of(" \n"), std::string::npos) << "compact, no line end";

    // Python's own JSON reader checks the file independently of the C++ library, and its
    // dictionaries keep the order of the members in the file. The test needs python3 on the PATH.
    const std::string command =
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
        "print([(list(u.keys()), u['user'], u['password'], u['session_limit']) "
        "for u in d['users']])\" " +
        _path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(pclose(pipe), 0);
    // Matching only the start allows for the line end that print adds.
    EXPECT_THAT(std::string(line),
                ::testing::StartsWith("[(['id', 'idle_limit', 'password', 'session_limit', 'user'], "
                                      "'ann', 'pa\"ss', 3), (['id', 'idle_limit', 'password', "
                                      "'session_limit', 'user'], 'bob', 'pw', 0)]"));
}

TEST_F(UsersFileTest, SaveIntoAFolderThatCannotBeWrittenFailsAndLeavesNoFile) {
    // The parent folder does not exist, and saving must not create it.
    CoreRadioServerUserManager users((_folder / "missing" / "users.cfg").string());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(users.AddUser("ann", "pw", 0, 0));
    EXPECT_FALSE(users.SaveUsersFile());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("Failed to save users file"));
    EXPECT_FALSE(fs::exists(_folder / "missing"));
}

// The process-wide instance outlives the working folders of tests and short-lived servers: at
// exit it writes only what a failed save left unwritten, and says nothing when all was saved.
TEST_F(UsersFileTest, ExitWritesOnlyWhatAFailedSaveLeftAndIsQuietOtherwise) {
    const fs::path gone = _folder / "gone";
    fs::create_directory(gone);
    {
        CoreRadioServerUserManager users((gone / "users.cfg").string());
        EXPECT_TRUE(users.AddUser("ann", "pw", 0, 0));
        // AddUser has already saved, so losing the folder costs nothing. The capture starts only
        // now and is read after the block, so it holds just what the destructor prints.
        fs::remove_all(gone);
        ::testing::internal::CaptureStderr();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing was left to save";

    {
        CoreRadioServerUserManager users((gone / "users.cfg").string());
        ::testing::internal::CaptureStderr();
        // The call returns false, yet the account stays in memory as an unsaved change.
        EXPECT_FALSE(users.AddUser("ann", "pw", 0, 0)) << "its folder is missing";
        ::testing::internal::GetCapturedStderr();
        // The folder has to exist before the block ends, because the destructor makes the second
        // attempt to save there.
        fs::create_directory(gone);
    }
    // A separate manager reads from disk, so the account it finds can only have come from that
    // late write.
    CoreRadioServerUserManager reread((gone / "users.cfg").string());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(reread.Initialise());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reread.GetUsers().size(), 1u) << "the change that failed to save is written at exit";
}

TEST_F(UsersFileTest, FileThatFailedToLoadIsNotOverwrittenAtExit) {
    // The text breaks off before the list closes, so it is not valid JSON. Writing the manager's
    // empty list over it would destroy accounts that could still be repaired by hand.
    const std::string broken =
        R"({"users":[{"user":"ann","password":1,"session_limit":0,"idle_limit":0,"id":1})";
    WriteFile(broken);
    {
        CoreRadioServerUserManager users(_path);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(users.Initialise());
        ::testing::internal::GetCapturedStderr();
    }
    // The block has ended, so the destructor has run, and the file must still match byte for byte.
    EXPECT_EQ(ReadFile(), broken);
}

TEST_F(UsersFileTest, LoadWarnsWhenOtherUsersCanReadThePasswords) {
    // Mode 0644 lets the group and others read. That only adds a warning to the log; the load
    // itself still succeeds.
    WriteFile(R"({"users":[]})", 0644);
    CoreRadioServerUserManager users(_path);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(users.LoadUsersFile());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("can be read by other users"));

    chmod(_path.c_str(), 0600);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(users.LoadUsersFile());
    // The same manager loads again after the mode is tightened. The exact match shows that the
    // warning follows the file's current mode.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Loaded 0 user(s)\n");
}

TEST_F(UsersFileTest, WriterKilledMidSaveLeavesAParseableFile) {
    {
        CoreRadioServerUserManager users(_path);
        ASSERT_TRUE(users.AddUser("ann", "start", 0, 0));
    }
    // The kill lands wherever the scheduler has let the child get to, so many rounds are needed to
    // hit different moments of a save. The long password grows from 4096 bytes in round 0 to 8849
    // in round 49, which varies the amount written.
    for (int round = 0; round < 50; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves its loop, so it cannot return into the test framework. SIGKILL
        // cannot be caught, so no destructor runs to tidy up a half-finished save.
        if (child == 0) {
            close(ready[0]);
            CoreRadioServerUserManager users(_path);
            users.AddUser("ann", "start", 0, 0);
            const std::string longPassword(4096 + round * 97, 'p');
            for (int i = 0;; ++i) {
                // Alternating short and long passwords changes the file's length with each save,
                // so a write cut off in place would leave broken JSON.
                users.SetPassword("ann", (i % 2) != 0 ? longPassword : std::string("short"));
                // The byte goes out once, after the first password save, and tells the parent that
                // the child is busy saving.
                if (i == 0) {
                    (void)!write(ready[1], "x", 1);
                }
            }
        }
        // The parent must drop its own write end. Otherwise the read below would block for good if
        // the child died before writing, instead of seeing the end of the pipe.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and ensures that it is gone before the file is read.
        waitpid(child, &status, 0);

        // With exceptions switched off, a parse failure comes back as a discarded value, so the
        // assertion can name the round.
        const auto document = nlohmann::json::parse(ReadFile(), nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << "round " << round;
        ASSERT_EQ(document["users"].size(), 1u);
    }
}

TEST(UserPasswordCheck, AcceptsOnlyTheLowerCaseHashOfNonceAndPasswordOrItsDigest) {
    const std::string nonce = "a1b2c3";
    // The nonce comes first and the password follows with nothing between them; the digest is in
    // lower-case hex.
    const std::string good = NetworkServerLoginHash::Sha256Hex(nonce + "secret");
    std::string upper = good;
    for (char& c : upper) {
        // The cast is needed because toupper is undefined for negative char values.
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(CoreRadioServerUserManager::ValidatePassword(good, nonce, "secret"));
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(upper, nonce, "secret"));
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(good, "other", "secret"));
    // Dropping the first character leaves 63 of the 64 hex digits, so a partial match is not
    // enough.
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(good.substr(1), nonce, "secret"));
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword("", nonce, "secret"));
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(good, "", "secret"));
    // This is the correct hash for an empty password, since the nonce plus nothing is the nonce,
    // and it must still be refused.
    EXPECT_FALSE(
        CoreRadioServerUserManager::ValidatePassword(NetworkServerLoginHash::Sha256Hex(nonce), nonce, ""));
    // The desktop's form: the password's digest stands in for the password.
    const auto digestForm = [&](const std::string& password) {
        // The inner digest is joined to the nonce as hex text, not as raw bytes. ValidatePassword
        // takes both forms through the same call, with no flag to tell them apart.
        return NetworkServerLoginHash::Sha256Hex(nonce + NetworkServerLoginHash::Sha256Hex(password));
    };
    EXPECT_TRUE(CoreRadioServerUserManager::ValidatePassword(digestForm("secret"), nonce, "secret"));
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(digestForm("Secret"), nonce, "secret"));
    // The rule against empty passwords holds for this form too, although the digest of an empty
    // string is itself not empty.
    EXPECT_FALSE(CoreRadioServerUserManager::ValidatePassword(digestForm(""), nonce, ""));
}

}  // namespace
