/*
 * Walks a client through its session with a fake server on the loopback address: Hello and
 * re-keying, login, ping, goodbye, a broken frame, the single connection and the authenticity
 * challenge. The base fixture's Connect installs callbacks but sends no Hello, so a test decides
 * what the client hears first. Where a message must have no effect, Sync sends one more frame and
 * waits for its callback; as messages are handled in arrival order, everything before it is then
 * done. Callback results cross from the service thread under lock_ or as atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerLoginCommand.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "testing/FakeProtocolServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace network_server_client_session_test {

namespace {

using veltrix::testing::FakeProtocolServer;
constexpr auto Words = &FakeProtocolServer::Words;
using veltrix::testing::WaitUntil;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr auto kLong = 10s;
// Only for waits that are expected to run out.
constexpr auto kShort = 200ms;

// A Hello payload framed under the Hello key, whatever its content.
Bytes HelloKeyFrame(const Bytes& payload) {
    // Room for the 4-byte header and the padding to a multiple of 16, at most 20 bytes together;
    // the frame is then cut to the size WriteFrame returns.
    Bytes frame(payload.size() + 32);
    const std::vector<uint32_t> key(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end());
    frame.resize(NetworkServerMessage::WriteFrame(201, payload.data(), payload.size(), frame.data(),
                                                  frame.size(), key, kNetworkServerHelloMask));
    return frame;
}

class ClientSessionTest : public ::testing::Test {
protected:
    // A client connected to the fake server, callbacks installed, no Hello yet.
    void Connect() {
        client_ = std::make_unique<NetworkServerClient>("127.0.0.1", server_.Port());
        client_->SetConnectedCallback([this](const NetworkServerHello_t& hello) {
            std::lock_guard<std::mutex> lock(lock_);
            hellos_.push_back(hello);
        });
        // reset() on a unique_ptr clears the pointer before it runs the destructor, so a callback
        // arriving during destruction would find client_ null. The raw pointer still names the
        // object.
        NetworkServerClient* client = client_.get();
        client_->SetDisconnectedCallback([this, client] {
            // Stored before the count goes up, so a test that has seen the count also sees the
            // reason as it stood in the callback.
            reasonAtDisconnect_ = client->goodbyeReason.load();
            ++disconnects_;
        });
        client_->SetGainUpdateCallback([this](float value) {
            std::lock_guard<std::mutex> lock(lock_);
            gainUpdates_.push_back(value);
        });
        client_->SetPongCallback([this](int64_t rtt) {
            std::lock_guard<std::mutex> lock(lock_);
            roundTrips_.push_back(rtt);
        });
        ASSERT_TRUE(client_->Connect(true, kLong));
        ASSERT_TRUE(server_.WaitForClient());
    }
    // A sentinel frame the client answers with a callback: everything sent before it has been
    // handled once the callback came.
    void Sync() {
        // Compares with the count before the frame, so Sync can be used repeatedly and after other
        // 208 messages have been handled; only the arrival counts, not the value.
        const size_t before = GainUpdates().size();
        ASSERT_TRUE(server_.SendFrame(208, Words({1, 0})));
        ASSERT_TRUE(WaitUntil([&] { return GainUpdates().size() > before; }, kLong));
    }
    size_t HelloCount() {
        std::lock_guard<std::mutex> lock(lock_);
        return hellos_.size();
    }
    std::vector<float> GainUpdates() {
        std::lock_guard<std::mutex> lock(lock_);
        return gainUpdates_;
    }
    std::vector<int64_t> RoundTrips() {
        std::lock_guard<std::mutex> lock(lock_);
        return roundTrips_;
    }

    FakeProtocolServer server_;
    std::unique_ptr<NetworkServerClient> client_;
    std::mutex lock_;
    std::vector<NetworkServerHello_t> hellos_;
    std::atomic<int> disconnects_{0};
    std::atomic<uint32_t> reasonAtDisconnect_{0};
    std::vector<float> gainUpdates_;
    std::vector<int64_t> roundTrips_;
};

TEST_F(ClientSessionTest, HelloAndTheNextFrameInOneWriteAndASecondHelloRekeysBothWays) {
    Connect();
    NetworkServerHelloMessage hello = FakeProtocolServer::DefaultHello();
    hello.centerFrequency = 433'920'000;
    Bytes bytes = server_.HelloFrame(hello);
    // This frame lies behind the Hello in one buffer, and the Hello and later frames use different
    // keys. The client must therefore switch to the session key before it decodes the rest of the
    // bytes it already holds.
    const Bytes next = server_.Frame(208, Words({0, 500}));
    bytes.insert(bytes.end(), next.begin(), next.end());
    ASSERT_TRUE(server_.SendRaw(bytes));
    ASSERT_TRUE(client_->WaitHello(kLong));
    ASSERT_TRUE(WaitUntil([&] { return GainUpdates().size() == 1; }, kLong));
    EXPECT_EQ(GainUpdates()[0], 0.5f);
    EXPECT_EQ(hellos_.at(0).centerFrequency, 433'920'000u);
    EXPECT_EQ(hellos_.at(0).nonce, hello.nonce);

    ASSERT_TRUE(client_->SetCenterFrequency(7'000'000));
    // The first command must have reached the server before the second Hello changes the keys, or
    // it would be read under the wrong ones.
    ASSERT_TRUE(server_.WaitForMessage(2));
    ASSERT_TRUE(server_.SendHello());  // new session key and mask
    ASSERT_TRUE(WaitUntil([&] { return HelloCount() == 2; }, kLong));
    // Tests the new keys from server to client; the command after it tests the other direction.
    Sync();
    ASSERT_TRUE(client_->SetCenterFrequency(14'000'000));
    ASSERT_TRUE(server_.WaitForMessage(2, 2));
    const auto commands = server_.Received(2);
    // A frequency takes two 32-bit words, the low one first; these values fit in the low word, so
    // the second is 0.
    EXPECT_EQ(commands[0].payload, Words({7'000'000, 0}));
    EXPECT_EQ(commands[1].payload, Words({14'000'000, 0}));
}

// Each case spoils a single property of an otherwise valid Hello and must leave the client
// waiting. The frames themselves are well formed, so the refusal comes from the content.
TEST_F(ClientSessionTest, InvalidHellosAreIgnored) {
    auto payloadOf = [](NetworkServerHelloMessage hello) {
        hello.make();
        return hello.get();
    };
    NetworkServerHelloMessage noRate = FakeProtocolServer::DefaultHello();
    noRate.sampleRate = 0;
    NetworkServerHelloMessage hugeRate = FakeProtocolServer::DefaultHello();
    hugeRate.sampleRate = 200e6;
    NetworkServerHelloMessage noFft = FakeProtocolServer::DefaultHello();
    noFft.displayFftSize = 0;
    Bytes wrongMagic = payloadOf(FakeProtocolServer::DefaultHello());
    wrongMagic[0] = 'X';
    Bytes tooShort = payloadOf(FakeProtocolServer::DefaultHello());
    // 171 bytes pad to 176 (11 x 16), the same size on the wire as a valid Hello, so only the
    // payload length gives it away.
    tooShort.resize(171);
    const std::pair<const char*, Bytes> cases[] = {
        {"wrong magic", wrongMagic},
        {"171 bytes", tooShort},
        {"sample rate 0", payloadOf(noRate)},
        {"sample rate above 100 MS/s", payloadOf(hugeRate)},
        {"display FFT size 0", payloadOf(noFft)},
    };
    Connect();
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(server_.SendRaw(HelloKeyFrame(payload)));
        EXPECT_FALSE(client_->WaitHello(kShort));
    }
    EXPECT_EQ(HelloCount(), 0u);
    // A refused Hello must leave the connection open and the Hello key in use, or this valid one
    // could not be read.
    ASSERT_TRUE(server_.SendHello());
    EXPECT_TRUE(client_->WaitHello(kLong));
}

TEST_F(ClientSessionTest, LoginAcceptedAndALaterAnswerIgnored) {
    Connect();
    NetworkServerHelloMessage hello = FakeProtocolServer::DefaultHello();
    hello.permissions |= NetworkServerHelloMessage::LoginRequired;
    ASSERT_TRUE(server_.SendHello(hello));
    ASSERT_TRUE(client_->WaitHello(kLong));
    EXPECT_TRUE(hellos_.at(0).loginRequired);
    // Made from the nonce of the received Hello; the check below uses the server's own copy, so it
    // also proves that the nonce arrived intact.
    const std::string hash = NetworkServerLoginHash::Compute(hellos_[0].nonce, "secret");
    ASSERT_TRUE(client_->SendLogin("operator", hash));
    ASSERT_TRUE(server_.WaitForMessage(58));
    const auto login = server_.Received(58).at(0).payload;
    NetworkServerLoginCommand decoded(login.data(), static_cast<uint32_t>(login.size()));
    ASSERT_TRUE(decoded.parse());
    EXPECT_EQ(decoded.userName, "operator");
    EXPECT_TRUE(NetworkServerLoginHash::Matches(decoded.hash, hello.nonce, "secret"));

    EXPECT_FALSE(client_->WaitLoginResponse(kShort));
    ASSERT_TRUE(server_.AnswerLogin(true));
    ASSERT_TRUE(client_->WaitLoginResponse(kLong));
    EXPECT_TRUE(client_->loginAccepted);
    // The first answer stands. Nothing signals an ignored message, hence the Sync before the
    // check.
    ASSERT_TRUE(server_.AnswerLogin(false));
    Sync();
    EXPECT_TRUE(client_->loginAccepted);
}

TEST_F(ClientSessionTest, LoginRefused) {
    Connect();
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    ASSERT_TRUE(client_->SendLogin("operator", std::string(64, '0')));
    ASSERT_TRUE(server_.WaitForMessage(58));
    ASSERT_TRUE(server_.AnswerLogin(false));
    // True says only that an answer came; loginAccepted holds the verdict.
    ASSERT_TRUE(client_->WaitLoginResponse(kLong));
    EXPECT_FALSE(client_->loginAccepted);
}

TEST_F(ClientSessionTest, PongGivesTheRoundTripTimeAndOddSizesAreIgnored) {
    Connect();
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    ASSERT_TRUE(client_->SendServerPing());
    ASSERT_TRUE(server_.WaitForMessage(17));
    ASSERT_TRUE(server_.AnswerPing());
    ASSERT_TRUE(WaitUntil([&] { return RoundTrips().size() == 1; }, kLong));
    EXPECT_GE(RoundTrips()[0], 0);
    ASSERT_TRUE(server_.SendFrame(207, Bytes(16)));
    // Filled with 1 and not 0, so that a reason wrongly read from this message would not look like
    // the 0 checked below.
    ASSERT_TRUE(server_.SendFrame(222, Bytes(8, 1)));
    Sync();
    EXPECT_EQ(RoundTrips().size(), 1u);
    EXPECT_EQ(client_->goodbyeReason, 0u);
}

TEST_F(ClientSessionTest, GoodByeReasonIsThereWhenTheServerCloses) {
    Connect();
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    ASSERT_TRUE(server_.SendFrame(222, Words({2})));
    // Makes sure the goodbye has been handled while the connection is still open; the disconnected
    // callback then reads the reason.
    Sync();
    server_.Close();
    ASSERT_TRUE(WaitUntil([&] { return disconnects_ == 1; }, kLong));
    EXPECT_EQ(reasonAtDisconnect_, 2u);
    EXPECT_TRUE(client_->WaitDisconnected(kLong));
    EXPECT_FALSE(client_->IsConnected());
}

TEST_F(ClientSessionTest, GarbageHeaderDisconnectsOnce) {
    Connect();
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    Bytes garbage = server_.Frame(17, Bytes(16));
    garbage[3] ^= 0x80;  // padded length no longer a multiple of 16
    ASSERT_TRUE(server_.SendRaw(garbage));
    ASSERT_TRUE(WaitUntil([&] { return disconnects_ == 1; }, kLong));
    EXPECT_TRUE(server_.WaitForClientClose());
    EXPECT_FALSE(client_->SetCenterFrequency(1));
    // The connection is already down, so the destructor must not report a second disconnect; the
    // count is read after it has finished.
    client_.reset();
    EXPECT_EQ(disconnects_, 1);
}

TEST_F(ClientSessionTest, OneConnectionPerClientAndItsByteCount) {
    client_ = std::make_unique<NetworkServerClient>("127.0.0.1", server_.Port());
    EXPECT_EQ(client_->GetBytesReceived(), 0u);
    ASSERT_TRUE(client_->Connect(true, kLong));
    ASSERT_TRUE(server_.WaitForClient());
    EXPECT_EQ(client_->GetBytesReceived(), 0u);
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    // A 4-byte header and the Hello padded to 176 bytes (11 x 16); connecting alone counts
    // nothing.
    EXPECT_EQ(client_->GetBytesReceived(), 4u + 176u);
    client_->Disconnect();
    EXPECT_EQ(client_->GetBytesReceived(), 0u);
    EXPECT_FALSE(client_->Connect(true, kShort));
    EXPECT_FALSE(client_->AddReceiver(1));
    EXPECT_TRUE(server_.WaitForClientClose());
}

TEST(ClientConnectTest, NoServerMeansConnectFails) {
    // A port that was free a moment ago: nothing listens there any more.
    uint16_t port = 0;
    {
        // The end of this block destroys the server, and with it the listening socket, before the
        // client tries the port.
        FakeProtocolServer server;
        port = server.Port();
    }
    NetworkServerClient client("127.0.0.1", port);
    EXPECT_FALSE(client.Connect(true, kLong));
    NetworkServerClient unresolved("not-an-address", 50000);
    EXPECT_FALSE(unresolved.Connect(true, kShort));
}

// The challenge is answered with keys made at test time; the client trusts what its settings
// folder lists.
class ClientAuthenticityTest : public ClientSessionTest {
protected:
    // Two keys are made, but only the public part of the first goes into the trusted folder of a
    // temporary home. The home must exist before the folder is created, and the key files before
    // one is copied. The client is built later, by Connect, and so finds the folder ready.
    void SetUp() override {
        home_.emplace();
        trusted_ = NetworkServerClientKeys(keys_.File("trusted")).RecoverPr();
        stranger_ = NetworkServerClientKeys(keys_.File("stranger")).RecoverPr();
        ASSERT_FALSE(trusted_.empty());
        ASSERT_FALSE(stranger_.empty());
        const auto folder = home_->File(".veltrix/trusted-servers");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(keys_.File("trusted/server-key.pub.pem"), folder / "test-server.pem");
    }
    void TearDown() override {
        client_.reset();
        home_.reset();
    }
    // One challenge and the answer the server gives to it.
    bool Challenge(const std::function<bool()>& answer, size_t round) {
        // The round number is the count of requests the server must have by now, so the answer is
        // made for this challenge and not an earlier one. The result says that a response came,
        // not that it verified. EXPECT is used because ASSERT needs a function returning void.
        EXPECT_TRUE(client_->SendAuthRequest());
        EXPECT_TRUE(server_.WaitForMessage(51, round));
        EXPECT_TRUE(answer());
        return client_->WaitAuthResponse(kLong);
    }

    std::optional<veltrix::testing::TempHome> home_;
    veltrix::testing::TempDir keys_;
    std::string trusted_;
    std::string stranger_;
};

TEST_F(ClientAuthenticityTest, OnlyATrustedKeyVerifiesTheServer) {
    Connect();
    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    struct Round {
        const char* name;
        std::function<bool()> answer;
        bool verified;
    };
    // The order matters: after a success the unrelated key must take the verified state back, and
    // after two failures the trusted key must restore it. The 8-byte response cannot verify, yet
    // it counts as a response, so the wait ends with true.
    const Round rounds[] = {
        {"trusted key", [&] { return server_.AnswerAuth(trusted_); }, true},
        {"unrelated key", [&] { return server_.AnswerAuth(stranger_); }, false},
        {"8-byte response", [&] { return server_.SendFrame(52, Bytes(8)); }, false},
        {"trusted key again", [&] { return server_.AnswerAuth(trusted_); }, true},
    };
    size_t round = 1;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Challenge(r.answer, round++));
        EXPECT_EQ(client_->serverVerified, r.verified);
    }
    // Every challenge is fresh.
    const auto requests = server_.Received(51);
    // With a repeated challenge an earlier signature would also fit a later request.
    EXPECT_NE(requests[0].payload, requests[1].payload);
}

}  // namespace

}  // namespace network_server_client_session_test
