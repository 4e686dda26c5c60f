#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <event2/util.h>

struct bufferevent;
struct event;
struct event_base;

class SocketServerNetworkLayer;

// One accepted TCP connection on one of the socket layer's I/O event bases. The buffer event is
// freed only on its own I/O thread (Close schedules it there), and Send checks for it under the
// connection's mutex, so a sender on another thread never writes into a freed buffer event. The
// buffer event's callbacks run without its lock, so the only lock order is: this mutex, then the
// buffer event's lock.
class SocketServerConnection : public std::enable_shared_from_this<SocketServerConnection> {
public:
    // Unsent output, in bytes, above which the layer is told once per crossing.
    static constexpr size_t kHighWaterMark = 8u * 1024u * 1024u;

    SocketServerConnection(SocketServerNetworkLayer& layer, event_base* base, evutil_socket_t fd,
                           std::string remoteAddress);
    ~SocketServerConnection();

    SocketServerConnection(const SocketServerConnection&) = delete;
    SocketServerConnection& operator=(const SocketServerConnection&) = delete;

    // Creates the buffer event (reading off until EnableReading). False when that fails; the
    // socket is then closed.
    bool Open();
    void EnableReading();
    void SetNoDelay();
    bool Send(const uint8_t* data, uint32_t length);
    // Schedules the close on the I/O thread; the layer hears of it through OnConnectionClosed.
    // Later calls do nothing.
    void Close();
    // Frees the buffer event at once (closing the socket). Only on the I/O thread, or after the
    // I/O thread has ended.
    void Shut();

    const std::string& GetRemoteAddress() const { return _remoteAddress; }
    event_base* GetBase() const { return _base; }

private:
    // Writes what the socket takes at once of the output not sent yet; before a close.
    void FlushPendingOutput();
    static void OnRead(bufferevent* bev, void* context);
    static void OnWrite(bufferevent* bev, void* context);
    static void OnEvent(bufferevent* bev, short events, void* context);
    static void OnCloseScheduled(evutil_socket_t fd, short events, void* context);
    static void OnHighWaterScheduled(evutil_socket_t fd, short events, void* context);

    SocketServerNetworkLayer& _layer;
    event_base* _base;
    evutil_socket_t _fd;
    std::string _remoteAddress;
    std::mutex _mutex;  // guards the three libevent objects against a concurrent Shut
    bufferevent* _bev = nullptr;
    event* _closeEvent = nullptr;
    event* _highWaterEvent = nullptr;
    std::atomic<bool> _aboveHighWater{false};
    std::atomic<bool> _closeScheduled{false};
};
