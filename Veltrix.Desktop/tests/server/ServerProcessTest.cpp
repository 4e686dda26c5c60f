// The headless server as users run it: Veltrix.Desktop --server in a process of its own, this test
// process as its client through the engine root.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "netserver-client/netsource/CoreRadioNetworkAudioReceiver.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "root/CoreRadio.h"
#include "testing/DeviceTestSupport.h"
#include "testing/FreePort.h"
#include "testing/LoopbackTestSocket.h"
#include "testing/ProtocolTestClient.h"
#include "testing/RdsEncoder.h"
#include "testing/ServerProcess.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/TonePhaseTracker.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Station {
    double offset;
    double tone;
};
// A server block is 20 ms: a lost or repeated one turns either tone and the first carrier by half
// a cycle. Everything makes whole cycles of the two-second recording, which the server repeats.
constexpr Station kStations[] = {{-120'025.0, 725.0}, {150'025.0, 1125.0}};

// The rate of the served recordings.
constexpr uint32_t kRecordingRate = 512000;
constexpr auto kProcessTimeout = std::chrono::seconds(120) * veltrix::testing::kTimeoutScale;

using veltrix::testing::FreePort;

bool Listens(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// User and system time of a process or thread so far, from its /proc stat line, in seconds.
double CpuSeconds(const fs::path& stat) {
    const std::string line = ReadFile(stat);
    const size_t end = line.rfind(')');
    if (end == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    unsigned long ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k >= 14) {
            ticks += std::stoul(field);
        }
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The CPU time of a process and of each of its threads, by thread id.
struct CpuUse {
    double process = 0.0;
    std::map<std::string, double> threads;

    static CpuUse Of(pid_t pid) {
        CpuUse use;
        const fs::path proc = "/proc/" + std::to_string(pid);
        use.process = CpuSeconds(proc / "stat");
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
            use.threads[task.path().filename().string()] = CpuSeconds(task.path() / "stat");
        }
        return use;
    }

    // The largest CPU time a single thread took since `before`.
    double BusiestThreadSince(const CpuUse& before) const {
        double busiest = 0.0;
        for (const auto& [id, seconds] : threads) {
            const auto earlier = before.threads.find(id);
            busiest = std::max(busiest, seconds - (earlier == before.threads.end() ? 0.0 : earlier->second));
        }
        return busiest;
    }
};

// Veltrix.Desktop with its arguments, or the program VELTRIX_SERVER_PROGRAM names (another
// build's, an optimised one, for figures).
class ServerProcess : public veltrix::testing::ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& arguments, const fs::path& folder,
                  const std::map<std::string, std::string>& environment = {})
        : veltrix::testing::ServerProcess(Program(), arguments, folder, environment) {}

private:
    static std::string Program() {
        const char* given = getenv("VELTRIX_SERVER_PROGRAM");
        return given != nullptr && *given != '\0' ? given : VELTRIX_DESKTOP;
    }
};

class ServerProcessTest : public veltrix::testing::TempHomeTest {
protected:
    void TearDown() override {
        childLeakOptions.reset();
        TempHomeTest::TearDown();
    }

    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        // The server's LeakSanitizer suppressions: the third-party ones the test suite has too.
        const fs::path suppressions = Home().Path() / "server-lsan.supp";
        std::ofstream(suppressions)
            << "leak:libasound\nleak:libportaudio\nleak:libfontconfig\nleak:libdbus\n";
        childLeakOptions.emplace("LSAN_OPTIONS", "suppressions=" + suppressions.string());
        folder = Home().Path() / "server";
        fs::create_directories(folder);
        // Two seconds of two AM stations at 512 kS/s, which the recording source repeats.
        recording = (Home().Path() / "stations.wav").string();
        veltrix::testing::IqWavOptions options;
        options.sampleRate = kRate;
        options.format = veltrix::testing::WavSampleFormat::S16;
        options.centreFrequencyHz = 100'000'000;
        veltrix::testing::SignalGenerator generator(kRate);
        for (const Station& s : kStations) {
            generator.AddAm(s.offset, 0.15, s.tone, 0.5);
        }
        generator.AddNoise(-80.0);
        veltrix::testing::WriteIqWav(recording, options, generator.GenerateComplexT(size_t(kRate * 2)));
    }

    // Starts the server on a free loopback port, trying another port while the chosen one is
    // taken by the time the server gets to it.
    std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& extra = {},
                                               const std::map<std::string, std::string>& environment = {},
                                               uint16_t fixedPort = 0) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = fixedPort != 0 ? fixedPort : FreePort();
            std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                               "--port=" + std::to_string(port)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            auto server = std::make_unique<ServerProcess>(arguments, folder, environment);
            if (!server->WaitFor("Press CTRL-C to stop the server")) {
                if (server->Err().find("Failed to start server") != std::string::npos) {
                    server->Wait();
                    continue;
                }
                ADD_FAILURE() << "the server did not start:\n" << server->Out() << server->Err();
            }
            return server;
        }
        ADD_FAILURE() << "no free port";
        return nullptr;
    }

    // A stereo station with RDS at the offset from the centre of the served recording, heard
    // through a receiver of the device type tuned to it: stereo, its name and its left tone.
    void ExpectWfmChannel(double offset, CoreRadioDeviceType type);

    void WriteUsers(const std::string& text) {
        const fs::path path = folder / "users.cfg";
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), 0600);
    }

    static constexpr uint32_t kRate = kRecordingRate;
    std::optional<veltrix::testing::ScopedEnv> childLeakOptions;
    fs::path folder;
    std::string recording;
    uint16_t port = 0;
};

