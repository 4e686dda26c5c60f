#include "server/SocketServerNetworkLayer.h"

#include <arpa/inet.h>
#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/listener.h>
#include <event2/thread.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <csignal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "server/SocketServerConnection.h"

namespace {

void EnableLibeventThreads() {
    static std::once_flag once;
    std::call_once(once, [] { evthread_use_pthreads(); });
}

std::string PeerText(const struct sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    uint16_t port = 0;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        port = ntohs(in->sin_port);
    } else if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
        port = ntohs(in6->sin6_port);
    }
    return std::string(text) + ":" + std::to_string(port);
}

}  // namespace

SocketServerNetworkLayer::SocketServerNetworkLayer() : CoreRadioWorkerThread("SocketServerNetworkLayer") {}

SocketServerNetworkLayer::~SocketServerNetworkLayer() {
    CloseAll();
    Stop();
}

std::string SocketServerNetworkLayer::MakeListenText(const std::string& address, uint16_t port) {
    return address + ":" + std::to_string(port);
}

bool SocketServerNetworkLayer::Start(const std::string& address, uint16_t port) {
    std::lock_guard<std::mutex> start(_startMutex);
    if (IsWorkerThreadRunning()) {
        // A second start changes nothing; it succeeds when it asks for what is listened on.
        return address == _listenAddress && (port == 0 || port == _boundPort);
    }
    // A stop from another thread may still be tearing the last run's event bases down: its
    // thread is joined before they are replaced.
    Wait();
    _listenAddress = address;
    _listenPort = port;
    EnableLibeventThreads();

    sockaddr_storage storage{};
    int length = sizeof(storage);
    // The parser refuses port 0 (a port the system picks), so the port is set apart from it.
    if (evutil_parse_sockaddr_port(address.c_str(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return false;
    }
    if (storage.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(port);
    }
    _loopBase = event_base_new();
    if (_loopBase != nullptr) {
        _listener = evconnlistener_new_bind(_loopBase, &SocketServerNetworkLayer::AcceptTrampoline, this,
                                            LEV_OPT_CLOSE_ON_FREE | LEV_OPT_REUSEABLE | LEV_OPT_THREADSAFE,
                                            128, reinterpret_cast<sockaddr*>(&storage), length);
        _housekeepingTimer =
            event_new(_loopBase, -1, EV_PERSIST, &SocketServerNetworkLayer::HousekeepingTrampoline, this);
        _loopStopEvent = event_new(_loopBase, -1, 0, &SocketServerNetworkLayer::BreakTrampoline, _loopBase);
    }
    bool ready = _listener != nullptr && _housekeepingTimer != nullptr && _loopStopEvent != nullptr;
    for (unsigned i = 0; ready && i < kIoThreadCount; ++i) {
        event_base* base = event_base_new();
        event* stop = base != nullptr
                          ? event_new(base, -1, 0, &SocketServerNetworkLayer::BreakTrampoline, base)
                          : nullptr;
        if (base != nullptr) {
            _ioBases.push_back(base);
        }
        if (stop != nullptr) {
            _ioStopEvents.push_back(stop);
        }
        ready = stop != nullptr;
    }
    if (ready) {
        sockaddr_storage bound{};
        socklen_t boundLength = sizeof(bound);
        if (getsockname(evconnlistener_get_fd(_listener), reinterpret_cast<sockaddr*>(&bound),
                        &boundLength) == 0) {
            _boundPort = bound.ss_family == AF_INET6
                             ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                             : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        }
        const timeval second{1, 0};
        ready = event_add(_housekeepingTimer, &second) == 0;
    }
    if (ready) {
        std::lock_guard<std::mutex> join(_joinMutex);
        ready = StartWorkerThread();
        _run += ready ? 1 : 0;
    }
    if (!ready) {
        TearDownEventBases();
        return false;
    }
    return true;
}

void SocketServerNetworkLayer::WorkerThreadLoop() {
    // Sockets are written on these threads only. A peer that has reset makes the write fail with
    // EPIPE, and the kernel raises SIGPIPE as well, which by default ends the whole process. With
    // the signal blocked here (and in the I/O threads, which inherit the mask) the write error
    // closes that connection alone, whatever the hosting program does with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (event_base* base : _ioBases) {
        _ioThreads.emplace_back([base] { event_base_loop(base, EVLOOP_NO_EXIT_ON_EMPTY); });
    }
    event_base_loop(_loopBase, EVLOOP_NO_EXIT_ON_EMPTY);
    TearDownEventBases();
}

void SocketServerNetworkLayer::SignalWorkerThread() {
    std::lock_guard<std::mutex> lock(_signalMutex);
    if (_loopStopEvent != nullptr) {
        event_active(_loopStopEvent, EV_TIMEOUT, 0);
    }
}

void SocketServerNetworkLayer::TearDownEventBases() {
    if (_listener != nullptr) {
        evconnlistener_free(_listener);
        _listener = nullptr;
    }
    for (event* stop : _ioStopEvents) {
        event_active(stop, EV_TIMEOUT, 0);
    }
    for (std::thread& thread : _ioThreads) {
        thread.join();
    }
    _ioThreads.clear();
    // The I/O threads have ended: the open connections are shut here, before their bases go.
    std::map<SocketServerConnection*, std::shared_ptr<SocketServerConnection>> live;
    {
        std::lock_guard<std::mutex> lock(_liveMutex);
        live.swap(_live);
    }
    for (auto& entry : live) {
        entry.second->Shut();
    }
    live.clear();
    for (event* stop : _ioStopEvents) {
        event_free(stop);
    }
    _ioStopEvents.clear();
    if (_housekeepingTimer != nullptr) {
        event_free(_housekeepingTimer);
        _housekeepingTimer = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(_signalMutex);
        if (_loopStopEvent != nullptr) {
            event_free(_loopStopEvent);
            _loopStopEvent = nullptr;
        }
    }
    // A connection closed just before the stop leaves callbacks queued on its base: the buffer
    // event's deferred callbacks hold references to it and to its buffers, and freeing a base
    // only cancels them, so those would never be freed. One more pass of each base, with no
    // event left to wait for, runs them (and the finalisers they release) first.
    for (event_base* base : _ioBases) {
        event_base_loop(base, EVLOOP_NONBLOCK);
        event_base_free(base);
    }
    _ioBases.clear();
    if (_loopBase != nullptr) {
        event_base_loop(_loopBase, EVLOOP_NONBLOCK);
        event_base_free(_loopBase);
        _loopBase = nullptr;
    }
}

void SocketServerNetworkLayer::Stop() {
    uint64_t run = 0;
    {
        std::lock_guard<std::mutex> start(_startMutex);
        run = _run;
        if (_running.exchange(false)) {
            SignalWorkerThread();
        }
    }
    // Only the run this stop ended is waited for. A start from another thread can take the start
    // mutex as soon as it is free, join this run itself and begin the next: joining whatever
    // thread is there by then would wait for that next run, which only a later stop ends.
    JoinRun(run);
}

void SocketServerNetworkLayer::JoinRun(uint64_t run) {
    std::lock_guard<std::mutex> lock(_joinMutex);
    if (_run == run && _thread && _thread->joinable() && !IsCurrentWorkerThread()) {
        _thread->join();
    }
}

void SocketServerNetworkLayer::Wait() {
    std::lock_guard<std::mutex> lock(_joinMutex);
    if (_thread && _thread->joinable() && !IsCurrentWorkerThread()) {
        _thread->join();
    }
}

void SocketServerNetworkLayer::CloseConnection(IServerNetworkLayerClient* client) {
    std::lock_guard<std::mutex> lock(_mapMutex);
    if (client == nullptr) {
        return;
    }
    auto it = std::find_if(_clients.begin(), _clients.end(),
                           [client](const auto& entry) { return entry.second.get() == client; });
    if (it == _clients.end()) {
        return;
    }
    std::shared_ptr<SocketServerConnection> connection = it->first->shared_from_this();
    _clients.erase(it);
    connection->Close();
}

void SocketServerNetworkLayer::CloseAll() {
    std::lock_guard<std::mutex> lock(_mapMutex);
    for (auto& entry : _clients) {
        entry.first->Close();
    }
    _clients.clear();
}

bool SocketServerNetworkLayer::Send(IServerNetworkLayerClient* client, const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(_mapMutex);
    if (client == nullptr) {
        return false;
    }
    return client->Send(data, length);
}

size_t SocketServerNetworkLayer::GetOpenConnectionCount() {
    std::lock_guard<std::mutex> lock(_liveMutex);
    return _live.size();
}

void SocketServerNetworkLayer::PerformHousekeeping() {
    if (housekeepingCallback) {
        housekeepingCallback();
    }
}

void SocketServerNetworkLayer::OnAccept(int fd, const struct sockaddr* address, int length) {
    evutil_make_socket_nonblocking(fd);
    event_base* base = _ioBases[_nextIoBase++ % _ioBases.size()];
    auto connection = std::make_shared<SocketServerConnection>(*this, base, fd, PeerText(address));
    if (!connection->Open()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_liveMutex);
        _live[connection.get()] = connection;
    }
    std::lock_guard<std::mutex> lock(_mapMutex);
    auto client = std::make_unique<SocketServerNetworkLayerClient>(this, connection);
    bool accept = false;
    if (connectionCallback) {
        connectionCallback(client.get(), accept, false);
    }
    // A refused connection stays in the map until its close has run, so that its disconnection
    // is reported like any other.
    _clients[connection.get()] = std::move(client);
    if (accept) {
        connection->SetNoDelay();
        connection->EnableReading();
    } else {
        connection->Close();
    }
}

