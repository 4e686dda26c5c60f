// The headless server under attack from outside, as Veltrix.Desktop --server runs it: password
// guessing from one address and from many, under one name and under many, a flood of connections,
// and one address trying to hold every place. Clients come from their own source addresses within
// 127.0.0.0/8, as they would from other machines.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "server/LoginBackoff.h"
#include "testing/FreePort.h"
#include "testing/ProtocolTestClient.h"
#include "testing/ServerProcess.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

namespace {

using ::testing::HasSubstr;
using veltrix::testing::FirstWord;
using veltrix::testing::LoginPayload;
using veltrix::testing::RawClient;
using veltrix::testing::ServerProcess;
using veltrix::testing::TestSocket;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kHello = static_cast<unsigned>(NetworkServerCommand::Hello);

struct Account {
    const char* name;
    const char* password;
};
// carol listens throughout; bob is the member who logs in between the guesses at alice.
constexpr Account kAlice{"alice", "correct horse battery"};
constexpr Account kBob{"bob", "another long one"};
constexpr Account kCarol{"carol", "carol's own"};
constexpr Account kDave{"dave", "dave's own"};

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The lines the server wrote after its start-up.
size_t LinesAfterStart(const ServerProcess& server) {
    static const std::string kStarted = "Press CTRL-C to stop the server\n";
    const size_t started = server.Out().find(kStarted);
    const size_t out = started == std::string::npos ? 0 : started + kStarted.size();
    const auto lines = [](auto from, auto to) { return size_t(std::count(from, to, '\n')); };
    // Standard error holds nothing from the start-up but its warnings.
    return lines(server.Out().begin() + std::ptrdiff_t(out), server.Out().end()) +
           lines(server.Err().begin(), server.Err().end()) - Count(server.Err(), "Warning: ");
}

// The counts the connection lines left out, as the server tells them.
uint64_t ConnectionLinesLeftOut(const std::string& out) {
    uint64_t total = 0;
    for (const char* marker : {" similar line(s) left out\n", " line(s) about connections left out;"}) {
        for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
            const size_t start = out.rfind(": ", at);
            total += std::stoull(out.substr(start + 2, at - start - 2));
        }
    }
    return total;
}

struct Logins {
    uint64_t checked = 0;
    uint64_t right = 0;
    uint64_t refused = 0;
};

// The figures the server gives when it stops.
std::optional<Logins> LoginFigures(const std::string& out) {
    const size_t at = out.find("Logins: ");
    Logins logins;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "Logins: %" SCNu64 " password(s) checked, %" SCNu64 " right; %" SCNu64,
                    &logins.checked, &logins.right, &logins.refused) != 3) {
        return std::nullopt;
    }
    return logins;
}

std::string LoginFrames(const RawClient& client,
                        const std::vector<std::pair<std::string, std::string>>& logins) {
    std::string frames;
    for (const auto& [user, password] : logins) {
        const std::string hash = NetworkServerLoginHash::Compute(client.hello.nonce, password);
        const std::vector<uint8_t> frame =
            client.Encode(NetworkServerCommand::Login, LoginPayload(user, hash));
        frames.append(frame.begin(), frame.end());
    }
    return frames;
}

