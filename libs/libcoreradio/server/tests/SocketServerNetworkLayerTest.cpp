/*
 * Tests a TCP server layer over real loopback connections, from accepting and echoing to shutdown
 * under load. Apart from the listen-text check, a test attaches a RecordingCore to a layer, starts
 * it on a system-chosen port and drives it with TestSocket clients. The layer reports events
 * through callbacks, which the core turns into atomic counters; the test thread polls these with
 * WaitUntil, since events arrive asynchronously. The core must be attached before Start so that no
 * early event is missed. Separately, libevent's allocations are counted program-wide, so that one
 * test can compare the number of live blocks before and after many layers.
 */
#include <arpa/inet.h>
#include <event2/event.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server/SocketServerNetworkLayer.h"
#include "testing/LoopbackTestSocket.h"
#include "testing/WaitUntil.h"

namespace {

using veltrix::testing::TestSocket;

using namespace std::chrono_literals;
using veltrix::testing::WaitUntil;
constexpr auto kTimeout = 30s;

// Blocks libevent holds at the moment: its allocations go through these counters for the whole
// program (installed before main, as libevent requires, so before any of its allocations).
std::atomic<long> gLibeventBlocks{0};

// A failed allocation is not counted, because no matching free will follow it.
void* CountedMalloc(size_t size) {
    void* block = std::malloc(size);
    if (block != nullptr) {
        ++gLibeventBlocks;
    }
    return block;
}

// Growing or moving an existing block leaves the count alone: one block is still held, and if the
// call fails the old one stays alive. A null old pointer makes this a plain allocation, so that
// case adds one.
void* CountedRealloc(void* old, size_t size) {
    void* block = std::realloc(old, size);
    if (old == nullptr && block != nullptr) {
        ++gLibeventBlocks;
    }
    return block;
}

// Freeing null is legal and releases nothing, so it must not lower the count.
void CountedFree(void* block) {
    if (block != nullptr) {
        --gLibeventBlocks;
    }
    std::free(block);
}

// The variable exists so that its initializer runs during static initialization. All three
// functions are replaced together; otherwise blocks could be allocated uncounted yet counted when
// freed, and the balance would drift.
[[maybe_unused]] const bool kLibeventCounted = [] {
    event_set_mem_functions(&CountedMalloc, &CountedRealloc, &CountedFree);
    return true;
}();

// The core's side: counts the events and echoes every block back.
struct RecordingCore {
    // Installs all five callbacks on the layer, replacing those of any earlier core. With
    // acceptAll false, each client is counted as a connection and then turned away.
    explicit RecordingCore(SocketServerNetworkLayer& layer, bool acceptAll = true) {
        layer.connectionCallback = [this, acceptAll](IServerNetworkLayerClient* client, bool& accept,
                                                     bool pre) {
            // The flag must come in as false: a client is refused unless the callback sets it.
            EXPECT_FALSE(accept);
            EXPECT_FALSE(pre);
            EXPECT_EQ(client->GetType(), IServerNetworkLayerClient::TcpSocket);
            EXPECT_EQ(client->GetRemoteAddress().rfind("127.0.0.1:", 0), 0u);
            // Stored before connections is raised, so a test that has seen the count reach its
            // target can read last and get that client's pointer.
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
    // Atomic because the callbacks write these while the test thread reads them.
    std::atomic<IServerNetworkLayerClient*> last{nullptr};
    std::atomic<int> connections{0};
    std::atomic<int> disconnections{0};
    std::atomic<int> highWaterMarks{0};
    std::atomic<int> ticks{0};
};

TEST(SocketServerNetworkLayer, FiftyClientsEachGetBackWhatTheySent) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    // Port 0 lets the system pick a free port, so parallel runs do not collide; GetBoundPort then
    // tells which one it was.
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    ASSERT_NE(layer.GetBoundPort(), 0);

    std::vector<std::unique_ptr<TestSocket>> sockets;
    // All clients connect before any of them sends, so the layer has to keep 50 connections apart
    // at once.
    for (int i = 0; i < 50; ++i) {
        sockets.push_back(std::make_unique<TestSocket>(layer.GetBoundPort()));
        ASSERT_TRUE(sockets.back()->connected);
    }
    for (int i = 0; i < 50; ++i) {
        // Number, length and fill letter vary with i, so a reply sent to the wrong client shows
        // up. For i = 3 the text is "client 3" plus 1003 times 'd', 1011 bytes in all.
        ASSERT_TRUE(
            sockets[i]->SendAll("client " + std::to_string(i) + std::string(1000 + i, char('a' + i % 26))));
    }
    for (int i = 0; i < 50; ++i) {
        const std::string expected =
            "client " + std::to_string(i) + std::string(1000 + i, char('a' + i % 26));
        EXPECT_EQ(sockets[i]->Receive(expected.size()), expected);
    }
    // No wait is needed here: an echo can arrive only after its connection was reported.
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

    // Reassigns the layer's callbacks, so later events count in this core while the first one
    // keeps its own totals.
    RecordingCore accepting(layer, true);
    TestSocket kept(layer.GetBoundPort());
    ASSERT_TRUE(WaitUntil([&] { return accepting.connections == 1; }, kTimeout));
    layer.CloseConnection(accepting.last);
    layer.CloseConnection(nullptr);
    EXPECT_TRUE(kept.SeesEndOfFile());
    // Waits until the connection is really gone before checking that no disconnection was
    // reported; checking earlier could pass merely because the close was still pending.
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
    // Another 1 MiB (16 chunks of 64 KiB) while the client still reads nothing, so the queue stays
    // above the mark and must not be reported again.
    for (int i = 0; i < 16; ++i) {
        core.last.load()->Send(chunk.data(), uint32_t(chunk.size()));
    }
    // Housekeeping ticks serve as a clock: two further ticks give a wrong second report time to
    // appear before the count is checked.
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
        // Linger switched on with zero seconds makes close send a reset and drop unsent data
        // instead of ending the connection in order. It has to be set before the socket is
        // destroyed.
        const linger reset{1, 0};
        setsockopt(socket->Descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        socket.reset();
        // Each round waits for its own disconnection, so the totals stay in step with round + 1
        // and a failure names the round that caused it.
        ASSERT_TRUE(WaitUntil([&] { return core.disconnections == round + 1; }, kTimeout))
            << "round " << round;
    }
    EXPECT_TRUE(WaitUntil([&] { return layer.GetOpenConnectionCount() == 0; }, kTimeout));
}

TEST(SocketServerNetworkLayer, HousekeepingTicksWithoutConnections) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    // Two ticks rather than one show that the timer repeats.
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
    // Keeps a connection open across the stop, to show that Stop closes clients as well as
    // releasing the waiting thread.
    TestSocket client(layer.GetBoundPort());
    ASSERT_TRUE(WaitUntil([&] { return core.connections == 1; }, kTimeout));
    layer.Stop();
    waiter.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(client.SeesEndOfFile());
    layer.Stop();
    EXPECT_FALSE(layer.IsWorkerThreadRunning());
}

TEST(SocketServerNetworkLayer, ConnectionsClosedJustBeforeTheStopLeaveNothingOfLibeventBehind) {
    // The first layer of the program sets libevent's locking up, which stays for the program.
    {
        SocketServerNetworkLayer warmUp;
        RecordingCore core(warmUp);
        ASSERT_TRUE(warmUp.Start("127.0.0.1", 0));
        TestSocket client(warmUp.GetBoundPort());
        ASSERT_TRUE(WaitUntil([&] { return core.connections == 1; }, kTimeout));
        warmUp.Stop();
    }
    const std::string reply(64 * 1024, 'r');
    enum class Closer { Layer, PeerEnd, PeerReset };
    for (Closer closer : {Closer::Layer, Closer::PeerEnd, Closer::PeerReset}) {
        // Read after the warm-up and anew for each way of closing, so lasting allocations are not
        // counted as leftovers. A single block left behind per layer would add up to 40.
        const long before = gLibeventBlocks;
        for (int round = 0; round < 40; ++round) {
            SocketServerNetworkLayer layer;
            RecordingCore core(layer);
            ASSERT_TRUE(layer.Start("127.0.0.1", 0));
            auto client = std::make_unique<TestSocket>(layer.GetBoundPort());
            ASSERT_TRUE(client->SendAll("hello"));
            // Once the echo is back, the connection callback has run, so core.last is valid below.
            ASSERT_EQ(client->Receive(5), "hello");
            // Output still queued and the close under way (the layer's own or the peer's, seen
            // or not yet) when the layer is told to stop.
            IServerNetworkLayerClient* connection = core.last;
            layer.Send(connection, reinterpret_cast<const uint8_t*>(reply.data()), uint32_t(reply.size()));
            if (closer == Closer::Layer) {
                layer.CloseConnection(connection);
            } else {
                if (closer == Closer::PeerReset) {
                    const linger reset{1, 0};
                    setsockopt(client->Descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
                }
                client.reset();
                // Odd rounds stop the layer after it has reported the disconnection, even rounds
                // stop it at once, so both orders get 20 tries per kind of peer close.
                if (round % 2 == 1) {
                    ASSERT_TRUE(WaitUntil([&] { return core.disconnections == 1; }, kTimeout));
                }
            }
            layer.Stop();
        }
        EXPECT_EQ(gLibeventBlocks - before, 0)
            << "blocks libevent holds after 40 layers, closer " << int(closer);
    }
}

TEST(SocketServerNetworkLayer, StartsRacingAStopLeaveOneStoppedLayer) {
    // A second start while the layer stops (from another thread) either finds it running, or
    // starts it again once the stop is over; it never works on the event bases being freed.
    for (int round = 0; round < 40; ++round) {
        SocketServerNetworkLayer layer;
        RecordingCore core(layer);
        ASSERT_TRUE(layer.Start("127.0.0.1", 0));
        const uint16_t port = layer.GetBoundPort();
        // Confirms that the probe sees the listener while it is up, which gives the opposite check
        // at the end its meaning.
        ASSERT_TRUE(veltrix::testing::ProcessListensOn(port));
        std::atomic<bool> go{false};
        std::thread starter([&] {
            // Spins instead of sleeping so that Start and Stop begin as close together as
            // possible.
            while (!go) {
            }
            layer.Start("127.0.0.1", port);
        });
        go = true;
        layer.Stop();
        starter.join();
        // The starter may have brought the layer up again after the first Stop. Once it has been
        // joined no further start can come, so this call settles the final state.
        layer.Stop();
        EXPECT_FALSE(layer.IsWorkerThreadRunning());
        EXPECT_FALSE(veltrix::testing::ProcessListensOn(port)) << "round " << round;
    }
}

TEST(SocketServerNetworkLayer, ASecondStartOnARunningLayerKeepsItsAddress) {
    SocketServerNetworkLayer layer;
    RecordingCore core(layer);
    ASSERT_TRUE(layer.Start("127.0.0.1", 0));
    const uint16_t port = layer.GetBoundPort();
    EXPECT_TRUE(layer.Start("127.0.0.1", port));
    // Picks a neighbouring port. At 65535, adding one would wrap to 0 in 16 bits, and a running
    // layer accepts a start with port 0, so 65534 is used there.
    EXPECT_FALSE(layer.Start("127.0.0.1", uint16_t(port == 65535 ? 65534 : port + 1)));
    EXPECT_FALSE(layer.Start("::1", port));
    EXPECT_EQ(layer.GetBoundPort(), port);
    // The refused starts must leave the running listener working, not just its port number
    // unchanged.
    TestSocket client(port);
    ASSERT_TRUE(client.SendAll("still here"));
    EXPECT_EQ(client.Receive(10), "still here");
}

TEST(SocketServerNetworkLayer, ListenTextIsAddressColonDecimalPort) {
    EXPECT_EQ(SocketServerNetworkLayer::MakeListenText("0.0.0.0", 50000), "0.0.0.0:50000");
    EXPECT_EQ(SocketServerNetworkLayer::MakeListenText("127.0.0.1", 7), "127.0.0.1:7");
}

}  // namespace