TEST_F(ServerProcessTest, CtrlCAndSigtermStopTheServerInOrderFreeThePortAndLeaveTheAccountsAlone) {
    const std::string users =
        R"({"users":[{"user":"alice","password":"correct horse battery","session_limit":0,"idle_limit":0,"id":7}]})";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        WriteUsers(users);
        auto server = StartServer();
        ASSERT_NE(server, nullptr);
        EXPECT_THAT(server->Out(), HasSubstr("Server started\n"));
        EXPECT_THAT(server->Out(), HasSubstr("Server key: SHA256:"));
        ASSERT_TRUE(Listens(port));
        // The probe's session is logged and gone before the signal, so that its two lines come
        // before the server's answer to it rather than (now and then) around it.
        ASSERT_TRUE(server->WaitFor("Client disconnected"));
        EXPECT_EQ(server->StopWhenIdle(signal), 0) << server->Out() << server->Err();
        if (signal == SIGINT) {
            EXPECT_THAT(server->Out(),
                        HasSubstr(") Total number of clients connected = 0\nCTRL-C pressed\n"));
        } else {
            EXPECT_THAT(server->Out(), Not(HasSubstr("CTRL-C pressed")));
        }
        EXPECT_FALSE(Listens(port));
        EXPECT_EQ(ReadFile(folder / "users.cfg"), users);
        struct stat st {};
        ASSERT_EQ(stat((folder / "users.cfg").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(ServerProcessTest, AccountsInUsersCfgMakeTheLoginRequired) {
    WriteUsers(
        R"({"users":[{"user":"alice","password":"correct horse battery","session_limit":0,"idle_limit":0,"id":7},)"
        R"({"user":"bob","password":"another long one","session_limit":0,"idle_limit":0,"id":8}]})");
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    EXPECT_THAT(server->Out(), HasSubstr("\nLogin: required (2 users)\n"));
    EXPECT_THAT(server->Err(), Not(HasSubstr("Warning")));

    const std::string address = "host=127.0.0.1;port=" + std::to_string(port);
    const std::vector<std::pair<std::string, uint32_t>> cases{
        {address, 110u},
        {address + ";user=alice;password=correct horse battery", 0u},
        {address + ";user=bob;password=another long one", 0u},
    };
    for (const auto& [id, expected] : cases) {
        CoreRadio root;
        uint64_t handle = 0;
        EXPECT_EQ(root.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkIq, id, 0, &handle), expected)
            << id.substr(0, id.find(";user"));
        if (handle != 0) {
            root.CloseDevice(handle);
        }
    }
    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0);
    // Neither the accounts file nor the log names a password.
    EXPECT_THAT(server->Out() + server->Err(), Not(HasSubstr("correct horse")));
}

TEST_F(ServerProcessTest, WithoutAccountsTheServerSaysSoAndAUsersCfgThatDoesNotParseStopsTheStart) {
    auto open = StartServer();
    ASSERT_NE(open, nullptr);
    EXPECT_THAT(open->Out(), HasSubstr("\nLogin: not required\n"));
    open->Signal(SIGTERM);
    EXPECT_EQ(open->Wait(), 0);

    for (const std::string& broken :
         {std::string("{\"users\": [ {\"user\": "), std::string("{\"users\": 5}")}) {
        SCOPED_TRACE(broken);
        WriteUsers(broken);
        const uint16_t chosen = FreePort();
        ServerProcess server(
            {"--server", "--iqfile=" + recording, "--ip=127.0.0.1", "--port=" + std::to_string(chosen)},
            folder);
        EXPECT_EQ(server.Wait(), 1);
        EXPECT_THAT(server.Err(), HasSubstr("users.cfg cannot be read"));
        EXPECT_THAT(server.Out(), Not(HasSubstr("Server started")));
        EXPECT_FALSE(Listens(chosen));
        EXPECT_EQ(ReadFile(folder / "users.cfg"), broken);
    }
}

TEST_F(ServerProcessTest, ParserErrorsEndTheProcessWithStatusOneAndTheDeviceListShowsNoPassword) {
    ServerProcess bad({"--server", "--no-such-flag"}, folder);
    EXPECT_EQ(bad.Wait(), 1);
    EXPECT_EQ(bad.Err(), "Error: --no-such-flag is not a recognised flag or option.\n");
    // Every flag the help text names is taken.
    for (const char* flag : {"--nofulliq", "--nocompact", "--no-audiomode", "--no-fulliq", "--no-compact",
                             "--no-vrxs", "--exclusive"}) {
        ServerProcess help({"--server", flag, "--help"}, folder);
        EXPECT_EQ(help.Wait(), 0) << flag;
        EXPECT_EQ(help.Err(), "") << flag;
    }
    ServerProcess invalid({"--server", "--port=fifty"}, folder);
    EXPECT_EQ(invalid.Wait(), 1);
    EXPECT_EQ(invalid.Err(), "Error: invalid value for --port.\n");

    {
        CoreRadio root;
        coreradio_server_t stored;
        stored.ip_address = "127.0.0.1";
        stored.port = 50123;
        stored.display_name = "Attic";
        stored.user_name = "alice";
        stored.password = "do-not-show-me";
        ASSERT_TRUE(root.SetConfigServerList({stored}));
    }
    ServerProcess list({"--server", "--listdevices"}, folder);
    EXPECT_EQ(list.Wait(), 0);
    // The stored server in its three kinds, and the recording entry.
    EXPECT_THAT(list.Out(), HasSubstr("Found 4 devices\n\n"));
    EXPECT_THAT(list.Out(), HasSubstr("0: Attic (IQ Lite) (host=127.0.0.1;port=50123)\n"));
    EXPECT_THAT(list.Out(), HasSubstr("1: Attic (Compact) (host=127.0.0.1;port=50123)\n"));
    EXPECT_THAT(list.Out() + list.Err(), Not(HasSubstr("do-not-show-me")));
}

TEST_F(ServerProcessTest, AudioAndFullIqClientsHearTheirStationsThroughTheServer) {
    // Two receivers for one client, whatever share of the receiver cap the machine's cores give.
    auto server = StartServer({"--max-receivers=16"});
    ASSERT_NE(server, nullptr);
    // Compact audio is demodulated by the server; full IQ by the client's own receivers.
    for (const CoreRadioDeviceType type : {CoreRadioDeviceTypeNetworkAudio, CoreRadioDeviceTypeNetworkIq}) {
        SCOPED_TRACE(type == CoreRadioDeviceTypeNetworkAudio ? "audio" : "full IQ");
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("NETWORK-Tolvan", type, "host=127.0.0.1;port=" + std::to_string(port), 0,
                                  &handle),
                  0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        veltrix::devicetest::Receivers receivers;
        for (size_t k = 0; k < std::size(kStations); ++k) {
            receiverid_t id = 0;
            ASSERT_TRUE(device->AddReceiver(&id));
            ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
            receivers.captures.push_back(std::make_unique<veltrix::devicetest::AudioCapture>());
            device->GetReceiver(id)->SetAudioCallback(receivers.captures.back().get());
            receivers.ids.push_back(id);
            device->StartReceiver(id);
        }
        // A start puts every receiver at the centre; then each is tuned by its frequency.
        ASSERT_TRUE(device->Start());
        for (size_t k = 0; k < receivers.ids.size(); ++k) {
            ASSERT_TRUE(
                device->SetReceiverTuneOffset(receivers.ids[k], 100'000'000 + int64_t(kStations[k].offset)));
        }
        for (auto& capture : receivers.captures) {
            // Longer than the recording: it starts again at its end, as a front end goes on.
            ASSERT_TRUE(capture->WaitForFrames(size_t(3 * 48000)));
        }
        for (size_t k = 0; k < receivers.ids.size(); ++k) {
            device->GetReceiver(receivers.ids[k])->SetAudioCallback(nullptr);
        }
        EXPECT_TRUE(root.CloseDevice(handle));
        for (size_t k = 0; k < receivers.captures.size(); ++k) {
            SCOPED_TRACE("station " + std::to_string(k + 1));
            const std::vector<float> heard = receivers.captures[k]->Left();
            const auto audio = veltrix::testing::SkipSeconds(heard, 48000.0, 1.0);
            EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), kStations[k].tone,
                        1.0);
            EXPECT_GT(veltrix::testing::ToneLevelDb(audio, 48000.0, kStations[k].tone) -
                          veltrix::testing::ToneLevelDb(audio, 48000.0, kStations[1 - k].tone),
                      30.0);
        }
    }
    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0) << server->Err();
}