// Closed with a reset, as a flood would: no TIME_WAIT is left behind on the client's side, so
// tens of thousands of connections from one address do not run out of ports.
void Abort(int fd) {
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

class ServerDefenceTest : public veltrix::testing::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToNull();
        const fs::path suppressions = Home().Path() / "server-lsan.supp";
        std::ofstream(suppressions)
            << "leak:libasound\nleak:libportaudio\nleak:libfontconfig\nleak:libdbus\n";
        childLeakOptions.emplace("LSAN_OPTIONS", "suppressions=" + suppressions.string());
        folder = Home().Path() / "server";
        fs::create_directories(folder);
        recording = WriteRecording("noise.wav", 100'000'000);
    }

    void TearDown() override {
        childLeakOptions.reset();
        TempHomeTest::TearDown();
    }

    // A second of noise at a low rate: what is served does not matter here, only that it is.
    std::string WriteRecording(const std::string& name, uint32_t centreHz) {
        std::string path = (Home().Path() / name).string();
        veltrix::testing::IqWavOptions options;
        options.sampleRate = 250'000;
        options.format = veltrix::testing::WavSampleFormat::S16;
        options.centreFrequencyHz = centreHz;
        veltrix::testing::SignalGenerator generator(250'000.0);
        generator.AddNoise(-60.0);
        veltrix::testing::WriteIqWav(path, options, generator.GenerateComplexT(250'000));
        return path;
    }

    void WriteAccounts() {
        std::string users = R"({"users":[)";
        int id = 0;
        for (const Account& a : {kAlice, kBob, kCarol, kDave}) {
            ++id;
            users += std::string(id > 1 ? "," : "") + R"({"user":")" + a.name + R"(","password":")" +
                     a.password + R"(","session_limit":0,"idle_limit":0,"id":)" + std::to_string(id) + "}";
        }
        users += "]}";
        const fs::path path = folder / "users.cfg";
        std::ofstream(path) << users;
        chmod(path.c_str(), 0600);
    }

    // On a free loopback port, trying another while the chosen one is taken by the time the server
    // gets to it.
    std::unique_ptr<ServerProcess> StartServer(const std::vector<std::string>& extra = {}) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = veltrix::testing::FreePort();
            std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                               "--port=" + std::to_string(port)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            auto server = std::make_unique<ServerProcess>(VELTRIX_DESKTOP, arguments, folder);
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

    std::optional<veltrix::testing::ScopedEnv> childLeakOptions;
    fs::path folder;
    std::string recording;
    uint16_t port = 0;
};

// ---- password guessing ----------------------------------------------------------------------------

struct GuessingCase {
    const char* name;
    bool rotateAddresses;  // each connection from another address of 127.0.0.0/8
    bool rotateNames;      // alice, bob, dave and made-up names in turn
    bool memberBetween;    // wrong(alice), wrong(alice), right(bob), wrong(alice) per connection
    uint32_t keys;         // the account keys the guesses count under
};

