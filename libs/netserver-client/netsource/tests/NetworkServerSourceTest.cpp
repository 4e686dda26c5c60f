/*
 * Tests the life of a session between a CoreRadioNetworkServerSource and an in-process
 * FakeProtocolServer: opening with and without login, checking the server's identity, the notices
 * sent to listeners, statistics and disconnects. The fixture prepares a temporary HOME with one
 * trusted key before a source is made, and the tests play the server by hand while Open waits on
 * another thread. A Recorder counts what the source delivers. Since delivery is asynchronous, the
 * tests wait for a later frame or a counter before they compare, and they rely on frames being
 * handled in the order sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerClientKeys.h"
#include "netserver-client/protocol/NetworkServerLoginCommand.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"
#include "netserver-client/protocol/NetworkServerPowerMeasurementMessage.h"
#include "netserver-client/protocol/NetworkServerRdsUpdateMessage.h"
#include "netserver-client/protocol/NetworkServerUpdateMessage.h"
#include "testing/FakeProtocolServer.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace network_server_source_test {

namespace {

using veltrix::testing::FakeProtocolServer;
using veltrix::testing::WaitUntil;
using Bytes = FakeProtocolServer::Bytes;
using Hello = NetworkServerHelloMessage;
using namespace std::chrono_literals;

constexpr auto kLong = 10s;
// Message types the client sends, as the server records them. The bare 59 and 3 in the expected
// sequence further down are kRequestUpdates and kSampleRate.
constexpr unsigned kLogin = 58;
constexpr unsigned kAuthRequest = 51;
constexpr unsigned kRequestUpdates = 59;
constexpr unsigned kSampleRate = 3;

// `extra` is appended as it stands, so it must bring its own leading semicolon, as in
// ";user=op;password=pw".
std::string IdFor(uint16_t port, const std::string& extra = "") {
    return "host=127.0.0.1;port=" + std::to_string(port) + extra;
}

// Each pair takes four bytes. The contents step by 7 and wrap at 256 (0, 7, 14 and so on to 252,
// then 3), so 64 pairs make 256 varied bytes. The tests count deliveries and do not look at the
// values.
Bytes IqPayload(size_t pairs) {
    Bytes payload(pairs * 4);
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<uint8_t>(i * 7);
    }
    return payload;
}

// Everything the source hands its listeners, counted.
class Recorder : public ICoreRadioSourceIqListener,
                 public ICoreRadioSourceRemoteAudioListener,
                 public ICoreRadioSourceRemoteMainDisplayListener,
                 public ICoreRadioSourceRemoteChannelIqListener,
                 public ICoreRadioSourceRemotePowerMeasurementListener,
                 public ICoreRadioSourceRemoteRdsUpdateListener,
                 public ICoreRadioSourceGainListener,
                 public ICoreRadioSourceGainCorrectionListener,
                 public ICoreRadioSourceParamsChangeListener,
                 public ICoreRadioSourceNetworkStatisticsListener {
public:
    // The tests build the recorder before they open the session, so nothing that arrives with the
    // Hello is missed. The reference is kept for the destructor, so the source must outlive the
    // recorder; the tests get this by declaring the source first.
    explicit Recorder(ICoreRadioSource& source) : _source(source) {
        source.iqListeners.Register(this);
        source.remoteAudioListeners.Register(this);
        source.remoteMainDisplayListeners.Register(this);
        source.remoteChannelIqListeners.Register(this);
        source.remotePowerMeasurementListeners.Register(this);
        source.remoteRdsUpdateListeners.Register(this);
        source.gainListeners.Register(this);
        source.gainCorrectionListeners.Register(this);
        source.paramsChangeListeners.Register(this);
        source.networkStatisticsListeners.Register(this);
    }
    // Mirrors the constructor. A registration added there needs its counterpart here, or the
    // source would keep a pointer to a destroyed object.
    ~Recorder() override {
        _source.iqListeners.Unregister(this);
        _source.remoteAudioListeners.Unregister(this);
        _source.remoteMainDisplayListeners.Unregister(this);
        _source.remoteChannelIqListeners.Unregister(this);
        _source.remotePowerMeasurementListeners.Unregister(this);
        _source.remoteRdsUpdateListeners.Unregister(this);
        _source.gainListeners.Unregister(this);
        _source.gainCorrectionListeners.Unregister(this);
        _source.paramsChangeListeners.Unregister(this);
        _source.networkStatisticsListeners.Unregister(this);
    }

    void OnIqReady(complex_t*, uint32_t) override { ++iq; }
    void OnRemoteAudioReady(uint64_t, uint8_t*, uint32_t) override { ++audio; }
    void OnRemoteMainDisplayReady(uint64_t, uint8_t*, uint32_t) override { ++display; }
    void OnRemoteChannelIqReady(uint64_t, complex_t*, uint32_t) override { ++channelIq; }
    void OnRemotePowerMeasurementReady(uint64_t, float, float, float) override { ++power; }
    void OnRemoteRdsUpdateReady(uint64_t, const CoreRadioRdsGroupDecoderUpdate&) override { ++rds; }
    void OnGainReady(float, uint32_t) override { ++gain; }
    void OnGainCorrectionReady(float) override { ++gainCorrection; }
    void OnParamsChanged(ParamsChangedType type) override {
        std::lock_guard<std::mutex> lock(mutex);
        changes.push_back(type);
    }
    // The tick and the rate are stored under one lock, so equal indexes in the two vectors belong
    // to one report. The cast means that a recorder receiving statistics must be attached to a
    // CoreRadioNetworkServerSource.
    void OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) override {
        std::lock_guard<std::mutex> lock(mutex);
        statisticsTicks.push_back(static_cast<CoreRadioNetworkServerSource&>(_source).GetSessionTicks());
        rates.push_back(statistics.receivedRate);
    }
    void ClearChanges() {
        std::lock_guard<std::mutex> lock(mutex);
        changes.clear();
    }
    std::vector<uint32_t> Changes() {
        std::lock_guard<std::mutex> lock(mutex);
        return changes;
    }

    ICoreRadioSource& _source;
    std::atomic<int> iq{0}, audio{0}, display{0}, channelIq{0}, power{0}, rds{0}, gain{0}, gainCorrection{0};
    std::mutex mutex;
    std::vector<uint32_t> changes;
    std::vector<uint32_t> statisticsTicks;
    std::vector<uint64_t> rates;
};

// A temporary HOME whose client trusts one test key; a second key is a stranger's.
class NetworkServerSourceTest : public ::testing::Test {
protected:
    // The order matters: HOME is replaced first, because the trust folder lies beneath it, and the
    // key pairs come before the copy, because it needs the trusted public key file. The stranger's
    // key is not copied, and that alone makes it untrusted.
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
    void TearDown() override { home_.reset(); }

    // A source that never ticks unless asked to, with no stored servers and captured warnings.
    std::unique_ptr<CoreRadioNetworkServerSource> MakeSource(std::chrono::milliseconds tick = 1h,
                                                             std::chrono::milliseconds replyWait = kLong) {
        auto source = std::make_unique<CoreRadioNetworkServerSource>();
        // The default tick of an hour also holds back the challenge that a plain session sends at
        // its first tick. Tests that need ticks pass milliseconds: 10ms puts the fifteenth tick at
        // about 150 ms.
        source->SetTiming({tick, replyWait, kLong});
        source->SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
        // The sink can be called while the test thread reads the warnings, hence the lock. It
        // captures the fixture, so the source must not outlive the test.
        source->SetWarningSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(warningsLock_);
            warnings_.push_back(line);
        });
        return source;
    }
    std::vector<std::string> Warnings() {
        std::lock_guard<std::mutex> lock(warningsLock_);
        return warnings_;
    }
    // Opens a plain session (no login): the Hello, followed in the same write by the frames
    // `extra` makes (under the Hello's key and mask).
    void OpenPlain(CoreRadioNetworkServerSource& source, FakeProtocolServer& server,
                   const std::function<Bytes()>& extra = {},
                   Hello hello = FakeProtocolServer::DefaultHello()) {
        // The task borrows the source and the server. That holds even if an ASSERT returns early,
        // because a future from std::async waits for its task when it is destroyed.
        auto result = std::async(std::launch::async, [&] { return source.Open(IdFor(server.Port()), 0); });
        ASSERT_TRUE(server.WaitForClient());
        // The Hello frame has to be built first, since the frames from `extra` depend on the key
        // and mask it sets.
        Bytes bytes = server.HelloFrame(std::move(hello));
        if (extra) {
            const Bytes more = extra();
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        ASSERT_TRUE(server.SendRaw(bytes));
        ASSERT_EQ(result.get(), 0u);
    }
    // Opens a session with login, the challenge answered with the trusted key.
    void OpenVerified(CoreRadioNetworkServerSource& source, FakeProtocolServer& server) {
        auto result = std::async(
            std::launch::async, [&] { return source.Open(IdFor(server.Port(), ";user=op;password=pw"), 0); });
        ASSERT_TRUE(server.WaitForClient());
        Hello hello = FakeProtocolServer::DefaultHello();
        hello.permissions |= Hello::LoginRequired;
        ASSERT_TRUE(server.SendHello(hello));
        // The source sends its challenge first and holds back the login until the answer proves a
        // trusted key. The server therefore has to answer in this order; waiting for kLogin before
        // AnswerAuth would only time out.
        ASSERT_TRUE(server.WaitForMessage(kAuthRequest));
        ASSERT_TRUE(server.AnswerAuth(trusted_));
        ASSERT_TRUE(server.WaitForMessage(kLogin));
        ASSERT_TRUE(server.AnswerLogin(true));
        ASSERT_EQ(result.get(), 0u);
    }
    // Every message the server has seen, by type, in order.
    static std::vector<unsigned> Types(FakeProtocolServer& server) {
        std::vector<unsigned> types;
        for (const auto& message : server.Received()) {
            types.push_back(message.type);
        }
        return types;
    }

    std::optional<veltrix::testing::TempHome> home_;
    veltrix::testing::TempDir keys_;
    std::string trusted_;
    std::string stranger_;
    std::mutex warningsLock_;
    std::vector<std::string> warnings_;
};

// Runs one complete opening per row, with a new server and source each time, and compares both the
// result code and what reached the server. The codes are 0 for open, 5 for no Hello in time, 9 for
// a refused login, 10 for missing credentials and 11 for a server that is not trusted.
TEST_F(NetworkServerSourceTest, OpenResults) {
    enum class Server { None, Silent, Plain, Login };
    enum class Auth { None, Trusted, Stranger };
    struct Row {
        const char* name;
        std::string extra;  // appended to the id (the port is the fake server's)
        Server server;
        Auth auth;
        bool loginAccepted;
        std::vector<NetworkServerSourceConfig> stored;
        uint32_t result;
        bool loginSent;
    };
    NetworkServerSourceConfig stored;
    stored.ip_address = "127.0.0.1";
    stored.user_name = "op";
    stored.password = "pw";
    // The identity check comes before the search for credentials: with none given, a trusted
    // server leads to 10 but a stranger to 11. An empty password counts as missing, so no login is
    // sent and the result is 10, not the 9 of a refused login.
    const Row rows[] = {
        {"no login", "", Server::Plain, Auth::None, false, {}, 0, false},
        {"no login, credentials ignored",
         ";user=op;password=pw",
         Server::Plain,
         Auth::None,
         false,
         {},
         0,
         false},
        {"login", ";user=op;password=pw", Server::Login, Auth::Trusted, true, {}, 0, true},
        {"login with stored credentials", "", Server::Login, Auth::Trusted, true, {stored}, 0, true},
        {"refused login", ";user=op;password=wrong", Server::Login, Auth::Trusted, false, {}, 9, true},
        {"untrusted server", ";user=op;password=pw", Server::Login, Auth::Stranger, false, {}, 11, false},
        {"empty password", ";user=op;password=", Server::Login, Auth::Trusted, false, {}, 10, false},
        {"no credentials", "", Server::Login, Auth::Trusted, false, {}, 10, false},
        {"no credentials for an untrusted server", "", Server::Login, Auth::Stranger, false, {}, 11, false},
        {"silent peer", "", Server::Silent, Auth::None, false, {}, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeProtocolServer server;
        // The silent peer accepts the connection but sends no Hello, so its row lasts the whole
        // reply wait; 200 ms stands in for the ten seconds.
        auto source = MakeSource(1h, row.server == Server::Silent ? 200ms : kLong);
        std::vector<NetworkServerSourceConfig> servers = row.stored;
        // The stored entry gets the fake server's port, known only now, so that it describes the
        // very address Open is given and its credentials can be found.
        for (auto& entry : servers) {
            entry.port = server.Port();
        }
        source->SetConfiguredServers([servers] { return servers; });
        auto result =
            std::async(std::launch::async, [&] { return source->Open(IdFor(server.Port(), row.extra), 0); });
        ASSERT_TRUE(server.WaitForClient());
        if (row.server != Server::Silent) {
            Hello hello = FakeProtocolServer::DefaultHello();
            if (row.server == Server::Login) {
                hello.permissions |= Hello::LoginRequired;
            }
            ASSERT_TRUE(server.SendHello(hello));
            if (row.auth != Auth::None) {
                ASSERT_TRUE(server.WaitForMessage(kAuthRequest));
                ASSERT_TRUE(server.AnswerAuth(row.auth == Auth::Trusted ? trusted_ : stranger_));
            }
            if (row.loginSent) {
                ASSERT_TRUE(server.WaitForMessage(kLogin));
                const auto login = server.Received(kLogin).front().payload;
                NetworkServerLoginCommand decoded(login.data(), static_cast<uint32_t>(login.size()));
                ASSERT_TRUE(decoded.parse());
                EXPECT_EQ(decoded.userName, "op");
                // The login carries a hash bound to the Hello's nonce, not the password itself. It
                // must match "pw" in the accepted rows and must not in the row that logs in with
                // "wrong"; loginAccepted is the expected value for both.
                EXPECT_TRUE(NetworkServerLoginHash::Matches(decoded.hash, hello.nonce, "pw") ==
                            row.loginAccepted);
                ASSERT_TRUE(server.AnswerLogin(row.loginAccepted));
            }
        }
        EXPECT_EQ(result.get(), row.result);
        // Without a trusted answer and full credentials no login may leave the client, whatever
        // the result code says.
        EXPECT_EQ(server.Received(kLogin).size(), row.loginSent ? 1u : 0u);
        if (row.loginSent) {
            // The challenge went out, and was answered, before the credentials.
            const auto types = Types(server);
            EXPECT_EQ(types.front(), kAuthRequest);
        }
        if (row.result == 0) {
            // An open source turns down another Open with 2 and keeps its session, which is why
            // the Close after it still returns true.
            EXPECT_EQ(source->Open(IdFor(server.Port()), 0), 2u) << "a second open";
            EXPECT_TRUE(source->Close());
        } else {
            EXPECT_FALSE(source->Close());
        }
        EXPECT_FALSE(source->Close());
    }
}

TEST_F(NetworkServerSourceTest, OpenWithoutAnAddressOrWithNobodyListening) {
    uint16_t closedPort = 0;
    {
        // The port of a server that has just been destroyed is one nobody listens on, so the
        // connection is refused rather than left to time out.
        FakeProtocolServer gone;
        closedPort = gone.Port();
    }
    const struct {
        std::string id;
        uint32_t result;
    } rows[] = {
        {"", 3},
        {"host=127.0.0.1", 3},
        {"port=50000", 3},
        {"127.0.0.1:50000", 3},
        {"host=;port=50000", 3},
        {"host=127.0.0.1;port=none", 4},                                            // port 0
        {IdFor(closedPort), CoreRadioNetworkServerSource::kOpenConnectionRefused},  // nobody listens
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        auto source = MakeSource();
        EXPECT_EQ(source->Open(row.id, 0), row.result);
        EXPECT_FALSE(source->Close());
    }
}

TEST_F(NetworkServerSourceTest, EachUpdateFieldRaisesItsOwnChangeKind) {
    FakeProtocolServer server;
    auto source = MakeSource();
    Recorder recorder(*source);
    OpenPlain(*source, server);

    // The Update starts from the Hello's values, so the first send must raise nothing. Fields not
    // copied here pass that check only if their defaults agree with the Hello, so the check also
    // confirms the starting point for the rows.
    const Hello hello = FakeProtocolServer::DefaultHello();
    NetworkServerUpdateMessage update;
    update.centerFrequency = hello.centerFrequency;
    update.sampleRate = hello.sampleRate;
    update.agcEnabled = hello.agcEnabled;
    update.stateFlags = hello.stateFlags;
    update.displayFftRate = hello.displayFftRate;
    update.displayFftSize = hello.displayFftSize;
    update.setPoint = hello.setPoint;

    int sentinels = 0;
    // Sends the Update and a gain message after it: once the gain has come the Update was handled.
    auto send = [&] {
        ASSERT_TRUE(server.SendMessage(update));
        ASSERT_TRUE(server.SendFrame(208, FakeProtocolServer::Words({1, 0})));
        // The expected count grows with each send, so a correction from an earlier round cannot
        // satisfy the wait.
        ++sentinels;
        ASSERT_TRUE(WaitUntil([&] { return recorder.gainCorrection == sentinels; }, kLong));
    };
    send();
    EXPECT_TRUE(recorder.Changes().empty()) << "an Update equal to the Hello";

    using P = ICoreRadioSourceParamsChangeListener;
    using U = NetworkServerUpdateMessage;
    // Each change is applied to the same Update and stays in it, so a row is compared with the
    // state the previous row left. The flag rows therefore alter one bit and leave the others;
    // assigning the whole word could change several settings at once. Kind 0 stands for no notice.
    const struct {
        const char* field;
        void (*change)(U&);
        uint32_t kind;
    } rows[] = {
        {"sample rate", [](U& u) { u.sampleRate = 2'400'000; }, P::ParamSampleRate},
        {"centre frequency", [](U& u) { u.centerFrequency = 101'000'000; }, P::ParamCenterFrequency},
        {"antenna", [](U& u) { u.antenna = 1; }, P::ParamAntenna},
        {"AGC", [](U& u) { u.agcEnabled = false; }, P::ParamAgcEnable},
        {"IF gain reduction", [](U& u) { u.gainReduction = 40; }, P::ParamIfGainReduction},
        {"LNA state", [](U& u) { u.lnaState = 3; }, P::ParamLnaState},
        {"set point", [](U& u) { u.setPoint = -40; }, P::ParamSetPoint},
        {"IF AGC attack", [](U& u) { u.ifAgcAttack = 100; }, P::ParamIfAgcAttack},
        {"IF AGC decay", [](U& u) { u.ifAgcDecay = 100; }, P::ParamIfAgcDecay},
        {"IF AGC decay delay", [](U& u) { u.ifAgcDecayDelay = 100; }, P::ParamIfAgcDecayDelay},
        {"IF AGC decay threshold", [](U& u) { u.ifAgcDecayThreshold = 10; }, P::ParamIfAgcDecayThreshold},
        {"DAB notch", [](U& u) { u.stateFlags |= Hello::DabNotchOn; }, P::ParamDabNotch},
        {"RF notch", [](U& u) { u.stateFlags |= Hello::RfNotchOn; }, P::ParamRfNotch},
        {"reference clock", [](U& u) { u.stateFlags |= Hello::RefClkOutputOn; }, P::ParamRefClkOutput},
        {"bias-T", [](U& u) { u.stateFlags |= Hello::BiasTOn; }, P::ParamBiasT},
        {"exclusive control", [](U& u) { u.stateFlags &= ~uint32_t{Hello::ExclusiveControl}; },
         P::ParamExclusiveControl},
        {"HDR", [](U& u) { u.stateFlags |= Hello::HdrOn; }, P::ParamHdrMode},
        {"display rate and size only", [](U& u) { u.displayFftRate = 10, u.displayFftSize = 1024; }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        recorder.ClearChanges();
        row.change(update);
        send();
        // Comparing the whole list also catches an extra or repeated notice, not just a missing
        // one.
        EXPECT_EQ(recorder.Changes(),
                  row.kind == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{row.kind});
    }
    // The getters now show the sum of the rows: exclusive control is gone, so the centre can no
    // longer be set, and the 1024 from the last Update has not replaced the display size.
    EXPECT_FALSE(source->GetHaveExclusiveControl());
    EXPECT_FALSE(source->GetCanSetCenterFrequency());
    EXPECT_EQ(source->GetDeviceCenterFrequency(), 101'000'000u);
    EXPECT_EQ(source->GetRemoteDisplayFftSize(), 4096u) << "only a Hello sets the display size";
    EXPECT_TRUE(source->Close());
}

TEST_F(NetworkServerSourceTest, StartAsksForUpdatesEachTimeAndStopSendsNothing) {
    FakeProtocolServer server;
    auto source = MakeSource();
    EXPECT_FALSE(source->Start());
    EXPECT_FALSE(source->Stop());
    EXPECT_FALSE(source->SetSampleRate(1e6));
    OpenPlain(*source, server);

    EXPECT_TRUE(source->Start());
    EXPECT_TRUE(source->Start());
    EXPECT_TRUE(source->Stop());
    EXPECT_TRUE(source->SetSampleRate(1'500'000.9));  // stopped: the rate alone
    EXPECT_TRUE(source->Start());
    EXPECT_TRUE(source->SetSampleRate(3'000'000));  // started: the rate, then updates again
    // The fourth request for updates is the last message of the whole sequence, so once it has
    // arrived the order can be compared in full.
    ASSERT_TRUE(server.WaitForMessage(kRequestUpdates, 4));
    // Two starts give 59, 59; Stop adds nothing; the rate change while stopped gives a lone 3; the
    // next start gives 59; the change while running gives 3 and 59.
    EXPECT_EQ(Types(server), (std::vector<unsigned>{59, 59, 3, 59, 3, 59}));
    const auto rates = server.Received(kSampleRate);
    // The fraction is dropped: 1'500'000.9 goes out as 1'500'000.
    EXPECT_EQ(rates[0].payload, FakeProtocolServer::Words({1'500'000}));
    EXPECT_EQ(source->GetDeviceSampleRate(), 3'000'000);
    EXPECT_TRUE(source->Close());
    EXPECT_EQ(source->GetDeviceSampleRate(), 0.0);
}

// Sends one frame of every kind the verdict concerns, then waits until the last one has come.
void SendEveryKind(FakeProtocolServer& server, Recorder& recorder) {
    // Power measurements still pass after a bad verdict, so one can mark the end: once it is
    // counted, the frames before it have been delivered or dropped. The old count is kept because
    // the function can run more than once per session.
    const int power = recorder.power;
    ASSERT_TRUE(server.SendFrame(203, IqPayload(64)));
    ASSERT_TRUE(server.SendFrame(211, FakeProtocolServer::Words({1, 0x01020304})));
    ASSERT_TRUE(server.SendFrame(212, FakeProtocolServer::Words({1, 0x01020304})));
    ASSERT_TRUE(server.SendFrame(216, FakeProtocolServer::Words({1, 0x01020304})));
    NetworkServerRdsUpdateMessage rds;
    rds.receiverId = 1;
    ASSERT_TRUE(server.SendMessage(rds));
    ASSERT_TRUE(server.SendFrame(215, FakeProtocolServer::Words({1, 0x100, 5})));
    NetworkServerPowerMeasurementMessage measurement;
    measurement.receiverId = 1;
    ASSERT_TRUE(server.SendMessage(measurement));
    ASSERT_TRUE(WaitUntil([&] { return recorder.power > power; }, kLong));
}

TEST_F(NetworkServerSourceTest, AnUnverifiedServersBulkDataStopsAtTheVerdict) {
    FakeProtocolServer server;
    auto source = MakeSource(10ms);
    Recorder recorder(*source);
    // Samples sent with the Hello arrive long before the fifteenth tick.
    OpenPlain(*source, server, [&] {
        Bytes frames = server.Frame(203, IqPayload(64));
        const Bytes second = server.Frame(203, IqPayload(64));
        frames.insert(frames.end(), second.begin(), second.end());
        return frames;
    });
    ASSERT_TRUE(WaitUntil([&] { return recorder.iq == 2; }, kLong));

    ASSERT_TRUE(server.WaitForMessage(kAuthRequest));  // the challenge at the first tick, never answered
    // No answer is not treated like a wrong one: the session stays open past the deadline and only
    // the bulk data is cut off, as the frames below show.
    ASSERT_TRUE(WaitUntil([&] { return source->IsServerUnverified(); }, kLong));
    EXPECT_GE(source->GetSessionTicks(), CoreRadioNetworkServerSource::kVerdictTick);
    SendEveryKind(server, recorder);
    // The second round shows that the warning is given once and not for each dropped frame.
    SendEveryKind(server, recorder);
    // These 2 are the samples sent with the Hello; the two 203 frames sent since have added
    // nothing. Audio, display and channel IQ stay at 0, while the smaller messages arrive both
    // times.
    EXPECT_EQ(recorder.iq, 2);
    EXPECT_EQ(recorder.audio, 0);
    EXPECT_EQ(recorder.display, 0);
    EXPECT_EQ(recorder.channelIq, 0);
    EXPECT_EQ(recorder.power, 2);
    EXPECT_EQ(recorder.rds, 2);
    EXPECT_EQ(recorder.gain, 2);
    recorder.ClearChanges();
    // Updates still pass as well, so the settings keep following even an unverified server.
    NetworkServerUpdateMessage update;
    update.sampleRate = 1e6;
    ASSERT_TRUE(server.SendMessage(update));
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Changes().empty(); }, kLong));

    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("127.0.0.1:" + std::to_string(server.Port())), std::string::npos);
    EXPECT_TRUE(source->Close());
}

TEST_F(NetworkServerSourceTest, AChallengeAnsweredWithAnUntrustedKeyEndsTheSessionAtOnce) {
    // The reason is stored before the count rises, so a test that sees the count can already read
    // the reason.
    struct Listener : ICoreRadioSourceDisconnectedListener {
        void OnDisconnectedReady(uint32_t value) override {
            reason = value;
            ++count;
        }
        std::atomic<uint32_t> reason{0};
        std::atomic<int> count{0};
    } listener;
    FakeProtocolServer server;
    // Ticks long enough that the answer comes well before the deadline of the fifteenth.
    auto source = MakeSource(250ms);
    source->disconnectedListeners.Register(&listener);
    OpenPlain(*source, server);
    ASSERT_TRUE(server.WaitForMessage(kAuthRequest));
    ASSERT_TRUE(server.AnswerAuth(stranger_));
    ASSERT_TRUE(WaitUntil([&] { return listener.count > 0; }, kLong));
    EXPECT_TRUE(source->IsServerUnverified());
    EXPECT_EQ(listener.reason, CoreRadioNetworkServerSource::kDisconnectServerNotTrusted);
    // Staying under the verdict tick proves that the wrong key ended the session and not the
    // deadline, which would fall at about 15 * 250 ms = 3.75 s.
    EXPECT_LT(source->GetSessionTicks(), CoreRadioNetworkServerSource::kVerdictTick);
    EXPECT_EQ(server.Received(kAuthRequest).size(), 1u);
    EXPECT_TRUE(source->Close());
    source->disconnectedListeners.Unregister(&listener);
    // Closing after the disconnect does not notify a second time.
    EXPECT_EQ(listener.count, 1);
}

TEST_F(NetworkServerSourceTest, AVerifiedServersDataKeepsFlowingAfterTheVerdict) {
    FakeProtocolServer server;
    auto source = MakeSource(10ms);
    Recorder recorder(*source);
    OpenVerified(*source, server);
    // Waits until one tick past the verdict, so the bulk data below would be cut off if the
    // verdict had gone against the server.
    ASSERT_TRUE(WaitUntil(
        [&] { return source->GetSessionTicks() > CoreRadioNetworkServerSource::kVerdictTick; }, kLong));
    EXPECT_FALSE(source->IsServerUnverified());
    SendEveryKind(server, recorder);
    EXPECT_EQ(recorder.iq, 1);
    EXPECT_EQ(recorder.audio, 1);
    EXPECT_EQ(recorder.display, 1);
    EXPECT_EQ(recorder.channelIq, 1);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(source->Close());
}

TEST_F(NetworkServerSourceTest, StatisticsEveryFifthTickPerSource) {
    FakeProtocolServer busy;
    FakeProtocolServer quiet;
    // Ticks of 20 ms give a report about every 100 ms. Two sources run side by side so that
    // figures shared between them would show in the quiet one.
    auto busySource = MakeSource(20ms);
    auto quietSource = MakeSource(20ms);
    Recorder busyRecorder(*busySource);
    Recorder quietRecorder(*quietSource);
    // 16 KiB with the Hello, then nothing: the stream stalls.
    OpenPlain(*busySource, busy, [&] {
        Bytes burst;
        for (int i = 0; i < 16; ++i) {
            const Bytes frame = busy.Frame(203, IqPayload(250));
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        return burst;
    });
    OpenPlain(*quietSource, quiet);
    auto reports = [](Recorder& recorder) {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        return recorder.rates.size();
    };
    // Three reports are needed because the checks below read index 2.
    ASSERT_TRUE(WaitUntil([&] { return reports(busyRecorder) >= 3 && reports(quietRecorder) >= 3; }, kLong));
    EXPECT_TRUE(busySource->Close());
    EXPECT_TRUE(quietSource->Close());

    // The vectors are read without their lock here, which relies on no further reports coming
    // after Close.
    for (Recorder* recorder : {&busyRecorder, &quietRecorder}) {
        for (size_t i = 0; i < recorder->statisticsTicks.size(); ++i) {
            // Report i must come at tick 5 * (i + 1), that is at 5, 10 and 15, with none skipped
            // or doubled.
            EXPECT_EQ(recorder->statisticsTicks[i], 5 * (i + 1));
        }
    }
    // A stalled stream keeps its last rate.
    EXPECT_EQ(busyRecorder.rates[1], busyRecorder.rates[2]);
    EXPECT_GE(busyRecorder.rates[2], 100u);
    EXPECT_LE(quietRecorder.rates[2], 2u) << "the busy session's figures do not leak into the quiet one";
}

TEST_F(NetworkServerSourceTest, ADisconnectReachesTheListenersWithTheGoodbyeReason) {
    struct Listener : ICoreRadioSourceDisconnectedListener {
        void OnDisconnectedReady(uint32_t value) override {
            reason = value;
            ++count;
        }
        std::atomic<uint32_t> reason{0};
        std::atomic<int> count{0};
    } listener;
    FakeProtocolServer server;
    auto source = MakeSource();
    source->disconnectedListeners.Register(&listener);
    OpenPlain(*source, server);
    // The goodbye has to go out before the connection closes: its reason, 7, is what the listener
    // is given when the session ends.
    ASSERT_TRUE(server.SendFrame(222, FakeProtocolServer::Words({7})));
    server.Close();
    ASSERT_TRUE(WaitUntil([&] { return listener.count > 0; }, kLong));
    // One notice, although the goodbye and the closed connection both signal the end.
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.reason, 7u);
    EXPECT_TRUE(source->Close()) << "the source stays open until its owner closes it";
    source->disconnectedListeners.Unregister(&listener);
}

}  // namespace

}  // namespace network_server_source_test