// The channel-IQ client demodulates the channel the server cuts at the receiver's frequency; the
// audio client hears what the server's own receiver demodulated. Neither may shift the station a
// second time: off the centre it keeps its pilot, its name and its tone.
TEST_F(ServerProcessTest, AWfmStationComesThroughInStereoWithItsNameAtTheCentreAndOffIt) {
    for (const CoreRadioDeviceType type :
         {CoreRadioDeviceTypeNetworkChannelIq, CoreRadioDeviceTypeNetworkAudio}) {
        for (const double offset : {0.0, 100'000.0}) {
            SCOPED_TRACE((type == CoreRadioDeviceTypeNetworkAudio ? "audio, " : "channel IQ, ") +
                         std::to_string(int(offset)) + " Hz off the centre");
            ExpectWfmChannel(offset, type);
        }
    }
}

void ServerProcessTest::ExpectWfmChannel(double offset, CoreRadioDeviceType type) {
    const std::string wfm = (Home().Path() / "wfm.wav").string();
    veltrix::testing::RdsEncoder rds;
    {
        veltrix::testing::IqWavOptions options;
        options.sampleRate = kRate;
        options.format = veltrix::testing::WavSampleFormat::S16;
        options.centreFrequencyHz = 100'000'000;
        veltrix::testing::SignalGenerator generator(kRate);
        veltrix::testing::WfmStereoOptions stereo;
        stereo.pilotPhase = 0.7;
        veltrix::testing::WfmStereoStation& station =
            veltrix::testing::AddWfmStereo(generator, offset, 0.5, 1000.0, 3000.0, stereo, 0.3);
        rds.ConfigureMpx(kRate, 0.7, 0.04);
        station.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
        generator.AddNoise(-60.0);
        veltrix::testing::WriteIqWav(wfm, options, generator.GenerateComplexT(size_t(kRate * 4)));
    }
    recording = wfm;
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    {
        CoreRadio root;
        uint64_t handle = 0;
        ASSERT_EQ(root.OpenDevice("NETWORK-Tolvan", type, "host=127.0.0.1;port=" + std::to_string(port), 0,
                                  &handle),
                  0u);
        ICoreRadioDevice* device = root.GetDevice(handle);
        ASSERT_NE(device, nullptr);
        veltrix::devicetest::AudioCapture capture;
        veltrix::devicetest::StereoAndName status;
        receiverid_t id = 0;
        ASSERT_TRUE(device->AddReceiver(&id));
        ICoreRadioReceiver* receiver = device->GetReceiver(id);
        receiver->SetAudioCallback(&capture);
        receiver->SetWfmStereoCallback(&status);
        receiver->SetRdsUpdateCallback(&status);
        ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Wfm));
        ASSERT_TRUE(device->SetReceiverBandwidth(id, 200000));
        ASSERT_TRUE(device->SetReceiverRdsDecoderEnable(id, true));
        ASSERT_TRUE(device->SetReceiverAudioWfmStereoEnable(id, true));
        device->StartReceiver(id);
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(device->SetReceiverTuneOffset(id, 100'000'000 + int64_t(offset)));
        const bool named = veltrix::testing::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(status.mutex);
                return status.programService == rds.ExpectedPs() && capture.Frames() > size_t(3 * 48000);
            },
            kProcessTimeout);
        {
            std::lock_guard<std::mutex> lock(status.mutex);
            EXPECT_TRUE(named) << "last name '" << status.programService << "'";
            EXPECT_TRUE(status.stereo);
        }
        receiver->SetAudioCallback(nullptr);
        receiver->SetWfmStereoCallback(nullptr);
        receiver->SetRdsUpdateCallback(nullptr);
        EXPECT_TRUE(root.CloseDevice(handle));
        const std::vector<float> left = capture.Left();
        const auto settled = veltrix::testing::SkipSeconds(left, 48000.0, 1.5);
        const auto report =
            veltrix::testing::ToneSnr(settled, 48000.0, {.bandLowHz = 200.0, .bandHighHz = 5000.0});
        // The left channel's own tone, and the right channel's tone kept out of it. Noise and a
        // close frequency are not asserted: on a loaded machine the sanitizer build falls behind
        // and blocks go missing (then about 7 dB SNR and a tone up to 2 Hz off; over 20 dB and
        // within 1 Hz otherwise).
        EXPECT_NEAR(report.frequencyHz, 1000.0, 5.0) << "the left channel's own tone";
        EXPECT_GT(veltrix::testing::ToneLevelDb(settled, 48000.0, 1000.0) -
                      veltrix::testing::ToneLevelDb(settled, 48000.0, 3000.0),
                  15.0);
    }
    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0) << server->Err();
}

// A client of the test process through its own engine root: one receiver on a station, its audio
// captured, and for a full-IQ client the device's IQ followed on the first station's carrier.
struct GoodClient : ICoreRadioDeviceIqCallback {
    GoodClient(CoreRadioDeviceType kind, size_t tuned) : type(kind), station(tuned) {}

    void Execute(void* samples, uint32_t floatCount) override {
        std::lock_guard<std::mutex> lock(iqMutex);
        carrier.Add(std::span<const complex_t>(static_cast<const complex_t*>(samples), floatCount / 2));
        iqSamples += floatCount / 2;
    }
    uint64_t IqSamples() {
        std::lock_guard<std::mutex> lock(iqMutex);
        return iqSamples;
    }

    CoreRadioDeviceType type;
    size_t station;
    uint64_t handle = 0;
    ICoreRadioDevice* device = nullptr;
    receiverid_t receiver = 0;
    veltrix::devicetest::AudioCapture audio;
    std::mutex iqMutex;
    // 40 ms pieces: whole cycles of the tones' sidebands around the carrier.
    veltrix::testing::TonePhaseTracker carrier{double(kRecordingRate), kStations[0].offset, 0.04, 0.5};
    uint64_t iqSamples = 0;
    // Last, so that it goes first: its threads report to the members above.
    std::unique_ptr<CoreRadio> root;
};

std::string LocalAddress(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The device's open result when the server sent no greeting in time (the source's "no Hello").
constexpr uint32_t kOpenNoGreeting = 105;

