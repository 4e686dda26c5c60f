#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/IServerNetworkLayer.h"
#include "server/SocketServerNetworkLayerClient.h"
#include "threading/CoreRadioWorkerThread.h"

struct evbuffer;
struct event;
struct event_base;
struct evconnlistener;
class SocketServerConnection;

// The TCP transport of the server on libevent: a loop thread with the listener and a one-second
// housekeeping timer, and eight I/O threads, each with its own event base, that carry the
// connections. Every decision (accept, close, what the bytes mean) is the core's: the layer only
// carries it out. The core's callbacks run under the layer's map mutex.
class SocketServerNetworkLayer : public IServerNetworkLayer, public CoreRadioWorkerThread {
public:
    static constexpr unsigned kIoThreadCount = 8;

    SocketServerNetworkLayer();
    // Closes every connection, then stops.
    ~SocketServerNetworkLayer() override;

    // Binds and listens before it returns: false (and no thread) when the address cannot be used.
    // A port of 0 listens on a port the system picks; GetBoundPort tells which. On a running
    // layer it changes nothing and is true when it names the address listened on (and its port,
    // or 0). Start and Stop may be called from different threads at once.
    bool Start(const std::string& address, uint16_t port) override;
    // Ends the network thread and returns once it has ended; a second call does nothing. May run
    // while another thread is in Wait: the thread is joined once, and both return after it. A
    // start from another thread meanwhile may begin the next run: the stop returns once the run it
    // ended is over, and leaves the next one running.
    void Stop() override;
    void Wait() override;
    void CloseConnection(IServerNetworkLayerClient* client) override;
    bool Send(IServerNetworkLayerClient* client, const uint8_t* data, uint32_t length) override;
    void CloseAll();
    void PerformHousekeeping();

    uint16_t GetBoundPort() const { return _boundPort; }
    // Connections whose socket is still open (accepted or refused, until their close has run).
    size_t GetOpenConnectionCount();
    // The listen text: address, a colon and the port in decimal.
    static std::string MakeListenText(const std::string& address, uint16_t port);

    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    friend class SocketServerConnection;

    void OnAccept(int fd, const struct sockaddr* address, int length);
    void OnMessage(SocketServerConnection& connection, evbuffer* input);
    void OnConnectionClosed(SocketServerConnection& connection);
    void OnHighWatermark(SocketServerConnection& connection);
    void TearDownEventBases();
    // Joins the network thread if it is still the one of the given run.
    void JoinRun(uint64_t run);

    static void AcceptTrampoline(evconnlistener* listener, int fd, struct sockaddr* address, int length,
                                 void* context);
    static void HousekeepingTrampoline(int fd, short events, void* context);
    static void BreakTrampoline(int fd, short events, void* context);

    // Connection to its client, which the map owns; ordered by connection.
    std::map<SocketServerConnection*, std::unique_ptr<SocketServerNetworkLayerClient>> _clients;
    std::mutex _mapMutex;

    // Every connection whose socket is open, until its close has run on its I/O thread.
    std::map<SocketServerConnection*, std::shared_ptr<SocketServerConnection>> _live;
    std::mutex _liveMutex;

    event_base* _loopBase = nullptr;
    evconnlistener* _listener = nullptr;
    event* _housekeepingTimer = nullptr;
    // Activated to end a loop: an active event survives until the loop runs, where a loop break
    // asked for before the loop has started would be forgotten.
    event* _loopStopEvent = nullptr;
    std::vector<event_base*> _ioBases;
    std::vector<event*> _ioStopEvents;
    std::vector<std::thread> _ioThreads;
    unsigned _nextIoBase = 0;
    uint16_t _boundPort = 0;
    // Counts the starts of the network thread; changed under both the start and the join mutex.
    uint64_t _run = 0;

    std::mutex _joinMutex;    // one join of the network thread, shared by Stop and Wait
    std::mutex _startMutex;   // a start and the stop signal, one at a time
    std::mutex _signalMutex;  // the loop's stop event against its teardown
};
