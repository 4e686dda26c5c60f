// The flat entries of the engine root, its audio manager and server manager, and the settings
// sections, called as a host calls them.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flatapi/KestruneEntries.h"
#include "flatapi/tests/FlatTestHost.h"
#include "server/CoreRadioNetworkServer.h"
#include "testing/FreePort.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace {

using namespace veltrix::flattest;
using veltrix::testing::TempHome;

// Put into a handle before a call that should fail; if it is still there afterwards, the entry did
// not write to its output. The handles given out here are small numbers counted from 1, so it
// cannot be mistaken for one.
constexpr uint64_t kUntouched = 777;

// Binary mode keeps the bytes as they are, so two readings can be compared exactly. A file that
// cannot be opened gives an empty text.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A root and a temporary HOME (ALSA routed to nothing) for each test.
class FlatRoot : public FlatTest {
protected:
    void SetUp() override {
        FlatTest::SetUp();
        // The temporary HOME and the ALSA routing come before the root, so that nothing the root
        // does can touch the user's own settings or sound devices.
        home_.emplace();
        home_->RouteAlsaToNull();
        root_ = new_CoreRadio();
        ASSERT_NE(root_, nullptr);
    }
    void TearDown() override {
        // The root goes first, while its HOME still exists; the folder is released only after the
        // engine can no longer use it.
        delete_CoreRadio(root_);
        home_.reset();
    }

    // A recording of 1.2 s at 250 kS/s (the file source plays recordings of a second or more).
    std::string WriteRecording(const std::string& name) {
        std::string path = home_->File(name).string();
        veltrix::testing::IqWavOptions options;
        options.sampleRate = 250000;
        std::vector<complex_t> samples(300000);
        for (size_t i = 0; i < samples.size(); ++i) {
            // A fixed pattern instead of random noise, so every run writes the same file. The real
            // part steps from 0 to 0.06 and the imaginary part from 0 to -0.04, far from full
            // scale, and the pair repeats every 35 samples.
            samples[i] = complex_t{0.01f * static_cast<float>(i % 7), -0.01f * static_cast<float>(i % 5)};
        }
        veltrix::testing::WriteIqWav(path, options, samples);
        return path;
    }

    CoreRadio* root_ = nullptr;
    // Optional, so that SetUp and TearDown decide when the HOME begins and ends in relation to the
    // root.
    std::optional<TempHome> home_;
};

TEST_F(FlatRoot, OpenDeviceCodesAndHandles) {
    const std::string recording = WriteRecording("noise.wav");
    const std::string notWav = home_->File("notes.txt").string();
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the engine opens the file.
    std::ofstream(notWav) << "these are not IQ samples, just some text long enough to be read as a header.";

    struct Case {
        const char* what;
        const char* kind;
        unsigned int type;
        std::string id;
        unsigned int code;
        // Whether the argument callback fires as well. The code is returned either way; only a
        // null text is also reported.
        bool reported;
    };
    // Refused kinds and device types share code 6, while trouble with the file has codes of its
    // own: 106 when it is absent, 107 when it is no recording. Kinds are compared with letter
    // case, so "file" is not "FILE".
    const std::vector<Case> cases = {
        {"null kind", nullptr, 1, recording, 6, true},
        {"empty kind", "", 1, recording, 6, false},
        {"kind in other letter case", "file", 1, recording, 6, false},
        {"device type 5", "FILE", 5, recording, 6, false},
        {"missing file", "FILE", 1, home_->File("absent.wav").string(), 106, false},
        {"not a recording", "FILE", 1, notWav, 107, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset anew for each case, so that a handle written by one failing open cannot hide
        // behind the next.
        uint64_t handle = kUntouched;
        EXPECT_EQ(CoreRadio_OpenDevice(root_, c.kind, c.type, c.id.c_str(), 0, &handle), c.code);
        EXPECT_EQ(handle, kUntouched);
        if (c.reported) {
            ExpectArgumentNull("null string");
        } else {
            ExpectNoReport();
        }
    }
    uint64_t handle = kUntouched;
    EXPECT_EQ(CoreRadio_OpenDevice(root_, "FILE", 1, nullptr, 0, &handle), 6u);
    ExpectArgumentNull("null string");
    // A null place for the handle gives the same code 6 as a null text, but without a report.
    EXPECT_EQ(CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, nullptr), 6u);
    ExpectNoReport();

    // No failure above kept a handle: the first device gets 1.
    uint64_t first = 0, second = 0, third = 0;
    ASSERT_EQ(CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, &first), 0u);
    ASSERT_EQ(CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, &second), 0u);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_NE(CoreRadio_GetDevice(root_, 1), nullptr);
    // The rate comes from the recording itself, the 250000 that WriteRecording put in its header.
    EXPECT_EQ(CoreRadio_GetDeviceSampleRate(root_, 2), 250000.0);
    EXPECT_EQ(CoreRadio_CloseDevice(root_, 1), 1u);
    // Handles are reused: with 1 closed and 2 still open, the next device gets 1 and not 3.
    ASSERT_EQ(CoreRadio_OpenDevice(root_, "FILE", 1, recording.c_str(), 0, &third), 0u);
    EXPECT_EQ(third, 1u);

    // Unknown handles are answered with 0, a null pointer or 0.0 and are not reported as argument
    // errors.
    EXPECT_EQ(CoreRadio_CloseDevice(root_, 99), 0u);
    EXPECT_EQ(CoreRadio_GetDevice(root_, 99), nullptr);
    EXPECT_EQ(CoreRadio_GetDeviceSampleRate(root_, 99), 0.0);
    EXPECT_EQ(CoreRadio_CloseDevice(root_, 1), 1u);
    EXPECT_EQ(CoreRadio_CloseDevice(root_, 2), 1u);
    // The second close of the same handle finds nothing and gives 0, so closing twice is harmless
    // to the caller.
    EXPECT_EQ(CoreRadio_CloseDevice(root_, 2), 0u);
    ExpectNoReport();
}