// Eight good clients of all three kinds, one of them playing through the sound output, while bad
// ones come and go: garbage, three wrong logins, a full-IQ reader that never reads and a
// slow-loris that sends a frame byte by byte. The bad ones are sent away, a ninth is refused
// while the places are taken, and the good ones lose nothing to them: their streams keep pace
// with the wall clock while the bad ones are there, and their tones and the full-IQ carrier keep
// their phase (but for the odd piece a loaded machine drops) from the first seconds to the last.
TEST_F(ServerProcessTest, EightMixedClientsLoseNothingWhileBadOnesAreSentAwayAndANinthIsRefused) {
    const std::string password = "correct horse battery";
    WriteUsers(R"({"users":[{"user":"alice","password":")" + password +
               R"(","session_limit":0,"idle_limit":0,"id":7}]})");
    // Every client comes from the loopback address here.
    auto server = StartServer({"--max-clients-per-address=8"});
    ASSERT_NE(server, nullptr);
    ASSERT_THAT(server->Out(), HasSubstr("Login: required (1 users)"));
    // Now that the server runs (it never plays sound), one sound output of the test goes to a WAV
    // file at the pace of a sound card; the default one discards.
    Home().RouteAlsaToPacedWavFile({.sampleRate = 48000, .channels = 2, .pcmName = "veltrix_played"});
    const std::string id = "host=127.0.0.1;port=" + std::to_string(port) + ";user=alice;password=" + password;

    std::vector<std::unique_ptr<GoodClient>> clients;
    for (const auto& [type, station] :
         std::vector<std::pair<CoreRadioDeviceType, size_t>>{{CoreRadioDeviceTypeNetworkAudio, 0},
                                                             {CoreRadioDeviceTypeNetworkAudio, 1},
                                                             {CoreRadioDeviceTypeNetworkIq, 1},
                                                             {CoreRadioDeviceTypeNetworkChannelIq, 0},
                                                             {CoreRadioDeviceTypeNetworkAudio, 1},
                                                             {CoreRadioDeviceTypeNetworkAudio, 0},
                                                             {CoreRadioDeviceTypeNetworkAudio, 1},
                                                             {CoreRadioDeviceTypeNetworkChannelIq, 1}}) {
        clients.push_back(std::make_unique<GoodClient>(type, station));
    }
    const auto join = [&](GoodClient& c) {
        c.root = std::make_unique<CoreRadio>();
        // The client waits 5 s for the server's greeting. The sanitizer build of a server already
        // streaming to several clients can take longer than that on a busy machine; there an open
        // refused for want of a greeting is tried again, as a listener would.
        uint32_t opened = c.root->OpenDevice("NETWORK-Tolvan", c.type, id, 0, &c.handle);
        for (int retry = 1; opened == kOpenNoGreeting && retry < veltrix::testing::kTimeoutScale; ++retry) {
            opened = c.root->OpenDevice("NETWORK-Tolvan", c.type, id, 0, &c.handle);
        }
        ASSERT_EQ(opened, 0u);
        c.device = c.root->GetDevice(c.handle);
        ASSERT_NE(c.device, nullptr);
        ASSERT_TRUE(c.device->AddReceiver(&c.receiver));
        ASSERT_TRUE(c.device->SetReceiverDemodulator(c.receiver, ICoreRadioReceiver::Am));
        c.device->GetReceiver(c.receiver)->SetAudioCallback(&c.audio);
        if (&c == clients.front().get()) {
            const int output = veltrix::devicetest::IndexOf(c.root->GetAudioManager()->GetDeviceList(),
                                                            "veltrix_played [ALSA]");
            ASSERT_GT(output, 0);
            ASSERT_TRUE(c.device->SetReceiverAudioOutputDevice(c.receiver, output));
            ASSERT_TRUE(c.device->SetReceiverAudioMute(c.receiver, false));
        }
        if (c.type == CoreRadioDeviceTypeNetworkIq) {
            c.device->SetIqCallback(&c);
            c.device->SetIqCallbackEnabled(true);
        }
        c.device->StartReceiver(c.receiver);
        ASSERT_TRUE(c.device->Start());
        ASSERT_TRUE(
            c.device->SetReceiverTuneOffset(c.receiver, 100'000'000 + int64_t(kStations[c.station].offset)));
        ASSERT_TRUE(c.audio.WaitForFrames(48000 / 2)) << c.audio.Frames() << " frames heard";
    };
    constexpr size_t kFirst = 6;
    for (size_t c = 0; c < kFirst; ++c) {
        SCOPED_TRACE("client " + std::to_string(c + 1));
        join(*clients[c]);
        ASSERT_FALSE(HasFatalFailure());
    }
    // What happened when: the wall clock, and how far each client's audio and the full-IQ stream
    // had come (in seconds). Told with a loss, to see what it came with.
    struct Event {
        std::string what;
        std::chrono::steady_clock::time_point when;
        std::vector<double> at;
    };
    std::vector<Event> events;
    GoodClient& fullIq = *clients[2];
    const size_t kIqStream = clients.size();
    const auto mark = [&](const std::string& what) {
        std::vector<double> at;
        for (auto& c : clients) {
            at.push_back(double(c->audio.Frames()) / 48000.0);
        }
        at.push_back(double(fullIq.IqSamples()) / kRate);
        events.push_back({what, std::chrono::steady_clock::now(), at});
    };
    const auto history = [&](size_t stream) {
        std::ostringstream text;
        for (const Event& e : events) {
            text << "\n  " << e.at[stream] << " s: " << e.what;
        }
        return text.str();
    };
    mark("garbage");
    // Garbage: a header the server refuses at once, or one announcing a frame that never comes
    // (the bytes are read through the session's random mask); either way the connection is
    // closed and its place given back.
    {
        veltrix::testing::TestSocket garbage(port);
        ASSERT_TRUE(garbage.connected);
        ASSERT_TRUE(garbage.SendAll(std::string(4096, '\xA5')));
        while (!garbage.ReceiveSome().empty()) {
        }
        EXPECT_TRUE(server->WaitFor("Client disconnected (" + LocalAddress(garbage.Descriptor()) + ")"));
    }
    mark("wrong logins");
    // Three wrong passwords: each refused, and the third ends the session.
    {
        veltrix::testing::RawClient guesser(port);
        ASSERT_EQ(guesser.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            ASSERT_TRUE(
                guesser.Send(NetworkServerCommand::Login,
                             veltrix::testing::LoginPayload(
                                 "alice", NetworkServerLoginHash::Compute(guesser.hello.nonce, "guess"))));
            EXPECT_EQ(veltrix::testing::FirstWord(guesser.NextOfType(NetworkServerCommand::LoginResponse)),
                      0u)
                << attempt;
        }
        EXPECT_EQ(guesser.NextOfType(NetworkServerCommand::Pong).type, 0u)
            << "closed after the third refusal";
        EXPECT_TRUE(
            server->WaitFor("Client disconnected (" + LocalAddress(guesser.socket.Descriptor()) + ")"));
    }
    // A verified, logged-in client asks for full IQ and never reads again (with a small receive
    // buffer, so that the server's output backs up at once).
    veltrix::testing::RawClient stalled(port, 4096);
    ASSERT_EQ(stalled.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
    ASSERT_TRUE(stalled.Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 5)));
    ASSERT_NE(stalled.NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
    ASSERT_TRUE(stalled.Send(NetworkServerCommand::Login,
                             veltrix::testing::LoginPayload(
                                 "alice", NetworkServerLoginHash::Compute(stalled.hello.nonce, password))));
    ASSERT_EQ(veltrix::testing::FirstWord(stalled.NextOfType(NetworkServerCommand::LoginResponse)), 1u);
    const std::string stalledAddress = LocalAddress(stalled.socket.Descriptor());

    // The slow-loris: a login frame sent a byte a second, its last byte never.
    veltrix::testing::RawClient loris(port);
    ASSERT_EQ(loris.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
    std::vector<uint8_t> frame(128);
    const std::vector<uint8_t> login = veltrix::testing::LoginPayload("alice", std::string(64, 'a'));
    frame.resize(NetworkServerMessage::WriteFrame(static_cast<uint8_t>(NetworkServerCommand::Login),
                                                  login.data(), login.size(), frame.data(), frame.size(),
                                                  loris.hello.sessionKey, loris.hello.sessionMask));
    ASSERT_GT(frame.size(), 4u);
    size_t trickled = 0;
    const auto trickle = [&] {
        if (trickled + 1 < frame.size()) {
            loris.socket.SendAll(std::string(1, char(frame[trickled++])));
        }
    };
    trickle();

    mark("slow-loris");
    // Every place is taken now.
    {
        CoreRadio ninth;
        uint64_t handle = 0;
        EXPECT_NE(ninth.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio, id, 0, &handle), 0u);
        EXPECT_TRUE(server->WaitFor("Connection rejected"));
    }
    ASSERT_TRUE(stalled.Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 1}));
    mark("reader that never reads");

    // The reader that never reads is sent away for being too slow; the slow-loris once it has
    // gone too long without a whole message. It goes on sending a byte at a time until then.
    const std::string lorisGone = "Client disconnected (" + LocalAddress(loris.socket.Descriptor()) + ")";
    const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
    while (!server->WaitFor(lorisGone, 1000ms) && std::chrono::steady_clock::now() < deadline) {
        trickle();
    }
    EXPECT_THAT(server->Out(), HasSubstr(lorisGone));
    EXPECT_LT(trickled + 1, frame.size()) << "the slow-loris was sent away before its frame was complete";
    EXPECT_TRUE(server->WaitFor("Client disconnected (" + stalledAddress + ")"));
    EXPECT_THAT(server->Out(), HasSubstr("Client is too slow. Sending good bye..."));

    mark("bad ones gone");
    // Their places go to the last two good clients.
    for (size_t c = kFirst; c < clients.size(); ++c) {
        SCOPED_TRACE("client " + std::to_string(c + 1));
        join(*clients[c]);
        ASSERT_FALSE(HasFatalFailure());
    }
    mark("all eight");
    // The figures of the load: CPU time against the wall clock while all eight are served.
    const CpuUse serverBefore = CpuUse::Of(server->Pid());
    const CpuUse clientsBefore = CpuUse::Of(getpid());
    const size_t heard = clients.back()->audio.Frames();
    for (auto& c : clients) {
        ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return c->audio.Frames() >= heard + 6 * 48000; },
                                                kProcessTimeout));
    }
    const CpuUse serverAfter = CpuUse::Of(server->Pid());
    const CpuUse clientsAfter = CpuUse::Of(getpid());
    mark("end");
    const double wall =
        std::chrono::duration<double>(events.back().when - events[events.size() - 2].when).count();
    // The cores the server and the clients may run on, and whether they kept all of them busy.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    cpu_set_t serverAllowed;
    CPU_ZERO(&serverAllowed);
    if (sched_getaffinity(server->Pid(), sizeof(serverAllowed), &serverAllowed) == 0) {
        CPU_OR(&allowed, &allowed, &serverAllowed);
    }
    const int cores = std::max(1, CPU_COUNT(&allowed));
    const double busy =
        (serverAfter.process - serverBefore.process + clientsAfter.process - clientsBefore.process) / wall;
    const bool saturated = busy >= 0.9 * cores;
    std::cout << "Over " << wall << " s with eight clients: the server "
              << (serverAfter.process - serverBefore.process) / wall << " cores (busiest thread "
              << serverAfter.BusiestThreadSince(serverBefore) / wall << "), the clients "
              << (clientsAfter.process - clientsBefore.process) / wall << " cores, of " << cores
              << (saturated ? ": every core busy" : "") << std::endl;

    // Packets a compact-audio client dropped itself, its decoder being behind.
    std::ostringstream clientDrops;
    for (auto& c : clients) {
        c->device->GetReceiver(c->receiver)->SetAudioCallback(nullptr);
        c->device->SetIqCallback(nullptr);
        if (const auto* compact =
                dynamic_cast<CoreRadioNetworkAudioReceiver*>(c->device->GetReceiver(c->receiver))) {
            clientDrops << " " << compact->GetDrops().queueFull;
        } else {
            clientDrops << " -";
        }
    }
    // The first client's sound output closes with its root, which finishes the WAV file.
    for (auto& c : clients) {
        c->root.reset();
    }

    // How much of a stream came while the bad clients were there, against the wall clock: a
    // client they held up, or that lost its samples to them, falls behind.
    const auto eventNamed = [&](const std::string& what) {
        return *std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.what == what; });
    };
    const Event& stalling = eventNamed("reader that never reads");
    const Event& gone = eventNamed("bad ones gone");
    const auto keptPace = [&](size_t stream) {
        const double seconds = std::chrono::duration<double>(gone.when - stalling.when).count();
        return (gone.at[stream] - stalling.at[stream]) / seconds;
    };
    // Pieces in which a tone or the carrier lost its phase. On a machine loaded far beyond its
    // cores the sanitizer build drops a piece now and then at any time (about one in a hundred
    // at a load of three times the cores), with or without bad clients: a bound, not zero. A
    // steady loss of blocks or a stalled stream crosses it.
    // Where the server and the eight clients alone keep every core they may use busy (the
    // thread-sanitizer build on two cores), no decoder keeps real time, whatever the bad clients
    // do: there the last two clients, which never met a bad one, lose up to one piece in seven,
    // and a stream keeps little more than half the pace. Those bounds then catch a stalled stream.
    const double mostGlitches = saturated ? 0.3 : 0.05;
    const double leastPace = saturated ? 0.3 : 0.8;
    std::ostringstream glitches;
    for (size_t c = 0; c < clients.size(); ++c) {
        SCOPED_TRACE("client " + std::to_string(c + 1));
        const Station& station = kStations[clients[c]->station];
        const std::vector<float> left = clients[c]->audio.Left();
        // Two seconds for the receiver's AGC to settle.
        const auto audio = veltrix::testing::SkipSeconds(left, 48000.0, 2.0);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), station.tone, 1.0);
        EXPECT_GT(veltrix::testing::ToneLevelDb(audio, 48000.0, station.tone) -
                      veltrix::testing::ToneLevelDb(audio, 48000.0, kStations[1 - clients[c]->station].tone),
                  30.0);
        veltrix::testing::TonePhaseTracker tone(48000.0, station.tone, 0.02);
        tone.Add(audio);
        const std::vector<double> jumps = tone.JumpsOver(0.5);
        glitches << " " << jumps.size() << "/" << tone.Pieces();
        EXPECT_LT(double(jumps.size()), mostGlitches * double(tone.Pieces()))
            << "the tone lost its phase in " << jumps.size() << " of " << tone.Pieces()
            << " pieces, the worst at " << 2.0 + tone.LargestJumpSeconds() << " s" << history(c);
        if (c < kFirst) {
            EXPECT_GT(keptPace(c), leastPace) << history(c);
        }
    }
    {
        std::lock_guard<std::mutex> lock(fullIq.iqMutex);
        const std::vector<double> jumps = fullIq.carrier.JumpsOver(0.5);
        glitches << ", full IQ " << jumps.size() << "/" << fullIq.carrier.Pieces();
        EXPECT_GT(fullIq.carrier.Pieces(), 100u);
        EXPECT_LT(double(jumps.size()), mostGlitches * double(fullIq.carrier.Pieces()))
            << "the full-IQ carrier lost its phase in " << jumps.size() << " of " << fullIq.carrier.Pieces()
            << " pieces, the worst at " << fullIq.carrier.LargestJumpSeconds() << " s" << history(kIqStream);
    }
    EXPECT_GT(keptPace(kIqStream), leastPace) << history(kIqStream);
    std::cout << "Pieces that lost their phase:" << glitches.str()
              << "; audio packets the clients dropped:" << clientDrops.str() << std::endl;

    // What the first client played through the sound output: its own station.
    const std::vector<float> played = veltrix::devicetest::PlayedLeft(Home().ReadAlsaWav());
    ASSERT_GT(played.size(), size_t(5 * 48000));
    const auto sound = veltrix::testing::SkipSeconds(played, 48000.0, 2.0);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(sound, 48000.0, 300.0, 3000.0), kStations[0].tone, 1.0);
    EXPECT_GT(veltrix::testing::ToneLevelDb(sound, 48000.0, kStations[0].tone) -
                  veltrix::testing::ToneLevelDb(sound, 48000.0, kStations[1].tone),
              30.0);

    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0) << server->Err();
}

}  // namespace

