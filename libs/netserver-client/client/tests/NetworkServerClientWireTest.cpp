/*
 * Drives a real NetworkServerClient over a loopback connection to a FakeProtocolServer and checks
 * the bytes and return values on both ends. One table pairs each command sender with the message
 * type and payload expected from it; one test plays the table over a live session, another plays
 * it with no connection. The other two tests look at raw framing, the largest accepted payload and
 * the limit on queued bytes. Each test gets its own server and client from the fixture, and tests
 * that need a full session go through connect, accept and hello in that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "netserver-client/client/NetworkServerClient.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "testing/FakeProtocolServer.h"
#include "testing/WaitUntil.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace network_server_client_wire_test {

namespace {

using veltrix::testing::FakeProtocolServer;
// A pointer to the static function lets the rows write Words({3, 1}) without the class name. Each
// element stands for one 32-bit word of the payload.
constexpr auto Words = &FakeProtocolServer::Words;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Upper limit for the connect, hello and receive waits. It is meant to be long enough that a slow
// machine does not fail a test.
constexpr auto kLong = 10s;

// Gives the two's complement word of a negative argument, as it appears on the wire: -35 becomes
// 0xFFFFFFDD.
uint32_t U(int32_t value) {
    return static_cast<uint32_t>(value);
}

// The audio-property message with one value set at its offset.
Bytes AudioProperty(uint32_t id, uint32_t selector, uint32_t value) {
    // Id, selector and eleven value slots of four bytes each: 4 + 4 + 44 = 52. Slots that are not
    // set stay zero, so a sender that fills a second slot fails the comparison.
    Bytes bytes(52);
    NetworkServerPayload::PutU32(bytes.data(), id);
    NetworkServerPayload::PutU32(bytes.data() + 4, selector);
    // Selectors count from 1, so selector 1 lands at offset 8 and selector 11 at offset 48, the
    // last word of the message.
    NetworkServerPayload::PutU32(bytes.data() + 4 + 4 * selector, value);
    return bytes;
}

// The AGC and squelch message, also zero except for one value. Here the offset is a parameter
// because the slots do not follow the selector order: selector 4 writes at 32, but selector 8 at
// 20. An offset above 36 would write past the 40 bytes.
Bytes AgcProperty(uint32_t id, uint32_t selector, size_t offset, uint32_t value) {
    Bytes bytes(40);
    NetworkServerPayload::PutU32(bytes.data(), id);
    NetworkServerPayload::PutU32(bytes.data() + 4, selector);
    NetworkServerPayload::PutU32(bytes.data() + offset, value);
    return bytes;
}

// One command: how to send it and what the server must then have received.
struct Row {
    // Shown in failure messages, so a row with an edge-case argument also carries that argument in
    // its name.
    const char* name;
    // Calls one sender with fixed arguments and passes on its result, which is true once the
    // client has accepted the message and false without a connection.
    std::function<bool(NetworkServerClient&)> send;
    unsigned type;
    // The payload without header or padding; a single-word command is compared as four bytes
    // although its frame is padded.
    Bytes payload;
};

// The table shared by the tests, built on the first call and then kept, so the reference stays
// valid and index i means the same row on every call. A new sender needs just one row here to be
// covered both with and without a connection.
const std::vector<Row>& Rows() {
    using Client = NetworkServerClient;
    // Arguments are chosen so that a wrong width, order or rounding shows. 5'000'000'000 is
    // 0x12A05F200 and goes out low word first, as 0x2A05F200 and 1. Gain reduction 300 keeps its
    // low eight bits, 300 - 256 = 44, and antenna 258 likewise becomes 2. An offset of -1 fills
    // both words with ones. Display zoom puts its last argument, 4, ahead of the 64-bit offset.
    // Scaled values are rounded, 12.3 * 256 = 3148.8 to 3149, while release 250.7 and hold 99.9
    // are cut to 250 and 99.
    static const std::vector<Row> rows = {
        {"SetCenterFrequency", [](Client& c) { return c.SetCenterFrequency(5'000'000'000ull); }, 2,
         Words({0x2A05F200, 1})},
        {"SetSampleRate", [](Client& c) { return c.SetSampleRate(2'048'000); }, 3, Words({2'048'000})},
        {"SetAgcEnable", [](Client& c) { return c.SetAgcEnable(true); }, 7, Words({1})},
        {"SetGainReduction 300", [](Client& c) { return c.SetGainReduction(300); }, 8, Words({44})},
        {"SetLnaState", [](Client& c) { return c.SetLnaState(0x105); }, 9, Words({5})},
        {"SetDabNotch", [](Client& c) { return c.SetDabNotch(true); }, 10, Words({1})},
        {"SetRfNotch", [](Client& c) { return c.SetRfNotch(false); }, 11, Words({0})},
        {"SetAntenna 258", [](Client& c) { return c.SetAntenna(258); }, 12, Words({2})},
        {"SetStreamEnabled", [](Client& c) { return c.SetStreamEnabled(true); }, 15, Words({1})},
        {"SetHdrEnable", [](Client& c) { return c.SetHdrEnable(true); }, 18, Words({1})},
        {"SetBiasT", [](Client& c) { return c.SetBiasT(true); }, 26, Words({1})},
        {"SetRefClockOutput", [](Client& c) { return c.SetRefClockOutput(true); }, 27, Words({1})},
        {"SetSetPoint", [](Client& c) { return c.SetSetPoint(-35); }, 46, Words({U(-35)})},
        {"SetIfAgcAttack", [](Client& c) { return c.SetIfAgcAttack(10); }, 47, Words({10})},
        {"SetIfAgcDecay", [](Client& c) { return c.SetIfAgcDecay(20); }, 48, Words({20})},
        {"SetIfAgcDecayDelay", [](Client& c) { return c.SetIfAgcDecayDelay(30); }, 49, Words({30})},
        {"SetIfAgcDecayThreshold", [](Client& c) { return c.SetIfAgcDecayThreshold(5); }, 50, Words({5})},
        {"RequestUpdates", [](Client& c) { return c.RequestUpdates(); }, 59, Words({0})},
        {"AddReceiver", [](Client& c) { return c.AddReceiver(3); }, 28, Words({3})},
        {"RemoveReceiver", [](Client& c) { return c.RemoveReceiver(3); }, 29, Words({3})},
        {"StartReceiver", [](Client& c) { return c.StartReceiver(3); }, 30, Words({3, 1})},
        {"StopReceiver", [](Client& c) { return c.StopReceiver(3); }, 30, Words({3, 0})},
        {"SetReceiverMainDisplayWidth", [](Client& c) { return c.SetReceiverMainDisplayWidth(3, 1024); }, 31,
         Words({3, 1024})},
        {"SetReceiverTunedOffset -1", [](Client& c) { return c.SetReceiverTunedOffset(3, -1); }, 32,
         Words({3, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"SetReceiverBandwidth", [](Client& c) { return c.SetReceiverBandwidth(3, 12'500); }, 33,
         Words({3, 12'500})},
        {"SetReceiverDemodulator", [](Client& c) { return c.SetReceiverDemodulator(3, 5); }, 34,
         Words({3, 5})},
        {"SetReceiverDisplayOffset", [](Client& c) { return c.SetReceiverDisplayOffset(3, 100'000); }, 35,
         Words({3, 100'000, 0})},
        {"SetReceiverDisplayZoom", [](Client& c) { return c.SetReceiverDisplayZoom(3, -2, 4); }, 36,
         Words({3, 4, U(-2), 0xFFFFFFFF})},
        {"SetReceiverDisplayTopLevel", [](Client& c) { return c.SetReceiverDisplayTopLevel(3, -20); }, 37,
         Words({3, U(-20)})},
        {"SetReceiverDisplayBottomLevel", [](Client& c) { return c.SetReceiverDisplayBottomLevel(3, -140); },
         38, Words({3, U(-140)})},
        {"SetReceiverAudioGainPercent", [](Client& c) { return c.SetReceiverAudioGainPercent(3, 75); }, 39,
         Words({3, 75})},
        {"SetRemoteDisplayFftRate", [](Client& c) { return c.SetRemoteDisplayFftRate(30); }, 42, Words({30})},
        {"SetRemoteDisplayFftSize", [](Client& c) { return c.SetRemoteDisplayFftSize(8192); }, 43,
         Words({8192})},
        {"SetReceiverPowerMeasurementMode", [](Client& c) { return c.SetReceiverPowerMeasurementMode(3, 2); },
         44, Words({3, 2})},
        {"SetReceiverDisplayPrescaleEnable",
         [](Client& c) { return c.SetReceiverDisplayPrescaleEnable(3, 25'000, 12.3); }, 45,
         Words({3, 25'000, 0, 3149, 1})},
        {"SetReceiverDisplayPrescaleDisable",
         [](Client& c) { return c.SetReceiverDisplayPrescaleDisable(3); }, 45, Words({3, 0, 0, 0, 0})},
        {"AddRawReceiver", [](Client& c) { return c.AddRawReceiver(4); }, 54, Words({4})},
        {"SetReceiverDecimation", [](Client& c) { return c.SetReceiverDecimation(4, 8); }, 55, Words({4, 8})},
        {"SetReceiverResamplerRate", [](Client& c) { return c.SetReceiverResamplerRate(4, 48'000); }, 56,
         Words({4, 48'000})},
        {"ReceiverResetRds", [](Client& c) { return c.ReceiverResetRds(3); }, 57, Words({3})},
        {"SetReceiverAudioFilterEnable", [](Client& c) { return c.SetReceiverAudioFilterEnable(3, true); },
         40, AudioProperty(3, 1, 1)},
        {"SetReceiverAudioLimitersEnable",
         [](Client& c) { return c.SetReceiverAudioLimitersEnable(3, true); }, 40, AudioProperty(3, 2, 1)},
        {"SetReceiverAudioAmLowCut", [](Client& c) { return c.SetReceiverAudioAmLowCut(3, 100); }, 40,
         AudioProperty(3, 3, 100)},
        {"SetReceiverAudioSsbLowCut", [](Client& c) { return c.SetReceiverAudioSsbLowCut(3, 200); }, 40,
         AudioProperty(3, 4, 200)},
        {"SetReceiverAudioWfmStereoEnable",
         [](Client& c) { return c.SetReceiverAudioWfmStereoEnable(3, true); }, 40, AudioProperty(3, 5, 1)},
        {"SetReceiverAudioWfmDeemphasisIndex",
         [](Client& c) { return c.SetReceiverAudioWfmDeemphasisIndex(3, 2); }, 40, AudioProperty(3, 6, 2)},
        {"SetReceiverAudioWfmLowCut", [](Client& c) { return c.SetReceiverAudioWfmLowCut(3, 30); }, 40,
         AudioProperty(3, 7, 30)},
        {"SetReceiverAudioWfmHighCut", [](Client& c) { return c.SetReceiverAudioWfmHighCut(3, 15'000); }, 40,
         AudioProperty(3, 8, 15'000)},
        {"SetReceiverRdsDecoderEnable", [](Client& c) { return c.SetReceiverRdsDecoderEnable(3, true); }, 40,
         AudioProperty(3, 9, 1)},
        {"SetReceiverCwShiftFrequencyOffset",
         [](Client& c) { return c.SetReceiverCwShiftFrequencyOffset(3, -700); }, 40,
         AudioProperty(3, 10, U(-700))},
        {"SetReceiverAudioNfmLowCut", [](Client& c) { return c.SetReceiverAudioNfmLowCut(3, 300); }, 40,
         AudioProperty(3, 11, 300)},
        {"SetReceiverAgcEnable", [](Client& c) { return c.SetReceiverAgcEnable(3, true); }, 41,
         AgcProperty(3, 1, 8, 1)},
        {"SetReceiverAgcThreshold", [](Client& c) { return c.SetReceiverAgcThreshold(3, 40); }, 41,
         AgcProperty(3, 2, 12, 40)},
        {"SetReceiverSquelchEnable", [](Client& c) { return c.SetReceiverSquelchEnable(3, true); }, 41,
         AgcProperty(3, 4, 32, 1)},
        {"SetReceiverSquelchThreshold", [](Client& c) { return c.SetReceiverSquelchThreshold(3, -60); }, 41,
         AgcProperty(3, 5, 36, U(-60))},
        {"SetReceiverAgcAttack", [](Client& c) { return c.SetReceiverAgcAttack(3, 12.3f); }, 41,
         AgcProperty(3, 6, 24, 3149)},
        {"SetReceiverAgcRelease", [](Client& c) { return c.SetReceiverAgcRelease(3, 250.7f); }, 41,
         AgcProperty(3, 7, 28, 250)},
        {"SetReceiverAgcHold", [](Client& c) { return c.SetReceiverAgcHold(3, 99.9f); }, 41,
         AgcProperty(3, 8, 20, 99)},
    };
    return rows;
}

// Gives every test a fresh server and a client aimed at its port. The client is only constructed
// here, not connected, which the test without a connection depends on.
class ClientWireTest : public ::testing::Test {
protected:
    void SetUp() override { client_ = std::make_unique<NetworkServerClient>("127.0.0.1", server_.Port()); }
    // Brings up a full session. The server must have accepted the client before it can send the
    // hello, and the client must have taken the hello in before a test goes on, so the four steps
    // keep this order.
    void ConnectWithHello() {
        ASSERT_TRUE(client_->Connect(true, kLong));
        ASSERT_TRUE(server_.WaitForClient());
        ASSERT_TRUE(server_.SendHello());
        ASSERT_TRUE(client_->WaitHello(kLong));
    }

    // Declared before the client, so it exists when its port is read and is destroyed after the
    // client, which still has a peer while it shuts down.
    FakeProtocolServer server_;
    std::unique_ptr<NetworkServerClient> client_;
};

// Sends all rows from one thread and compares by index, so the order of arrival is checked along
// with type and payload.
TEST_F(ClientWireTest, EveryCommandSenderPutsItsMessageOnTheWire) {
    ConnectWithHello();
    for (const Row& row : Rows()) {
        EXPECT_TRUE(row.send(*client_)) << row.name;
    }
    // Sending only hands the message over, so the server's list fills up later. The wait uses >=
    // so that a surplus message ends it too and is then reported by the exact size check.
    ASSERT_TRUE(
        veltrix::testing::WaitUntil([&] { return server_.Received().size() >= Rows().size(); }, kLong));
    // One copy is taken after the wait, and the size check and the loop both work on it.
    const auto received = server_.Received();
    ASSERT_EQ(received.size(), Rows().size());
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(Rows()[i].name);
        EXPECT_EQ(received[i].type, Rows()[i].type);
        EXPECT_EQ(received[i].payload, Rows()[i].payload);
    }
}

// Without a connection every sender has to report false, including ping, authentication and login,
// which are not in the table.
TEST_F(ClientWireTest, NothingIsSentBeforeConnect) {
    for (const Row& row : Rows()) {
        EXPECT_FALSE(row.send(*client_)) << row.name;
    }
    EXPECT_FALSE(client_->SendServerPing());
    EXPECT_FALSE(client_->SendAuthRequest());
    EXPECT_FALSE(client_->SendLogin("user", std::string(64, 'a')));
}

TEST_F(ClientWireTest, BeforeAnyHelloFramesGoOutPlainAndLargePayloadsAreBounded) {
    ASSERT_TRUE(client_->Connect(true, kLong));
    ASSERT_TRUE(server_.WaitForClient());
    ASSERT_TRUE(client_->SetCenterFrequency(0x0102030405060708ull));
    // Waits for a message of type 2, the centre frequency; it is the only message sent so far.
    ASSERT_TRUE(server_.WaitForMessage(2));
    // Header unmasked (type 2, padded length 16, pad count 8), payload in the clear, padding zero.
    const Bytes expected = {0x02, 0x00, 0x01, 0x08, 0x05, 0x06, 0x07, 0x08, 0x01, 0x02,
                            0x03, 0x04, 0,    0,    0,    0,    0,    0,    0,    0};
    // Compares the raw stream, 4 header bytes plus 16 of padded payload. The value
    // 0x0102030405060708 appears as 05 06 07 08 01 02 03 04: low word first, each word with its
    // high byte first.
    EXPECT_EQ(server_.ReceivedBytes(), expected);

    ASSERT_TRUE(server_.SendHello());
    ASSERT_TRUE(client_->WaitHello(kLong));
    // One byte more than the limit. 1008 is 63 * 16, so the largest payload needs no padding,
    // while 1009 would have to be padded to 1024.
    const Bytes large(1009, 0x5A);
    EXPECT_FALSE(client_->WriteData(NetworkServerCommand::StreamingMode, large.data(), 1009));
    EXPECT_FALSE(client_->WriteData(NetworkServerCommand::StreamingMode, large.data(), 1020));
    ASSERT_TRUE(client_->WriteData(NetworkServerCommand::StreamingMode, large.data(), 1008));
    ASSERT_TRUE(server_.WaitForMessage(1));
    // The raw stream keeps growing across the hello: the 20 bytes from before plus 4 + 1008. The
    // two refused writes must have added nothing.
    EXPECT_EQ(server_.ReceivedBytes().size(), expected.size() + 1012);
    // The content is checked through the decoded message of type 1, since the raw bytes are only
    // counted above.
    EXPECT_EQ(server_.Received(1).at(0).payload, Bytes(large.begin(), large.begin() + 1008));
}

// Shows that a stalled peer makes writes fail instead of letting the client's memory grow without
// end.
TEST_F(ClientWireTest, APeerThatStopsReadingFillsABoundedQueue) {
    ConnectWithHello();
    server_.StopReading();
    // The largest payload that is accepted, so the queue fills in the fewest writes; each frame
    // takes 1012 bytes with its header.
    const Bytes payload(1008, 0x33);
    size_t accepted = 0;
    bool refused = false;
    // Far more than the socket buffers and the queue can hold together.
    for (size_t i = 0; i < 200'000 && !refused; ++i) {
        // The first refusal ends the loop. Without one it stops after 200'000 frames, about 202
        // MB, and the check for a refusal fails.
        refused = !client_->WriteData(NetworkServerCommand::StreamingMode, payload.data(), payload.size());
        accepted += refused ? 0 : 1;
        // Checked after every write, the refused one included, so the limit may not be passed even
        // for a moment between two writes.
        EXPECT_LE(client_->GetBytesQueued(), NetServerTcpClient::kSendQueueLimit);
    }
    EXPECT_TRUE(refused);
    // More was accepted than the queue alone may hold, so part of it had already moved on to the
    // socket and the refusal did not come too early.
    EXPECT_GT(accepted * 1012, NetServerTcpClient::kSendQueueLimit);
}

}  // namespace

}  // namespace network_server_client_wire_test
