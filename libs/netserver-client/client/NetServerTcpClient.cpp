/*
 * Opens, reads, writes and closes one TCP socket on the AsioService thread, whichever thread asks.
 * ConnectToRemote posts an attempt and may wait for its end; OnConnected marks the connection,
 * calls the owner and starts the read loop. Write collects bytes in pending_, and StartWrite moves
 * them to writing_ and sends until none are left. The object must be held by a shared_ptr, since
 * the posted steps take references to it, and the three handlers must be set before connecting, as
 * the service thread reads them without a lock.
 */
#include "NetServerTcpClient.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <future>

namespace {

// One read takes at most this much; the deframer copies out of it straight away.
constexpr size_t kReadChunk = 64 * 1024;
// How long a close from another thread may wait for the service thread.
constexpr auto kCloseWait = std::chrono::seconds(5);

}  // namespace

NetServerTcpClient::NetServerTcpClient(AsioService& service, std::string address, int port,
                                       uint64_t receiveBufferSize)
    : service_(service),
      address_(std::move(address)),
      port_(port),
      receiveBufferSize_(receiveBufferSize),
      socket_(service.Context()),
      connectTimer_(service.Context()),
      readBuffer_(kReadChunk) {}

NetServerTcpClient::~NetServerTcpClient() = default;

bool NetServerTcpClient::ConnectToRemote(bool wait, std::chrono::milliseconds timeout) {
    bytesReceived_ = 0;
    refused_ = false;
    std::error_code error;
    const asio::ip::address address = asio::ip::make_address(address_, error);
    // Host names are not resolved: text that is no numeric address, or a port outside 1 to 65535,
    // fails before anything is posted.
    if (error || port_ <= 0 || port_ > 65535) {
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, static_cast<uint16_t>(port_));
    uint64_t attempt = 0;
    {
        std::lock_guard<std::mutex> lock(connectLock_);
        attempt = ++attempt_;
        attemptFinished_ = false;
    }
    auto self = shared_from_this();
    asio::post(service_.Context(), [self, endpoint, attempt, timeout] {
        // With a connection already standing, the attempt ends at once, so a waiting caller gets
        // true.
        if (self->connected_) {
            self->FinishAttempt();
            return;
        }
        std::error_code ignored;
        self->socket_.close(ignored);
        self->socket_.async_connect(
            endpoint, [self, attempt](const std::error_code& e) { self->OnConnected(e, attempt); });
        self->connectTimer_.expires_after(timeout);
        self->connectTimer_.async_wait([self](const std::error_code& e) {
            if (!e && !self->connected_) {
                // Abandons the attempt: the connect completes with an error.
                std::error_code closeError;
                self->socket_.close(closeError);
            }
        });
    });
    if (!wait) {
        return true;
    }
    std::unique_lock<std::mutex> lock(connectLock_);
    // A newer attempt also ends this wait, since its number replaces the one this caller holds.
    connectSignal_.wait_for(lock, timeout, [&] { return attempt_ != attempt || attemptFinished_; });
    return connected_;
}

void NetServerTcpClient::FinishAttempt() {
    {
        std::lock_guard<std::mutex> lock(connectLock_);
        attemptFinished_ = true;
    }
    connectSignal_.notify_all();
}

void NetServerTcpClient::OnConnected(const std::error_code& error, uint64_t attempt) {
    connectTimer_.cancel();
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(connectLock_);
        current = attempt == attempt_;
    }
    if (error || !current) {
        if (current) {
            refused_ = error == asio::error::connection_refused;
            std::error_code ignored;
            socket_.close(ignored);
        }
        FinishAttempt();
        return;
    }
    std::error_code ignored;
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    if (receiveBufferSize_ > 0) {
        // The option takes an int, so a larger 64-bit size is cut to INT32_MAX. A failure to set
        // it is ignored and the connection goes on.
        socket_.set_option(asio::socket_base::receive_buffer_size(static_cast<int>(
                               std::min<uint64_t>(receiveBufferSize_, static_cast<uint64_t>(INT32_MAX)))),
                           ignored);
    }
    connected_ = true;
    // The owner learns of the connection before ConnectToRemote returns.
    if (connectedHandler) {
        connectedHandler();
    }
    FinishAttempt();
    StartRead();
}

