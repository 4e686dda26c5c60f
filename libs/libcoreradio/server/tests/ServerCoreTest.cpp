/*
 * Runs a real Server on a loopback port against protocol clients and checks who is served, who
 * gets control, who is sent away and what is logged. StartServer initialises and listens; Connect
 * reads the Hello, whose session mask and nonce later messages need. Session time stands still
 * until Advance moves the manual clock, and the time limits take effect in PerformHousekeeping, so
 * a case advances, runs a pass and then reads the good-bye or the end of the connection. The
 * sockets work in real time, so changes on the server's side are awaited with WaitUntil. Two cases
 * build their own server over a device paced in real time to check an unbroken stream.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "server/ClientSessionLimits.h"
#include "server/CoreRadioServerUserManager.h"
#include "server/Server.h"
#include "testing/ProtocolTestClient.h"
#include "testing/TonePhaseTracker.h"
#include "testing/WaitUntil.h"

namespace {

using namespace veltrix::servertest;
using veltrix::testing::FirstWord;
using veltrix::testing::Frame;
using veltrix::testing::LargestPhaseJump;
using veltrix::testing::LoginPayload;
using veltrix::testing::RawClient;
using veltrix::testing::TestSocket;
using veltrix::testing::WaitUntil;

class ServerCoreTest : public ::testing::Test {
protected:
    // The accounts are reached through the one instance of the user manager, so one folder with
    // the user ann serves the whole suite instead of a new one for each case.
    static void SetUpTestSuite() {
        _users = std::make_unique<UsersFolder>(
            R"({"users":[{"id":1,"idle_limit":0,"password":"secret","session_limit":0,"user":"ann"}]})");
    }
    static void TearDownTestSuite() { _users.reset(); }

    // Address and port are overwritten, so a case sets only the limits it is about. A failed
    // assertion in here ends this helper, not the test that called it.
    void StartServer(CoreRadioServerParameters parameters) {
        ASSERT_TRUE(_recording.opened);
        parameters.ipAddress = "127.0.0.1";
        parameters.port = 0;
        // The new server is built before the old one is destroyed by the assignment. Cases that
        // start a second one reset the first beforehand, so that the two do not use the controller
        // together.
        _server = std::make_unique<Server>(_controller, 20, 20, _clock);
        _server->Initialise(parameters);
        ASSERT_TRUE(_server->Listen());
        ASSERT_NE(_server->GetBoundPort(), 0);
    }

    // Returns after the Hello has been read, so the server has taken the session on and
    // client->hello holds the mask and the nonce. It checks with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::unique_ptr<RawClient> Connect() {
        auto client = std::make_unique<RawClient>(_server->GetBoundPort());
        EXPECT_TRUE(client->socket.connected);
        EXPECT_EQ(client->Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        return client;
    }

    // The clock is set to absolute times, so the sum is kept here. Moving it ends no session by
    // itself; the next housekeeping pass acts on the new time. The sum also carries on across
    // servers started in the same case.
    void Advance(std::chrono::seconds by) {
        _now += by;
        _clock->AdvanceTo(_now);
    }

    static inline std::unique_ptr<UsersFolder> _users;
    StationRecording _recording{250'000.0, 1.0};
    std::shared_ptr<ManualClock> _clock = std::make_shared<ManualClock>();
    DeviceControllerClock::Duration _now{0};
    // Has a manual clock of its own, so that Advance moves the time of the sessions and not that
    // of the device.
    DeviceController _controller{_recording.source, std::make_shared<ManualClock>()};
    // Declared last and so destroyed first, while the controller it refers to and the recording
    // below that still exist.
    std::unique_ptr<Server> _server;
};

TEST_F(ServerCoreTest, EightClientsAreServedAndTheNinthIsRefused) {
    CoreRadioServerParameters parameters;
    parameters.maxClients = 8;
    // Must be as high as the total, or the share per address would refuse a client before the
    // total is reached.
    parameters.maxClientsPerAddress = 8;  // all of them from the loopback address
    StartServer(parameters);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(Connect());
        // Control is offered in the Hello itself: the flag is set for client 0 and clear for the
        // seven that follow.
        EXPECT_EQ((clients.back()->hello.stateFlags & NetworkServerHelloMessage::ExclusiveControl) != 0,
                  i == 0)
            << "the first client gets the hardware";
    }
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 8; }, kTimeout));
    // Each session served holds one use of the device, so the count follows the number of clients.
    EXPECT_EQ(_controller.GetUseCount(), 8);

    ::testing::internal::CaptureStdout();
    TestSocket ninth(_server->GetBoundPort());
    // The TCP connection is accepted and then closed without a Hello, so the refused client sees
    // the end of the stream and nothing before it.
    EXPECT_TRUE(ninth.SeesEndOfFile());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr(": Connection rejected (127.0.0.1:"));
    EXPECT_THAT(log, ::testing::HasSubstr(") Total number of clients connected = 8\n"));
    // A refused connection must not take a use of the device, or the count would stay above zero
    // after all clients have left.
    EXPECT_EQ(_controller.GetUseCount(), 8);

    const std::vector<uint8_t> stamp{1, 2, 3, 4, 5, 6, 7, 8};
    for (auto& client : clients) {
        ASSERT_TRUE(client->Send(NetworkServerCommand::Ping, stamp));
        // The pong repeats the eight bytes of the ping, so an equal payload shows that the answer
        // belongs to this ping.
        EXPECT_EQ(client->NextOfType(NetworkServerCommand::Pong).payload, stamp);
    }
    clients.clear();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 0; }, kTimeout));
    // All eight uses are given back once the sessions are gone.
    EXPECT_EQ(_controller.GetUseCount(), 0);
}

TEST_F(ServerCoreTest, AStartAfterListenWaitsOnThatListenerAndAStoppedServerDoesNotListenAgain) {
    // The stop comes while the start is still on its way in half the rounds, once it waits in the
    // others; either way the start returns and nothing listens any more.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StartServer({});
        // Read now, because the port is needed after the server has stopped.
        const uint16_t port = _server->GetBoundPort();
        std::atomic<bool> returned{false};
        // Start blocks on the listener that Listen opened, so it needs a thread of its own; the
        // flag tells when it has come back.
        std::thread waiter([&] {
            _server->Start();
            returned = true;
        });
        // In odd rounds a full connection is made first. Its Hello proves that the start is
        // already accepting clients when the stop comes; in even rounds the stop races with it.
        if (round % 2 == 1) {
            auto client = Connect();  // served while the start waits
        }
        _server->Stop();
        EXPECT_TRUE(WaitUntil([&] { return returned.load(); }, kTimeout));
        // Without this a start that never returns would hang the join below, and the whole test
        // run with it, instead of giving one failure.
        if (!returned) {
            _server.reset();  // its listener goes with it, which ends the wait
        }
        waiter.join();
        if (_server) {
            // A server that was stopped is used up: Listen refuses, and a new Server is needed to
            // listen again.
            const bool listened = _server->Listen();
            EXPECT_FALSE(listened);
            if (!listened) {
                // Tried only when Listen has refused. With a listener in place this call would
                // block the test's own thread.
                EXPECT_FALSE(_server->Start());  // returns at once
            }
        }
        EXPECT_FALSE(veltrix::testing::ProcessListensOn(port));
        // The old server has to be gone before StartServer builds the next one on the same
        // controller.
        _server.reset();
    }
}

TEST_F(ServerCoreTest, ExclusiveServerGivesControlToNobody) {
    CoreRadioServerParameters parameters;
    parameters.exclusive = true;
    StartServer(parameters);
    auto client = Connect();
    // This is the first client, which would get the flag from a server that is not exclusive.
    EXPECT_EQ(client->hello.stateFlags & NetworkServerHelloMessage::ExclusiveControl, 0u);
}

TEST_F(ServerCoreTest, LoginOverTheSocketAndTheThirdFailureCloses) {
    CoreRadioServerParameters parameters;
    parameters.requireAuthentication = true;
    StartServer(parameters);
    // Connected first, and so the one that would have control if no login were required.
    auto good = Connect();
    EXPECT_EQ(good->hello.stateFlags & NetworkServerHelloMessage::ExclusiveControl, 0u)
        << "no control before login";
    ASSERT_TRUE(
        good->Send(NetworkServerCommand::Login,
                   LoginPayload("ann", NetworkServerLoginHash::Compute(good->hello.nonce, "secret"))));
    EXPECT_EQ(FirstWord(good->NextOfType(NetworkServerCommand::LoginResponse)), 1u);

    auto guesser = Connect();
    // The third wrong password is still answered with a 0; the session is closed after that
    // answer, not in place of it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(guesser->Send(
            NetworkServerCommand::Login,
            LoginPayload("ann", NetworkServerLoginHash::Compute(guesser->hello.nonce, "guess"))));
        EXPECT_EQ(FirstWord(guesser->NextOfType(NetworkServerCommand::LoginResponse)), 0u) << attempt;
    }
    _server->PerformHousekeeping();
    // A frame of type 0 stands for the end of the connection. Waiting for a pong that was never
    // asked for therefore reads past any other frames until the server hangs up.
    EXPECT_EQ(guesser->NextOfType(NetworkServerCommand::Pong).type, 0u) << "closed after the third refusal";

    const std::vector<uint8_t> stamp{8, 7, 6, 5, 4, 3, 2, 1};
    // The failures were made with the same account from the same address, and still the session
    // that had logged in before is untouched.
    ASSERT_TRUE(good->Send(NetworkServerCommand::Ping, stamp));
    EXPECT_EQ(good->NextOfType(NetworkServerCommand::Pong).payload, stamp) << "the logged-in client goes on";
}

TEST_F(ServerCoreTest, SessionsThatBreakTheRulesAreSentAwayWhileOthersAreServed) {
    CoreRadioServerParameters parameters;
    parameters.requireAuthentication = true;
    StartServer(parameters);
    auto silent = Connect();  // never logs in
    auto badHeader = Connect();
    auto idle = Connect();
    // Only this client logs in. It does not answer the challenge, so it falls under the limit for
    // unverified sessions and not under the login limit.
    for (auto* client : {idle.get()}) {
        ASSERT_TRUE(client->Send(
            NetworkServerCommand::Login,
            LoginPayload("ann", NetworkServerLoginHash::Compute(client->hello.nonce, "secret"))));
        EXPECT_EQ(FirstWord(client->NextOfType(NetworkServerCommand::LoginResponse)), 1u);
    }
    // A padded length that is not a multiple of 16 is never a header; then the client keeps silent.
    const uint32_t header = badHeader->hello.sessionMask ^ (17u << 24 | (5u << 4));
    const char bad[4] = {char(header >> 24), char(header >> 16), char(header >> 8), char(header)};
    // The length is given because the masked bytes may contain a zero, which would otherwise cut
    // the string short.
    ASSERT_TRUE(badHeader->socket.SendAll(std::string(bad, 4)));

    ASSERT_TRUE(WaitUntil(
        [&] {
            // Ended sessions are taken off the count by housekeeping, so the pass has to run
            // inside the wait and not before it. Two remain: the silent client and the idle one.
            _server->PerformHousekeeping();
            return _server->GetClientCount() == 2;
        },
        kTimeout))
        << "the bad header ends its session without further bytes";
    EXPECT_EQ(badHeader->NextOfType(NetworkServerCommand::Pong).type, 0u);

    // 11 s without an answered challenge: good-bye 1 for the logged-in but unverified client.
    Advance(std::chrono::seconds(11));
    // At 11 s the silent session is still within its login time, so this pass says good-bye to the
    // idle one alone.
    _server->PerformHousekeeping();
    const Frame goodbye = idle->NextOfType(NetworkServerCommand::GoodBye);
    EXPECT_EQ(FirstWord(goodbye), uint32_t{Client::IdleTimeout});

    // 20 s without a login: the silent session goes.
    Advance(ClientSessionLimits::kLoginTimeLimit);
    _server->PerformHousekeeping();
    EXPECT_EQ(silent->NextOfType(NetworkServerCommand::Pong).type, 0u)
        << "closed once its login time ran out";
    // After its good-bye a session is kept for this many passes before it is dropped, and then the
    // client sees the connection end.
    for (int pass = 0; pass < Server::kGoodbyePasses; ++pass) {
        _server->PerformHousekeeping();
    }
    EXPECT_EQ(idle->NextOfType(NetworkServerCommand::Pong).type, 0u) << "removed after its good-bye passes";
    EXPECT_EQ(_server->GetClientCount(), 0u);
}

// Counts the places where the text occurs, which need not be whole lines. The search goes on
// behind each hit, so hits do not overlap. The text looked for must not be empty, or the search
// would never move on.
size_t CountLines(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) {
        ++count;
    }
    return count;
}

// Every housekeeping pass still finds the client idle while its good-bye runs: the time-out is
// announced once, and the client is dropped once, after its good-bye passes.
TEST_F(ServerCoreTest, AnIdleClientIsAnnouncedAndDroppedOnce) {
    StartServer(CoreRadioServerParameters{});
    auto idle = Connect();  // never answers the challenge
    ASSERT_EQ(_server->GetClientCount(), 1u);
    Advance(std::chrono::seconds(11));
    ::testing::internal::CaptureStdout();
    _server->PerformHousekeeping();
    const Frame goodbye = idle->NextOfType(NetworkServerCommand::GoodBye);
    // Three passes more than the good-bye needs, with the clock moving on each time. A repeated
    // announcement or a second removal would show up in the captured log.
    for (int pass = 0; pass < Server::kGoodbyePasses + 3; ++pass) {
        Advance(std::chrono::seconds(1));
        _server->PerformHousekeeping();
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(FirstWord(goodbye), uint32_t{Client::IdleTimeout});
    EXPECT_EQ(CountLines(log, "Client has timed out. Sending good bye..."), 1u) << log;
    EXPECT_EQ(CountLines(log, "Client disconnected"), 1u) << log;
    EXPECT_EQ(_server->GetClientCount(), 0u);
}

}  // namespace

namespace {

// 20 ms at 250 kS/s are 5000 samples, which is 78.125 groups of 64 and so becomes 79 groups, 5056
// samples. 40,000 is already 625 groups and stays. A single sample, 1 ms at 1 kS/s, still makes a
// block of 64, and a rate of zero gives no block at all.
TEST(ServerBlockSize, IsTheBlockDurationRoundedUpToSixtyFourSamples) {
    struct Case {
        uint32_t ms;
        double rate;
        uint32_t samples;
    } const cases[] = {{20, 2'000'000.0, 40'000}, {20, 250'000.0, 5'056}, {20, 0.0, 0}, {1, 1'000.0, 64}};
    for (const Case& c : cases) {
        EXPECT_EQ(Server::ComputeBlockSize(c.ms, c.rate), c.samples) << c.rate;
    }
}

TEST_F(ServerCoreTest, DeviceLossRaisesAStopRequestAndTheServerStopsCleanly) {
    StartServer(CoreRadioServerParameters{});
    // The block size follows from the 250 kS/s of the recording, by the rounding checked above.
    EXPECT_EQ(_server->GetBlockSize(), 5'056u);
    auto client = Connect();
    EXPECT_FALSE(_server->IsStopRequested());
    // Called directly in place of the device reporting its own loss.
    _controller.OnDisconnectedReady(1);
    ASSERT_TRUE(_server->WaitForStopRequest(std::chrono::seconds(30)));
    // The request alone stops nothing: whoever waits for it has to call Stop, as done here.
    _server->Stop();
    _server.reset();
    EXPECT_EQ(client->NextOfType(NetworkServerCommand::Pong).type, 0u) << "sessions end with the server";
    EXPECT_EQ(_controller.GetUseCount(), 0) << "and give their device uses back";
}

}  // namespace

namespace {

// The client's own end of the connection is the peer address that the server sees, so this text
// can be compared with GetControllerAddress. The system chose the port, which is why it is asked
// from the socket.
std::string LocalAddress(const TestSocket& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socket.Descriptor(), reinterpret_cast<sockaddr*>(&address), &length);
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

TEST_F(ServerCoreTest, ControlPassesToTheLongestConnectedAndWithLoginComesWithTheFirstLogin) {
    StartServer(CoreRadioServerParameters{});
    auto first = Connect();
    auto second = Connect();
    auto third = Connect();
    EXPECT_EQ(_server->GetControllerAddress(), LocalAddress(first->socket));
    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 2; }, kTimeout));
    // Second has been connected longer than third, so control goes to it when first leaves.
    EXPECT_EQ(_server->GetControllerAddress(), LocalAddress(second->socket));
    second.reset();
    third.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 0; }, kTimeout));
    // Ends the server without login before the one with login is started on the same controller.
    _server.reset();

    CoreRadioServerParameters parameters;
    parameters.requireAuthentication = true;
    StartServer(parameters);
    auto waiting = Connect();
    auto member = Connect();
    // Two clients are connected, but without a login neither holds control, and the address is
    // empty.
    EXPECT_EQ(_server->GetControllerAddress(), "");
    ASSERT_TRUE(
        member->Send(NetworkServerCommand::Login,
                     LoginPayload("ann", NetworkServerLoginHash::Compute(member->hello.nonce, "secret"))));
    EXPECT_EQ(FirstWord(member->NextOfType(NetworkServerCommand::LoginResponse)), 1u);
    ASSERT_TRUE(
        WaitUntil([&] { return _server->GetControllerAddress() == LocalAddress(member->socket); }, kTimeout));
    member.reset();
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 1; }, kTimeout));
    // The session still waiting is now the longest connected and the only one, and yet it gets no
    // control, since it has not logged in.
    EXPECT_EQ(_server->GetControllerAddress(), "") << "no hand-over to a session that has not logged in";
}

TEST_F(ServerCoreTest, IdleAndSessionLimitsSayGoodbyeWithTheirReasons) {
    CoreRadioServerParameters parameters;
    parameters.enableIdleSessionLimit = true;
    parameters.idleSessionLimit = 2;  // minutes
    parameters.enableSessionLimit = true;
    parameters.sessionLimit = 3;
    StartServer(parameters);
    std::vector<uint8_t> challenge(264, 5);
    auto idle = Connect();
    auto busy = Connect();
    for (auto* client : {idle.get(), busy.get()}) {
        // An answered challenge makes the session verified, which frees it from the short limit
        // that would end it at 11 s.
        ASSERT_TRUE(client->Send(NetworkServerCommand::AuthRequest, challenge));
        ASSERT_NE(client->NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
        // A stream asked for once: the sessions are past the start limit and held to these.
        ASSERT_TRUE(client->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 1}));
        ASSERT_TRUE(client->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 0}));
    }
    Advance(std::chrono::seconds(11));
    _server->PerformHousekeeping();  // verified clients are not held to the short limit
    // Busy sends a command at 11 s and at 72 s, and the clock ends at 133 s. Idle has then been
    // quiet for more than its 120 s, busy for 61 s.
    for (int minute = 1; minute <= 2; ++minute) {
        ASSERT_TRUE(busy->Send(NetworkServerCommand::StreamingMode, {0, 0, 0, 0}));
        busy->Send(NetworkServerCommand::Ping, {1, 1, 1, 1, 1, 1, 1, 1});
        // Waiting for the pong makes sure that the command before it was handled at the old time,
        // before the clock moves on.
        ASSERT_NE(busy->NextOfType(NetworkServerCommand::Pong).type, 0u);
        Advance(std::chrono::seconds(61));
    }
    _server->PerformHousekeeping();
    EXPECT_EQ(FirstWord(idle->NextOfType(NetworkServerCommand::GoodBye)), uint32_t{Client::IdleTimeout});
    ASSERT_TRUE(busy->Send(NetworkServerCommand::StreamingMode, {0, 0, 0, 0}));
    busy->Send(NetworkServerCommand::Ping, {1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_NE(busy->NextOfType(NetworkServerCommand::Pong).type, 0u);  // the message above is handled
    // At 193 s busy has been connected for more than the 180 s allowed but quiet for 60 s only, so
    // the reason has to be the session limit and not the idle one.
    Advance(std::chrono::seconds(60));
    _server->PerformHousekeeping();
    EXPECT_EQ(FirstWord(busy->NextOfType(NetworkServerCommand::GoodBye)), uint32_t{Client::SessionLimit});
    for (int pass = 0; pass < Server::kGoodbyePasses; ++pass) {
        _server->PerformHousekeeping();
    }
    EXPECT_EQ(idle->NextOfType(NetworkServerCommand::Pong).type, 0u);
    EXPECT_EQ(busy->NextOfType(NetworkServerCommand::Pong).type, 0u);
}

}  // namespace

namespace {

std::string Header(uint32_t mask, uint32_t type, uint32_t padded, uint32_t pad) {
    // The type goes into the top byte, the padded length into bits 4 to 23 and the pad count into
    // the low four bits. Type 17 with length 32 and no padding gives 0x11000200 before the mask.
    // The AND keeps a length that is too large from running into the type.
    const uint32_t word = mask ^ (type << 24 | ((padded << 4) & 0x00FFFFF0u) | pad);
    // Most significant byte first. The braces build the string from four single characters, so a
    // zero byte is kept.
    return {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
}

TEST_F(ServerCoreTest, BadInputClosesOrIsIgnoredAndOtherClientsLoseNothing) {
    StartServer(CoreRadioServerParameters{});
    // Stays connected through all the cases and is pinged after each bad input, to show that one
    // client's fault does not reach another.
    auto bystander = Connect();
    const std::vector<uint8_t> stamp{4, 4, 4, 4, 4, 4, 4, 4};
    struct Case {
        const char* name;
        // True where the header itself is impossible, so that the server can end the session
        // without waiting for more bytes.
        bool closes;
        std::function<void(RawClient&)> send;
    };
    // A length of 0xFFFF0 is the largest multiple of 16 that fits into the 20 bits of the field.
    // It is a valid header, so the server goes on waiting for the payload and keeps the session.
    const Case cases[] = {
        {"padded length not a multiple of 16", true,
         [](RawClient& c) { c.socket.SendAll(Header(c.hello.sessionMask, 17, 5, 0)); }},
        {"padding with no payload", true,
         [](RawClient& c) { c.socket.SendAll(Header(c.hello.sessionMask, 17, 0, 5)); }},
        {"largest length, then silence", false,
         [](RawClient& c) { c.socket.SendAll(Header(c.hello.sessionMask, 17, 0xFFFF0, 0)); }},
        {"truncated frame", false,
         [](RawClient& c) {
             // The header promises 32 bytes and ten follow, so the frame never becomes complete.
             c.socket.SendAll(Header(c.hello.sessionMask, 17, 32, 0) + std::string(10, 'x'));
         }},
        {"unknown type", false,
         [](RawClient& c) {
             c.Send(static_cast<NetworkServerCommand>(99), {1, 2, 3});
         }},
        {"short ping", false,
         [](RawClient& c) {
             // Four bytes where a ping carries eight: it must not be answered.
             c.Send(NetworkServerCommand::Ping, {1, 2, 3, 4});
         }},
        {"short login", false,
         [](RawClient& c) {
             c.Send(NetworkServerCommand::Login, {1, 2, 3, 4});
         }},
        {"short challenge", false,
         [](RawClient& c) {
             c.Send(NetworkServerCommand::AuthRequest, {1, 2, 3, 4});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, since the input before may have left the last one closed or
        // in the middle of a frame.
        auto client = Connect();
        c.send(*client);
        ASSERT_TRUE(bystander->Send(NetworkServerCommand::Ping, stamp));
        EXPECT_EQ(bystander->NextOfType(NetworkServerCommand::Pong).payload, stamp);
        if (c.closes) {
            ASSERT_TRUE(WaitUntil(
                [&] {
                    // Removes the ended session from the count; the bystander is the one that
                    // remains.
                    _server->PerformHousekeeping();
                    return _server->GetClientCount() == 1;
                },
                kTimeout));
            EXPECT_EQ(client->NextOfType(NetworkServerCommand::Pong).type, 0u);
            continue;
        }
        _server->PerformHousekeeping();
        EXPECT_EQ(_server->GetClientCount(), 2u);
        // These cases sent whole frames, so the server stands at a frame boundary and a ping can
        // follow. After the unfinished frames a ping would be taken for the missing payload, so it
        // is not tried there. Finding the word at position 0 tests for a prefix.
        if (std::string(c.name).rfind("short", 0) == 0 || std::string(c.name) == "unknown type") {
            ASSERT_TRUE(client->Send(NetworkServerCommand::Ping, stamp));
            const Frame pong = client->NextOfType(NetworkServerCommand::Pong);
            // The first pong to arrive must carry this stamp; an answer to the short ping would
            // have come before it with other bytes.
            EXPECT_EQ(pong.payload, stamp) << "only the valid ping is answered";
        }
        // Closed and awaited, so that the counts in the next case start again from the bystander
        // alone.
        client.reset();
        ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 1; }, kTimeout));
    }
}

}  // namespace

namespace {

// Full IQ gathered by a protocol client on its service thread, or by a remote-server source.
class GatheredIq : public Gathered<complex_t>, public ICoreRadioSourceIqListener {
public:
    void OnIqReady(complex_t* samples, uint32_t count) override { Append(samples, count); }
};

// The idle and session limits end their sessions on the injected clock while the samples go on
// in real time (slower under the thread sanitizer) to a client that keeps within the limits: its
// stream runs on without a break.
TEST_F(ServerCoreTest, SessionsSentAwayByTheLimitsLeaveAnotherClientsStreamUnbroken) {
    constexpr double kIqRate = 250'000.0;
    StationRecording recording(kIqRate, 1.0);
    ASSERT_TRUE(recording.opened);
    // Keeps the samples coming when the recording reaches its end, as the stream has to outlast
    // several waits.
    recording.source.SetRepeatEnable(true);
    // The fixture's controller runs on a manual clock. This one is paced by the signal, so that
    // samples flow while the clock of the sessions is moved by hand.
    DeviceController controller(recording.source, std::make_shared<SignalPaceClock>());
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    parameters.enableIdleSessionLimit = true;
    parameters.idleSessionLimit = 2;  // minutes
    parameters.enableSessionLimit = true;
    parameters.sessionLimit = 3;
    Server server(controller, 20, 20, _clock);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());

    const std::vector<uint8_t> challenge(264, 5);
    const auto connect = [&] {
        auto client = std::make_unique<RawClient>(server.GetBoundPort());
        EXPECT_EQ(client->Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        EXPECT_TRUE(client->Send(NetworkServerCommand::AuthRequest, challenge));
        EXPECT_NE(client->NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
        // A stream asked for once: the sessions are past the start limit and held to these.
        EXPECT_TRUE(client->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 1}));
        EXPECT_TRUE(client->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 0}));
        return client;
    };
    // A command counts as activity; the ping's answer tells that it has been handled.
    const auto keepBusy = [&](RawClient& client) {
        ASSERT_TRUE(client.Send(NetworkServerCommand::StreamingMode, {0, 0, 0, 0}));
        ASSERT_TRUE(client.Send(NetworkServerCommand::Ping, {1, 1, 1, 1, 1, 1, 1, 1}));
        ASSERT_NE(client.NextOfType(NetworkServerCommand::Pong).type, 0u);
    };
    // Both sessions begin at 0 s on the session clock, and the times in the comments below count
    // from here.
    auto idle = connect();
    auto busy = connect();
    Advance(std::chrono::seconds(11));
    server.PerformHousekeeping();
    keepBusy(*busy);
    Advance(std::chrono::seconds(61));  // 72 s

    // The watcher comes a minute later, so that its own session limit is still far.
    GatheredIq iq;
    // Declared after the gathered samples and so destroyed before them, as its callback writes
    // into them.
    NetworkServerClient watcher("127.0.0.1", server.GetBoundPort());
    ASSERT_TRUE(watcher.Connect(true, kTimeout));
    ASSERT_TRUE(watcher.WaitHello(kTimeout));
    ASSERT_TRUE(watcher.SendAuthRequest());
    ASSERT_TRUE(watcher.WaitAuthResponse(kTimeout));
    watcher.SetSamplesCallback([&](const complex_t* samples, uint32_t count) { iq.Append(samples, count); });
    ASSERT_TRUE(watcher.SetStreamEnabled(true));
    const auto streamsOn = [&] {
        // Counts from the present size, so that it asks for half a second of new samples, 125,000
        // of them, and does not pass on what had come before.
        const size_t before = iq.Size();
        return WaitUntil([&] { return iq.Size() >= before + size_t(kIqRate / 2); }, kTimeout);
    };
    ASSERT_TRUE(streamsOn());

    keepBusy(*busy);
    // The watcher's own sign of activity at 72 s. Without it the watcher would move towards the
    // idle limit like the client that is to be sent away.
    ASSERT_TRUE(watcher.SendAuthRequest());
    ASSERT_TRUE(watcher.WaitAuthResponse(kTimeout));
    Advance(std::chrono::seconds(61));  // 133 s: idle for more than two minutes
    server.PerformHousekeeping();
    EXPECT_EQ(FirstWord(idle->NextOfType(NetworkServerCommand::GoodBye)), uint32_t{Client::IdleTimeout});
    EXPECT_TRUE(streamsOn());

    keepBusy(*busy);
    ASSERT_TRUE(watcher.SendAuthRequest());
    ASSERT_TRUE(watcher.WaitAuthResponse(kTimeout));
    // The watcher connected at 72 s, so it is at 121 s of its 180 s while busy is over the limit.
    Advance(std::chrono::seconds(60));  // 193 s: connected for more than three minutes
    server.PerformHousekeeping();
    EXPECT_EQ(FirstWord(busy->NextOfType(NetworkServerCommand::GoodBye)), uint32_t{Client::SessionLimit});
    for (int pass = 0; pass < Server::kGoodbyePasses; ++pass) {
        server.PerformHousekeeping();
    }
    EXPECT_EQ(idle->NextOfType(NetworkServerCommand::Pong).type, 0u);
    EXPECT_EQ(busy->NextOfType(NetworkServerCommand::Pong).type, 0u);
    // The one session left is the watcher's.
    EXPECT_EQ(server.GetClientCount(), 1u);
    EXPECT_TRUE(streamsOn());
    EXPECT_TRUE(watcher.IsConnected());
    // Stops the gathering before the samples are taken out and before the objects of this case go
    // away.
    watcher.SetSamplesCallback(nullptr);

    const std::vector<complex_t> samples = iq.Take();
    // Each of the three successful waits above added at least half a second.
    ASSERT_GE(samples.size(), size_t(kIqRate * 1.5));
    // The carrier of the station at 550 kHz, which the 250 kS/s recording holds at +50 kHz. The
    // other carriers and the tones make whole cycles of the 10 ms pieces, and a lost 5056-sample
    // block would turn this carrier by a fifth of a cycle.
    EXPECT_LT(LargestPhaseJump(samples, kIqRate, 50'000.0), 0.1) << "no sample lost or repeated";
}

}  // namespace

namespace {

// With login required: the session that never answers a challenge and the one that never logs in
// are sent away on the injected clock while a logged-in remote-server source's full IQ runs on.
TEST_F(ServerCoreTest, UnverifiedAndUnloggedSessionsGoWhileALoggedInClientsStreamRunsOn) {
    constexpr double kIqRate = 250'000.0;
    StationRecording recording(kIqRate, 1.0);
    ASSERT_TRUE(recording.opened);
    recording.source.SetRepeatEnable(true);
    DeviceController controller(recording.source, std::make_shared<SignalPaceClock>());
    CoreRadioServerParameters parameters;
    parameters.ipAddress = "127.0.0.1";
    parameters.port = 0;
    parameters.requireAuthentication = true;
    Server server(controller, 20, 20, _clock);
    server.Initialise(parameters);
    ASSERT_TRUE(server.Listen());
    CoreRadioServerUserManagerUser_t account;
    // The user manager is one instance for the process. If another test made it read its accounts
    // first, ann cannot log in here, and the case is skipped instead of failing.
    if (!CoreRadioServerUserManager::GetInstance().GetUser("ann", account) || account.password != "secret") {
        GTEST_SKIP() << "the accounts were read from another test's folder";
    }
    {
        // The source logs in only to a server it has verified.
        NetworkServerClient probe("127.0.0.1", server.GetBoundPort());
        ASSERT_TRUE(probe.Connect(true, kTimeout));
        ASSERT_TRUE(probe.WaitHello(kTimeout));
        ASSERT_TRUE(probe.SendAuthRequest());
        ASSERT_TRUE(probe.WaitAuthResponse(kTimeout));
        // The watcher below would not send its login to a server that it cannot verify, so the
        // question is settled first with a client of its own.
        if (!probe.serverVerified) {
            GTEST_SKIP() << "the server's key was made under another home earlier in this process";
        }
    }
    // The probe's session has to be gone, or it would be counted with the others at the end.
    ASSERT_TRUE(WaitUntil([&] { return server.GetClientCount() == 0; }, kTimeout));

    GatheredIq iq;
    CoreRadioNetworkServerSource watcher;
    // An empty list, so that the source has nothing to go by but the text given to Open.
    watcher.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    ASSERT_EQ(
        watcher.Open(
            "host=127.0.0.1;port=" + std::to_string(server.GetBoundPort()) + ";user=ann;password=secret", 0),
        CoreRadioNetworkServerSource::kOpenSuccess);
    // Registered before Start, so that the listener is in place when the first samples come.
    watcher.iqListeners.Register(&iq);
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.SetRemoteIqStreamEnable(true));
    const auto streamsOn = [&] {
        const size_t before = iq.Size();
        return WaitUntil([&] { return iq.Size() >= before + size_t(kIqRate / 2); }, kTimeout);
    };
    ASSERT_TRUE(streamsOn());

    const auto connect = [&] {
        auto client = std::make_unique<RawClient>(server.GetBoundPort());
        EXPECT_EQ(client->Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
        return client;
    };
    // Logs in but never sends a challenge, so it falls under the limit for unverified sessions.
    // The silent one below does neither and falls under the login limit.
    auto unverified = connect();
    ASSERT_TRUE(unverified->Send(
        NetworkServerCommand::Login,
        LoginPayload("ann", NetworkServerLoginHash::Compute(unverified->hello.nonce, "secret"))));
    EXPECT_EQ(FirstWord(unverified->NextOfType(NetworkServerCommand::LoginResponse)), 1u);
    auto silent = connect();

    // Past the short limit but within the login time, so the silent session outlives this pass.
    Advance(std::chrono::seconds(11));
    server.PerformHousekeeping();
    EXPECT_EQ(FirstWord(unverified->NextOfType(NetworkServerCommand::GoodBye)),
              uint32_t{Client::IdleTimeout});
    EXPECT_TRUE(streamsOn());

    Advance(ClientSessionLimits::kLoginTimeLimit);
    server.PerformHousekeeping();
    EXPECT_EQ(silent->NextOfType(NetworkServerCommand::Pong).type, 0u)
        << "closed once its login time ran out";
    for (int pass = 0; pass < Server::kGoodbyePasses; ++pass) {
        server.PerformHousekeeping();
    }
    EXPECT_EQ(unverified->NextOfType(NetworkServerCommand::Pong).type, 0u);
    // Only the watcher is left: it is verified, has logged in and has asked for a stream, so none
    // of the limits met here applies to it.
    EXPECT_EQ(server.GetClientCount(), 1u);
    EXPECT_TRUE(streamsOn());
    // The listener is taken off before the source closes, and the samples are read when nothing
    // can be added to them any more.
    watcher.iqListeners.Unregister(&iq);
    watcher.Close();

    const std::vector<complex_t> samples = iq.Take();
    ASSERT_GE(samples.size(), size_t(kIqRate * 1.5));
    EXPECT_LT(LargestPhaseJump(samples, kIqRate, 50'000.0), 0.1) << "no sample lost or repeated";
}

}  // namespace

namespace {

using veltrix::testing::Frame;
using veltrix::testing::RawClient;

// The frames up to the first of the type (included); the list ends early when the connection did.
std::vector<unsigned> TypesUpTo(RawClient& client, NetworkServerCommand type) {
    // Unlike NextOfType, which drops what it passes over, this keeps the types seen on the way, so
    // a case can check that nothing else was sent. A lost connection shows as a last entry of 0.
    std::vector<unsigned> types;
    for (;;) {
        const Frame frame = client.Next();
        types.push_back(frame.type);
        if (frame.type == 0 || frame.type == static_cast<unsigned>(type)) {
            return types;
        }
    }
}

// Reconnecting buys no fresh guesses: once an address has failed three times, its next password is
// checked only after a wait that doubles with each failure, and a login tried meanwhile is refused
// unchecked and ends the connection. The right password gets in once the wait is over.
TEST_F(ServerCoreTest, FailedLoginsCountPerAddressAcrossConnections) {
    CoreRadioServerParameters parameters;
    parameters.requireAuthentication = true;
    StartServer(parameters);
    // Gives 0 both for a wrong password and for a login refused unchecked. The log counts at the
    // end tell the two apart.
    const auto login = [&](RawClient& client, const std::string& password) {
        EXPECT_TRUE(
            client.Send(NetworkServerCommand::Login,
                        LoginPayload("ann", NetworkServerLoginHash::Compute(client.hello.nonce, password))));
        return FirstWord(client.NextOfType(NetworkServerCommand::LoginResponse));
    };
    static_assert(LoginBackoff::kFreeFailures == 5, "the connections below make five failures first");
    ::testing::internal::CaptureStderr();
    {
        auto first = Connect();
        // Three is also the number of failures that closes a session, so the remaining two free
        // failures need a second connection.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(login(*first, "guess"), 0u);
        }
    }
    {
        auto second = Connect();
        EXPECT_EQ(login(*second, "guess"), 0u);
        EXPECT_EQ(login(*second, "guess"), 0u);
        // The password is right, but five failures have started a wait of one second, and the
        // clock has not moved.
        EXPECT_EQ(login(*second, "secret"), 0u) << "refused unchecked while the address waits";
        _server->PerformHousekeeping();
        EXPECT_EQ(second->NextOfType(NetworkServerCommand::Pong).type, 0u) << "and closed";
    }
    {
        auto next = Connect();
        EXPECT_EQ(login(*next, "secret"), 0u) << "a fresh connection waits as well";
    }
    // Exactly the wait after the fifth failure.
    Advance(std::chrono::seconds(1));
    {
        auto after = Connect();
        // Checked and wrong: failure 6, which doubles the wait to two seconds. The right password
        // straight after it is therefore refused.
        EXPECT_EQ(login(*after, "guess"), 0u);
        EXPECT_EQ(login(*after, "secret"), 0u) << "one check, then the wait is two seconds";
        _server->PerformHousekeeping();
        EXPECT_EQ(after->NextOfType(NetworkServerCommand::Pong).type, 0u);
    }
    Advance(std::chrono::seconds(2));
    auto rightful = Connect();
    EXPECT_EQ(login(*rightful, "secret"), 1u);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Failed are 3 + 2 + 1 logins over the first, second and fourth connection. Refused are the
    // three right passwords that came too early, on the second, third and fourth.
    EXPECT_EQ(CountLines(log, "Login failed from 127.0.0.1:"), 6u) << log;
    EXPECT_EQ(CountLines(log, "Login refused from 127.0.0.1:"), 3u) << log;
}

// Until it has logged in, a session hears nothing of the device or of the other clients; what was
// held back arrives once it has.
TEST_F(ServerCoreTest, NoticesWaitForTheLogin) {
    CoreRadioServerParameters parameters;
    parameters.requireAuthentication = true;
    StartServer(parameters);
    auto waiting = Connect();
    auto other = Connect();  // tells the first of one more client
    // Both sessions are known to the server by now, so a notice about the second client would
    // already be due to the first.
    ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 2; }, kTimeout));
    ASSERT_TRUE(waiting->Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(264, 3)));
    // The list must match exactly: the key and the answer to the challenge, and no notice before
    // or between them.
    EXPECT_EQ(TypesUpTo(*waiting, NetworkServerCommand::AuthResponse),
              (std::vector<unsigned>{static_cast<unsigned>(NetworkServerCommand::ServerKey),
                                     static_cast<unsigned>(NetworkServerCommand::AuthResponse)}));
    ASSERT_TRUE(
        waiting->Send(NetworkServerCommand::Login,
                      LoginPayload("ann", NetworkServerLoginHash::Compute(waiting->hello.nonce, "secret"))));
    // The answer to the login comes first, ahead of the notices held back until then.
    EXPECT_EQ(TypesUpTo(*waiting, NetworkServerCommand::LoginResponse),
              std::vector<unsigned>{static_cast<unsigned>(NetworkServerCommand::LoginResponse)});
    EXPECT_NE(waiting->NextOfType(NetworkServerCommand::Information).type, 0u);
}

// Without an idle limit, a session that has neither asked for a stream nor a receiver is still
// ended after the start limit; one that has is kept.
TEST_F(ServerCoreTest, SessionsThatNeverStartAreSentAwayAfterTheStartLimit) {
    StartServer(CoreRadioServerParameters{});
    const std::vector<uint8_t> challenge(264, 5);
    auto dripping = Connect();
    auto listener = Connect();
    for (auto* client : {dripping.get(), listener.get()}) {
        ASSERT_TRUE(client->Send(NetworkServerCommand::AuthRequest, challenge));
        ASSERT_NE(client->NextOfType(NetworkServerCommand::AuthResponse).type, 0u);
    }
    // Switched on and off again: having asked for a stream once is enough to count as started.
    ASSERT_TRUE(listener->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 1}));
    ASSERT_TRUE(listener->Send(NetworkServerCommand::StreamEnabled, {0, 0, 0, 0}));
    // The answer shows that both stream commands were handled before the clock moves.
    ASSERT_TRUE(listener->Send(NetworkServerCommand::Ping, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(listener->NextOfType(NetworkServerCommand::Pong).type, 0u);

    Advance(ClientSessionLimits::kStartTimeLimit - std::chrono::seconds(1));
    // One second short of the limit, and before the log is captured. A good-bye sent too early
    // would be missing from the log below and its count would be 0.
    _server->PerformHousekeeping();
    Advance(std::chrono::seconds(1));
    ::testing::internal::CaptureStdout();
    _server->PerformHousekeeping();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountLines(log, "Client has not started in time. Sending good bye..."), 1u) << log;
    EXPECT_EQ(FirstWord(dripping->NextOfType(NetworkServerCommand::GoodBye)), uint32_t{Client::IdleTimeout});
    ASSERT_TRUE(listener->Send(NetworkServerCommand::Ping, {1, 2, 3, 4, 5, 6, 7, 8}));
    // Keeps the frames that came before the pong, so a good-bye sent to the listener would be
    // found among them.
    const std::vector<unsigned> types = TypesUpTo(*listener, NetworkServerCommand::Pong);
    EXPECT_EQ(types.back(), static_cast<unsigned>(NetworkServerCommand::Pong));
    EXPECT_EQ(std::count(types.begin(), types.end(), static_cast<unsigned>(NetworkServerCommand::GoodBye)),
              0);
}

// A loop of connections from one address writes ten sessions' lines; the rest are counted, and
// told once the loop has been over for a while, with the count of clients as it is then.
TEST_F(ServerCoreTest, ConnectionLinesArePacedPerAddressAndTheSummaryTellsTheRest) {
    StartServer(CoreRadioServerParameters{});
    ::testing::internal::CaptureStdout();
    for (int k = 0; k < 25; ++k) {
        auto client = Connect();
        client.reset();
        // Each session is gone before the next one comes, so the share of places per address is
        // never reached and only the pace of the log is at work. The clock stands still, so no
        // further lines are earned.
        ASSERT_TRUE(WaitUntil([&] { return _server->GetClientCount() == 0; }, kTimeout)) << k;
    }
    // The loop has only just ended, so this pass should not yet tell the summary.
    _server->PerformHousekeeping();
    Advance(Server::kConnectionLogQuiet);
    _server->PerformHousekeeping();
    // A second pass after the summary, which must not write it again.
    _server->PerformHousekeeping();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountLines(log, ": Client connected (127.0.0.1:"), 10u) << log;
    EXPECT_EQ(CountLines(log, ": Client disconnected (127.0.0.1:"), 10u) << log;
    // Of 25 sessions ten are logged. The other 15 each leave out a line for connecting and one for
    // leaving, which makes 30.
    const std::string summary =
        ": 30 line(s) about connections left out; Total number of clients connected = 0\n";
    EXPECT_EQ(CountLines(log, summary), 1u) << "fifteen sessions, two lines each, once" << log;
}

// One address holds its share of the places; the next connection from it is refused with the
// reason, while another address still gets in.
TEST_F(ServerCoreTest, OneAddressHoldsItsShareAndAnotherStillGetsIn) {
    CoreRadioServerParameters parameters;
    parameters.maxClientsPerAddress = 2;
    StartServer(parameters);
    auto first = Connect();
    auto second = Connect();
    ::testing::internal::CaptureStdout();
    TestSocket third(_server->GetBoundPort());
    // Refused because of the share per address: with two clients the server as a whole still has
    // room.
    EXPECT_TRUE(third.SeesEndOfFile());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, ::testing::HasSubstr(") Total number of clients connected = 2; sessions from this "
                                          "address = 2, the most one address may hold\n"));
    RawClient elsewhere(_server->GetBoundPort(), 0, "127.0.0.2");
    EXPECT_EQ(elsewhere.Next().type, static_cast<unsigned>(NetworkServerCommand::Hello));
    EXPECT_EQ(_server->GetClientCount(), 3u);
    // The refused connection holds no use of the device; the three served ones hold one each.
    EXPECT_EQ(_controller.GetUseCount(), 3);
}

TEST_F(ServerCoreTest, MaxClientsZeroServesEight) {
    CoreRadioServerParameters parameters;
    // Zero does not mean no clients and not an unlimited number either: eight are served.
    parameters.maxClients = 0;
    // Raised to eight, because all twelve connections come from one address and its share must not
    // be what stops them.
    parameters.maxClientsPerAddress = 8;
    StartServer(parameters);
    std::vector<std::unique_ptr<RawClient>> clients;
    size_t served = 0;
    for (int i = 0; i < 12; ++i) {
        // Kept in the list so that the places stay taken; a client that went out of scope would
        // make room for the next.
        clients.push_back(std::make_unique<RawClient>(_server->GetBoundPort()));
        // A refused client reads the end of the connection instead of a Hello and adds nothing.
        served += clients.back()->Next().type == static_cast<unsigned>(NetworkServerCommand::Hello) ? 1 : 0;
    }
    EXPECT_EQ(served, 8u);
    EXPECT_EQ(_server->GetClientCount(), 8u);
}

}  // namespace