void SocketServerNetworkLayer::OnMessage(SocketServerConnection& connection, evbuffer* input) {
    std::lock_guard<std::mutex> lock(_mapMutex);
    auto it = _clients.find(&connection);
    if (it == _clients.end()) {
        return;
    }
    bool close = false;
    size_t available = evbuffer_get_length(input);
    while (available > 0 && !close) {
        const size_t block = std::min<size_t>(available, std::numeric_limits<int32_t>::max());
        const uint8_t* data = evbuffer_pullup(input, static_cast<ev_ssize_t>(block));
        if (data == nullptr) {
            break;
        }
        if (messageCallback) {
            messageCallback(it->second.get(), data, static_cast<uint32_t>(block), close);
        }
        evbuffer_drain(input, block);
        available -= block;
    }
    if (close) {
        connection.Close();
    }
}

void SocketServerNetworkLayer::OnConnectionClosed(SocketServerConnection& connection) {
    {
        std::lock_guard<std::mutex> lock(_mapMutex);
        auto it = _clients.find(&connection);
        if (it != _clients.end()) {
            if (disconnectionCallback) {
                disconnectionCallback(it->second.get());
            }
            _clients.erase(it);
        }
    }
    std::lock_guard<std::mutex> lock(_liveMutex);
    _live.erase(&connection);
}

void SocketServerNetworkLayer::OnHighWatermark(SocketServerConnection& connection) {
    std::lock_guard<std::mutex> lock(_mapMutex);
    auto it = _clients.find(&connection);
    if (it != _clients.end() && highWaterMarkCallback) {
        highWaterMarkCallback(it->second.get());
    }
}

void SocketServerNetworkLayer::AcceptTrampoline(evconnlistener*, int fd, struct sockaddr* address, int length,
                                                void* context) {
    static_cast<SocketServerNetworkLayer*>(context)->OnAccept(fd, address, length);
}

void SocketServerNetworkLayer::HousekeepingTrampoline(int, short, void* context) {
    static_cast<SocketServerNetworkLayer*>(context)->PerformHousekeeping();
}

void SocketServerNetworkLayer::BreakTrampoline(int, short, void* context) {
    event_base_loopbreak(static_cast<event_base*>(context));
}