namespace serverhardening {

using veltrix::testing::FirstWord;
using veltrix::testing::Frame;
using veltrix::testing::LoginPayload;
using veltrix::testing::RawClient;

constexpr char kPassword[] = "correct horse battery";

std::string OneAccount() {
    return std::string(R"({"users":[{"user":"alice","password":")") + kPassword +
           R"(","session_limit":0,"idle_limit":0,"id":7}]})";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Resident memory of a process, in KiB.
long ResidentKiB(pid_t pid) {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::vector<uint8_t> LoginFrame(const RawClient& client, const std::string& password) {
    return client.Encode(
        NetworkServerCommand::Login,
        LoginPayload("alice", NetworkServerLoginHash::Compute(client.hello.nonce, password)));
}

// The login responses a connection gets before it ends.
std::vector<uint32_t> VerdictsUntilClosed(RawClient& client) {
    std::vector<uint32_t> verdicts;
    for (Frame frame = client.Next(); frame.type != 0; frame = client.Next()) {
        if (frame.type == static_cast<unsigned>(NetworkServerCommand::LoginResponse)) {
            verdicts.push_back(FirstWord(frame));
        }
    }
    return verdicts;
}

// The two guessing attacks on a running server: 45 logins in one write (the right password 41st),
// and a loop that reconnects for three fresh guesses each time. The first gets three checks and is
// closed; the second gets a handful of checks however many connections it makes, and the log
// stays short. The right password still gets in once the address's wait is over.
TEST_F(ServerProcessTest, GuessingIsCutToAFewChecksPerConnectionAndPerAddress) {
    WriteUsers(OneAccount());
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    const auto attackStart = std::chrono::steady_clock::now();
    {
        RawClient burst(port);
        ASSERT_EQ(burst.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        std::string frames;
        for (int k = 1; k <= 45; ++k) {
            const std::vector<uint8_t> frame =
                LoginFrame(burst, k == 41 ? kPassword : "guess" + std::to_string(k));
            frames.append(frame.begin(), frame.end());
        }
        ASSERT_TRUE(burst.socket.SendAll(frames));
        EXPECT_EQ(VerdictsUntilClosed(burst), (std::vector<uint32_t>{0, 0, 0}));
    }

    constexpr int kConnections = 300;
    int refused = 0;
    for (int k = 0; k < kConnections; ++k) {
        // Every connection is logged: the server's output is read as it comes, or a full pipe
        // would stop the server in the middle of a log line.
        server->Poll();
        RawClient guesser(port);
        // Places not yet given back by the connections just left are refused: the next try.
        if (guesser.Next().type != static_cast<unsigned>(NetworkServerCommand::Hello)) {
            ++refused;
            continue;
        }
        std::string frames;
        for (int g = 0; g < 3; ++g) {
            const std::vector<uint8_t> frame = LoginFrame(guesser, "loop" + std::to_string(k * 3 + g));
            frames.append(frame.begin(), frame.end());
        }
        ASSERT_TRUE(guesser.socket.SendAll(frames));
        // One verdict is enough to know the guesses were read; the connection is left at once.
        ASSERT_NE(guesser.NextOfType(NetworkServerCommand::LoginResponse).type, 0u) << k;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - attackStart).count();
    // Once every guessing session has gone the server says how many connection lines it left out,
    // with the count of clients then.
    ASSERT_TRUE(server->WaitFor("line(s) about connections left out; Total number of clients connected = 0"));
    const size_t checked = Count(server->Err(), "Login failed from 127.0.0.1:");
    // Five failures are free, then each check waits 1, 2, 4... s: by T seconds at most log2(T + 1) more.
    const size_t bound = 5 + size_t(std::floor(std::log2(seconds + 1.0))) + 1;
    EXPECT_LE(checked, bound) << "over " << seconds << " s";
    EXPECT_LE(Count(server->Err(), "Login refused from 127.0.0.1:"), 10u) << "the log is paced";
    std::cout << "[ figures  ] " << ((kConnections - refused) * 3 + 45) << " guesses sent over "
              << kConnections - refused + 1 << " connections in " << seconds
              << " s; passwords checked: " << checked << std::endl;

    // The right password on a fresh connection, once the wait is over.
    bool in = false;
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            server->Poll();
            RawClient rightful(port);
            if (rightful.Next().type != static_cast<unsigned>(NetworkServerCommand::Hello)) {
                return false;
            }
            const std::vector<uint8_t> frame = LoginFrame(rightful, kPassword);
            rightful.socket.SendAll(std::string(frame.begin(), frame.end()));
            in = FirstWord(rightful.NextOfType(NetworkServerCommand::LoginResponse)) == 1u;
            return in;
        },
        kProcessTimeout))
        << server->Err().substr(server->Err().size() > 3000 ? server->Err().size() - 3000 : 0);
    EXPECT_EQ(Count(server->Err(), "Login failed from 127.0.0.1:"), checked)
        << "no password was checked while the address waited";
    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0);
    EXPECT_THAT(server->Out() + server->Err(), Not(HasSubstr(kPassword)));
}

