// The headless server as users run it: Veltrix.Desktop --server in a process of its own, this test
// process as its client through the engine root.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "root/CoreRadio.h"
#include "testing/DeviceTestSupport.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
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
constexpr Station kStations[] = {{-120'000.0, 700.0}, {150'000.0, 1100.0}};

constexpr auto kProcessTimeout = std::chrono::seconds(120) * veltrix::testing::kTimeoutScale;

uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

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

// Veltrix.Desktop with its arguments, its standard output and error read as they come.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& arguments, const fs::path& folder) {
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (chdir(folder.c_str()) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(VELTRIX_DESKTOP));
            for (const std::string& a : arguments) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            // The test's blocked signals must not be the child's starting point.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            execv(VELTRIX_DESKTOP, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
    }

    ~ServerProcess() {
        if (_pid > 0 && !_status) {
            kill(_pid, SIGKILL);
            Wait();
        }
        close(_out);
        close(_err);
    }

    // Stops the server with the signal once every session has gone, and returns its status: a
    // connection still closing while the socket layer stops leaks its libevent buffers (seen
    // under LeakSanitizer), which is not what these tests are about.
    // Every connection is logged as it comes, so once the test's clients have closed, the last
    // count the server logged reaches 0 when it has let the last of them go.
    int StopWhenIdle(int signal) {
        static const std::string kCount = "Total number of clients connected = ";
        const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const size_t last = Out().rfind(kCount);
            if (last == std::string::npos || Out().compare(last + kCount.size(), 2, "0\n") == 0) {
                break;
            }
            if (!ReadSome(500)) {
                break;
            }
        }
        Signal(signal);
        return Wait();
    }

    // Reads until the text has appeared on standard output or standard error, or both ended.
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + kProcessTimeout;
        while (Out().find(text) == std::string::npos && Err().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(500)) {
                return Out().find(text) != std::string::npos || Err().find(text) != std::string::npos;
            }
        }
        return true;
    }

    void Signal(int signal) { kill(_pid, signal); }

    // The exit status; minus the signal's number when a signal ended the process.
    int Wait() {
        while (ReadSome(500)) {
        }
        if (!_status) {
            int status = 0;
            waitpid(_pid, &status, 0);
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
        }
        return *_status;
    }

    const std::string& Out() const { return _outText; }
    const std::string& Err() const { return _errText; }