// A remote server that cannot be reached is told with the address tried, through the notice the
// desktop shows: nothing listens on a free port, so the connection is refused.
TEST_F(FlatRoot, ANetworkOpenThatFailsLeavesANoticeNamingTheAddressTried) {
    const uint16_t port = veltrix::testing::FreePort();
    const std::string id = "host=127.0.0.1;port=" + std::to_string(port);
    uint64_t handle = kUntouched;
    // The failed connection has its own code, 114, and as with the local failures the handle is
    // left alone.
    EXPECT_EQ(CoreRadio_OpenDevice(root_, "NETWORK-Tolvan", 3, id.c_str(), 0, &handle), 114u);
    EXPECT_EQ(handle, kUntouched);
    // A missing notice becomes an empty text here, so the searches below fail with a message
    // instead of reading an empty optional.
    const std::string notice = Take(CoreRadio_GetNetworkNotice(root_)).value_or("");
    EXPECT_NE(notice.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << notice;
    EXPECT_NE(notice.find("refused"), std::string::npos) << notice;
    ExpectNoReport();
}

TEST_F(FlatRoot, DeviceListIsAnEngineOwnedCopyThatOutlivesARefresh) {
    auto* before = CoreRadio_GetDeviceList(root_);
    ASSERT_NE(before, nullptr);
    // Nothing is listed until the first refresh; making the root does not look for devices.
    EXPECT_EQ(CoreRadioDeviceList_size(before), 0u);

    EXPECT_EQ(CoreRadio_RefreshDeviceList(root_, 0), 1u);
    auto* after = CoreRadio_GetDeviceList(root_);
    ASSERT_NE(after, nullptr);
    // Only a lower bound, since the list may hold more than the recording entry. That entry is
    // therefore fetched from the end and not by a fixed position.
    ASSERT_GE(CoreRadioDeviceList_size(after), 1u);
    auto* last = CoreRadioDeviceList_getLastIter(after);
    auto* entry = CoreRadioDeviceList_getItem(after, last);
    EXPECT_EQ(Take(coreradio_device_t_type_get(entry)), "FILE");
    EXPECT_EQ(Take(coreradio_device_t_displayName_get(entry)), "IQ File");
    EXPECT_EQ(Take(coreradio_device_t_id_get(entry)), "");
    EXPECT_EQ(coreradio_device_t_deviceType_get(entry), 1u);
    // The iterator is a separate object that the host must free. The list is not deleted, because
    // the engine keeps ownership of it.
    CoreRadioDeviceList_deleteIter(after, last);

    // A host still holding the list from before the refresh reads it safely.
    EXPECT_EQ(CoreRadioDeviceList_size(before), 0u);
    // Unchanged contents: the same list.
    EXPECT_EQ(CoreRadio_RefreshDeviceList(root_, 0), 1u);
    EXPECT_EQ(CoreRadio_GetDeviceList(root_), after);
    ExpectNoReport();
}

TEST_F(FlatRoot, ARunningServerServesTheThreeNetworkKindsAndIsDestroyedCleanly) {
    const std::string path = WriteRecording("served.wav");
    uint64_t handle = 0;
    ASSERT_EQ(CoreRadio_CreateServer(root_, "FILE", path.c_str(), 0, &handle), 1u);
    ICoreRadioServer* server = CoreRadio_GetServer(root_, handle);
    ASSERT_NE(server, nullptr);
    // The three steps are needed in this order, and each must succeed, before the server has a
    // port that clients can reach.
    ASSERT_TRUE(server->Open(path, 0, 0, "127.0.0.1"));
    ASSERT_TRUE(server->Initialise());
    ASSERT_TRUE(server->Start());
    // The port is offered only by the concrete class. The cast is unchecked, so it relies on
    // CreateServer making a CoreRadioNetworkServer for the kind "FILE".
    const uint16_t port = static_cast<CoreRadioNetworkServer*>(server)->GetBoundPort();
    ASSERT_NE(port, 0);

    const std::string id = "host=127.0.0.1;port=" + std::to_string(port);
    // Each device is closed before the next type is tried, so the three are tested one at a time
    // against the same server.
    for (const unsigned type : {2u, 3u, 4u}) {
        uint64_t device = 0;
        EXPECT_EQ(CoreRadio_OpenDevice(root_, "NETWORK-Tolvan", type, id.c_str(), 0, &device), 0u) << type;
        EXPECT_NE(CoreRadio_GetDevice(root_, device), nullptr) << type;
        EXPECT_EQ(CoreRadio_CloseDevice(root_, device), 1u) << type;
    }
    // Two connected at once while the server goes away: they are closed with it.
    uint64_t first = 0;
    uint64_t second = 0;
    ASSERT_EQ(CoreRadio_OpenDevice(root_, "NETWORK-Tolvan", 3, id.c_str(), 0, &first), 0u);
    ASSERT_EQ(CoreRadio_OpenDevice(root_, "NETWORK-Tolvan", 2, id.c_str(), 0, &second), 0u);
    // The clients are still open at this point. Destroying the server ends their connections but
    // does not take their handles out of the root: the two closes below still find them and return
    // 1.
    EXPECT_EQ(CoreRadio_DestroyServer(root_, handle), 1u);
    EXPECT_EQ(CoreRadio_GetServer(root_, handle), nullptr);
    EXPECT_EQ(CoreRadio_CloseDevice(root_, first), 1u);
    EXPECT_EQ(CoreRadio_CloseDevice(root_, second), 1u);
    ExpectNoReport();
}

TEST_F(FlatRoot, ServersAndServerManager) {
    uint64_t handle = kUntouched;
    EXPECT_EQ(CoreRadio_CreateServer(root_, "Nowhere", "", 0, &handle), 0u);
    EXPECT_EQ(handle, kUntouched);
    // As with OpenDevice, a null place for the handle fails quietly, while a null kind two lines
    // on is reported.
    EXPECT_EQ(CoreRadio_CreateServer(root_, "FILE", "", 0, nullptr), 0u);
    ExpectNoReport();
    EXPECT_EQ(CoreRadio_CreateServer(root_, nullptr, "", 0, &handle), 0u);
    ExpectArgumentNull("null string");

    ASSERT_EQ(CoreRadio_CreateServer(root_, "FILE", "unused id", 0, &handle), 1u);
    // The failed attempts used up no number, so the first server gets 1.
    EXPECT_EQ(handle, 1u);
    EXPECT_NE(CoreRadio_GetServer(root_, 1), nullptr);
    EXPECT_EQ(CoreRadio_DestroyServer(root_, 1), 1u);
    EXPECT_EQ(CoreRadio_DestroyServer(root_, 1), 0u);
    EXPECT_EQ(CoreRadio_GetServer(root_, 1), nullptr);

    EXPECT_NE(CoreRadio_GetServerManager(root_), nullptr);
    // A manager made this way belongs to the host and is deleted below, unlike the one fetched
    // from the root, which is left to it.
    auto* manager = new_CoreRadioServerManager(root_);
    ASSERT_NE(manager, nullptr);
    auto* words = new_CoreRadioStringList();
    // A run that finds nothing to serve ends the process with status 1: the version is asked for,
    // which returns.
    CoreRadioStringList_push_back(words, "--version");
    CoreRadioServerManager_Execute(manager, words);
    delete_CoreRadioStringList(words);
    delete_CoreRadioServerManager(manager);
    EXPECT_EQ(CoreRadioServerManager_AttachOrCreateConsole(-3), 1u);
    ExpectNoReport();
}

TEST_F(FlatRoot, AudioManagerOfTheRootAndAStandaloneOne) {
    auto* audio = CoreRadio_GetAudioManager(root_);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(CoreRadioAudioManager_GetBufferMs(audio), 50u);
    EXPECT_EQ(CoreRadio_GetAudioMasterMute(root_), 0u);
    // Any non-zero value mutes and is read back as 1. It is set through the root and read through
    // the manager, then cleared the other way round, which shows that both work on one state.
    CoreRadio_SetAudioMasterMute(root_, 2);
    EXPECT_EQ(CoreRadioAudioManager_GetMasterMute(audio), 1u);
    CoreRadio_SetAudioMasterGain(root_, 10);
    CoreRadioAudioManager_SetMasterMute(audio, 0);
    EXPECT_EQ(CoreRadio_GetAudioMasterMute(root_), 0u);

    audioinput_t first = 0, second = 0, again = 0;
    ASSERT_EQ(CoreRadioAudioManager_CreateInput(audio, &first, 0), 1u);
    ASSERT_EQ(CoreRadioAudioManager_CreateInput(audio, &second, 0), 1u);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // Two floats for each of 2400 frames. WriteAudio is given the number of frames, so passing the
    // 4800 of the vector would make it read past the end.
    std::vector<float> block(2 * 2400, 0.001f);
    CoreRadioAudioManager_WriteAudio(audio, first, block.data(), 2400);
    EXPECT_EQ(CoreRadioAudioManager_SetInputVolume(audio, first, 40), 1u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputAudioRouting(audio, first, 1), 1u);
    EXPECT_EQ(CoreRadioAudioManager_RemoveInput(audio, first), 1u);
    // The number freed by removing the first input is handed out again, so again equals first and
    // not 3.
    ASSERT_EQ(CoreRadioAudioManager_CreateInput(audio, &again, 1), 1u);
    EXPECT_EQ(again, 1u);

    // No input with this number was made. Each setter answers 0, and the write, which returns
    // nothing, is covered by the check that no report was left.
    const audioinput_t unknown = 9;
    EXPECT_EQ(CoreRadioAudioManager_RemoveInput(audio, unknown), 0u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputVolume(audio, unknown, 1), 0u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputMute(audio, unknown, 1), 0u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputAudioRouting(audio, unknown, 2), 0u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputOutputDevice(audio, unknown, 0), 0u);
    EXPECT_EQ(CoreRadioAudioManager_SetInputOutputGainEnabled(audio, unknown, 1), 0u);
    CoreRadioAudioManager_WriteAudio(audio, unknown, block.data(), 2400);
    ExpectNoReport();

    // This list belongs to the caller, who deletes it and the iterator, whereas the device list of
    // the root must not be deleted.
    auto* names = CoreRadioAudioManager_GetDeviceList(audio);
    ASSERT_NE(names, nullptr);
    auto* firstName = CoreRadioStringList_getFirstIter(names);
    ASSERT_NE(firstName, nullptr);
    EXPECT_EQ(Take(CoreRadioStringList_getItem(names, firstName)), "Default");
    CoreRadioStringList_deleteIter(names, firstName);
    delete_CoreRadioStringList(names);

    EXPECT_EQ(CoreRadioAudioManager_RemoveInput(audio, second), 1u);
    EXPECT_EQ(CoreRadioAudioManager_RemoveInput(audio, again), 1u);

    // A manager of the host's own starts unmuted with the same 50 ms buffer and needs no root.
    auto* own = new_CoreRadioAudioManager();
    EXPECT_EQ(CoreRadioAudioManager_GetBufferMs(own), 50u);
    EXPECT_EQ(CoreRadioAudioManager_GetMasterMute(own), 0u);
    delete_CoreRadioAudioManager(own);
    ExpectNoReport();
}

// All settings checks in one test: the settings store of the process is made on first use, in
// the HOME of that moment.
TEST_F(FlatRoot, SettingsSections) {
    const std::string folder = home_->Path().string() + "/.veltrix/";
    EXPECT_EQ(Take(CoreRadio_GetSettingsPath(root_)), folder);
    struct stat info {};
    // HOME was empty before the test, so a folder found here was made by the engine and not merely
    // named by it.
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    using Get = char* (*)(CoreRadio*);
    using Set = unsigned int (*)(CoreRadio*, const char*);
    // The four sections have getters and setters of the same shape, so one table runs them all
    // through the same checks.
    struct Section {
        const char* name;
        Get get;
        Set set;
    };
    const std::vector<Section> sections = {
        {"application_state", CoreRadio_GetApplicationStateConfig, CoreRadio_SetApplicationStateConfig},
        {"application_window", CoreRadio_GetApplicationWindowConfig, CoreRadio_SetApplicationWindowConfig},
        {"global_settings", CoreRadio_GetGlobalSettingsConfig, CoreRadio_SetGlobalSettingsConfig},
        {"module_settings", CoreRadio_GetModuleSettingsConfig, CoreRadio_SetModuleSettingsConfig},
    };
    for (const auto& section : sections) {
        SCOPED_TRACE(section.name);
        // A section that was never stored reads as the JSON text "null", not as a null pointer.
        EXPECT_EQ(Take(section.get(root_)), "null");
        const std::string value = std::string("{\"section\": \"") + section.name + "\", \"n\": [1, 2]}";
        EXPECT_EQ(section.set(root_, value.c_str()), 1u);
        // The getter prints the stored value afresh with an indent of three spaces and does not
        // return the caller's text. The keys keep the order given: sorted, "n" would come before
        // "section".
        const std::string printed = std::string("{\n   \"section\": \"") + section.name +
                                    "\",\n   \"n\": [\n      1,\n      2\n   ]\n}";
        EXPECT_EQ(Take(section.get(root_)), printed);

        // Invalid JSON is the caller's error: reported, refused, nothing stored.
        for (const char* bad : {"{\"section\": ", "", "[1, 2] trailing", "{'single': 1}"}) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(section.set(root_, bad), 0u);
            // Unlike a null text, which raises the null-argument kind, bad JSON raises the plain
            // argument kind and names the parameter at fault.
            const Report report = OnlyReport();
            EXPECT_EQ(report.kind, ReportKind::Argument);
            EXPECT_EQ(report.message, "invalid JSON text");
            EXPECT_EQ(report.parameter, "json");
        }
        EXPECT_EQ(section.set(root_, nullptr), 0u);
        ExpectArgumentNull("null string");
        // After five refused values the section still reads as the last one accepted.
        EXPECT_EQ(Take(section.get(root_)), printed);
    }

    EXPECT_EQ(Take(CoreRadio_GetDockWindowConfig(root_)), "null");
    EXPECT_EQ(CoreRadio_SetDockWindowConfig(root_, "{}", "2"), 1u);
    // Layout and version are stored together as one object: the layout goes in as JSON, the
    // version as a string.
    EXPECT_EQ(Take(CoreRadio_GetDockWindowConfig(root_)), "{\n   \"version\": \"2\",\n   \"layout\": {}\n}");
    EXPECT_EQ(CoreRadio_SetDockWindowConfig(root_, "{", "3"), 0u);
    // The parameter named here is the layout, not "json" as in the plain sections.
    EXPECT_EQ(OnlyReport().parameter, "layout");
    EXPECT_EQ(CoreRadio_SetDockWindowConfig(root_, nullptr, nullptr), 0u);
    ExpectArgumentNull("null string");  // once, for the first null text

    EXPECT_EQ(Take(CoreRadio_GetDeviceStateConfig(root_, "IQ File")), "null");
    EXPECT_EQ(CoreRadio_SetDeviceStateConfig(root_, "IQ File", "{\"rate\": 2000000}"), 1u);
    EXPECT_EQ(Take(CoreRadio_GetDeviceStateConfig(root_, "IQ File")), "{\n   \"rate\": 2000000\n}");
    EXPECT_EQ(CoreRadio_SetDeviceStateConfig(root_, "IQ File", "nan"), 0u);
    EXPECT_EQ(OnlyReport().message, "invalid JSON text");
    // A null name gives a null pointer, which a caller can tell from the text "null" of a device
    // with nothing stored.
    EXPECT_EQ(CoreRadio_GetDeviceStateConfig(root_, nullptr), nullptr);
    ExpectArgumentNull("null string");

    // The server list: stored in order, every field kept, and a round trip changes nothing.
    auto* empty = CoreRadio_GetConfigServerList(root_);
    EXPECT_EQ(CoreRadioServerList_size(empty), 0u);
    delete_CoreRadioServerList(empty);
    auto* servers = new_CoreRadioServerList();
    // One record serves both rounds. This works because push_back copies it: the second round
    // overwrites every field, and the record is deleted before the list is used.
    auto* record = new_coreradio_server_t();
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        coreradio_server_t_port_set(record, static_cast<unsigned short>(50000 + i));
        coreradio_server_t_ip_address_set(record, ("10.0.0." + n).c_str());
        coreradio_server_t_host_name_set(record, ("host" + n).c_str());
        coreradio_server_t_display_name_set(record, ("Server " + n).c_str());
        coreradio_server_t_user_name_set(record, ("user" + n).c_str());
        // The quotation marks inside the value have to be escaped in the file and restored on
        // reading, or the comparison below fails.
        coreradio_server_t_password_set(record, ("pass \"" + n + "\"").c_str());
        coreradio_server_t_tolvann_set(record, i == 2);
        CoreRadioServerList_push_back(servers, record);
    }
    delete_coreradio_server_t(record);
    EXPECT_EQ(CoreRadio_SetConfigServerList(root_, servers), 1u);
    // The list can go at once, since the settings keep their own copy and the next read builds a
    // new list.
    delete_CoreRadioServerList(servers);

    auto* stored = CoreRadio_GetConfigServerList(root_);
    ASSERT_EQ(CoreRadioServerList_size(stored), 2u);
    auto* it = CoreRadioServerList_getFirstIter(stored);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(it, nullptr);
        auto* server = CoreRadioServerList_getItem(stored, it);
        const std::string n = std::to_string(i);
        EXPECT_EQ(coreradio_server_t_port_get(server), 50000 + i);
        EXPECT_EQ(Take(coreradio_server_t_ip_address_get(server)), "10.0.0." + n);
        EXPECT_EQ(Take(coreradio_server_t_host_name_get(server)), "host" + n);
        EXPECT_EQ(Take(coreradio_server_t_display_name_get(server)), "Server " + n);
        EXPECT_EQ(Take(coreradio_server_t_user_name_get(server)), "user" + n);
        EXPECT_EQ(Take(coreradio_server_t_password_get(server)), "pass \"" + n + "\"");
        EXPECT_EQ(coreradio_server_t_tolvann_get(server), i == 2 ? 1u : 0u);
        // The next position is fetched before the current iterator is freed, as it is derived from
        // that iterator. After the last element it is null, which ends the walk.
        auto* next = CoreRadioServerList_getNextIter(stored, it);
        CoreRadioServerList_deleteIter(stored, it);
        it = next;
    }
    EXPECT_EQ(it, nullptr);

    const auto file = home_->File(".veltrix/config.json");
    const std::string before = ReadText(file);
    EXPECT_NE(before.find("\"Server 2\""), std::string::npos);
    // Writing back what was just read must give the same file byte for byte, so no field is lost,
    // reordered or reformatted on the way.
    EXPECT_EQ(CoreRadio_SetConfigServerList(root_, stored), 1u);
    EXPECT_EQ(ReadText(file), before);
    delete_CoreRadioServerList(stored);

    EXPECT_EQ(CoreRadio_SetConfigServerList(root_, nullptr), 0u);
    // A null list is reported under the name of its C++ type instead of "null string", and the
    // file stays as it was.
    ExpectArgumentNull("std::list< coreradio_server_t > const & is null");
    EXPECT_EQ(ReadText(file), before);
    ExpectNoReport();
}

TEST_F(FlatRoot, BuildIdentity) {
    const auto hash = Take(CoreRadio_GetBuildHash(nullptr));  // the root is not used
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(hash->size(), 9u);
    EXPECT_EQ(hash->find_first_not_of("0123456789abcdef"), std::string::npos) << *hash;
    // The hash must be a real one only when the sources are a git checkout; elsewhere any nine
    // lower-case hexadecimal digits pass.
    if (std::filesystem::exists(VELTRIX_SOURCE_DIR "/.git")) {
        EXPECT_NE(*hash, "000000000") << "built from a git checkout";
    }
    EXPECT_EQ(Take(CoreRadio_GetBuildType(root_)), KESTRUNE_EXPECTED_BUILD_TYPE);
    // The two getters above account for both strings: each makes exactly one for the host to take.
    EXPECT_EQ(StringsMade(), 2);
}

}  // namespace
