#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/SocketServerNetworkLayer.h"
#include "server/tests/LoopbackTestSocket.h"
#include "testing/WaitUntil.h"

namespace {

using veltrix::servertest::TestSocket;

using namespace std::chrono_literals;
using veltrix::testing::WaitUntil;
constexpr auto kTimeout = 30s;

// The core's side: counts the events and echoes every block back.
struct RecordingCore {
    explicit RecordingCore(SocketServerNetworkLayer& layer, bool acceptAll = true) {
        layer.connectionCallback = [this, acceptAll](IServerNetworkLayerClient* client, bool& accept,
                                                     bool pre) {
            EXPECT_FALSE(accept);
            EXPECT_FALSE(pre);
            EXPECT_EQ(client->GetType(), IServerNetworkLayerClient::TcpSocket);
            EXPECT_EQ(client->GetRemoteAddress().rfind("127.0.0.1:", 0), 0u);
            last = client;
            accept = acceptAll;
            ++connections;
        };
        layer.messageCallback = [](IServerNetworkLayerClient* client, const uint8_t* data, uint32_t length,
                                   bool& close) {
            EXPECT_FALSE(close);
            client->Send(data, length);
        };
        layer.disconnectionCallback = [this](IServerNetworkLayerClient*) { ++disconnections; };
        layer.highWaterMarkCallback = [this](IServerNetworkLayerClient*) { ++highWaterMarks; };
        layer.housekeepingCallback = [this] { ++ticks; };
    }
    std::atomic<IServerNetworkLayerClient*> last{nullptr};
    std::atomic<int> connections{0};
    std::atomic<int> disconnections{0};
    std::atomic<int> highWaterMarks{0};
    std::atomic<int> ticks{0};
};

TEST(SocketServerNetworkLayer, FiftyClientsEachGetBackWhatTheySent) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    ASSERT_NE(layer.GetBoundPort(), 0);

    std::vector<std::unique_ptr<TestSocket>> sockets;
    for (int i = 0; i < 50; ++i) {
        sockets.push_back(std::make_unique<TestSocket>(layer.GetBoundPort()));
        ASSERT_TRUE(sockets.back()->connected);
    }
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(
            sockets[i]->SendAll("client " + std::to_string(i) + std::string(1000 + i, char('a' + i % 26))));
    }
    for (int i = 0; i < 50; ++i) {
        const std::string expected =
            "client " + std::to_string(i) + std::string(1000 + i, char('a' + i % 26));
        EXPECT_EQ(sockets[i]->Receive(expected.size()), expected);
    }
    EXPECT_EQ(core.connections, 50);
    sockets.clear();
    EXPECT_TRUE(WaitUntil([&] { return core.disconnections == 50; }, kTimeout));
}

