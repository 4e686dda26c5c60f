/*
 * Drives a CoreRadioNetworkServerSource over a loopback connection to a FakeProtocolServer and
 * checks the settings it reports. RemoteFrontEnd opens one session per test; Describe then sends
 * further Hellos, and limits and names are compared row by row as the model, antenna and HDR flag
 * change. Other tests follow a centre frequency request through its ping and pong, and check what
 * a closed source still answers. The last two need no connection: they cover the parsing of device
 * ids and the list entries made from stored servers.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "netserver-client/protocol/NetworkServerUpdateMessage.h"
#include "testing/FakeProtocolServer.h"
#include "testing/WaitUntil.h"

namespace {

using veltrix::testing::FakeProtocolServer;
using veltrix::testing::WaitUntil;
using Hello = NetworkServerHelloMessage;
using namespace std::chrono_literals;

constexpr auto kLong = 10s;

// One session whose front end the test re-describes with further Hellos.
class RemoteFrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // With an hour between ticks no periodic work runs during a test, so the messages the
        // server records are those the test itself provokes.
        source_.SetTiming({1h, kLong, kLong});
        source_.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
        // Open returns only after the server's Hello, so it runs on its own thread while this one
        // plays the server. Called directly, it would leave nobody to send the Hello.
        auto result = std::async(std::launch::async, [&] {
            return source_.Open("host=127.0.0.1;port=" + std::to_string(server_.Port()), 0);
        });
        ASSERT_TRUE(server_.WaitForClient());
        ASSERT_TRUE(server_.SendHello());
        ASSERT_EQ(result.get(), 0u);
    }
    void TearDown() override { source_.Close(); }

    // Sends a fresh Hello on the open session and waits until the getters show all three values,
    // since the source takes it in asynchronously. The model number sits in the top byte of the
    // capabilities: 5 becomes 0x05000000.
    void Describe(uint8_t model, uint32_t antenna, bool hdr) {
        Hello hello = FakeProtocolServer::DefaultHello();
        hello.capabilities = static_cast<uint32_t>(model) << 24;
        hello.antenna = antenna;
        if (hdr) {
            hello.stateFlags |= Hello::HdrOn;
        }
        ASSERT_TRUE(server_.SendHello(hello));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return source_.GetHardwareModelNumber() == model && source_.GetAntenna() == antenna &&
                       source_.GetHdrEnable() == hdr;
            },
            kLong));
    }

    // Declared before the source so that it is destroyed after it, and the source does not outlive
    // its peer.
    FakeProtocolServer server_;
    CoreRadioNetworkServerSource source_;
};

TEST_F(RemoteFrontEnd, LnaStateMaximumAtTheBandEdges) {
    // Several rows sit in pairs around a band edge, and the edge does not fall on the same side
    // everywhere. Model 5 goes from 18 at 11'999'999 Hz to 19 at 12'000'000, so the edge opens the
    // upper band. Model 2 on antenna 2 still gives 4 at 60'000'000 and gives 8 one hertz later, so
    // there it closes the lower one.
    const struct {
        uint8_t model;
        uint32_t antenna;
        bool hdr;
        uint64_t hz;
        uint32_t max;
    } rows[] = {
        {5, 0, true, 10'000'000, 21},      {4, 0, true, 3'000'000'000, 21},
        {7, 0, false, 10'000'000, 18},     {5, 0, false, 11'999'999, 18},
        {5, 0, false, 12'000'000, 19},     {5, 0, false, 30'000'000, 19},
        {5, 0, false, 55'000'000, 24},     {5, 0, false, 100'000'000, 26},
        {5, 0, false, 250'000'000, 27},    {5, 0, false, 300'000'000, 27},
        {5, 0, false, 420'000'000, 20},    {5, 0, false, 500'000'000, 20},
        {5, 0, false, 1'500'000'000, 18},  {5, 0, false, 2'000'000'000, 18},
        {5, 0, false, 3'000'000'000, 27},  {255, 0, false, 59'999'999, 6},
        {255, 0, false, 60'000'000, 9},    {255, 0, false, 500'000'000, 9},
        {255, 0, false, 1'000'000'000, 8}, {255, 0, false, 2'000'000'000, 8},
        {255, 0, false, 2'000'000'001, 9}, {6, 0, false, 49'999'999, 6},
        {6, 0, false, 50'000'000, 9},      {2, 2, false, 60'000'000, 4},
        {2, 2, false, 60'000'001, 8},      {2, 0, false, 30'000'000, 8},
        {2, 0, false, 420'000'000, 5},     {2, 0, false, 2'000'000'001, 8},
        {31, 2, false, 60'000'000, 4},     {31, 1, false, 50'000'000, 6},
        {32, 1, false, 59'000'000, 4},     {32, 0, false, 59'000'000, 6},
        {32, 1, false, 60'000'001, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " antenna " + std::to_string(row.antenna) +
                     " at " + std::to_string(row.hz) + (row.hdr ? " HDR" : ""));
        Describe(row.model, row.antenna, row.hdr);
        EXPECT_EQ(source_.GetLnaStateMax(row.hz), row.max);
    }
    // A model outside the table keeps the last answer.
    Describe(9, 0, false);
    // The 9 is what the final row, model 32 at 60'000'001 Hz, left behind; it has nothing to do
    // with the model number 9. Putting another row last can change this expectation.
    EXPECT_EQ(source_.GetLnaStateMax(100'000'000), 9u);
}

TEST_F(RemoteFrontEnd, AntennaMaximumAndNames) {
    // The maximum is the highest antenna index, and the edge belongs to the lower band: model 2
    // allows 2 up to and including 30'000'000 Hz and 1 from 30'000'001. Zero leaves index 0 as the
    // only choice.
    const struct {
        uint8_t model;
        uint64_t hz;
        uint32_t max;
    } maxima[] = {
        {2, 30'000'000, 2},  {2, 30'000'001, 1},  {31, 30'000'000, 2}, {4, 200'000'000, 2},
        {7, 200'000'001, 1}, {32, 30'000'000, 1}, {32, 30'000'001, 0}, {6, 1'000'000, 0},
        {255, 1'000'000, 0}, {33, 1'000'000, 0},
    };
    for (const auto& row : maxima) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " at " + std::to_string(row.hz));
        Describe(row.model, 0, false);
        EXPECT_EQ(source_.GetAntennaMax(row.hz), row.max);
    }

    using Names = std::list<std::string>;
    // Model 32 shows that the flag is not derived from the list: it has several antennas but no
    // names. Lists are compared in order, so the position of a name matters too.
    const struct {
        uint8_t model;
        Names names;
        bool multiple;
    } sets[] = {
        {2, {"Port A", "Port B", "HiZ Port"}, true},
        {31, {"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"}, true},
        {5, {"Antenna A", "Antenna B", "Antenna C"}, true},
        {32, {}, true},
        {6, {}, false},
        {255, {}, false},
        {1, {}, false},
    };
    for (const auto& row : sets) {
        SCOPED_TRACE("model " + std::to_string(row.model));
        Describe(row.model, 0, false);
        EXPECT_EQ(source_.GetAvailableAntennas(), row.names);
        EXPECT_EQ(source_.GetAntennaSetList(row.model), row.names);
        EXPECT_EQ(source_.GetHasMultipleAntennas(), row.multiple);
    }
    // Takes the number of an antenna set, not of a model: set 3 holds the names that model 31
    // reports.
    EXPECT_EQ(CoreRadioNetworkServerSource::AntennaSetToStrings(3),
              (Names{"Tuner 1 50 ohm", "Tuner 2 50 ohm", "HiZ Port"}));
}

TEST_F(RemoteFrontEnd, SetPointMinimumAtTheRateEdges) {
    // The middle band includes both its ends: 8'064'000 and 9'216'000 give -60, while one less
    // than the first gives -72 and one more than the second gives -48.
    const struct {
        double rate;
        int min;
    } rows[] = {
        {9'216'001, -48}, {9'216'000, -60}, {8'064'000, -60}, {8'063'999, -72}, {2'000'000, -72},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(source_.GetSetPointMin(row.rate), row.min);
    }
    EXPECT_EQ(source_.GetSetPointMax(), -20);
}

// A centre is the server's to take. The source sends the request and a ping after it, and stores
// nothing until the pong is back: a server that refused has answered by then with an Update holding
// the centre it keeps, and the setter reports false; no Update means the centre was taken.
TEST_F(RemoteFrontEnd, ACentreCountsOnlyOnceTheServerHasHandledIt) {
    constexpr unsigned kCentreCommand = 2;
    constexpr unsigned kPing = 17;
    const uint64_t centre = source_.GetDeviceCenterFrequency();
    ASSERT_EQ(centre, 100'000'000u);
    const struct {
        const char* name;
        uint64_t asked;
        bool refused;
    } rows[] = {{"refused", centre + 1'000'000, true}, {"taken", centre + 2'000'000, false}};
    uint64_t expected = centre;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t pings = server_.Received(kPing).size();
        const size_t requests = server_.Received(kCentreCommand).size();
        // The setter blocks until the pong, so it needs its own thread for the checks below to run
        // while it waits.
        auto result = std::async(std::launch::async, [&] { return source_.SetCenterFrequency(row.asked); });
        ASSERT_TRUE(server_.WaitForMessage(kPing, pings + 1));
        EXPECT_EQ(server_.Received(kCentreCommand).size(), requests + 1)
            << "the request goes before its ping";
        EXPECT_EQ(source_.GetDeviceCenterFrequency(), expected) << "nothing is stored before the answer";
        if (row.refused) {
            // The Update goes out before the pong on the same stream, so the source has handled
            // the refusal by the time the pong releases the setter. Sent after it, the refusal
            // would come too late to count.
            NetworkServerUpdateMessage update;
            update.centerFrequency = expected;
            update.sampleRate = 2'000'000;
            ASSERT_TRUE(update.make());
            ASSERT_TRUE(server_.SendMessage(update));
        } else {
            expected = row.asked;
        }
        ASSERT_TRUE(server_.AnswerPing());
        EXPECT_EQ(result.get(), !row.refused);
        EXPECT_EQ(source_.GetDeviceCenterFrequency(), expected);
    }
}

TEST_F(RemoteFrontEnd, AClosedSourceSendsNothingAndAnswersItsKeptValues) {
    // Antenna 1 rather than 0, so that the 0 read after Close shows a reset answer and not the old
    // value.
    Describe(5, 1, false);
    ASSERT_TRUE(source_.Close());
    // Counted after Close, so whatever closing itself may send stays out of the comparison.
    const size_t before = server_.Received().size();
    EXPECT_FALSE(source_.SetAntenna(0));
    EXPECT_FALSE(source_.SetCenterFrequency(1));
    EXPECT_FALSE(source_.SetRemoteDisplayFftRate(10));
    // The live settings and limits read as zero once the source is closed, while the model, its
    // antenna names, the display size and the remote options keep their values.
    EXPECT_EQ(source_.GetDeviceSampleRate(), 0.0);
    EXPECT_EQ(source_.GetAntenna(), 0u);
    EXPECT_EQ(source_.GetLnaStateMax(100'000'000), 0u);
    EXPECT_EQ(source_.GetAntennaMax(1), 0u);
    EXPECT_EQ(source_.GetSetPointMin(1e6), 0);
    EXPECT_EQ(source_.GetHardwareModelNumber(), 5u);
    EXPECT_EQ(source_.GetAvailableAntennas().size(), 3u);
    EXPECT_EQ(source_.GetRemoteDisplayFftSize(), 4096u);
    EXPECT_TRUE(source_.GetRemoteOptions().allowFullIq);
    EXPECT_EQ(server_.Received().size(), before);
}

TEST(NetworkServerSourcePairs, GetPairs) {
    using Pairs = std::map<std::string, std::string>;
    const struct {
        std::string text;
        Pairs pairs;
    } rows[] = {
        {"host=10.0.0.2;port=50000", {{"host", "10.0.0.2"}, {"port", "50000"}}},
        {";;host=a;;port=1;", {{"host", "a"}, {"port", "1"}}},
        {"host=a;host=b", {{"host", "b"}}},
        {"host=a=b;port=1", {{"port", "1"}}},
        {"=x;host=;port", {}},
        {"user=op;password=pw", {{"password", "pw"}, {"user", "op"}}},
        {"", {}},
        {"10.0.0.2:50000", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CoreRadioNetworkServerSource::GetPairs(row.text), row.pairs);
    }
}

TEST(NetworkServerSourceList, ConfiguredEntriesCarryNoCredentials) {
    auto server = [](std::string name, std::string host, std::string address, uint16_t port, std::string user,
                     std::string password, bool tolvann) {
        NetworkServerSourceConfig config;
        config.display_name = std::move(name);
        config.host_name = std::move(host);
        config.ip_address = std::move(address);
        config.port = port;
        config.user_name = std::move(user);
        config.password = std::move(password);
        config.tolvann = tolvann;
        return config;
    };
    const std::vector<NetworkServerSourceConfig> servers = {
        server("Roof", "", "10.0.0.2", 50000, "op", "secret", false),
        server("Unit", "localhost", "10.0.0.3", 50001, "op", "", true),
        server("Gone", "no-such-host.invalid", "10.0.0.4", 50002, "", "", false),
        server("Lost", "no-such-host.invalid", "", 50003, "", "", false),
    };
    CoreRadioDeviceList list;
    CoreRadioNetworkServerSource::AppendConfiguredEntries(list, servers);

    // Each server gives three entries, in the order of types 4, 3, 2, so four servers make twelve.
    const struct {
        const char* name;
        uint32_t type;
        const char* id;
        bool tolvanN;
    } expected[] = {
        {"Roof (IQ Lite)", 4, "host=10.0.0.2;port=50000", false},
        {"Roof (Compact)", 3, "host=10.0.0.2;port=50000", false},
        {"Roof (Full IQ)", 2, "host=10.0.0.2;port=50000", false},
        {"Unit (IQ Lite)", 4, "host=127.0.0.1;port=50001", true},
        {"Unit (Compact)", 3, "host=127.0.0.1;port=50001", true},
        {"Unit (Full IQ)", 2, "host=127.0.0.1;port=50001", true},
        {"Gone (IQ Lite)", 4, "host=10.0.0.4;port=50002", false},
        {"Gone (Compact)", 3, "host=10.0.0.4;port=50002", false},
        {"Gone (Full IQ)", 2, "host=10.0.0.4;port=50002", false},
        {"Lost (IQ Lite)", 4, "host=0.0.0.0;port=50003", false},
        {"Lost (Compact)", 3, "host=0.0.0.0;port=50003", false},
        {"Lost (Full IQ)", 2, "host=0.0.0.0;port=50003", false},
    };
    // Has to stop the test on a mismatch, since the loop below advances the iterator without
    // checking for the end.
    ASSERT_EQ(list.size(), std::size(expected));
    auto entry = list.begin();
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(entry->type, "NETWORK-Tolvan");
        EXPECT_EQ(entry->displayName, row.name);
        EXPECT_EQ(entry->deviceType, row.type);
        EXPECT_EQ(entry->id, row.id);
        EXPECT_EQ(entry->tolvanN, row.tolvanN);
        EXPECT_FALSE(entry->autoDiscovered);
        // The id names only the address; Open can find the user name and password among the stored
        // servers instead.
        EXPECT_EQ(entry->id.find("password"), std::string::npos);
        EXPECT_EQ(entry->id.find("secret"), std::string::npos);
        ++entry;
    }

    // Enumerate without discovery: the stored servers behind whatever other kinds listed.
    CoreRadioNetworkServerSource source;
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    CoreRadioDeviceList empty;
    EXPECT_FALSE(source.Enumerate(empty, false));
    // Captures the vector by reference, which holds because it is declared before the source and
    // so outlives it.
    source.SetConfiguredServers([&] { return std::vector<NetworkServerSourceConfig>(servers); });
    CoreRadioDeviceList other(1);
    EXPECT_TRUE(source.Enumerate(other, false));
    EXPECT_EQ(other.size(), 1 + std::size(expected));
}

}  // namespace