// Only a missing users.cfg means no accounts: whatever else stands there and gives no account
// stops the start with status 1, naming the file and what is wrong with it.
TEST_F(ServerProcessTest, AUsersCfgThatGivesNoAccountStopsTheStartNamingTheEntry) {
    const fs::path users = folder / "users.cfg";
    const fs::path elsewhere = Home().Path() / "accounts.json";
    std::ofstream(elsewhere) << OneAccount();
    chmod(elsewhere.c_str(), 0600);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;  // empty: the server starts with one account
    };
    const auto write = [&](const std::string& text) { return [&, text] { WriteUsers(text); }; };
    const std::vector<Case> cases{
        {"account lacking a member",
         write(R"({"users":[{"user":"alice","password":"x","session_limit":0,"id":7}]})"),
         "users.cfg cannot be read: entry 1 (\"alice\") has no \"idle_limit\""},
        {"empty document", write("{}"), "users.cfg cannot be read: it has no \"users\" list"},
        {"list under Users", write(R"({"Users":[]})"), "users.cfg cannot be read: it has no \"users\" list"},
        {"dangling link", [&] { fs::create_symlink(Home().Path() / "gone.json", users); },
         "users.cfg cannot be read: it is a link to a file that does not exist"},
        {"name longer than 16 bytes",
         write(
             R"({"users":[{"user":"a-name-of-17-byte","password":"x","session_limit":0,"idle_limit":0,"id":7}]})"),
         "users.cfg cannot be read: entry 1 (\"a-name-of-17-byte\"): the user name is longer than 16 bytes"},
        {"folder", [&] { fs::create_directory(users); },
         "users.cfg cannot be read: it is a folder, not a file"},
        {"200 MB file",
         [&] {
             std::ofstream out(users);
             out << R"({"users":[)";
             out.seekp(200 * 1000 * 1000);
             out << "]}";
         },
         "users.cfg cannot be read: it is larger than 1024 KiB"},
        {"link to a valid file", [&] { fs::create_symlink(elsewhere, users); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(users);
        c.make();
        const uint16_t chosen = FreePort();
        ServerProcess server(
            {"--server", "--iqfile=" + recording, "--ip=127.0.0.1", "--port=" + std::to_string(chosen)},
            folder);
        if (c.error.empty()) {
            ASSERT_TRUE(server.WaitFor("Press CTRL-C to stop the server")) << server.Err();
            EXPECT_THAT(server.Out(), HasSubstr("\nLogin: required (1 users)\n"));
            EXPECT_EQ(server.StopWhenIdle(SIGTERM), 0);
            continue;
        }
        EXPECT_EQ(server.Wait(), 1);
        EXPECT_THAT(server.Err(), HasSubstr("Failed to start server: " + c.error)) << server.Err();
        EXPECT_THAT(server.Err(), Not(HasSubstr("unexpected engine failure")));
        EXPECT_THAT(server.Out(), Not(HasSubstr("Login: not required")));
        EXPECT_FALSE(Listens(chosen));
    }
}

// What keeps the server from starting ends the process with status 1 and says which key file or
// port is at fault.
TEST_F(ServerProcessTest, StartFailuresEndWithStatusOneNamingTheKeyFileOrThePort) {
    const fs::path settings = Home().Path() / ".veltrix";
    const fs::path key = settings / "server-key.pem";
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof(address);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string taken = std::to_string(ntohs(address.sin_port));

    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::string iq = "--iqfile=" + recording;
    const std::vector<Case> cases{
        {"port in use",
         [] {},
         {iq, "--ip=127.0.0.1", "--port=" + taken},
         "Failed to start server: cannot listen on port " + taken + " of 127.0.0.1"},
        {"garbage key",
         [&] {
             fs::create_directories(settings);
             std::ofstream(key) << "not a key";
         },
         {iq, "--ip=127.0.0.1"},
         "Failed to initialise server: the server key " + key.string() +
             " cannot be read or holds no private key"},
        {"settings folder that cannot be written",
         [&] {
             fs::remove_all(settings);
             std::ofstream(settings) << "a file where the folder should be";
         },
         {iq, "--ip=127.0.0.1"},
         "Failed to initialise server: the server key " + key.string() + " cannot be made in"},
        {"recording missing",
         [&] { fs::remove_all(settings); },
         {"--iqfile=" + (Home().Path() / "none.wav").string(), "--ip=127.0.0.1"},
         "Cannot serve recording " + (Home().Path() / "none.wav").string() + ": no such file\n"},
        {"not a recording",
         [&] { std::ofstream(Home().Path() / "notes.wav") << "a shopping list\n"; },
         {"--iqfile=" + (Home().Path() / "notes.wav").string(), "--ip=127.0.0.1"},
         "Cannot serve recording " + (Home().Path() / "notes.wav").string() + ": not a WAV IQ file\n"},
        {"recording under a second",
         [&] {
             veltrix::testing::IqWavOptions options;
             options.sampleRate = 250000;
             veltrix::testing::WriteIqWav((Home().Path() / "short.wav").string(), options,
                                          std::vector<complex_t>(200000, complex_t{0.1f, 0.0f}));
         },
         {"--iqfile=" + (Home().Path() / "short.wav").string(), "--ip=127.0.0.1"},
         "Cannot serve recording " + (Home().Path() / "short.wav").string() + ": shorter than one second\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::vector<std::string> arguments{"--server"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        if (c.arguments.size() == 2) {
            arguments.push_back("--port=" + std::to_string(FreePort()));
        }
        ServerProcess server(arguments, folder);
        EXPECT_EQ(server.Wait(), 1) << server.Out() << server.Err();
        EXPECT_THAT(server.Err(), HasSubstr(c.error));
        EXPECT_THAT(server.Out(), Not(HasSubstr("Server started")));
        if (std::string(c.name).find("recording") != std::string::npos) {
            // One line that names the file and its fault, and nothing that says the server listens.
            EXPECT_EQ(server.Err(), c.error);
            EXPECT_THAT(server.Out(), Not(HasSubstr("Listening")));
        }
    }
    close(holder);
}

// The fingerprint is the private key's: a public file that holds garbage or another key's half is
// written again from the private key, and a private key others can read is warned about.
TEST_F(ServerProcessTest, TheFingerprintComesFromThePrivateKey) {
    const fs::path settings = Home().Path() / ".veltrix";
    const fs::path publicFile = settings / "server-key.pub.pem";
    const auto fingerprintShown = [](const std::string& out) {
        const size_t at = out.find("Server key: ");
        return at == std::string::npos ? std::string{}
                                       : out.substr(at + 12, out.find(' ', at + 12) - at - 12);
    };
    std::string own;
    {
        auto first = StartServer();
        ASSERT_NE(first, nullptr);
        own = fingerprintShown(first->Out());
        EXPECT_EQ(own, NetworkServerClientKeys::Fingerprint(ReadFile(publicFile)));
        EXPECT_EQ(first->StopWhenIdle(SIGTERM), 0);
    }
    ASSERT_THAT(own, ::testing::StartsWith("SHA256:"));
    NetworkServerClientKeys other(Home().Path() / "other");
    ASSERT_FALSE(other.RecoverPr().empty());
    const std::string otherKey = other.RecoverPu();
    ASSERT_FALSE(otherKey.empty());
    for (const std::string& wrong : {std::string("garbage"), otherKey}) {
        SCOPED_TRACE(wrong.size());
        std::ofstream(publicFile, std::ios::trunc) << wrong;
        auto server = StartServer();
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(fingerprintShown(server->Out()), own);
        EXPECT_THAT(server->Err(), HasSubstr("did not hold the public half of"));
        EXPECT_EQ(NetworkServerClientKeys::Fingerprint(ReadFile(publicFile)), own) << "written again";
        EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
    }
    chmod((settings / "server-key.pem").c_str(), 0644);
    auto open = StartServer();
    ASSERT_NE(open, nullptr);
    EXPECT_THAT(open->Err(), HasSubstr("server-key.pem can be read by other users"));
    EXPECT_THAT(open->Err(), Not(HasSubstr("did not hold")));
    EXPECT_EQ(open->StopWhenIdle(SIGTERM), 0);
}

// A connection that asks for the challenge to be signed over and over gets a few signatures; idle
// sessions that only ping cost the server little memory each.
TEST_F(ServerProcessTest, AChallengeFloodGetsAFewSignaturesAndIdleSessionsCostLittle) {
    auto server = StartServer({"--max-clients-per-address=8"});
    ASSERT_NE(server, nullptr);
    {
        RawClient flooder(port);
        ASSERT_EQ(flooder.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        const std::vector<uint8_t> frame =
            flooder.Encode(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 1));
        const std::vector<uint8_t> stamp{1, 2, 3, 4, 5, 6, 7, 8};
        const std::vector<uint8_t> ping = flooder.Encode(NetworkServerCommand::Ping, stamp);
        // Batches of challenges, each followed by a ping whose answer paces the next batch: as
        // fast as the server answers, and never faster than it reads.
        std::string batch;
        for (int k = 0; k < 50; ++k) {
            batch.append(frame.begin(), frame.end());
        }
        batch.append(ping.begin(), ping.end());
        const CpuUse before = CpuUse::Of(server->Pid());
        const auto start = std::chrono::steady_clock::now();
        size_t sent = 0;
        size_t signatures = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            ASSERT_TRUE(flooder.socket.SendAll(batch));
            sent += 50;
            for (Frame f = flooder.Next(); f.type != static_cast<unsigned>(NetworkServerCommand::Pong);
                 f = flooder.Next()) {
                ASSERT_NE(f.type, 0u) << "the flooding session is not ended";
                signatures += f.type == static_cast<unsigned>(NetworkServerCommand::AuthResponse) ? 1 : 0;
            }
        }
        const double cpu = CpuUse::Of(server->Pid()).process - before.process;
        EXPECT_LE(signatures, 3u) << "of " << sent;
        std::cout << "[ figures  ] challenge flood: " << sent << " requests in 5 s, " << signatures
                  << " signatures, server CPU " << cpu << " s" << std::endl;
    }
    ASSERT_TRUE(server->WaitIdle());

    // Eight idle sessions (the most the server takes), each pinging forty times.
    const long before = ResidentKiB(server->Pid());
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int k = 0; k < 8; ++k) {
        idle.push_back(std::make_unique<RawClient>(port));
        ASSERT_EQ(idle.back()->Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
    }
    for (int p = 0; p < 40; ++p) {
        for (auto& client : idle) {
            ASSERT_TRUE(client->Send(NetworkServerCommand::Ping, {1, 2, 3, 4, 5, 6, 7, uint8_t(p)}));
        }
        for (auto& client : idle) {
            ASSERT_NE(client->NextOfType(NetworkServerCommand::Pong).type, 0u);
        }
    }
    const long after = ResidentKiB(server->Pid());
    const double perSession = double(after - before) / 8.0 / 1024.0;
#if !defined(__SANITIZE_THREAD__)
    // ThreadSanitizer keeps shadow memory and a history for every thread and allocation, more than
    // doubling what a session costs; the figure is still printed there.
    EXPECT_LT(perSession, 1.0) << "MB resident per idle session";
#endif
    std::cout << "[ figures  ] resident per idle session: " << perSession << " MB" << std::endl;
    idle.clear();
    EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
}

