#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AsioService.h"

// One TCP connection of a protocol client, run on its AsioService. Received bytes go to the
// received handler on the service thread; sends from any thread are queued in order and written
// there. Pending operations keep the object alive, so its owner may drop its reference at any
// time.
class NetServerTcpClient : public std::enable_shared_from_this<NetServerTcpClient> {
public:
    // Bytes queued for sending beyond which a send is refused: a peer that stops reading must not
    // make the client's memory grow without end.
    static constexpr size_t kSendQueueLimit = 4u << 20;

    // `address` is a numeric IPv4 or IPv6 text; a receive buffer size of 0 keeps the system's. The
    // service must outlive the object; handlers it still holds when it is destroyed release the
    // object then.
    NetServerTcpClient(AsioService& service, std::string address, int port, uint64_t receiveBufferSize);
    ~NetServerTcpClient();

    std::function<void()> connectedHandler;
    std::function<void()> disconnectedHandler;
    std::function<void(const uint8_t* data, size_t size)> receivedHandler;

    // Starts connecting. Without wait: true at once. With wait: whether the connection stands
    // within the time-out (an attempt still pending then is abandoned).
    bool ConnectToRemote(bool wait, std::chrono::milliseconds timeout);
    // Closes the connection; the disconnected handler runs on the service thread before this
    // returns (when the service runs). False when there was nothing to close.
    bool DisconnectFromRemote();
    // Queues the bytes; false when not connected or the queue is full.
    bool Write(const uint8_t* data, size_t size);

    bool IsConnected() const { return connected_; }
    // Whether the last attempt was refused by the peer (nothing listens on that port).
    bool ConnectionRefused() const { return refused_; }
    uint64_t BytesReceived() const { return bytesReceived_; }
    size_t BytesQueued();

private:
    void OnConnected(const std::error_code& error, uint64_t attempt);
    void FinishAttempt();
    void StartRead();
    void StartWrite();
    void CloseOnServiceThread();

    AsioService& service_;
    std::string address_;
    int port_;
    uint64_t receiveBufferSize_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer connectTimer_;

    std::mutex connectLock_;
    std::condition_variable connectSignal_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> refused_{false};
    // Counts connection attempts so that a late completion of an abandoned one is ignored.
    uint64_t attempt_ = 0;
    bool attemptFinished_ = true;
    std::atomic<uint64_t> bytesReceived_{0};

    std::vector<uint8_t> readBuffer_;

    std::mutex sendLock_;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> writing_;
    bool writeActive_ = false;
};