void NetServerTcpClient::StartRead() {
    auto self = shared_from_this();
    // The next read starts only after the handler has returned, so a single read buffer is enough.
    // The bytes are valid only during the handler call.
    socket_.async_read_some(asio::buffer(readBuffer_), [self](const std::error_code& error, size_t size) {
        if (error) {
            self->CloseOnServiceThread();
            return;
        }
        self->bytesReceived_ += size;
        if (self->receivedHandler) {
            self->receivedHandler(self->readBuffer_.data(), size);
        }
        // The handler may have closed the connection (a bad frame).
        if (self->connected_) {
            self->StartRead();
        }
    });
}

bool NetServerTcpClient::Write(const uint8_t* data, size_t size) {
    if (!connected_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(sendLock_);
    // Bytes being written count as well as waiting ones, and a block is taken whole or not at all.
    // With 4194000 bytes queued, 304 more just fit the limit of 4194304 and 305 are refused.
    if (pending_.size() + writing_.size() + size > kSendQueueLimit) {
        return false;
    }
    pending_.insert(pending_.end(), data, data + size);
    // One write chain runs at a time, so blocks cannot mix on the wire. While it is active, new
    // bytes only join pending_ and the chain picks them up.
    if (!writeActive_) {
        writeActive_ = true;
        asio::post(service_.Context(), [self = shared_from_this()] { self->StartWrite(); });
    }
    return true;
}

size_t NetServerTcpClient::BytesQueued() {
    std::lock_guard<std::mutex> lock(sendLock_);
    return pending_.size() + writing_.size();
}

void NetServerTcpClient::StartWrite() {
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        if (pending_.empty() || !connected_) {
            pending_.clear();
            writeActive_ = false;
            return;
        }
        // async_write needs its buffer unchanged until it completes, so new sends go to pending_
        // while writing_ stays as it is. The completion empties writing_, so the swap leaves
        // pending_ empty.
        writing_.swap(pending_);
    }
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(writing_), [self](const std::error_code& error, size_t) {
        {
            std::lock_guard<std::mutex> lock(self->sendLock_);
            self->writing_.clear();
        }
        if (error) {
            self->CloseOnServiceThread();
            std::lock_guard<std::mutex> lock(self->sendLock_);
            self->pending_.clear();
            self->writeActive_ = false;
            return;
        }
        self->StartWrite();
    });
}

void NetServerTcpClient::CloseOnServiceThread() {
    // The exchange lets only the first close of a connection call the disconnected handler.
    // Closing the socket makes the pending read fail and come back here, where the flag is already
    // false.
    const bool wasConnected = connected_.exchange(false);
    std::error_code ignored;
    connectTimer_.cancel();
    socket_.close(ignored);
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        pending_.clear();
    }
    if (wasConnected && disconnectedHandler) {
        disconnectedHandler();
    }
}

bool NetServerTcpClient::DisconnectFromRemote() {
    // Waiting here on the service thread would block the very thread that has to do the close, so
    // it closes directly.
    if (service_.IsServiceThread()) {
        const bool open = connected_ || socket_.is_open();
        CloseOnServiceThread();
        return open;
    }
    // The promise is shared with the posted step, so it still exists if that step runs after this
    // caller has stopped waiting. After five seconds the answer is false, even if a connection was
    // open.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    asio::post(service_.Context(), [self = shared_from_this(), done] {
        const bool open = self->connected_ || self->socket_.is_open();
        self->CloseOnServiceThread();
        done->set_value(open);
    });
    if (result.wait_for(kCloseWait) != std::future_status::ready) {
        return false;
    }
    try {
        return result.get();
    } catch (const std::future_error&) {
        // The service stopped before it got to the close.
        return false;
    }
}