TEST(SocketServerNetworkLayer, RefusedClientIsClosedAndReportedButAClosedOneIsNot) {
    SocketServerNetworkLayer layer;
    RecordingCore refusing(layer, false);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    {
        TestSocket refused(layer.GetBoundPort());
        ASSERT_TRUE(refused.connected);
        EXPECT_TRUE(refused.SeesEndOfFile());
        EXPECT_TRUE(WaitUntil([&] { return refusing.disconnections == 1; }, kTimeout));
    }

    RecordingCore accepting(layer, true);
    TestSocket kept(layer.GetBoundPort());
    ASSERT_TRUE(WaitUntil([&] { return accepting.connections == 1; }, kTimeout));
    layer.CloseConnection(accepting.last);
    layer.CloseConnection(nullptr);
    EXPECT_TRUE(kept.SeesEndOfFile());
    ASSERT_TRUE(WaitUntil([&] { return layer.GetOpenConnectionCount() == 0; }, kTimeout));
    EXPECT_EQ(accepting.disconnections, 0);
    EXPECT_FALSE(layer.Send(nullptr, reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST(SocketServerNetworkLayer, StalledReaderReportsTheHighWaterMarkOnce) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    TestSocket stalled(layer.GetBoundPort(), 4096);
    ASSERT_TRUE(WaitUntil([&] { return core.connections == 1; }, kTimeout));

    const std::vector<uint8_t> chunk(64 * 1024, 0x5A);
    for (int i = 0; i < 16 * 16; ++i) {  // 16 MiB: beyond the mark whatever the kernel buffers
        ASSERT_TRUE(core.last.load()->Send(chunk.data(), uint32_t(chunk.size())));
    }
    ASSERT_TRUE(WaitUntil([&] { return core.highWaterMarks >= 1; }, kTimeout));
    for (int i = 0; i < 16; ++i) {
        core.last.load()->Send(chunk.data(), uint32_t(chunk.size()));
    }
    const int ticks = core.ticks;
    ASSERT_TRUE(WaitUntil([&] { return core.ticks >= ticks + 2; }, kTimeout));
    EXPECT_EQ(core.highWaterMarks, 1);
}

TEST(SocketServerNetworkLayer, ClientsThatResetMidStreamEndOnlyTheirOwnConnections) {
    // A peer that resets while output is queued makes the next write fail with EPIPE, which
    // must end that connection only, not the process that hosts the layer.
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    const std::vector<uint8_t> chunk(64 * 1024, 0x3C);
    for (int round = 0; round < 20; ++round) {
        auto socket = std::make_unique<TestSocket>(layer.GetBoundPort(), 4096);
        ASSERT_TRUE(WaitUntil([&] { return core.connections == round + 1; }, kTimeout));
        for (int i = 0; i < 64; ++i) {  // 4 MiB queued beyond what the kernel buffers
            ASSERT_TRUE(core.last.load()->Send(chunk.data(), uint32_t(chunk.size())));
        }
        const linger reset{1, 0};
        setsockopt(socket->Descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        socket.reset();
        ASSERT_TRUE(WaitUntil([&] { return core.disconnections == round + 1; }, kTimeout))
            << "round " << round;
    }
    EXPECT_TRUE(WaitUntil([&] { return layer.GetOpenConnectionCount() == 0; }, kTimeout));
}

TEST(SocketServerNetworkLayer, HousekeepingTicksWithoutConnections) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    EXPECT_TRUE(WaitUntil([&] { return core.ticks >= 2; }, kTimeout));
    EXPECT_EQ(core.connections, 0);
}

TEST(SocketServerNetworkLayer, PortInUseOrBadAddressMakesStartFail) {
    SocketServerNetworkLayer first;
    RecordingCore core(first);
    ASSERT_TRUE(first.Start("127.0.0.1", 0));
    SocketServerNetworkLayer second;
    RecordingCore other(second);
    EXPECT_FALSE(second.Start("127.0.0.1", first.GetBoundPort()));
    EXPECT_FALSE(second.Start("not an address", 1234));
    second.Wait();  // nothing started: returns at once
}

TEST(SocketServerNetworkLayer, StopEndsAWaitAndASecondStopDoesNothing) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    EXPECT_TRUE(layer.Start("127.0.0.1", 0));  // already running: no second thread
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        layer.Wait();
        waited = true;
    });
    TestSocket client(layer.GetBoundPort());
    ASSERT_TRUE(WaitUntil([&] { return core.connections == 1; }, kTimeout));
    layer.Stop();
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(client.SeesEndOfFile());
    layer.Stop();
    EXPECT_FALSE(layer.IsWorkerThreadRunning());
}

TEST(SocketServerNetworkLayer, ListenTextIsAddressColonDecimalPort) {
    EXPECT_EQ(SocketServerNetworkLayer::MakeListenText("0.0.0.0", 50000), "0.0.0.0:50000");
    EXPECT_EQ(SocketServerNetworkLayer::MakeListenText("127.0.0.1", 7), "127.0.0.1:7");
}

}  // namespace
