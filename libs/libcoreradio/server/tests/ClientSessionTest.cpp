/*
 * Runs server sessions in-process, without a socket, and checks what they answer, refuse, log and
 * close on. Bytes go in through MessageReceived, the session's worker handles them later, and the
 * replies are popped from its send queue and decoded by a peer that has read the Hello. A test
 * therefore reads the Hello before sending through the peer, then waits on a queue, a flag or
 * pending input instead of assuming a call has taken effect. Time comes from a fake host whose
 * clock moves when a test sets it, so idle and login times compare exactly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerClientVerify.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "server/Client.h"
#include "server/ClientSessionLimits.h"
#include "testing/ProtocolTestClient.h"
#include "testing/WaitUntil.h"

namespace {

using namespace veltrix::servertest;
using veltrix::testing::Frame;
using veltrix::testing::LoginPayload;
using veltrix::testing::WaitUntil;

// Stands in for the server around a session. The test thread and the session's worker both touch
// it, hence the atomics.
class FakeHost : public IClientSessionHost {
public:
    DeviceControllerClock::Duration Now() override { return now.load(); }
    void Notify() override {
        ++notifications;
        // A test may hold the session's worker here, as a slow send pass would.
        while (holdNotify) {
            // Set from inside the loop, so a test that sees it true knows the worker is parked
            // here and handles no input until holdNotify is cleared.
            heldInNotify = true;
            std::this_thread::yield();
        }
    }
    CoreRadioServerParameters GetParameters() override { return parameters; }
    uint32_t GetMainDisplayFftPerSecond() override { return 25; }
    uint32_t GetMainDisplayFftSize() override { return 4096; }

    std::atomic<DeviceControllerClock::Duration> now{std::chrono::seconds(100)};
    std::atomic<int> notifications{0};
    std::atomic<bool> holdNotify{false};
    std::atomic<bool> heldInNotify{false};
    // Not atomic, so a test fills it in before MakeClient creates the session that reads it.
    CoreRadioServerParameters parameters;
};

// The client's end of one session, reading what the session queues for sending.
class SessionPeer : public veltrix::testing::SessionReader {
public:
    explicit SessionPeer(Client& client) : _client(client) {}

    // Everything the send pass would send now.
    std::vector<Frame> Drain() {
        std::lock_guard<std::mutex> lock(_client.sendLock);
        // Each message goes back to the free list once it has been decoded, so that the pool does
        // not run dry. It must not be touched after PushFree.
        while (auto* message = _client.SendQueue().PopFilled()) {
            EXPECT_TRUE(Feed(reinterpret_cast<const uint8_t*>(message->data.data()), message->length));
            _client.SendQueue().PushFree(message);
        }
        return TakeAll();
    }

    // Waits for the session to queue at least one frame and returns what is queued.
    std::vector<Frame> Await() {
        // The wait ends at the first queued frame, while the worker may still be queuing more. A
        // test that expects several frames calls this again or waits for the input to be used up
        // first. A timeout is recorded as a failure but does not stop the test.
        EXPECT_TRUE(WaitUntil([&] { return _client.SendQueue().GetFilledCount() > 0; }, kTimeout));
        return Drain();
    }

    void Send(NetworkServerCommand type, const std::vector<uint8_t>& payload) {
        const std::vector<uint8_t> frame = Encode(type, payload);
        ASSERT_GT(frame.size(), 0u);
        // True means that the bytes were accepted, not that they were handled: a bad header, too,
        // is accepted here and found later by the worker. A failed assertion leaves this method,
        // not the calling test.
        ASSERT_TRUE(_client.MessageReceived(frame.data(), static_cast<uint32_t>(frame.size())));
    }

    // Sends a ping and waits for its pong: every message sent before it has been handled.
    void Sync() {
        const std::vector<uint8_t> marker{9, 8, 7, 6, 5, 4, 3, 2};
        Send(NetworkServerCommand::Ping, marker);
        // Any queued frame ends this wait, so the queue has to be drained before Sync is called.
        // The pong stays queued for the caller's next Drain.
        ASSERT_TRUE(WaitUntil([&] { return _client.SendQueue().GetFilledCount() > 0; }, kTimeout));
    }

private:
    // Not owned: the session has to outlive its peer, which the tests ensure by declaring the
    // client first.
    Client& _client;
};

// Puts the first byte in the top eight bits, so the bytes 0, 0, 0, 1 give 1. Each byte is widened
// before the shift, because a byte of 128 or more shifted by 24 would not fit an int. The caller
// makes sure that four bytes follow the offset.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t offset = 0) {
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
           uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

constexpr unsigned kPong = static_cast<unsigned>(NetworkServerCommand::Pong);
constexpr unsigned kLoginResponse = static_cast<unsigned>(NetworkServerCommand::LoginResponse);

// Every session test shares one working folder holding users.cfg (the account list is read once per
// process) and one HOME for the installation's signing key.
class ClientSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The first account has limits that differ from each other and from zero (idle 7, session
        // 9), so the login test can tell them apart when it reads them back. The second name is
        // exactly 16 characters long, for the case where the whole name counts.
        _users = std::make_unique<UsersFolder>(
            R"({"users":[{"id":1,"idle_limit":7,"password":"secret","session_limit":9,"user":"ann"},)"
            R"({"id":2,"idle_limit":0,"password":"pw","session_limit":0,"user":"sixteen-chars-xx"}]})");
    }
    static void TearDownTestSuite() { _users.reset(); }

    // A fatal failure here skips the test body, so no test runs on a recording that did not open.
    void SetUp() override { ASSERT_TRUE(_recording.opened); }

    std::unique_ptr<Client> MakeClient(bool requireLogin, bool preAuthorised = false,
                                       uint32_t capacity = 1000) {
        // Written before the session is constructed and left in the shared host afterwards. A test
        // that makes several sessions with different values relies on each one keeping the value
        // it was made with.
        _host.parameters.requireAuthentication = requireLogin;
        return std::make_unique<Client>(_host, _controller, true, 1, capacity, 20, false, preAuthorised,
                                        "127.0.0.1");
    }

    static inline std::unique_ptr<UsersFolder> _users;
    // The order of these members matters: the controller refers to the recording's source, so it
    // is declared later and destroyed earlier.
    StationRecording _recording{250'000.0, 1.0};
    DeviceController _controller{_recording.source, std::make_shared<ManualClock>()};
    FakeHost _host;
};

TEST_F(ClientSessionTest, HelloComesFirstUnderTheFixedKeysAndEverythingAfterUnderTheSessionKeys) {
    // Set before the session exists, because the Hello is queued without any request from the
    // client. Only the session limit is switched on here, so the Hello should carry 30 for it and
    // 0 for the idle limit.
    _host.parameters.enableSessionLimit = true;
    _host.parameters.sessionLimit = 30;
    auto client = MakeClient(false);
    SessionPeer peer(*client);
    auto frames = peer.Await();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, static_cast<unsigned>(NetworkServerCommand::Hello));
    EXPECT_EQ(frames[0].payload.size(), NetworkServerHelloMessage::kSize);
    EXPECT_EQ(peer.hello.sampleRate, 250'000.0);
    EXPECT_EQ(peer.hello.centerFrequency, 100'000'000u);
    // The login hash is computed over this nonce and the password, so a client that read another
    // value could not log in.
    EXPECT_EQ(peer.hello.nonce, client->GetNonce());
    EXPECT_EQ(peer.hello.nonce.size(), 64u);
    EXPECT_EQ(peer.hello.displayFftSize, 4096u);
    EXPECT_EQ(peer.hello.sessionLimitMinutes, 30u);
    EXPECT_EQ(peer.hello.idleLimitMinutes, 0u);
    EXPECT_TRUE(peer.hello.stateFlags & NetworkServerHelloMessage::ExclusiveControl);
    EXPECT_FALSE(peer.hello.permissions & NetworkServerHelloMessage::LoginRequired);

    // Pings of 7 and 9 bytes are ignored; 8 bytes come back byte for byte.
    peer.Send(NetworkServerCommand::Ping, std::vector<uint8_t>(7, 1));
    peer.Send(NetworkServerCommand::Ping, std::vector<uint8_t>(9, 1));
    const std::vector<uint8_t> stamp{1, 2, 3, 4, 5, 6, 7, 8};
    peer.Send(NetworkServerCommand::Ping, stamp);
    frames = peer.Await();
    // Input is handled in the order it came, so an answer to either of the two earlier pings would
    // have been queued ahead of this one. A single frame with the stamp shows that both were
    // passed over.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, kPong);
    EXPECT_EQ(frames[0].payload, stamp);
}

// Refused requests get no reply, so their silence is shown by order: the ping, the tuning request
// and the short challenge all go in ahead of the good challenge, and the frames that come out must
// belong to that one.
TEST_F(ClientSessionTest, BeforeLoginOnlyTheLoginAndTheAuthenticityCheckAreServed) {
    auto client = MakeClient(true);
    SessionPeer peer(*client);
    peer.Await();
    EXPECT_TRUE(peer.hello.permissions & NetworkServerHelloMessage::LoginRequired);

    // Moves the clock from 100 s to 105 s after the session connected. If one of the following
    // messages refreshed the idle time, it would read 105 s instead of the connect time.
    _host.now = _host.now.load() + std::chrono::seconds(5);
    peer.Send(NetworkServerCommand::Ping, std::vector<uint8_t>(8, 1));
    peer.Send(NetworkServerCommand::CenterFrequency, std::vector<uint8_t>(8, 1));
    // The challenge is answered before login: a client checks the server before it sends credentials.
    std::vector<uint8_t> challenge(264);
    for (size_t i = 0; i < challenge.size(); ++i) {
        // A changing pattern shows up a wrong offset: the first eight bytes run 0, 7, 14 up to 49,
        // and the part that is signed starts with 56.
        challenge[i] = static_cast<uint8_t>(i * 7);
    }
    peer.Send(NetworkServerCommand::AuthRequest, std::vector<uint8_t>(263, 0));
    peer.Send(NetworkServerCommand::AuthRequest, challenge);
    auto frames = peer.Await();
    // The key and the signature are separate frames, so the first Await may return between them.
    // The second call is made only in that case, since with both frames in hand it would run into
    // the timeout.
    if (frames.size() == 1) {
        const auto more = peer.Await();
        frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_EQ(frames.size(), 2u) << "no pong, no answer to the short challenge";
    // The key that signs goes first, so that the client can name what it was offered.
    EXPECT_EQ(frames[0].type, static_cast<unsigned>(NetworkServerCommand::ServerKey));
    NetworkServerClientKeys keys;
    const std::string offered(frames[0].payload.begin(), frames[0].payload.end());
    EXPECT_EQ(NetworkServerClientKeys::Fingerprint(offered),
              NetworkServerClientKeys::Fingerprint(keys.RecoverPu()));
    EXPECT_EQ(frames[1].type, static_cast<unsigned>(NetworkServerCommand::AuthResponse));
    // The 264 bytes of the challenge split into 8 that are echoed in front of the answer and 256
    // that are signed. The signature is whatever follows the echo.
    EXPECT_TRUE(std::equal(challenge.begin(), challenge.begin() + 8, frames[1].payload.begin()));
    const std::string signature(frames[1].payload.begin() + 8, frames[1].payload.end());
    EXPECT_TRUE(keys.VerifyTrusted(challenge.data() + 8, 256, signature));
    EXPECT_TRUE(client->authAnswered);
    EXPECT_EQ(client->GetLastMessageTime(), client->GetConnectTime())
        << "nothing held back refreshes the idle time";

    peer.Send(NetworkServerCommand::Login,
              LoginPayload("ann", NetworkServerLoginHash::Compute(client->GetNonce(), "secret")));
    frames = peer.Await();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, kLoginResponse);
    EXPECT_EQ(BigEndian32(frames[0].payload), 1u);
    EXPECT_TRUE(client->IsLoggedIn());
    // These come from the account in users.cfg, not from the host's parameters, and take effect
    // with the login.
    EXPECT_EQ(client->GetSessionLimit(), 9u);
    EXPECT_EQ(client->GetIdleLimit(), 7u);
    EXPECT_EQ(client->GetLastMessageTime(), _host.now.load());

    peer.Sync();
    frames = peer.Drain();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, kPong) << "served once logged in";
}

// The failures are counted over the whole session. The table holds two refusals, and the login
// sent after the loop is the third, so adding or removing a refused case shifts the point at which
// the session ends.
TEST_F(ClientSessionTest, LoginAttemptsAreAnsweredAsTheTableSaysAndTheThirdFailureEndsTheSession) {
    auto client = MakeClient(true);
    SessionPeer peer(*client);
    peer.Await();
    const std::string nonce = client->GetNonce();
    const std::string good = NetworkServerLoginHash::Compute(nonce, "secret");
    std::string upper = good;
    for (char& c : upper) {
        // The cast keeps the argument within the range std::toupper accepts, as a negative char
        // would be undefined behaviour.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        int response;  // -1: none
    };
    const Case cases[] = {
        {"79 bytes", LoginPayload("ann", good, 79), -1},
        {"16-character name used whole",
         LoginPayload("sixteen-chars-xx", NetworkServerLoginHash::Compute(nonce, "pw")), 1},
        {"right", LoginPayload("ann", good), 1},
        {"unknown user", LoginPayload("bob", good), 0},
        {"upper-case hash", LoginPayload("ann", upper), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second passes before each attempt, so that a login which refreshed the idle time would
        // leave a value different from the one read before it.
        _host.now = _host.now.load() + std::chrono::seconds(1);
        const auto before = client->GetLastMessageTime();
        peer.Send(NetworkServerCommand::Login, c.payload);
        if (c.response < 0) {
            ASSERT_TRUE(WaitUntil([&] { return !client->IsLoggedIn(); }, kTimeout));
            EXPECT_TRUE(peer.Drain().empty());
            continue;
        }
        auto frames = peer.Await();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].type, kLoginResponse);
        EXPECT_EQ(BigEndian32(frames[0].payload), uint32_t(c.response));
        // This also covers the step from a logged-in session to a refused login: the unknown user
        // follows a success, and the session must then no longer count as logged in.
        EXPECT_EQ(client->IsLoggedIn(), c.response == 1);
        if (c.response == 0) {
            EXPECT_EQ(client->GetLastMessageTime(), before)
                << "a failed login does not keep the session alive";
        }
    }
    // Two refusals so far. The 79-byte payload must not have counted as one, or this would already
    // be the third.
    EXPECT_FALSE(client->ShouldClose(_host.now.load()));
    ::testing::internal::CaptureStderr();
    peer.Send(NetworkServerCommand::Login, LoginPayload("ann\x01", std::string(64, 'a')));
    auto frames = peer.Await();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(BigEndian32(frames[0].payload), 0u) << "the third refusal still goes out";
    // Read as soon as the answer has arrived, which relies on the session writing its log line
    // before it queues the answer. The control byte at the end of the name has to appear as a
    // question mark.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Login failed from 127.0.0.1 for user \"ann?\"\n") << "one line, printable, no hash";
    EXPECT_TRUE(client->ShouldClose(_host.now.load()));
    const uint8_t more[4] = {};
    EXPECT_FALSE(client->MessageReceived(more, sizeof more));
}

TEST_F(ClientSessionTest, ASessionThatDoesNotLogInWithinTheLimitIsToBeClosed) {
    auto waiting = MakeClient(true);
    auto trusted = MakeClient(true, true);
    auto open = MakeClient(false);
    // One start time serves all three sessions, because the fake clock stands still while they are
    // made. ShouldClose is given the time as an argument, so the clock need not move.
    const auto start = waiting->GetConnectTime();
    const auto limit = ClientSessionLimits::kLoginTimeLimit;
    EXPECT_FALSE(waiting->ShouldClose(start + limit - std::chrono::seconds(1)));
    // The limit itself is already too late: one second less still passes, the exact value does
    // not. The pre-authorised session and the one that needs no login are exempt, even at ten
    // times the limit.
    EXPECT_TRUE(waiting->ShouldClose(start + limit));
    EXPECT_FALSE(trusted->ShouldClose(start + limit * 10));
    EXPECT_FALSE(open->ShouldClose(start + limit * 10));
}

TEST_F(ClientSessionTest, BadHeaderEndsTheSessionWithOneLogLine) {
    auto client = MakeClient(false);
    SessionPeer peer(*client);
    peer.Await();
    ::testing::internal::CaptureStderr();
    // A padded length that is not a multiple of 16 cannot be a frame header, whatever the mask.
    const uint32_t header = peer.hello.sessionMask ^ (17u << 24 | (5u << 4));
    // The header travels most significant byte first, so it is split by shifts and does not depend
    // on the machine's byte order.
    const uint8_t bad[4] = {uint8_t(header >> 24), uint8_t(header >> 16), uint8_t(header >> 8),
                            uint8_t(header)};
    ASSERT_TRUE(client->MessageReceived(bad, sizeof bad));
    ASSERT_TRUE(WaitUntil([&] { return client->HasProtocolError(); }, kTimeout));
    EXPECT_TRUE(client->ShouldClose(_host.now.load())) << "a silent client is closed too, at the next pass";
    // Once the error is known, further input is turned away at the call itself, and the log below
    // must still hold one line.
    EXPECT_FALSE(client->MessageReceived(bad, sizeof bad));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Protocol error from 127.0.0.1: bad frame header\n");
}

TEST_F(ClientSessionTest, FramesThatDoNotFitASendBufferAreDroppedAndGoodbyeGoesOutAtMostTenTimes) {
    auto client = MakeClient(false, false, 2);  // 40-byte send buffers: the Hello does not fit
    SessionPeer peer(*client);
    EXPECT_TRUE(peer.Drain().empty());
    std::vector<uint8_t> payload(36, 3);
    client->WriteData(NetworkServerCommand::Information, payload.data(), payload.size(), nullptr, 0);
    EXPECT_EQ(client->SendQueue().GetFilledCount(), 0u) << "36 bytes pad to 48: no room";
    // 32 bytes need no padding, and with the four header bytes they make 36, which fits into 40.
    // The 36-byte payload above would have needed 52.
    client->WriteData(NetworkServerCommand::Information, payload.data(), 32, nullptr, 0);
    EXPECT_EQ(client->SendQueue().GetFilledCount(), 1u);

    client->closing = true;
    client->goodbyeReason = Client::ClientTooSlow;
    // Eight bytes would pad to 16 and fit, so it is the closing flag that keeps this frame out.
    // The one frame counted is still the Information frame from before.
    client->WriteData(NetworkServerCommand::Update, payload.data(), 8, nullptr, 0);
    EXPECT_EQ(client->SendQueue().GetFilledCount(), 1u) << "nothing but the good-bye while closing";
    client->SendGoodBye();
    EXPECT_EQ(client->SendQueue().GetFilledCount(), 1u) << "what was queued before the good-bye is purged";
    int sent = 0;
    for (int i = 0; i < 15; ++i) {
        while (auto* message = client->SendQueue().PopFilled()) {
            // The count of one could also mean the old frame, so the length tells them apart: 16
            // padded bytes and a 4-byte header make 20, where the Information frame had 36.
            EXPECT_EQ(message->length, 20u);  // one padded word of reason
            client->SendQueue().PushFree(message);
            ++sent;
        }
        // Each round empties the queue before asking again, so no good-bye is lost to the purge.
        // With the call before the loop there are 16 requests: round ten pops the tenth good-bye,
        // and the calls from then on must queue nothing.
        client->SendGoodBye();
    }
    EXPECT_EQ(sent + client->SendQueue().GetFilledCount(), 10u);
}

// Logins that came in one read with the refusal are dropped unread: the right password 41st of
// 45 is never checked.
TEST_F(ClientSessionTest, OneReadOfManyLoginsGetsThreeChecksAndTheRestIsDropped) {
    auto client = MakeClient(true);
    SessionPeer peer(*client);
    peer.Await();
    std::vector<uint8_t> burst;
    for (int k = 1; k <= 45; ++k) {
        const std::string password = k == 41 ? "secret" : "guess" + std::to_string(k);
        const std::vector<uint8_t> frame =
            peer.Encode(NetworkServerCommand::Login,
                        LoginPayload("ann", NetworkServerLoginHash::Compute(client->GetNonce(), password)));
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    ::testing::internal::CaptureStderr();
    // All 45 frames go in with a single call, so the session has to stop in the middle of data it
    // has already accepted.
    ASSERT_TRUE(client->MessageReceived(burst.data(), static_cast<uint32_t>(burst.size())));
    // Waiting for the input to be used up, not for a first frame, makes sure that a fourth answer
    // would be in the queue by now.
    ASSERT_TRUE(WaitUntil([&] { return !client->IsInputPending(); }, kTimeout));
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::vector<Frame> frames = peer.Drain();
    ASSERT_EQ(frames.size(), 3u);
    for (const Frame& frame : frames) {
        EXPECT_EQ(frame.type, kLoginResponse);
        EXPECT_EQ(BigEndian32(frame.payload), 0u);
    }
    EXPECT_FALSE(client->IsLoggedIn());
    EXPECT_TRUE(client->ShouldClose(_host.now.load()));
    size_t checked = 0;
    for (size_t at = log.find("Login failed from"); at != std::string::npos;
         at = log.find("Login failed from", at + 1)) {
        ++checked;
    }
    EXPECT_EQ(checked, 3u) << log;
}

TEST_F(ClientSessionTest, AChallengeIsSignedAFewTimesPerSessionAndThenIgnored) {
    auto client = MakeClient(true);
    SessionPeer peer(*client);
    peer.Await();
    const std::vector<uint8_t> challenge(264, 7);
    // The number of requests has to stay above kMaxAuthAnswers, or the cap would not be reached.
    for (int k = 0; k < 20; ++k) {
        peer.Send(NetworkServerCommand::AuthRequest, challenge);
    }
    ASSERT_TRUE(WaitUntil([&] { return !client->IsInputPending(); }, kTimeout));
    const std::vector<Frame> frames = peer.Drain();
    // Each answer is the key, then the signature.
    EXPECT_EQ(frames.size(), size_t{2 * Client::kMaxAuthAnswers});
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].type, static_cast<unsigned>(k % 2 == 0 ? NetworkServerCommand::ServerKey
                                                                   : NetworkServerCommand::AuthResponse));
    }
    // The session goes on: the login is still served.
    peer.Send(NetworkServerCommand::Login,
              LoginPayload("ann", NetworkServerLoginHash::Compute(client->GetNonce(), "secret")));
    const std::vector<Frame> login = peer.Await();
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(BigEndian32(login[0].payload), 1u);
}

// Input the worker cannot keep up with fills the receive pool: the session ends, and the log says
// why rather than only that the client went.
TEST_F(ClientSessionTest, AFullReceivePoolEndsTheSessionWithItsReasonLogged) {
    auto client = MakeClient(false);
    SessionPeer peer(*client);
    peer.Await();
    _host.holdNotify = true;
    peer.Send(NetworkServerCommand::Ping, std::vector<uint8_t>(8, 1));
    ASSERT_TRUE(WaitUntil([&] { return _host.heldInNotify.load(); }, kTimeout));
    // As many bytes as the whole receive pool holds, sent while the parked worker cannot give a
    // buffer back.
    const std::vector<uint8_t> flood(size_t{Client::kReceiveBufferCount} * Client::kReceiveBufferSize, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(client->MessageReceived(flood.data(), static_cast<uint32_t>(flood.size())));
    // Even a few bytes are refused once the pool has overflowed, and this second refusal must not
    // log again.
    EXPECT_FALSE(client->MessageReceived(flood.data(), 16));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The worker loops in Notify until this is cleared, so it has to happen before the session and
    // the host go away.
    _host.holdNotify = false;
    EXPECT_EQ(log,
              "Receive pool exhausted for 127.0.0.1: 1048576 bytes received and not yet handled; closing the "
              "session\n")
        << "once";
}

// Short frames take short buffers: a session that only answers pings touches a few kilobytes of
// its send pool, not a full-IQ block per message.
TEST_F(ClientSessionTest, SmallMessagesTakeSmallBuffers) {
    auto client = MakeClient(false, false, 200'000);  // 1.6 MB per send buffer, as the server makes them
    SessionPeer peer(*client);
    peer.Await();
    // Nothing is drained in between, so the pongs pile up and each needs a buffer of its own.
    for (int k = 0; k < 40; ++k) {
        peer.Send(NetworkServerCommand::Ping, std::vector<uint8_t>(8, uint8_t(k)));
    }
    ASSERT_TRUE(WaitUntil([&] { return !client->IsInputPending(); }, kTimeout));
    size_t held = 0;
    std::vector<MessageQueue<char>::Message*> taken;
    while (auto* message = client->SendQueue().PopFilled()) {
        taken.push_back(message);
    }
    // Free buffers count as well, since a large one that was used and returned would still hold
    // its memory.
    while (auto* message = client->SendQueue().PopFree()) {
        taken.push_back(message);
    }
    for (auto* message : taken) {
        // Capacity, not size, is what a buffer occupies. A single full buffer of 1.6 MB would
        // exceed the 64 KB allowed for all of them about 24 times over.
        held += message->data.capacity();
    }
    EXPECT_LT(held, size_t{64} * 1024) << "bytes held by the send pool";
}

}  // namespace
