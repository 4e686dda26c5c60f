/*
 * Tests mDNS discovery of units in two ways: hand-built messages go straight into the parser, and
 * real UDP exchanges run over the loopback interface. The small builders lay out DNS names,
 * records and headers byte by byte, taking only constants from the message class, so its parser is
 * not checked against its own encoder. The loopback tests start a responder whose thread waits for
 * one query and answers its sender; the responder's port reaches the discovery through the network
 * settings. The responder has to be serving before a discovery starts, because the discovery keeps
 * the calling thread until its quiet period or overall limit ends it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netserver-client/netsource/CoreRadioDeviceDiscovery.h"
#include "netserver-client/netsource/CoreRadioMdnsMessage.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "testing/FakeProtocolServer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using M = CoreRadioMdnsMessage;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The final dot matters: Name() finds the end of a label by the dot after it.
const std::string kService = "_quensa-tolvann-connect._tcp.local.";

// Network byte order, high byte first: 50000 (0xC350) goes out as C3 50.
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Encodes a dotted name as DNS labels, a length byte before each and a zero at the end: "a.local."
// becomes 1 'a' 5 "local" 0. The text must be empty or end in a dot, since a last label without
// one has no end to find. An empty text gives the root name, a single zero. Label lengths are not
// checked here.
Bytes Name(const std::string& dotted) {
    Bytes out;
    size_t start = 0;
    while (start < dotted.size()) {
        const size_t dot = dotted.find('.', start);
        out.push_back(static_cast<uint8_t>(dot - start));
        out.insert(out.end(), dotted.begin() + static_cast<long>(start),
                   dotted.begin() + static_cast<long>(dot));
        start = dot + 1;
    }
    out.push_back(0);
    return out;
}

// A DNS compression pointer: two set top bits, then a 14-bit offset from the start of the message,
// so the offset must stay below 0x4000. Offset 12, just after the header, gives C0 0C.
Bytes Pointer(uint16_t offset) {
    return {static_cast<uint8_t>(0xc0 | (offset >> 8)), static_cast<uint8_t>(offset)};
}

// A response under construction; records go in the order of their sections.
struct Response {
    // The bytes start with a zeroed 12-byte DNS header, so that offsets into this buffer are
    // already message offsets, as compression pointers need. Done() fills in the header.
    Bytes bytes = Bytes(12, 0);
    uint16_t counts[3] = {};

    // Appends a record; returns the offset of its data.
    size_t Add(int section, const Bytes& owner, uint16_t type, const Bytes& data, int declaredLength = -1) {
        bytes.insert(bytes.end(), owner.begin(), owner.end());
        Put16(bytes, type);
        Put16(bytes, M::kClassIn);
        // The time to live, 120 seconds, as four big-endian bytes.
        bytes.insert(bytes.end(), {0, 0, 0, 120});
        Put16(bytes,
              static_cast<uint16_t>(declaredLength < 0 ? data.size() : static_cast<size_t>(declaredLength)));
        const size_t at = bytes.size();
        bytes.insert(bytes.end(), data.begin(), data.end());
        ++counts[section - 1];
        return at;
    }
    size_t Here() const { return bytes.size(); }
    // Works on a copy, leaving the response open for more records. Byte 2 becomes 0x84, the
    // response and authoritative flags, and the three record counts go big-endian into bytes 6 to
    // 11. The question count in bytes 4 and 5 stays zero.
    Bytes Done() const {
        Bytes out = bytes;
        out[2] = 0x84;
        for (int i = 0; i < 3; ++i) {
            out[6 + 2 * i] = static_cast<uint8_t>(counts[i] >> 8);
            out[7 + 2 * i] = static_cast<uint8_t>(counts[i]);
        }
        return out;
    }
};

// SRV data: priority and weight, both zero, then the port and the target name. The target
// therefore starts 6 bytes into the data, which the compression row relies on.
Bytes Srv(uint16_t port, const Bytes& target) {
    Bytes data = {0, 0, 0, 0};
    Put16(data, port);
    data.insert(data.end(), target.begin(), target.end());
    return data;
}

// The answer of one unit: PTR, then SRV, A and AAAA as additional records.
Bytes UnitAnswer(const std::string& instance, const std::string& host, uint16_t port,
                 const Bytes& address = {127, 0, 0, 1}) {
    Response r;
    r.Add(1, Name(kService), M::kTypePtr, Name(instance + "." + kService));
    r.Add(3, Name(instance + "." + kService), M::kTypeSrv, Srv(port, Name(host)));
    r.Add(3, Name(host), M::kTypeA, address);
    // Fifteen zeros and a one are the IPv6 loopback address, expected in the rows as "::1".
    Bytes v6(16, 0);
    v6[15] = 1;
    r.Add(3, Name(host), M::kTypeAaaa, v6);
    return r.Done();
}

TEST(MdnsMessage, QueryForTheUnitsService) {
    // The name is passed without its final dot and must still encode like kService. In the class
    // 0x8001 the low bits mean IN and the top bit asks for a unicast answer.
    const Bytes query = M::BuildQuery("_quensa-tolvann-connect._tcp.local", M::kTypePtr, 0x8001);
    Bytes expected(12, 0);
    expected[5] = 1;
    const Bytes name = Name(kService);
    expected.insert(expected.end(), name.begin(), name.end());
    expected.insert(expected.end(), {0, 12, 0x80, 0x01});
    EXPECT_EQ(query, expected);
    // An empty label and one of 64 characters cannot be encoded, as a DNS label holds 1 to 63
    // bytes; the result is then an empty message.
    EXPECT_TRUE(M::BuildQuery("a..local", 12, 1).empty());
    EXPECT_TRUE(M::BuildQuery(std::string(64, 'x') + ".local", 12, 1).empty());
}

TEST(MdnsMessage, CannedDatagrams) {
    const std::string unit = "tvn-0123456789.local.";
    const std::string instance = "TolvanN-A." + kService;
    struct Row {
        const char* name;
        std::vector<Bytes> datagrams;
        // The expected items by instance name; the fields of an item are host name, port, IPv4
        // address, IPv6 address and serial.
        CoreRadioDeviceDiscovery::Items items;
    };
    std::vector<Row> rows;

    rows.push_back({"a full answer",
                    {UnitAnswer("TolvanN-A", unit, 50000)},
                    {{instance, {unit, 50000, "127.0.0.1", "::1", "0123456789"}}}});
    rows.push_back({"one instance twice",
                    {UnitAnswer("TolvanN-A", unit, 50000), UnitAnswer("TolvanN-A", unit, 50000)},
                    {{instance, {unit, 50000, "127.0.0.1", "::1", "0123456789"}}}});
    {
        // Every name after the first points back into the message.
        Response r;
        // Offset 12, where the service name of the first record is about to be written.
        const size_t service = r.Here();
        const Bytes label = {9, 'T', 'o', 'l', 'v', 'a', 'n', 'N', '-', 'B'};
        r.Add(1, Name(kService), M::kTypePtr, [&] {
            Bytes data = label;
            const Bytes back = Pointer(static_cast<uint16_t>(service));
            data.insert(data.end(), back.begin(), back.end());
            return data;
        }());
        // The PTR data, 10 label bytes and a 2-byte pointer, ends the message so far, so stepping
        // back 12 bytes finds the instance name: 70 - 12 = 58.
        const size_t instanceAt = r.Here() - label.size() - 2;
        const size_t srvData = r.Add(3, Pointer(static_cast<uint16_t>(instanceAt)), M::kTypeSrv, [&] {
            Bytes data = Srv(50001, {});
            const Bytes host = {14, 't', 'v', 'n', '-', '9', '8', '7', '6', '5', '4', '3', '2', '1', '0'};
            data.insert(data.end(), host.begin(), host.end());
            // In the encoded name a length byte stands where the dotted text has the preceding
            // dot, shifted by one, so a label's text offset is also the offset of its length byte.
            // "local." starts at 35 - 6 = 29, hence at 41 in the message.
            const Bytes local = Pointer(static_cast<uint16_t>(service + kService.size() - 6));  // "local."
            data.insert(data.end(), local.begin(), local.end());
            return data;
        }());
        r.Add(3, Pointer(static_cast<uint16_t>(srvData + 6)), M::kTypeA, {10, 1, 2, 3});
        rows.push_back(
            {"compression",
             {r.Done()},
             {{"TolvanN-B." + kService, {"tvn-9876543210.local.", 50001, "10.1.2.3", "", "9876543210"}}}});
    }
    {
        Response r;
        // Skips the owner name and the 10 bytes of type, class, time to live and length, so the
        // pointer written as data points at itself. The parser must end, and it lists an item with
        // an empty name.
        const size_t at = r.Here() + Name(kService).size() + 10;
        r.Add(1, Name(kService), M::kTypePtr, Pointer(static_cast<uint16_t>(at)));
        rows.push_back({"pointer loop", {r.Done()}, {{"", {}}}});
    }
    {
        // 65 labels but only 130 characters, so the label limit is what this name meets, not the
        // length limit. It yields an empty name.
        std::string deep;
        for (int i = 0; i < 65; ++i) {
            deep += "a.";
        }
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(deep));
        rows.push_back({"over 64 labels", {r.Done()}, {{"", {}}}});
    }
    {
        // Five labels of 61 characters with their dots make 305. Unlike a name with too many
        // labels, this one is kept, cut to its first 256 characters.
        std::string longName;
        for (int i = 0; i < 5; ++i) {
            longName += std::string(60, static_cast<char>('a' + i)) + ".";
        }
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(longName));
        rows.push_back({"over 256 characters", {r.Done()}, {{longName.substr(0, 256), {}}}});
    }
    {
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(instance));
        r.Add(1, Name(kService), M::kTypeTxt, {1, 'x'}, 200);
        rows.push_back({"record past the end", {r.Done()}, {{instance, {}}}});
        Response s;
        s.Add(1, Name(kService), M::kTypePtr, Name(instance));
        // The claimed 200 bytes exceed the 126 that follow, 42 of this name and 84 of the SRV
        // record. Parsing must stop here, so the well-formed SRV behind it leaves the instance
        // without host and port.
        s.Add(1, Name(kService), M::kTypePtr, Name("other." + kService), 200);
        s.Add(3, Name(instance), M::kTypeSrv, Srv(1, Name(unit)));
        rows.push_back({"no section after an incomplete one", {s.Done()}, {{instance, {}}}});
    }
    {
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(instance));
        // Seven bytes: the fixed six with port 5000 and an empty target. The record is ignored,
        // port included, and the address record for the root name must not attach to an item whose
        // host name is still empty.
        r.Add(3, Name(instance), M::kTypeSrv, {0, 0, 0, 0, 0x13, 0x88, 0});
        r.Add(3, Name(""), M::kTypeA, {1, 2, 3, 4});
        rows.push_back({"short SRV", {r.Done()}, {{instance, {}}}});
    }
    {
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(instance));
        r.Add(3, Name(instance), M::kTypeSrv, Srv(7, Name("short.local.")));
        r.Add(3, Name("short.local."), M::kTypeA, {1, 2, 3});
        r.Add(3, Name("short.local."), M::kTypeAaaa, {1, 2, 3, 4});
        rows.push_back({"A and AAAA of wrong length, a short host name",
                        {r.Done()},
                        {{instance, {"short.local.", 7, "0.0.0.0", "::", ""}}}});
    }
    {
        Response r;
        r.Add(1, Name(kService), M::kTypePtr, Name(instance));
        // The same SRV record in section 3 would fill the item. The later SRV has an owner that no
        // PTR record announced, so it must not create one.
        r.Add(2, Name(instance), M::kTypeSrv, Srv(9, Name(unit)));
        r.Add(3, Name(unit), M::kTypeA, {1, 2, 3, 4});
        r.Add(3, Name("nobody." + kService), M::kTypeSrv, Srv(9, Name(unit)));
        rows.push_back({"authority records and unknown owners change nothing", {r.Done()}, {{instance, {}}}});
    }
    rows.push_back({"a header alone", {Bytes(12, 0)}, {}});
    rows.push_back({"less than a header", {Bytes(5, 0xff)}, {}});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CoreRadioDeviceDiscovery discovery;
        for (const Bytes& datagram : row.datagrams) {
            discovery.HandleDatagram(datagram.data(), datagram.size());
        }
        const auto& items = discovery.GetItems();
        // With equal sizes, finding each expected name also proves that there are no extra items.
        // A failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_EQ(items.size(), row.items.size());
        for (const auto& [name, item] : row.items) {
            SCOPED_TRACE(name);
            ASSERT_EQ(items.count(name), 1u);
            const auto& got = items.at(name);
            EXPECT_EQ(got.hostName, item.hostName);
            EXPECT_EQ(got.port, item.port);
            EXPECT_EQ(got.ipv4Address, item.ipv4Address);
            EXPECT_EQ(got.ipv6Address, item.ipv6Address);
            EXPECT_EQ(got.serial, item.serial);
        }
    }
}

// A responder on the loopback interface: joins the mDNS group on 127.0.0.1 at an ephemeral port
// and answers each query by unicast, then optionally keeps sending.
class LoopbackResponder {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname reads back. The
    // socket is bound and in the group before the constructor returns, so a query sent before the
    // thread polls waits in the socket. A failed join is only recorded; tests check Joined()
    // first.
    LoopbackResponder() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        socklen_t length = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
        ip_mreq group{};
        inet_pton(AF_INET, "224.0.0.251", &group.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &group.imr_interface);
        joined_ = setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0;
    }
    ~LoopbackResponder() {
        // The order matters: the flag ends the thread's loops, the join waits for it, and only
        // then is the socket closed that the thread was using.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        close(fd_);
    }
    bool Joined() const { return joined_; }
    uint16_t Port() const { return port_; }

    // Answers the first query with the datagrams, `gap` apart; with `forever`, repeats the last
    // one until destroyed.
    void Serve(std::vector<Bytes> datagrams, std::chrono::milliseconds gap, bool forever) {
        // To be called once per responder, as assigning over a running std::thread terminates the
        // program. With `forever` the list must not be empty, because its last element is
        // repeated.
        thread_ = std::thread([this, datagrams = std::move(datagrams), gap, forever] {
            Bytes buffer(2048);
            sockaddr_in from{};
            socklen_t length = sizeof from;
            pollfd entry{fd_, POLLIN, 0};
            // Waits in steps of 50 ms so that the destructor is not held up when no query comes.
            while (!stop_ && poll(&entry, 1, 50) <= 0) {
            }
            if (stop_) {
                return;
            }
            const ssize_t got =
                recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            {
                // The query is stored before the first answer goes out, so a test whose discovery
                // has received an answer can read it. A failed receive stores an empty query.
                std::lock_guard<std::mutex> lock(queryMutex_);
                query_.assign(buffer.begin(), buffer.begin() + std::max<ssize_t>(got, 0));
            }
            for (size_t i = 0; !stop_ && (i < datagrams.size() || forever); ++i) {
                if (i > 0) {
                    std::this_thread::sleep_for(gap);
                }
                // Past the end of the list the index stays on the last datagram; only `forever`
                // gets that far.
                const Bytes& datagram = datagrams[std::min(i, datagrams.size() - 1)];
                // Stamped before it goes: no receiver can have it earlier. (Stamped after, a
                // responder put aside between the two under load stamped it later than it arrived.)
                lastSent_ = Clock::now();
                sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
                ++sent_;
            }
        });
    }
    Bytes Query() const {
        std::lock_guard<std::mutex> lock(queryMutex_);
        return query_;
    }
    Clock::time_point LastSent() const { return lastSent_; }
    int Sent() const { return sent_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    bool joined_ = false;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex queryMutex_;  // the answer reaching the test orders nothing for the compiler
    Bytes query_;
    std::atomic<Clock::time_point> lastSent_{};
    std::atomic<int> sent_{0};
};

CoreRadioDeviceDiscovery::Network Loopback(uint16_t port, std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds limit) {
    CoreRadioDeviceDiscovery::Network network;
    network.interfaces = [] {
        CoreRadioDeviceDiscovery::Interface lo;
        auto& address = reinterpret_cast<sockaddr_in&>(lo.address);
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        return std::vector<CoreRadioDeviceDiscovery::Interface>{lo};
    };
    network.destinationPort = port;
    network.quietPeriod = quiet;
    network.overallLimit = limit;
    return network;
}

TEST(DeviceDiscoveryOnLoopback, AnsweringUnitIsListedThreeTimesAndOpens) {
    veltrix::testing::FakeProtocolServer server;
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Joined());
    responder.Serve({UnitAnswer("TolvanN-A", "tvn-0123456789.local.", server.Port())}, 0ms, false);

    CoreRadioNetworkServerSource source;
    // Without configured servers, the entries in the list can come only from discovery.
    source.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    source.SetDiscoveryNetwork(Loopback(responder.Port(), 300ms, 20s));
    CoreRadioDeviceList list;
    ASSERT_TRUE(source.Enumerate(list, true));

    EXPECT_EQ(responder.Query(), M::BuildQuery(kService, M::kTypePtr, 0x8001));
    const std::string id = "host=127.0.0.1;port=" + std::to_string(server.Port());
    // One unit is listed once per device type, in this order and with the same id, built from the
    // announced address and port.
    const struct {
        const char* name;
        uint32_t type;
    } expected[] = {{"TolvanN (0123456789) (IQ Lite)", 4},
                    {"TolvanN (0123456789) (Compact)", 3},
                    {"TolvanN (0123456789) (Full IQ)", 2}};
    ASSERT_EQ(list.size(), 3u);
    auto entry = list.begin();
    for (const auto& row : expected) {
        EXPECT_EQ(entry->displayName, row.name);
        EXPECT_EQ(entry->deviceType, row.type);
        EXPECT_EQ(entry->id, id);
        EXPECT_TRUE(entry->autoDiscovered);
        EXPECT_TRUE(entry->tolvanN);
        ++entry;
    }

    CoreRadioNetworkServerSource remote;
    remote.SetConfiguredServers([] { return std::vector<NetworkServerSourceConfig>{}; });
    remote.SetTiming({1h, 10s, 10s});
    // Open runs on another thread so that this one can play the server's part and send the hello.
    // If an ASSERT below fails, the future's destructor still waits for Open, so `remote` and
    // `list` outlive the call.
    auto result = std::async(std::launch::async, [&] { return remote.Open(list.back().id, 0); });
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_TRUE(server.SendHello());
    EXPECT_EQ(result.get(), 0u);
    EXPECT_TRUE(remote.Close());
}

TEST(DeviceDiscoveryOnLoopback, EndsOneQuietPeriodAfterTheLastDatagram) {
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Joined());
    responder.Serve({UnitAnswer("A", "tvn-0000000001.local.", 1), UnitAnswer("B", "tvn-0000000002.local.", 2),
                     UnitAnswer("C", "tvn-0000000003.local.", 3)},
                    20ms, false);
    constexpr auto kQuiet = 1s;
    CoreRadioDeviceDiscovery discovery;
    // The answers leave about 20 ms apart, far inside the quiet period of 1 s, and the limit of 60
    // s is too distant to end the run. Only a lower bound on the time is checked, so a slow
    // machine does not break it.
    discovery.Run(Loopback(responder.Port(), kQuiet, 60s));
    const auto ended = Clock::now();
    EXPECT_EQ(discovery.GetItems().size(), 3u) << "every datagram within the quiet period counts";
    EXPECT_GE(ended - responder.LastSent(), kQuiet);
}

TEST(DeviceDiscoveryOnLoopback, ATricklingResponderIsCutOffAtTheOverallLimit) {
    LoopbackResponder responder;
    ASSERT_TRUE(responder.Joined());
    responder.Serve({UnitAnswer("A", "tvn-0000000001.local.", 1)}, 20ms, true);
    constexpr auto kLimit = 1s;
    // Taken before Run, so the measured time cannot come out shorter than the discovery itself.
    // The repeated answers name the same instance and must leave a single item.
    const auto started = Clock::now();
    CoreRadioDeviceDiscovery discovery;
    // The quiet period is longer than the limit: only the limit can end this discovery.
    discovery.Run(Loopback(responder.Port(), 30s, kLimit));
    EXPECT_GE(Clock::now() - started, kLimit);
    EXPECT_EQ(discovery.GetItems().size(), 1u);
}

TEST(DeviceDiscoveryOnLoopback, NoInterfaceMeansNoDiscovery) {
    CoreRadioDeviceDiscovery::Network network;
    // With an empty interface list Run must return with nothing found; the other settings keep
    // their defaults.
    network.interfaces = [] { return std::vector<CoreRadioDeviceDiscovery::Interface>{}; };
    CoreRadioDeviceDiscovery discovery;
    discovery.Run(network);
    EXPECT_TRUE(discovery.GetItems().empty());
}

}  // namespace