TEST_F(ServerProcessTest, MaxClientsZeroServesEightOfEighty) {
    auto server = StartServer({"--max-clients=0", "--max-clients-per-address=8"});
    ASSERT_NE(server, nullptr);
    std::vector<std::unique_ptr<RawClient>> clients;
    size_t served = 0;
    for (int k = 0; k < 80; ++k) {
        clients.push_back(std::make_unique<RawClient>(port));
        served += clients.back()->Next().type == static_cast<unsigned>(NetworkServerCommand::Hello) ? 1 : 0;
    }
    EXPECT_EQ(served, 8u);
    clients.clear();
    // The refusals beyond the first few are counted rather than written, once they are over.
    const std::string summary = " line(s) about connections left out; ";
    ASSERT_TRUE(server->WaitFor(summary));
    EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
    const size_t at = server->Out().find(summary);
    const size_t start = server->Out().rfind(": ", at) + 2;
    const size_t leftOut = std::stoul(server->Out().substr(start, at - start));
    EXPECT_EQ(Count(server->Out(), "Connection rejected") + leftOut, 72u);
}

}  // namespace serverhardening

namespace servercrowd {

using serverhardening::Count;
using serverhardening::OneAccount;
using serverhardening::ResidentKiB;
using veltrix::testing::Frame;
using veltrix::testing::RawClient;

int ThreadsOf(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        ++n;
    }
    return n;
}

// The last two cores this process may use: the server is kept to them.
std::string TwoCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::vector<int> usable;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &cpus)) {
            usable.push_back(c);
        }
    }
    if (usable.size() < 2) {
        return {};
    }
    return std::to_string(usable[usable.size() - 2]) + "," + std::to_string(usable.back());
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (const uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(uint8_t(w >> shift));
        }
    }
    return bytes;
}

// When each piece of a receiver's audio arrived, and how long it was.
class TimedCapture : public ICoreRadioReceiverAudioCallback {
public:
    void Execute(uint64_t, void*, uint32_t floatCount, bool) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _frames += floatCount / 2;
        _pieces.emplace_back(std::chrono::steady_clock::now(), _frames);
        _changed.notify_all();
    }
    bool WaitForFrames(size_t frames) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, kProcessTimeout, [&] { return _frames >= frames; });
    }
    size_t Frames() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _frames;
    }
    // Frames per two-second window from `from` on, for as many whole windows as were heard.
    std::vector<size_t> FramesPerWindow(std::chrono::steady_clock::time_point from) {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<size_t> windows;
        size_t before = 0;
        for (const auto& [at, total] : _pieces) {
            if (at >= from) {
                const auto k = size_t((at - from) / std::chrono::seconds(2));
                windows.resize(std::max(windows.size(), k + 1), 0);
                windows[k] += total - before;
            }
            before = total;
        }
        // The last window is still filling.
        if (!windows.empty()) {
            windows.pop_back();
        }
        return windows;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    size_t _frames = 0;
    std::vector<std::pair<std::chrono::steady_clock::time_point, size_t>> _pieces;
};

// The number of sessions on the server, as its information tells the listener.
struct SessionCount : ICoreRadioDeviceRemoteInformationCallback {
    void Execute(uint32_t connectedClients, uint32_t, uint32_t, int) override { count = connectedClients; }
    std::atomic<uint32_t> count{0};
};

// A session of the crowd: answered the challenge (so that it is not idle), then asks for every
// receiver it can, wide FM with a full-width display each, and reads all the server sends.
struct CrowdSession {
    explicit CrowdSession(uint16_t port) : client(port) {}
    ~CrowdSession() { Leave(); }

