/*
 * Wraps one accepted socket in a libevent bufferevent and passes its input, high-water reports and
 * closing on to the network layer. Open has to succeed before EnableReading lets input arrive.
 * Send and Close may be called from other threads: they work under the mutex and leave calls into
 * the layer to two manually activated events that run on the event loop. Closing ends in
 * OnCloseScheduled, which shuts the connection and then tells the layer. The object must be owned
 * by a shared_ptr, because that step takes a reference to itself.
 */
#include "server/SocketServerConnection.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <utility>

#include "server/SocketServerNetworkLayer.h"

SocketServerConnection::SocketServerConnection(SocketServerNetworkLayer& layer, event_base* base,
                                               evutil_socket_t fd, std::string remoteAddress)
    : _layer(layer), _base(base), _fd(fd), _remoteAddress(std::move(remoteAddress)) {}

SocketServerConnection::~SocketServerConnection() {
    Shut();
}

bool SocketServerConnection::Open() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Deferred callbacks run from the event loop and not inside bufferevent_write, where Send
    // holds the mutex. They also run without the bufferevent's own lock, so the layer can take its
    // locks in them without a lock-order conflict with a sender. Freeing the bufferevent closes
    // the socket.
    _bev = bufferevent_socket_new(
        _base, _fd,
        BEV_OPT_CLOSE_ON_FREE | BEV_OPT_THREADSAFE | BEV_OPT_DEFER_CALLBACKS | BEV_OPT_UNLOCK_CALLBACKS);
    // With no descriptor, no flags and no timeout, these two events never fire by themselves; only
    // event_active runs them.
    _closeEvent = event_new(_base, -1, 0, &SocketServerConnection::OnCloseScheduled, this);
    _highWaterEvent = event_new(_base, -1, 0, &SocketServerConnection::OnHighWaterScheduled, this);
    if (_bev == nullptr || _closeEvent == nullptr || _highWaterEvent == nullptr) {
        // Without a bufferevent nothing else owns the socket, so it is closed here. If only an
        // event failed, Shut closes it later along with the bufferevent.
        if (_bev == nullptr) {
            evutil_closesocket(_fd);
        }
        return false;
    }
    bufferevent_setcb(_bev, &SocketServerConnection::OnRead, &SocketServerConnection::OnWrite,
                      &SocketServerConnection::OnEvent, this);
    // The write callback runs once the unsent output has drained to half the mark, which re-arms
    // the high-water report.
    bufferevent_setwatermark(_bev, EV_WRITE, kHighWaterMark / 2, 0);
    return true;
}

void SocketServerConnection::EnableReading() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_bev != nullptr) {
        bufferevent_enable(_bev, EV_READ | EV_WRITE);
    }
}

void SocketServerConnection::SetNoDelay() {
    int on = 1;
    setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// True means the bytes were copied into the output buffer, not that they reached the peer; the
// caller may reuse its data at once.
bool SocketServerConnection::Send(const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_bev == nullptr || _closeScheduled) {
        return false;
    }
    if (bufferevent_write(_bev, data, length) != 0) {
        return false;
    }
    const size_t pending = evbuffer_get_length(bufferevent_get_output(_bev));
    // The exchange lets one report through per crossing: further sends above the mark stay quiet
    // until OnWrite clears the flag.
    if (pending >= kHighWaterMark && !_aboveHighWater.exchange(true)) {
        // Reported from the I/O thread: the report takes the layer's map mutex, which a sender
        // may already hold.
        event_active(_highWaterEvent, EV_TIMEOUT, 0);
    }
    return true;
}

// Only schedules the close, so it can be called from inside a callback or while holding the
// layer's locks. Repeated calls do nothing.
void SocketServerConnection::Close() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_closeEvent != nullptr && !_closeScheduled.exchange(true)) {
        event_active(_closeEvent, EV_TIMEOUT, 0);
    }
}

void SocketServerConnection::Shut() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Makes later Send and Close calls return without touching what is freed below. The pointers
    // are nulled too, so a second Shut, such as the destructor's, finds nothing left to free.
    _closeScheduled = true;
    if (_bev != nullptr) {
        bufferevent_free(_bev);
        _bev = nullptr;
    }
    if (_closeEvent != nullptr) {
        event_free(_closeEvent);
        _closeEvent = nullptr;
    }
    if (_highWaterEvent != nullptr) {
        event_free(_highWaterEvent);
        _highWaterEvent = nullptr;
    }
}

void SocketServerConnection::FlushPendingOutput() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_bev == nullptr) {
        return;
    }
    // What was handed over last (a login verdict, a good-bye) would otherwise go with the
    // buffer: the socket takes what fits now, without waiting for it to become writable.
    evbuffer* output = bufferevent_get_output(_bev);
    while (evbuffer_get_length(output) > 0 && evbuffer_write(output, _fd) > 0) {
    }
}

void SocketServerConnection::OnRead(bufferevent* bev, void* context) {
    auto* self = static_cast<SocketServerConnection*>(context);
    // The layer gets the live input buffer, not a copy; whatever it leaves there stays in front of
    // the next bytes to arrive.
    self->_layer.OnMessage(*self, bufferevent_get_input(bev));
}

void SocketServerConnection::OnWrite(bufferevent* bev, void* context) {
    auto* self = static_cast<SocketServerConnection*>(context);
    // The callback is deferred, so senders may have refilled the buffer since it drained; the flag
    // is cleared only if the output is still below the mark.
    if (evbuffer_get_length(bufferevent_get_output(bev)) < kHighWaterMark) {
        self->_aboveHighWater = false;
    }
}

void SocketServerConnection::OnEvent(bufferevent* bev, short events, void* context) {
    // End of stream and errors take the same path as a local Close, so teardown happens in its own
    // event and not inside this callback.
    if ((events & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) != 0) {
        static_cast<SocketServerConnection*>(context)->Close();
    }
}

void SocketServerConnection::OnCloseScheduled(evutil_socket_t, short, void* context) {
    auto* self = static_cast<SocketServerConnection*>(context);
    // The layer drops its reference: keep the object until this call is over.
    std::shared_ptr<SocketServerConnection> keep = self->shared_from_this();
    self->FlushPendingOutput();
    // Shut comes before the layer is told, so by the time it handles the closing, Send already
    // refuses data.
    self->Shut();
    self->_layer.OnConnectionClosed(*self);
}

void SocketServerConnection::OnHighWaterScheduled(evutil_socket_t, short, void* context) {
    auto* self = static_cast<SocketServerConnection*>(context);
    // The mutex is not held here, so the layer may call Send or Close on this connection while
    // handling the report.
    self->_layer.OnHighWatermark(*self);
}