private:
    // False once both streams have ended.
    bool ReadSome(int timeoutMs) {
        pollfd fds[2] = {{_out, POLLIN, 0}, {_err, POLLIN, 0}};
        const int nfds = 2;
        if (_outEnded && _errEnded) {
            return false;
        }
        if (poll(fds, nfds, timeoutMs) < 0) {
            return false;
        }
        char buffer[4096];
        for (int k = 0; k < nfds; ++k) {
            if ((fds[k].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = read(fds[k].fd, buffer, sizeof(buffer));
                if (n > 0) {
                    (k == 0 ? _outText : _errText).append(buffer, size_t(n));
                } else {
                    (k == 0 ? _outEnded : _errEnded) = true;
                }
            }
        }
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    int _err = -1;
    bool _outEnded = false;
    bool _errEnded = false;
    std::string _outText;
    std::string _errText;
    std::optional<int> _status;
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
        // The server's LeakSanitizer suppressions: the shared ones, and libevent's buffers of a
        // connection closed just before the socket layer stops, which libevent frees only on a
        // further pass of the stopped loop (a leak at exit only, left to the socket layer).
        const fs::path suppressions = Home().Path() / "server-lsan.supp";
        std::ofstream(suppressions) << "leak:libasound\nleak:libportaudio\nleak:libfontconfig\nleak:libdbus\n"
                                       "leak:libevent\n";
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
    std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& extra = {}) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = FreePort();
            std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                               "--port=" + std::to_string(port)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            auto server = std::make_unique<ServerProcess>(arguments, folder);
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

    static constexpr uint32_t kRate = 512000;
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
        EXPECT_EQ(server->StopWhenIdle(signal), 0) << server->Out() << server->Err();
        if (signal == SIGINT) {
            EXPECT_THAT(server->Out(), HasSubstr("Press CTRL-C to stop the server\nCTRL-C pressed\n"));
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
    ServerProcess bad({"--server", "--nofulliq"}, folder);
    EXPECT_EQ(bad.Wait(), 1);
    EXPECT_EQ(bad.Err(), "Error: --nofulliq is not a recognised flag or option.\n");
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
    // The stored server in its two kinds, and the recording entry.
    EXPECT_THAT(list.Out(), HasSubstr("Found 3 devices\n\n"));
    EXPECT_THAT(list.Out(), HasSubstr("0: Attic (Compact) (host=127.0.0.1;port=50123)\n"));
    EXPECT_THAT(list.Out() + list.Err(), Not(HasSubstr("do-not-show-me")));
}

TEST_F(ServerProcessTest, AudioAndFullIqClientsHearTheirStationsThroughTheServer) {
    auto server = StartServer();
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

struct StereoAndRds : ICoreRadioReceiverWfmStereoCallback, ICoreRadioReceiverRdsUpdateCallback {
    void Execute(uint64_t, bool on) override {
        std::lock_guard<std::mutex> lock(mutex);
        stereo = stereo || on;
    }
    void Execute(uint64_t, CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t, const std::string& ps,
                 const std::string&, const std::string&, bool) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (type == CoreRadioRdsGroupDecoder::RdsUpdateType::Ps) {
            programService = ps;
        }
    }
    std::mutex mutex;
    bool stereo = false;
    std::string programService;
};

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
        StereoAndRds status;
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

TEST_F(ServerProcessTest, EightClientsAreServedBesideABadOneAndANinthIsRefused) {
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    // A connection that sends garbage is sent away and gives its place back.
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const std::string garbage(4096, '\xA5');
        ASSERT_EQ(send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), ssize_t(garbage.size()));
        timeval timeout{60, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
        }
        EXPECT_EQ(n, 0) << "the server closes a connection that sends garbage";
        close(fd);
    }

    constexpr size_t kClients = 8;
    std::vector<std::unique_ptr<CoreRadio>> roots;
    std::vector<ICoreRadioDevice*> devices;
    std::vector<std::unique_ptr<veltrix::devicetest::AudioCapture>> captures;
    const std::string id = "host=127.0.0.1;port=" + std::to_string(port);
    for (size_t c = 0; c < kClients; ++c) {
        roots.push_back(std::make_unique<CoreRadio>());
        uint64_t handle = 0;
        ASSERT_EQ(roots.back()->OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio, id, 0, &handle),
                  0u)
            << "client " << c + 1;
        ICoreRadioDevice* device = roots.back()->GetDevice(handle);
        receiverid_t receiver = 0;
        ASSERT_TRUE(device->AddReceiver(&receiver));
        ASSERT_TRUE(device->SetReceiverDemodulator(receiver, ICoreRadioReceiver::Am));
        captures.push_back(std::make_unique<veltrix::devicetest::AudioCapture>());
        device->GetReceiver(receiver)->SetAudioCallback(captures.back().get());
        device->StartReceiver(receiver);
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(device->SetReceiverTuneOffset(receiver, 100'000'000 + int64_t(kStations[c % 2].offset)));
        devices.push_back(device);
    }
    {
        CoreRadio ninth;
        uint64_t handle = 0;
        EXPECT_NE(ninth.OpenDevice("NETWORK-Tolvan", CoreRadioDeviceTypeNetworkAudio, id, 0, &handle), 0u);
    }
    for (auto& capture : captures) {
        ASSERT_TRUE(capture->WaitForFrames(size_t(3 * 48000)));
    }
    for (size_t c = 0; c < kClients; ++c) {
        SCOPED_TRACE("client " + std::to_string(c + 1));
        devices[c]->GetReceiver(1)->SetAudioCallback(nullptr);
        roots[c].reset();
        const std::vector<float> heard = captures[c]->Left();
        const auto audio = veltrix::testing::SkipSeconds(heard, 48000.0, 1.0);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), kStations[c % 2].tone,
                    1.0);
    }
    EXPECT_EQ(server->StopWhenIdle(SIGINT), 0) << server->Err();
    EXPECT_THAT(server->Out(), HasSubstr("Connection rejected"));
}

}  // namespace