void PrintTo(const GuessingCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerGuessingTest : public ServerDefenceTest, public ::testing::WithParamInterface<GuessingCase> {};

// Four threads guess for 20 s, each on connection after connection, while carol stays logged in.
// However the guesses are spread over addresses and names, each account (and the one key of all
// made-up names) gets its few free checks and then one per wait, the wait doubling from a second:
// in T seconds at most kFreeFailures + log2(T + 1) + 1 checks per key, which for 20 s is 10 (and
// after the first minutes one a minute, the wait's ceiling); and never more than the server-wide
// ceiling of a burst of 10 and 5 a second. The right password still gets in once the account's
// wait (at most a minute) is over.
TEST_P(ServerGuessingTest, CheckedGuessesStayWithinTheirBoundAndTheRightPasswordGetsInAfterTheWait) {
    const GuessingCase& c = GetParam();
    WriteAccounts();
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    ASSERT_THAT(server->Out(), HasSubstr("Login: required (4 users)"));

    auto listener = std::make_unique<RawClient>(port, 0, "127.0.0.1");
    ASSERT_EQ(listener->Next().type, kHello);
    ASSERT_TRUE(listener->Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 5)));
    ASSERT_NE(listener->NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
    ASSERT_TRUE(listener->socket.SendAll(LoginFrames(*listener, {{kCarol.name, kCarol.password}})));
    ASSERT_EQ(FirstWord(listener->NextOfType(NetworkServerCommand::LoginResponse)), 1u);

    constexpr auto kAttack = 20s;
    constexpr int kThreads = 4;
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> connections{0};
    std::atomic<uint64_t> turnedAway{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> guessers;
    for (int t = 0; t < kThreads; ++t) {
        guessers.emplace_back([&, t] {
            for (uint64_t k = uint64_t(t); std::chrono::steady_clock::now() - start < kAttack;
                 k += kThreads) {
                const std::string source = c.rotateAddresses ? "127." + std::to_string(100 + k % 100) + "." +
                                                                   std::to_string(k / 100 % 250) + "." +
                                                                   std::to_string(k / 25'000 % 250 + 1)
                                                             : "127.0.0.2";
                RawClient guesser(port, 0, source);
                Abort(guesser.socket.Descriptor());
                if (!guesser.socket.connected || guesser.Next().type != kHello) {
                    ++turnedAway;  // the address's places are taken
                    continue;
                }
                const std::string guess = "guess" + std::to_string(k);
                std::vector<std::pair<std::string, std::string>> logins;
                if (c.memberBetween) {
                    logins = {{"alice", guess},
                              {"alice", guess + "b"},
                              {kBob.name, kBob.password},
                              {"alice", guess + "c"}};
                } else if (c.rotateNames) {
                    static const char* const kNames[] = {"alice", "bob", "dave", nullptr};
                    const char* name = kNames[k % 4];
                    logins.assign(3, {name != nullptr ? name : "nobody" + std::to_string(k), guess});
                } else {
                    logins.assign(3, {"alice", guess});
                }
                ++connections;
                // One guess at a time: after a refusal the next one has the session dropped at
                // once, so the guesser loses no time on a connection that checks nothing.
                for (const auto& login : logins) {
                    if (!guesser.socket.SendAll(LoginFrames(guesser, {login}))) {
                        break;
                    }
                    ++sent;
                    if (guesser.NextOfType(NetworkServerCommand::LoginResponse).type == 0) {
                        break;
                    }
                }
            }
        });
    }
    for (std::thread& g : guessers) {
        g.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The listener was served throughout.
    ASSERT_TRUE(listener->Send(NetworkServerCommand::Ping, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_NE(listener->NextOfType(NetworkServerCommand::Pong).type, 0u) << "the listener lost its session";

    // The right password from elsewhere, once alice's wait is over; a refused try ends its session
    // at the server's next pass, which paces the tries.
    const auto honestStart = std::chrono::steady_clock::now();
    const auto wait = LoginBackoff::Limits{}.accountMaxDelay + 30s * veltrix::testing::kTimeoutScale;
    int tries = 0;
    const bool in = veltrix::testing::WaitUntil(
        [&] {
            ++tries;
            server->Poll();
            RawClient honest(port, 0, "127.0.0.1");
            if (honest.Next().type != kHello ||
                !honest.socket.SendAll(LoginFrames(honest, {{kAlice.name, kAlice.password}}))) {
                return false;
            }
            if (FirstWord(honest.NextOfType(NetworkServerCommand::LoginResponse)) == 1u) {
                return true;
            }
            while (honest.Next().type != 0) {
            }
            return false;
        },
        wait);
    const double honestSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - honestStart).count();
    EXPECT_TRUE(in) << "the right password did not get in within " << honestSeconds << " s";

    listener.reset();
    EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0) << server->Err();
    const std::optional<Logins> logins = LoginFigures(server->Out());
    ASSERT_TRUE(logins.has_value()) << server->Out();
    const uint64_t guessesChecked = logins->checked - logins->right;

    const uint32_t perKey = LoginBackoff::kFreeFailures + uint32_t(std::floor(std::log2(seconds + 1.0))) + 1;
    const LoginBackoff::Limits limits;
    const double serverSeconds = seconds + honestSeconds + 5.0;
    const double ceiling = limits.checkBurst + limits.checksPerSecond * serverSeconds;
    EXPECT_LE(guessesChecked, uint64_t{c.keys} * perKey) << "over " << seconds << " s";
    EXPECT_LE(double(logins->checked), ceiling);
    EXPECT_GT(sent.load(), uint64_t{c.keys} * perKey) << "the attack made too few guesses to tell anything";
    // The login lines follow the same keys, and the whole is paced too.
    EXPECT_LE(Count(server->Err(), "Login failed from") + Count(server->Err(), "Login refused from"), 100u);
    EXPECT_THAT(server->Out() + server->Err(), ::testing::Not(HasSubstr(kAlice.password)));
    std::cout << "[ figures  ] " << c.name << ": " << sent << " guesses over " << connections
              << " connections (" << turnedAway << " turned away) in " << seconds << " s; " << guessesChecked
              << " checked (bound " << c.keys * perKey << "), " << double(guessesChecked) / seconds * 60.0
              << " a minute; " << logins->refused << " refused unchecked; the right password in after "
              << honestSeconds << " s (" << tries << " tries); "
              << Count(server->Err(), "Login failed from") + Count(server->Err(), "Login refused from")
              << " login lines, " << LinesAfterStart(*server) << " lines in all" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, ServerGuessingTest,
    ::testing::Values(GuessingCase{"OneAddressOneName", false, false, false, 1},
                      GuessingCase{"OneAddressWithAMembersLoginBetween", false, false, true, 1},
                      GuessingCase{"RotatingSourceAddresses", true, false, false, 1},
                      GuessingCase{"RotatingNamesAndAddresses", true, true, false, 4}),
    [](const ::testing::TestParamInfo<GuessingCase>& testInfo) { return std::string(testInfo.param.name); });

// ---- connections ----------------------------------------------------------------------------------

// 20,000 connections opened and dropped from one address, as fast as four threads can: the log
// keeps a few lines, and says how many it left out once the flood is over.
TEST_F(ServerDefenceTest, AFloodOfConnectionsWritesAFewLinesAndCountsTheRest) {
    auto server = StartServer();
    ASSERT_NE(server, nullptr);
    constexpr int kCycles = 20'000;
    constexpr int kThreads = 4;
    std::atomic<int> connected{0};
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + ServerProcess::kTimeout * 4;
    std::vector<std::thread> flooders;
    for (int t = 0; t < kThreads; ++t) {
        flooders.emplace_back([&] {
            for (int k = 0; k < kCycles / kThreads && std::chrono::steady_clock::now() < deadline; ++k) {
                TestSocket socket(port, 0, "127.0.0.3");
                Abort(socket.Descriptor());
                connected += socket.connected ? 1 : 0;
            }
        });
    }
    // The server's output is read meanwhile: a full pipe would stop it mid-line.
    while (connected < kCycles && std::chrono::steady_clock::now() < deadline) {
        server->WaitFor("the output of a moment", 200ms);
    }
    for (std::thread& f : flooders) {
        f.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(connected.load(), kCycles);
    // Once the flood is over, what it left out is told.
    ASSERT_TRUE(server->WaitFor("line(s) about connections left out; Total number of clients connected = 0"))
        << server->Out().substr(server->Out().size() > 3000 ? server->Out().size() - 3000 : 0);
    const size_t lines = LinesAfterStart(*server);
    EXPECT_LT(lines, 100u);
    // The connections are in the lines or in the counts: a session left out counts its arrival and
    // its departure, a refusal one line (those the client reset before the server took them in
    // are in neither).
    const size_t shown = Count(server->Out(), "Client connected (127.0.0.3:") +
                         Count(server->Out(), "Connection rejected (127.0.0.3:");
    const uint64_t leftOut = ConnectionLinesLeftOut(server->Out());
    EXPECT_LE(shown + leftOut, 2 * uint64_t{kCycles});
    EXPECT_GT(shown + leftOut, uint64_t{kCycles} / 2);
    // Another address is still logged and served.
    RawClient other(port, 0, "127.0.0.9");
    EXPECT_EQ(other.Next().type, kHello);
    EXPECT_TRUE(server->WaitFor("Client connected (127.0.0.9:"));
    std::cout << "[ figures  ] " << kCycles << " connections from one address in " << seconds
              << " s: " << lines << " log lines, " << shown << " connections shown and " << leftOut
              << " counted as left out" << std::endl;
}

// One address holds at most its share of the places: half the client limit unless the option
// says otherwise. The next connection from it is refused and logged, while another address still
// gets in.
TEST_F(ServerDefenceTest, AThirdSessionFromOneAddressIsRefusedWhileAnotherAddressGetsIn) {
    struct Case {
        std::vector<std::string> arguments;
        size_t share;
    };
    for (const Case& c : {Case{{"--max-clients-per-address=2"}, 2}, Case{{}, 4}}) {
        SCOPED_TRACE(c.share);
        auto server = StartServer(c.arguments);
        ASSERT_NE(server, nullptr);
        const std::string share = std::to_string(c.share);
        EXPECT_THAT(server->Out(), HasSubstr("Maximum number of clients per address: " + share + "\n"));
        std::vector<std::unique_ptr<RawClient>> held;
        for (size_t k = 0; k < c.share; ++k) {
            held.push_back(std::make_unique<RawClient>(port, 0, "127.0.0.4"));
            ASSERT_EQ(held.back()->Next().type, kHello) << k;
        }
        RawClient extra(port, 0, "127.0.0.4");
        EXPECT_EQ(extra.Next().type, 0u) << "closed without a Hello";
        EXPECT_TRUE(server->WaitFor("Connection rejected (127.0.0.4:"));
        EXPECT_THAT(server->Out(), HasSubstr("; sessions from this address = " + share +
                                             ", the most one address may hold\n"));
        {
            // Closed before the stop: a session left open is only let go when it times out.
            RawClient elsewhere(port, 0, "127.0.0.5");
            EXPECT_EQ(elsewhere.Next().type, kHello) << "another address gets in";
        }
        held.clear();
        EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
    }
}

// ---- the front end --------------------------------------------------------------------------------

// The banner shows what the server runs with: the eight clients a limit of 0 means, the share of
// one address, a recording's own centre; a value refused for its range is named with the value
// used instead, the port's among them.
TEST_F(ServerDefenceTest, TheBannerShowsWhatIsInForceAndEachRefusedValueIsNamed) {
    recording = WriteRecording("seven.wav", 7'000'000);
    {
        auto server = StartServer({"--max-clients=0", "--antenna=5", "--centerfrequency=100000000"});
        ASSERT_NE(server, nullptr);
        EXPECT_THAT(server->Out(), HasSubstr("\nCenter Frequency: 7 MHz\n"));
        EXPECT_THAT(server->Out(),
                    HasSubstr("\nMaximum number of clients: 8\nMaximum number of clients per address: 4\n"));
        EXPECT_THAT(server->Err(), HasSubstr("Warning: --antenna=5 is outside 0 to 2; using 0\n"));
        EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
    }
    for (const std::string& limit : {std::string("9"), std::string("-1")}) {
        auto server = StartServer({"--max-clients=" + limit});
        ASSERT_NE(server, nullptr);
        EXPECT_THAT(server->Out(), HasSubstr("\nMaximum number of clients: 8\n"));
        EXPECT_THAT(server->Err(),
                    HasSubstr("Warning: --max-clients=" + limit + " is outside 0 to 8; using 8\n"));
        EXPECT_EQ(server->StopWhenIdle(SIGTERM), 0);
    }
    // The default port is held here, so that a refused port shows where it falls back to without
    // this test's server taking another program's port.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(50000);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool held =
        bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(holder, 1) == 0;
    for (const std::string& refused : {std::string("70000"), std::string("0"), std::string("1000")}) {
        SCOPED_TRACE(refused);
        const std::vector<std::string> arguments{"--server", "--iqfile=" + recording, "--ip=127.0.0.1",
                                                 "--port=" + refused};
        ServerProcess server(VELTRIX_DESKTOP, arguments, folder);
        EXPECT_EQ(server.Wait(), 1) << (held ? "" : "port 50000 was not free to hold");
        EXPECT_THAT(server.Err(),
                    HasSubstr("Warning: --port=" + refused + " is outside 1024 to 65535; using 50000\n"));
        EXPECT_THAT(server.Out(), HasSubstr("Listening on Port: 50000\n"));
        EXPECT_THAT(server.Err(), HasSubstr("cannot listen on port 50000 of 127.0.0.1"));
    }
    close(holder);
}

}  // namespace
