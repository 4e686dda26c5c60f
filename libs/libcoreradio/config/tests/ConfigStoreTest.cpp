/*
 * Runs the settings store against real files in a folder of its own for each test and compares
 * three views of the result: what the store returns, what the file holds and what a second reader
 * gets. The fixture sets up the folder and the paths of config.json and its companion; each test
 * then builds a store on them, often after planting a file, since loading happens in the
 * constructor. Messages are part of the contract, so standard error is captured around the calls
 * that should report or must not reveal a password. One test forks a writer and kills it to check
 * that config.json is replaced in one step.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/CoreRadioCommonConfig.h"
#include "testing/TempHome.h"

namespace fs = std::filesystem;
using Json = CoreRadioCommonConfig::Json;

namespace {

// Binary mode gives the exact bytes, which the layout checks need. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is truncated in place and keeps its mode; a new one gets whatever mode the
// umask leaves. Tests that need a certain mode set it afterwards.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Keeps the permission, set-id and sticky bits and drops the file type. If stat fails, the
// expectation is recorded and the zeroed structure gives 0.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Runs python3's json module on the file and returns what it read, as JSON text.
std::optional<Json> ReadWithPython(const fs::path& file) {
    // The path goes between single quotes in a shell command, so it must not contain one itself.
    // ensure_ascii=False makes python print non-ASCII text as it is instead of as escapes.
    std::string command =
        "python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding=\"utf-8\")), "
        "ensure_ascii=False))' '" +
        file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        out.append(buf, n);
    }
    // python3 exits with an error when the file is not valid JSON or cannot be opened, and that
    // ends up here as nullopt.
    if (pclose(pipe) != 0) {
        return std::nullopt;
    }
    // Parsing with exceptions off returns a discarded value if the output is not JSON, so a
    // comparison fails instead of the test aborting.
    return Json::parse(out, nullptr, false);
}

NetworkServerSourceConfig Server(const std::string& name, uint16_t port, const std::string& password) {
    NetworkServerSourceConfig s;
    s.port = port;
    s.ip_address = "192.168.7." + std::to_string(port % 200);
    s.host_name = name + ".lan";
    s.display_name = "Receiver " + name + " – Dach";
    s.user_name = "op-" + name;
    s.password = password;
    s.tolvann = port % 2 == 1;
    return s;
}

class ConfigStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = root_ / ".veltrix";
        ASSERT_TRUE(fs::create_directory(folder_));
        // Some tests set the umask to 0, which lasts for the whole process, so the folder's mode
        // is set outright and does not depend on which test ran before.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
        file_ = folder_ / "config.json";
        // The store writes this name first and then renames it over config.json. The tests that
        // block, plant or watch the companion rely on the exact suffix.
        companion_ = folder_ / "config.json-new";
    }

    // HOME as the test found it, given back when the test is over.
    static std::optional<std::string> HomeNow() {
        const char* home = std::getenv("HOME");
        return home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    }
    veltrix::testing::ScopedEnv home_{"HOME", HomeNow()};
    veltrix::testing::TempDir dir_{"veltrix-config"};
    // Members are initialised in the order they are declared, so root_ has to stay below dir_.
    fs::path root_ = dir_.Path();
    fs::path folder_, file_, companion_;
};

// The default file ends with a line feed, whereas a file saved from the document ends with the
// closing brace; the round-trip test checks that other form.
const char kDefaultFile[] = "{\n    \"networkserver_sources\": null\n}\n";

TEST_F(ConfigStoreTest, FirstStartCreatesOwnerOnlyFolderAndDefaultFile) {
    // This home does not exist yet, so GetConfigFileName has to create it along with the settings
    // folder inside it.
    fs::path home = root_ / "fresh-home";
    setenv("HOME", home.c_str(), 1);
    std::string path = CoreRadioCommonConfig::GetConfigFileName();
    EXPECT_EQ(path, home.string() + "/.veltrix/config.json");
    EXPECT_EQ(ModeOf(home / ".veltrix"), 0700u);

    CoreRadioCommonConfig store(path);
    EXPECT_EQ(ReadFile(path), kDefaultFile);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(store.GetGlobalSettingsConfig(), "null");
    EXPECT_TRUE(store.GetNetworkServerConfig().empty());
}

TEST_F(ConfigStoreTest, SectionsRoundTripThroughTheFile) {
    umask(0);  // the file must be owner-only whatever the umask
    // The passwords contain a quote, a backslash and a non-ASCII letter, so a mistake in escaping
    // or encoding would change them on the way through the file.
    std::vector<NetworkServerSourceConfig> servers = {Server("alpha", 4464, "s3cr\"et\\pw"),
                                                      Server("beta", 50001, "zweites Passwort ü")};
    {
        CoreRadioCommonConfig store(file_.string());
        // Asking for a section that does not exist adds it as null. That is why application_window
        // comes first in the expected document below, although nothing ever sets it.
        EXPECT_EQ(store.GetApplicationWindowConfig(), "null");  // asked for before any write
        EXPECT_TRUE(store.SetGlobalSettingsConfig(
            R"({"zeta":1,"alpha":[1,2.5,"x"],"nested":{"k":null},"e":{},"a":[]})"));
        EXPECT_TRUE(store.SetApplicationStateConfig(
            R"({"display_name":"Küchenradio ☂","device_center_frequency":100000000})"));
        // The section key is the device key with "device_" in front, as the expected document
        // shows.
        EXPECT_TRUE(store.SetDeviceStateConfig("Tolvan:1234", R"([true,false,-7])"));
        EXPECT_TRUE(store.SetModuleSettingsConfig("42"));
        EXPECT_TRUE(store.SetDockWindowConfig(R"({"panes":["a","b"]})", "3"));
        EXPECT_TRUE(store.SetNetworkServerConfig(servers));
        // Replacing a section keeps its place and drops its old content.
        EXPECT_TRUE(store.SetModuleSettingsConfig(R"({"only":"this"})"));

        EXPECT_EQ(store.GetGlobalSettingsConfig(),
                  "{\n   \"zeta\": 1,\n   \"alpha\": [\n      1,\n      2.5,\n      \"x\"\n   ],\n"
                  "   \"nested\": {\n      \"k\": null\n   },\n   \"e\": {},\n   \"a\": []\n}");
        EXPECT_EQ(store.GetDeviceStateConfig("Tolvan:1234"), "[\n   true,\n   false,\n   -7\n]");
        EXPECT_EQ(store.GetNetworkServerConfig(), servers);
    }
    EXPECT_EQ(ModeOf(file_), 0600u);
    EXPECT_EQ(ModeOf(folder_), 0700u);
    // The companion was renamed onto config.json, so none is left after a successful save.
    EXPECT_FALSE(fs::exists(companion_));

    std::string text = ReadFile(file_);
    EXPECT_EQ(text.back(), '}') << "no line feed after the last brace";
    EXPECT_NE(text.find("\n    \"networkserver_sources\": [\n        {\n            \"ip_address\""),
              std::string::npos)
        << "four spaces per level in the file";

    // An independent reader sees the same document, sections in the order they were first added.
    std::optional<Json> seen = ReadWithPython(file_);
    ASSERT_TRUE(seen.has_value());
    // Built in the order in which the sections entered the document. ordered_json compares members
    // in sequence, so the equality below also fails when the content is right but the sections are
    // out of order.
    Json expected = Json::object();
    expected["application_window"] = nullptr;
    expected["global_settings"] =
        Json::parse(R"({"zeta":1,"alpha":[1,2.5,"x"],"nested":{"k":null},"e":{},"a":[]})");
    expected["application_state"] =
        Json::parse(R"({"display_name":"Küchenradio ☂","device_center_frequency":100000000})");
    expected["device_Tolvan:1234"] = Json::parse("[true,false,-7]");
    expected["module_settings"] = Json::parse(R"({"only":"this"})");
    expected["dock_window"] = Json::parse(R"({"version":"3","layout":{"panes":["a","b"]}})");
    // The default file's section was never in the document, so it went to the end when set.
    expected["networkserver_sources"] = servers;
    EXPECT_EQ(*seen, expected) << seen->dump();

    // A new store reads everything back.
    CoreRadioCommonConfig again(file_.string());
    EXPECT_EQ(again.GetConfig(), expected);
    EXPECT_EQ(again.GetNetworkServerConfig(), servers);
    EXPECT_EQ(again.GetDockWindowConfig(),
              "{\n   \"version\": \"3\",\n   \"layout\": {\n      \"panes\": [\n"
              "         \"a\",\n         \"b\"\n      ]\n   }\n}");
}

TEST_F(ConfigStoreTest, DockWindowAndServerListSections) {
    CoreRadioCommonConfig store(file_.string());
    // The old section has a member that SetDockWindowConfig does not write. It must be gone
    // afterwards, because the section is replaced and not merged.
    ASSERT_TRUE(store.SetConfig(Json::parse(R"({"dock_window":{"extra":1,"version":"1","layout":0}})")));
    EXPECT_TRUE(store.SetDockWindowConfig("[]", "3"));
    EXPECT_EQ(store.GetConfig()["dock_window"], Json::parse(R"({"version":"3","layout":[]})"));

    EXPECT_TRUE(store.SetNetworkServerConfig({Server("a", 1, "p")}));
    EXPECT_TRUE(store.SetNetworkServerConfig({}));
    EXPECT_TRUE(store.GetConfig()["networkserver_sources"].is_null());
    // operator[] on the returned copy would itself create a missing member as null, so the check
    // above cannot tell null from absent. The file text can.
    EXPECT_NE(ReadFile(file_).find("\"networkserver_sources\": null"), std::string::npos);
    EXPECT_TRUE(store.GetNetworkServerConfig().empty());

    // The section is absent here: reading it gives an empty list and also adds it to the document
    // as null, which the next line looks for.
    EXPECT_TRUE(store.GetNetradioConfig().empty());
    EXPECT_TRUE(store.GetConfig().contains("netradio_sources"));
}

TEST_F(ConfigStoreTest, StoredServerEntriesAreReadLeniently) {
    NetworkServerSourceConfig defaults;
    // Three different numbers have to end up as this port: 70000 - 65536 = 4464, 4464.9 loses its
    // fraction, and -61072 + 65536 = 4464.
    NetworkServerSourceConfig withPort;
    withPort.port = 4464;
    NetworkServerSourceConfig noCredentials = Server("c", 7, "");
    noCredentials.user_name.clear();

    struct Case {
        const char* entry;
        std::optional<NetworkServerSourceConfig> expected;  // nullopt: entry skipped
    };
    // An entry that is not an object sets no field and still counts as a server with default
    // values. Only a member of the wrong JSON type makes the entry unreadable, so that it is
    // skipped.
    const Case cases[] = {
        {R"({})", defaults},
        {R"("x")", defaults},
        {R"(17)", defaults},
        {R"({"port":70000})", withPort},
        {R"({"port":4464.9})", withPort},
        {R"({"port":-61072})", withPort},
        {R"({"port":true})",
         [] {
             NetworkServerSourceConfig c;
             c.port = 1;
             return c;
         }()},
        {R"({"ip_address":"192.168.7.7","port":7,"host_name":"c.lan","display_name":"Receiver c – Dach","tolvann":true})",
         noCredentials},
        {R"({"user_name":5,"password":"hunter2"})", std::nullopt},
        {R"({"tolvann":"yes"})", std::nullopt},
        {R"({"port":"4464"})", std::nullopt},
    };
    for (const Case& c : cases) {
        WriteFile(file_, std::string(R"({"networkserver_sources":[)") + c.entry + "]}");
        CoreRadioCommonConfig store(file_.string());
        // Capturing starts after the store has loaded, so the text holds only what reading the
        // list reports.
        testing::internal::CaptureStderr();
        std::vector<NetworkServerSourceConfig> got = store.GetNetworkServerConfig();
        std::string err = testing::internal::GetCapturedStderr();
        // The entry with the numeric user_name also holds this password, and the message about the
        // skipped entry must not repeat it.
        EXPECT_EQ(err.find("hunter2"), std::string::npos);
        if (c.expected) {
            ASSERT_EQ(got.size(), 1u) << c.entry;
            EXPECT_EQ(got[0], *c.expected) << c.entry;
        } else {
            EXPECT_TRUE(got.empty()) << c.entry;
            EXPECT_FALSE(err.empty()) << c.entry;
        }
    }

    // A section that is an object yields its member values in order.
    WriteFile(file_, R"({"networkserver_sources":{"b":{"port":2},"a":{"port":1}}})");
    CoreRadioCommonConfig store(file_.string());
    std::vector<NetworkServerSourceConfig> got = store.GetNetworkServerConfig();
    ASSERT_EQ(got.size(), 2u);
    // "b" stays ahead of "a" because ordered_json keeps the order of the file and does not sort
    // the keys.
    EXPECT_EQ(got[0].port, 2);
    EXPECT_EQ(got[1].port, 1);
}

TEST_F(ConfigStoreTest, FilesThatCannotBeUsedLoadAsDefaults) {
    struct Case {
        const char* content;
        bool reported;
        const char* globalSettings;  // what the section reads back as
    };
    // Loading stops after the first complete JSON value, so trailing text is accepted, and a bare
    // null counts as an empty document. An empty file, a cut-off one, a comment or another
    // top-level type is reported and replaced by the default.
    const Case cases[] = {
        {"{\"global_settings\": {\"a\": 1}} trailing text", false, "{\n   \"a\": 1\n}"},
        {"null", false, "null"},
        {"", true, "null"},
        {"{\"global_settings\": ", true, "null"},
        {"[1, 2]", true, "null"},
        {"\"text\"", true, "null"},
        {"{\"a\": 1 // comment\n}", true, "null"},
    };
    for (const Case& c : cases) {
        WriteFile(file_, c.content);
        // The constructor does the loading, so capturing has to begin before the store exists.
        testing::internal::CaptureStderr();
        CoreRadioCommonConfig store(file_.string());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store.GetGlobalSettingsConfig(), c.globalSettings) << c.content;
        if (!c.reported) {
            EXPECT_EQ(err, "") << c.content;
            EXPECT_EQ(ReadFile(file_), c.content) << "loading a good file never changes it";
            EXPECT_EQ(store.GetLoadNotice(), "");
            continue;
        }
        // A file that could not be used is kept aside whole and a default file takes its place.
        const std::string kept = store.GetKeptFile();
        ASSERT_FALSE(kept.empty()) << c.content;
        EXPECT_EQ(ReadFile(kept), c.content);
        EXPECT_EQ(ModeOf(kept), 0600u);
        EXPECT_EQ(ReadFile(file_), kDefaultFile);
        // Exactly two lines are expected: the parse failure, printed once, and the notice. The
        // notice is asked for again below and must still be there, so reading it does not clear
        // it.
        EXPECT_EQ(err, "Failed to parse config. Using Defaults\n" + store.GetLoadNotice() + "\n")
            << c.content;
        EXPECT_NE(store.GetLoadNotice().find(kept), std::string::npos);
        // Removed so that the next bad file starts without an older copy beside it.
        fs::remove(kept);
    }

    // The bad file is replaced at the first write.
    WriteFile(file_, "{ broken");
    testing::internal::CaptureStderr();
    CoreRadioCommonConfig store(file_.string());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.SetModuleSettingsConfig("1"));
    // networkserver_sources is missing here on purpose: the default content went into the file
    // only, and the document stayed null after the failed load. The first save therefore holds
    // just the section that was set.
    EXPECT_EQ(Json::parse(ReadFile(file_)), Json::parse(R"({"module_settings":1})"));
}

TEST_F(ConfigStoreTest, MalformedSectionTextIsRefusedAndChangesNothing) {
    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetGlobalSettingsConfig(R"({"kept":true})"));
    const std::string before = ReadFile(file_);
    // GetConfig returns a copy, so this snapshot stays as it is while the store is used.
    const Json document = store.GetConfig();

    // Each text breaks the rules in its own way: empty, unfinished, a second value, trailing text,
    // a comment, a leading zero, a cut-off literal and a byte that is not UTF-8. Trailing text is
    // refused here, although loading a whole file accepts it.
    const char* texts[] = {"", "{", "{\"a\":1} {}", "{\"a\":1} x", "// c\n{}", "{\"a\":01}", "nul", "\xff"};
    for (const char* text : texts) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.SetGlobalSettingsConfig(text)) << text;
        EXPECT_FALSE(store.SetDeviceStateConfig("dev", text)) << text;
        EXPECT_FALSE(store.SetDockWindowConfig(text, "1")) << text;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not valid JSON"), std::string::npos);
    }
    // This also shows that the refused device calls did not add an empty "device_dev" section.
    EXPECT_EQ(store.GetConfig(), document);
    EXPECT_EQ(ReadFile(file_), before);

    EXPECT_FALSE(store.SetConfig(Json::array({1, 2})));
    EXPECT_EQ(store.GetConfig(), document);
}

// Wraps inner in the given number of open and close pairs: "[", "1", "]" and 2 give [[1]]. With an
// empty inner text the innermost container is empty.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

TEST_F(ConfigStoreTest, SectionTextNestedTooDeeplyOrTooLongIsRefusedAndChangesNothing) {
    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetGlobalSettingsConfig(R"({"kept":true})"));
    const std::string before = ReadFile(file_);
    const Json document = store.GetConfig();

    // The limit is 32 containers including the document's own two levels, so 40 is over it and the
    // 20 used at the end fits. The last text is not nested at all but is longer than the 4 MiB
    // allowed.
    const std::string texts[] = {
        // Indented, this one would have written a 70 MB file that the next start refuses.
        Nested("[", "", "]", 8400),
        // These overflowed the stack when copied or printed.
        Nested("[", "1", "]", 100000),
        Nested("{\"a\":", "1", "}", 20000),
        Nested("[", "", "]", 40),
        "\"" + std::string(5 * 1024 * 1024, 'x') + "\"",
    };
    for (const std::string& text : texts) {
        testing::internal::CaptureStderr();
        // Failures print the size because the text itself can run to megabytes.
        EXPECT_FALSE(store.SetGlobalSettingsConfig(text)) << text.size();
        EXPECT_FALSE(store.SetDockWindowConfig(text, "1")) << text.size();
        std::string err = testing::internal::GetCapturedStderr();
        // The same wording is expected for the text that is only too long, so one message covers
        // both limits.
        EXPECT_NE(err.find("nested too deeply"), std::string::npos);
    }
    EXPECT_EQ(store.GetConfig(), document);
    EXPECT_EQ(ReadFile(file_), before);

    // Settings as deep as real ones still go in.
    EXPECT_TRUE(store.SetGlobalSettingsConfig(Nested("{\"a\":", "1", "}", 20)));
    EXPECT_TRUE(store.SetDockWindowConfig(Nested("[", "", "]", 20), "1"));
}

TEST_F(ConfigStoreTest, SettingsThatWouldMakeAFileTooLargeToLoadAreNeverWritten) {
    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetModuleSettingsConfig(R"({"kept":true})"));
    const std::string before = ReadFile(file_);

    // Under the depth and length bounds, yet each value lands on its own line behind 30 levels of
    // indentation: far over the 64 MiB that loading accepts.
    std::string many = "0";
    // The input stays near 1.4 MB, but in the file each value takes 30 levels of four spaces plus
    // the digit, comma and line feed, 123 bytes. 700001 values make about 86 million bytes, and 64
    // MiB is about 67 million.
    for (int i = 0; i < 700000; ++i) {
        many += ",0";
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.SetGlobalSettingsConfig(Nested("[", many, "]", 29)));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("largest file that can be loaded"), std::string::npos);
    EXPECT_EQ(ReadFile(file_), before);
    // Unlike a failed file replacement, a document that cannot be loaded again is refused before
    // it is taken over, so the section is still unset in memory.
    EXPECT_EQ(store.GetGlobalSettingsConfig(), "null");
}

TEST_F(ConfigStoreTest, FileSectionNestedTooDeeplyIsLeftOutAndTheOthersLoad) {
    // One text is far too deep and one only slightly, so both an extreme case and one near the
    // limit go through loading.
    const std::string deepSections[] = {Nested("[", "", "]", 100000), Nested("{\"a\":", "1", "}", 40)};
    for (const std::string& deep : deepSections) {
        // The deep section stands between two good ones, so loading has to skip it and carry on
        // with what follows.
        WriteFile(file_, R"({"module_settings": {"kept": true}, "global_settings": )" + deep +
                             R"(, "networkserver_sources": [{"display_name": "alpha", "port": 4464}]})");
        testing::internal::CaptureStderr();
        CoreRadioCommonConfig store(file_.string());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err,
                  "Settings sections nested too deeply were not loaded: 1\n" + store.GetLoadNotice() + "\n");
        // What was left out is kept aside before the file is written again.
        ASSERT_FALSE(store.GetKeptFile().empty());
        // The kept copy must hold the skipped section in full, since the next save writes a file
        // without it.
        EXPECT_NE(ReadFile(store.GetKeptFile()).find(deep), std::string::npos);
        fs::remove(store.GetKeptFile());
        EXPECT_EQ(store.GetGlobalSettingsConfig(), "null");
        EXPECT_EQ(Json::parse(store.GetModuleSettingsConfig()), Json::parse(R"({"kept": true})"));
        ASSERT_EQ(store.GetNetworkServerConfig().size(), 1u);
        EXPECT_EQ(store.GetNetworkServerConfig()[0].port, 4464);

        // The next save keeps every section that loaded.
        EXPECT_TRUE(store.SetApplicationStateConfig("1"));
        CoreRadioCommonConfig reloaded(file_.string());
        // The read above added global_settings as null, and that null is saved and loaded like any
        // other section, so the two documents match.
        EXPECT_EQ(reloaded.GetConfig(), store.GetConfig());
    }
}

TEST_F(ConfigStoreTest, FailedWriteReturnsFalseAndKeepsTheFile) {
    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetGlobalSettingsConfig("1"));
    const std::string before = ReadFile(file_);

    // Something that cannot be replaced stands where the companion file goes.
    fs::create_directories(companion_ / "occupied");
    EXPECT_FALSE(store.SetGlobalSettingsConfig("2"));
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(store.GetGlobalSettingsConfig(), "2") << "the change stays in memory";

    fs::remove_all(companion_);
    EXPECT_TRUE(store.SetModuleSettingsConfig("3"));
    // The value 2 comes from the call that returned false. The document kept it, and the next
    // successful save wrote it out with the new section.
    EXPECT_EQ(Json::parse(ReadFile(file_)), Json::parse(R"({"global_settings":2,"module_settings":3})"));

    // Without a settings folder the store works in memory only and writes nowhere.
    fs::path cwd = fs::current_path();
    // With an empty path, a stray write would go to the relative name "-new". Moving the working
    // directory to the test's root puts such a file where the check can find it.
    fs::current_path(root_);
    CoreRadioCommonConfig memoryOnly("");
    EXPECT_FALSE(memoryOnly.SetGlobalSettingsConfig("5"));
    EXPECT_EQ(memoryOnly.GetGlobalSettingsConfig(), "5");
    EXPECT_FALSE(fs::exists(root_ / "-new"));
    // The working directory belongs to the whole process, so it is given back before the test's
    // folder goes away.
    fs::current_path(cwd);
}

TEST_F(ConfigStoreTest, CompanionFileIsCreatedFreshAndOwnerOnly) {
    umask(0);
    WriteFile(file_, "{}");
    // The mode of the old config.json must not carry over: the file that replaces it is a new one,
    // created as 0600.
    chmod(file_.c_str(), 0644);
    WriteFile(companion_, "left behind");
    chmod(companion_.c_str(), 0666);
    // Someone who could open the old companion file must not see what is written next.
    int spy = open(companion_.c_str(), O_RDONLY);
    ASSERT_GE(spy, 0);

    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetNetworkServerConfig({Server("a", 1, "topsecret")}));
    EXPECT_EQ(ModeOf(file_), 0600u);
    EXPECT_FALSE(fs::exists(companion_));

    // The descriptor still refers to the old file even though its name is gone. Had the store
    // truncated and reused that file, the password would show up here.
    char buf[256] = {};
    ssize_t n = pread(spy, buf, sizeof(buf) - 1, 0);
    close(spy);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "left behind");
}

TEST_F(ConfigStoreTest, TextThatCannotBeWrittenIsRefusedWithoutShowingIt) {
    CoreRadioCommonConfig store(file_.string());
    std::vector<NetworkServerSourceConfig> good = {Server("a", 1, "firstpw")};
    ASSERT_TRUE(store.SetNetworkServerConfig(good));
    const std::string before = ReadFile(file_);

    // A JSON string can hold these bytes in memory; they are refused only when the document is
    // turned into text. The list therefore gets as far as the candidate document before it fails.
    std::vector<NetworkServerSourceConfig> bad = {Server("b", 2, "pw\xff\xfe-geheim")};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.SetNetworkServerConfig(bad));
    // The version is stored as a plain string and not parsed, so bad bytes in it are also found
    // only when the text is produced.
    EXPECT_FALSE(store.SetDockWindowConfig("{}", "v\xff"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(err.find("geheim"), std::string::npos);
    // The JSON library's own error text names the offending byte, which here is part of a
    // password, so that text must not be passed on.
    EXPECT_EQ(err.find("0xFF"), std::string::npos);
    EXPECT_EQ(err.find("firstpw"), std::string::npos);

    EXPECT_EQ(store.GetNetworkServerConfig(), good) << "the document stays as it was";
    EXPECT_EQ(ReadFile(file_), before);
    // If the bad list had stayed in the document, each later save would fail on it, because the
    // document is always written whole.
    EXPECT_TRUE(store.SetGlobalSettingsConfig("{}")) << "later writes still work";
}

TEST_F(ConfigStoreTest, SetConfigTellsListenersThePatch) {
    struct Recorder : ICoreRadioCommonConfigChangeListener {
        Recorder(std::vector<std::pair<std::string, Json>>* l, std::string n) : log(l), name(std::move(n)) {}
        std::vector<std::pair<std::string, Json>>* log;
        std::string name;
        void OnConfigChanged(const Json& patch) override { log->emplace_back(name, patch); }
    };
    std::vector<std::pair<std::string, Json>> log;
    // Both recorders are declared before the store and so outlive it, which matters because the
    // store keeps plain pointers to them.
    Recorder b(&log, "b");
    Recorder a(&log, "a");

    CoreRadioCommonConfig store(file_.string());
    ASSERT_TRUE(store.SetGlobalSettingsConfig(R"({"x":1})"));
    // Added in reverse so that the log shows calls in name order and not in the order of adding.
    store.AddChangeListener("b", &b);
    store.AddChangeListener("a", &a);
    Json next = Json::parse(R"({"global_settings":{"x":2},"module_settings":[]})");
    EXPECT_TRUE(store.SetConfig(next));
    EXPECT_EQ(store.GetConfig(), next);
    EXPECT_EQ(Json::parse(ReadFile(file_)), next);

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, "a");
    EXPECT_EQ(log[1].first, "b");
    // Applies the patch to the old document and compares the outcome, so the test does not depend
    // on which operations the patch is made of.
    EXPECT_EQ(Json::parse(R"({"global_settings":{"x":1}})").patch(log[0].second),
              Json::parse(R"({"global_settings":{"x":2},"module_settings":[]})"));
    store.RemoveChangeListener("a");
    store.RemoveChangeListener("b");
}

TEST_F(ConfigStoreTest, ConcurrentWritersAllLand) {
    CoreRadioCommonConfig store(file_.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                // Each thread has a section of its own, but a save writes the whole document. A
                // change lost between threads would leave a section missing or below its last
                // value, 24.
                EXPECT_TRUE(store.SetDeviceStateConfig(std::to_string(t), std::to_string(i)));
                store.GetNetworkServerConfig();
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    Json onDisk = Json::parse(ReadFile(file_));
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(onDisk["device_" + std::to_string(t)], 24);
    }
}

// A writer killed at any moment never leaves a config.json that does not parse: it holds either
// the previous or the new complete document.
TEST_F(ConfigStoreTest, KilledWriterNeverBreaksTheFile) {
    constexpr int kRounds = 50;
    // Counts the rounds in which the companion was seen just before the kill, to prove at the end
    // that the interesting moment was really hit.
    int killedWhileCompanionOpen = 0;

    for (int round = 0; round < kRounds; ++round) {
        const bool waitForCompanion = round % 2 == 0;
        std::error_code ec;
        // A writer killed in the previous round may have left its companion behind, which would
        // make the wait below end at once.
        fs::remove(companion_, ec);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            CoreRadioCommonConfig store(file_.string());
            Json section = Json::object();
            section["round"] = round;
            Json blob = Json::array();
            // The long list makes a save take enough time for the signal to land inside it.
            for (int k = 0; k < 500; ++k) {
                blob.push_back("entry " + std::to_string(k) + " of a long settings list");
            }
            section["blob"] = blob;
            for (int i = 0;; ++i) {
                section["i"] = i;
                char mark = 1;
                if (write(fds[1], &mark, 1) != 1) {  // "write number i starts now"
                    // Leaves without running destructors, so the child does not tear down the
                    // fixture it shares with the parent.
                    _exit(1);
                }
                store.SetGlobalSettingsConfig(section.dump());
            }
        }
        // The parent gives up its write end so that the pipe reports its end once the child is
        // dead. Without this, the draining loop below would wait forever.
        close(fds[1]);

        // Let a few writes complete, then kill during the next one.
        const int starts = 2 + round % 3;
        int seen = 0;
        while (seen < starts) {
            pollfd p{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 30000), 1) << "writer did not report in time";
            char mark;
            ASSERT_EQ(read(fds[0], &mark, 1), 1) << "writer died";
            ++seen;
        }
        if (waitForCompanion) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Polls without sleeping because the companion exists only for a short time during a
            // save and a pause could miss it.
            while (!fs::exists(companion_) && std::chrono::steady_clock::now() < deadline) {
            }
        }
        const bool companionOpen = fs::exists(companion_);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        // The child has to be gone before the marks are counted, since until then it could still
        // add more.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The writer may have run ahead of the marks read so far; count every write it started.
        int started = seen;
        char marks[64];
        for (ssize_t n; (n = read(fds[0], marks, sizeof(marks))) > 0;) {
            started += static_cast<int>(n);
        }
        close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (waitForCompanion && companionOpen) {
            ++killedWhileCompanionOpen;
        }

        Json onDisk = Json::parse(ReadFile(file_), nullptr, false);
        ASSERT_FALSE(onDisk.is_discarded()) << "round " << round;
        const Json& section = onDisk["global_settings"];
        ASSERT_TRUE(section.is_object()) << "round " << round;
        EXPECT_EQ(section["round"], round);
        // The last write started was under way; the one before it completed.
        int i = section["i"].get<int>();
        // If three marks were sent, writes 0 and 1 had returned and write 2 had begun, so the file
        // holds i = 1, or i = 2 if the rename was already done.
        EXPECT_TRUE(i == started - 2 || i == started - 1) << "round " << round << " i " << i;
        EXPECT_EQ(section["blob"].size(), 500u);
        EXPECT_EQ(ModeOf(file_), 0600u);
    }
    EXPECT_GT(killedWhileCompanionOpen, 0) << "no kill landed while the new file was being written";
    EXPECT_EQ(ModeOf(folder_), 0700u);
    EXPECT_TRUE(ReadWithPython(file_).has_value());
}

}  // namespace

namespace config_store_kept_files {

// Damages the file eight times, three more than may be kept. The rounds can fall within one
// second, and each copy still needs a name of its own.
TEST_F(ConfigStoreTest, OnlyTheNewestKeptCopiesStay) {
    for (size_t n = 0; n < CoreRadioCommonConfig::kMaxKeptFiles + 3; ++n) {
        WriteFile(file_, "{ damaged " + std::to_string(n));
        testing::internal::CaptureStderr();
        CoreRadioCommonConfig store(file_.string());
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(store.GetKeptFile().empty());
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename().string().rfind("config.json.bad-", 0) == 0) {
            kept.push_back(ReadFile(entry.path()));
        }
    }
    ASSERT_EQ(kept.size(), CoreRadioCommonConfig::kMaxKeptFiles);
    // A directory is listed in no fixed order. The texts differ in a single digit, so sorting them
    // as strings puts the newest, "{ damaged 7", last.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept.back(), "{ damaged " + std::to_string(CoreRadioCommonConfig::kMaxKeptFiles + 2));
}

// Running as another user (root, with the user's HOME) must not write through a link the user
// could point at any file: the link is replaced by a file of its own, the target is untouched.
TEST_F(ConfigStoreTest, ALinkToAFileOfAnotherUserIsNotWrittenThrough) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs to run as root to give the target to another user";
    }
    const fs::path target = root_ / "someone-elses.json";
    const std::string theirs = R"({"global_settings": {"theirs": true}})";
    WriteFile(target, theirs);
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    fs::create_symlink(target, file_);
    testing::internal::CaptureStderr();
    CoreRadioCommonConfig store(file_.string());
    const std::string err = testing::internal::GetCapturedStderr();
    // The warning is due when the store loads, before anything has been written.
    EXPECT_NE(err.find("is not written through"), std::string::npos) << err;
    EXPECT_TRUE(store.SetModuleSettingsConfig("1"));
    EXPECT_EQ(ReadFile(target), theirs);
    // The save renames the new file over the link itself, so config.json is now a regular file and
    // the target keeps its content.
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(Json::parse(ReadFile(file_))["module_settings"], 1);
}

}  // namespace config_store_kept_files