    bool Join() {
        if (client.Next().type != static_cast<unsigned>(NetworkServerCommand::Hello)) {
            return false;
        }
        client.Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 5));
        if (client.NextOfType(NetworkServerCommand::AuthResponse).type == 0) {
            return false;
        }
        for (uint32_t id = 1; id <= 64; ++id) {
            client.Send(NetworkServerCommand::AddReceiver, Words({id}));
            client.Send(NetworkServerCommand::SetReceiverDemodulator, Words({id, 5}));
            client.Send(NetworkServerCommand::SetMainDisplayWidth, Words({id, 4096}));
            client.Send(NetworkServerCommand::SetReceiverState, Words({id, 1}));
        }
        reader = std::thread([this] {
            while (!client.socket.ReceiveSome().empty()) {
            }
        });
        return true;
    }

    void Leave() {
        if (reader.joinable()) {
            shutdown(client.socket.Descriptor(), SHUT_RDWR);
            reader.join();
        }
    }

    RawClient client;
    std::thread reader;
};

// Four anonymous sessions ask for all the receivers they can while one listener listens, the
// server kept to two cores. The cap fits those cores and each session beyond its share is refused,
// so the listener hears every two seconds of audio in real time; once the crowd has gone the
// server is back to its threads, and after a second visit to the heap it used before that visit.
TEST_F(ServerProcessTest, ACrowdAskingForEveryReceiverLeavesTheListenerInRealTimeAndTakesItsCostAway) {
    const std::string cores = TwoCores();
    if (cores.empty()) {
        GTEST_SKIP() << "fewer than two cores";
    }
    // What the server keeps is told by the heap probe (testing/tools/HeapProbe.cpp), loaded into
    // it ahead of the sanitizer's runtime.
    const fs::path heapProbe = folder / "heap-in-use.txt";
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string asan = std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
    // All five sessions come from loopback: the per-address share is lifted.
    auto server = StartServer({"--max-clients-per-address=8"}, {{"VELTRIX_SERVER_PROCESS_CPUS", cores},
                                                                {"ASAN_OPTIONS", asan},
                                                                {"LD_PRELOAD", VELTRIX_HEAP_PROBE},
                                                                {"VELTRIX_HEAP_PROBE", heapProbe.string()}});
    ASSERT_NE(server, nullptr);
    EXPECT_THAT(server->Out(), HasSubstr("Maximum number of receivers: 8 (4 for each of 2 usable core(s))"));

    CoreRadio root;
    uint64_t handle = 0;
    ASSERT_EQ(root.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio,
                              "host=127.0.0.1;port=" + std::to_string(port), 0, &handle),
              0u);
    ICoreRadioDevice* device = root.GetDevice(handle);
    ASSERT_NE(device, nullptr);
    TimedCapture listener;
    receiverid_t id = 0;
    ASSERT_TRUE(device->AddReceiver(&id));
    ASSERT_TRUE(device->SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
    device->GetReceiver(id)->SetAudioCallback(&listener);
    SessionCount sessions;
    device->SetRemoteInformationCallback(&sessions);
    device->StartReceiver(id);
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(device->SetReceiverTuneOffset(id, 100'000'000 + int64_t(kStations[0].offset)));
    ASSERT_TRUE(listener.WaitForFrames(2 * 48000));
    const int threadsBefore = ThreadsOf(server->Pid());
    // A session that only hears the hello ends, and the server trims its heap after it: the bytes
    // in use that the probe wrote then.
    const auto heapInUse = [&]() -> size_t {
        const auto written = [&] {
            std::istringstream lines(ReadFile(heapProbe));
            std::vector<size_t> figures;
            for (std::string line; std::getline(lines, line);) {
                figures.push_back(std::stoull(line));
            }
            return figures;
        };
        const size_t before = written().size();
        {
            RawClient hello(port);
            if (hello.Next().type != static_cast<unsigned>(NetworkServerCommand::Hello)) {
                return 0;
            }
        }
        if (!veltrix::testing::WaitUntil([&] { return written().size() > before; }, kProcessTimeout)) {
            return 0;
        }
        return written().back();
    };
    const auto threadsBack = [&] {
        return veltrix::testing::WaitUntil(
            [&] { return ThreadsOf(server->Pid()) <= threadsBefore + threadsBefore / 10; }, kProcessTimeout);
    };

    // The crowd comes twice. Its first visit pays what stays by design (the transforms planned for
    // wide FM's sizes, for one); the second must leave nothing behind.
    const auto crowdFrom = std::chrono::steady_clock::now();
    size_t heapBefore = 0;
    size_t heapWithCrowd = 0;
    long residentBefore = 0;
    int threadsWithCrowd = 0;
    long residentWithCrowd = 0;
    for (int visit = 1; visit <= 2; ++visit) {
        {
            std::vector<std::unique_ptr<CrowdSession>> crowd;
            for (int k = 0; k < 4; ++k) {
                crowd.push_back(std::make_unique<CrowdSession>(port));
                ASSERT_TRUE(crowd.back()->Join()) << "visit " << visit << ", crowd session " << k + 1;
            }
            // Twelve seconds of the listener's audio with the crowd there.
            const size_t heard = listener.Frames();
            ASSERT_TRUE(listener.WaitForFrames(heard + 12 * 48000));
            threadsWithCrowd = ThreadsOf(server->Pid());
            residentWithCrowd = ResidentKiB(server->Pid());
            heapWithCrowd = heapInUse();
        }
        // The crowd's sessions end and their threads are joined.
        ASSERT_TRUE(veltrix::testing::WaitUntil([&] { return sessions.count == 1; }, kProcessTimeout))
            << "visit " << visit << ": " << sessions.count << " sessions on the server";
        EXPECT_TRUE(threadsBack()) << "visit " << visit << ": " << ThreadsOf(server->Pid()) << " threads, "
                                   << threadsBefore << " before";
        if (visit == 1) {
            heapBefore = heapInUse();
            ASSERT_GT(heapBefore, 0u) << "no figure from the heap probe";
            residentBefore = ResidentKiB(server->Pid());
        }
    }
    const size_t heapAfter = heapInUse();
    const std::vector<size_t> windows = listener.FramesPerWindow(crowdFrom);
    ASSERT_GE(windows.size(), 8u);
    size_t worst = windows.front();
    for (size_t w = 0; w < windows.size(); ++w) {
        worst = std::min(worst, windows[w]);
#if !defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's build runs the server several times slower: two cores cannot carry
        // five sessions in real time there, and the figure is only printed.
        EXPECT_GE(windows[w], size_t(0.95 * 2 * 48000)) << "window " << w + 1 << " of " << windows.size();
#endif
    }
    std::cout << "[ figures  ] crowd on 2 cores: listener's worst 2-s window " << worst
              << " of 96000 frames (" << 100.0 * double(worst) / 96000.0
              << " %); second visit: server threads " << threadsBefore << " -> " << threadsWithCrowd << " -> "
              << ThreadsOf(server->Pid()) << ", heap in use " << heapBefore / 1024 << " -> "
              << heapWithCrowd / 1024 << " -> " << heapAfter / 1024 << " KiB (resident "
              << residentBefore / 1024 << " -> " << residentWithCrowd / 1024 << " -> "
              << ResidentKiB(server->Pid()) / 1024 << " MB)" << std::endl;
    // The resident figure is only printed: the C library keeps what a session's threads freed in
    // their arenas and the sanitizers keep it in their pools, a few megabytes to tens of them.
    ASSERT_GT(heapWithCrowd, heapBefore) << "no figure from the heap probe with the crowd there";
    ASSERT_GT(heapAfter, 0u) << "no figure from the heap probe";
    EXPECT_LE(heapAfter, heapBefore + (heapWithCrowd - heapBefore) / 10)
        << "bytes in use after the second visit, " << heapBefore << " after the first and " << heapWithCrowd
        << " with the crowd there";

    device->SetRemoteInformationCallback(nullptr);
    device->GetReceiver(id)->SetAudioCallback(nullptr);
    EXPECT_TRUE(root.CloseDevice(handle));
    EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
}

}  // namespace servercrowd
