/*
 * Plays the server end of the framed protocol on a loopback TCP socket, for one client of a test.
 * WaitForClient accepts the connection and starts a reader thread that feeds what arrives to the
 * deframer, whose callback stores the messages that the waiting and answering methods look up.
 * HelloFrame switches both directions to the session key, so the order of Hello and other frames
 * matters. receivedLock_ guards what has arrived; writeLock_ guards the sending key and the socket
 * writes.
 */
#include "testing/FakeProtocolServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "netserver-client/protocol/CoreRadioCryptoXTea.h"
#include "netserver-client/protocol/NetworkServerAuthMessage.h"
#include "netserver-client/protocol/NetworkServerAuthResponse.h"
#include "netserver-client/protocol/NetworkServerClientSign.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "netserver-client/protocol/NetworkServerPayload.h"
#include "netserver-client/protocol/NonceGenerator.h"

namespace veltrix::testing {

FakeProtocolServer::FakeProtocolServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t addressLength = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0) {
        throw std::runtime_error("FakeProtocolServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Until a Hello is sent the client writes plain frames.
    deframer_.setDecipherEnabled(false);
    deframer_.setFrameCallback([this](unsigned type, unsigned length, unsigned char* data) {
        {
            std::lock_guard<std::mutex> lock(receivedLock_);
            // The payload is copied, so a stored message does not depend on the deframer's memory.
            received_.push_back({type, Bytes(data, data + length)});
        }
        receivedSignal_.notify_all();
    });
}

FakeProtocolServer::~FakeProtocolServer() {
    // Both threads use this object's members and must be joined before those go.
    Close();
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

bool FakeProtocolServer::WaitForClient(std::chrono::milliseconds timeout) {
    // A repeated call must not reach the thread start below: assigning to a joinable std::thread
    // terminates the program.
    if (connection_ >= 0) {
        return true;
    }
    pollfd poller{listener_, POLLIN, 0};
    // poll gives 0 on time-out and -1 on error; both count as no client.
    if (poll(&poller, 1, static_cast<int>(timeout.count())) != 1) {
        return false;
    }
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) {
        return false;
    }
    const int on = 1;
    // Without Nagle's delay, a small piece from SendRaw does not wait for the acknowledgement of
    // the one before.
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void FakeProtocolServer::ReadLoop() {
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(receivedLock_);
            // Checked before each recv, so after StopReading a recv already under way still
            // delivers its chunk. From then on data stays in the socket buffers, and a client that
            // keeps writing finally stalls.
            receivedSignal_.wait(lock, [this] { return reading_ || closing_; });
            if (closing_) {
                return;
            }
        }
        const ssize_t got = recv(connection_, buffer.data(), buffer.size(), 0);
        // 0 is an orderly end, a negative value an error; a recv woken by the shutdown in Close
        // also ends here.
        if (got <= 0) {
            {
                std::lock_guard<std::mutex> lock(receivedLock_);
                clientClosed_ = true;
            }
            receivedSignal_.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(receivedLock_);
            // Recorded before deframing, so ReceivedBytes also holds bytes the deframer rejects.
            receivedBytes_.insert(receivedBytes_.end(), buffer.data(), buffer.data() + got);
        }
        if (!deframer_.processBuffer(buffer.data(), static_cast<uint64_t>(got))) {
            deframer_.resetState();
        }
    }
}

// Packs each word into four bytes, in order: two words make 8 bytes, the second at offset 4.
FakeProtocolServer::Bytes FakeProtocolServer::Words(std::initializer_list<uint32_t> words) {
    Bytes bytes(4 * words.size());
    size_t offset = 0;
    for (uint32_t word : words) {
        NetworkServerPayload::PutU32(bytes.data() + offset, word);
        offset += 4;
    }
    return bytes;
}

NetworkServerHelloMessage FakeProtocolServer::DefaultHello() {
    NetworkServerHelloMessage hello;
    hello.centerFrequency = 100'000'000;
    hello.sampleRate = 2'000'000;
    hello.agcEnabled = true;
    hello.displayFftRate = 25;
    hello.displayFftSize = 4096;
    hello.setPoint = -30;
    hello.stateFlags = NetworkServerHelloMessage::ExclusiveControl;
    hello.permissions = 0x7F;
    // Key, mask and nonce are generated anew on each call, so a test that needs them later keeps
    // the returned message.
    hello.sessionKey = CoreRadioCryptoXTea::GenerateKey();
    hello.sessionMask = NetworkServerMessage::GenerateHeaderMask();
    hello.nonce = NonceGenerator::GenerateNonce();
    return hello;
}

FakeProtocolServer::Bytes FakeProtocolServer::HelloFrame(NetworkServerHelloMessage hello) {
    hello.make();
    const Bytes& payload = hello.get();
    // The 32 spare bytes leave room for what framing adds; resize then cuts the buffer to the
    // length WriteFrame returns.
    Bytes frame(payload.size() + 32);
    {
        std::lock_guard<std::mutex> lock(writeLock_);
        // The first Hello goes under the Hello key; a later one under the session key in use,
        // which is what the client reads by then.
        if (sendKey_.empty()) {
            sendKey_.assign(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end());
            sendMask_ = kNetworkServerHelloMask;
        }
        frame.resize(NetworkServerMessage::WriteFrame(static_cast<uint8_t>(NetworkServerHelloMessage::kType),
                                                      payload.data(), payload.size(), frame.data(),
                                                      frame.size(), sendKey_, sendMask_));
        // Switched only after the frame is written, since the client learns the new key from this
        // very Hello. Building the frame is enough to switch, even if it is never sent.
        sendKey_ = hello.sessionKey;
        sendMask_ = hello.sessionMask;
    }
    // Set before the frame is handed back, so the deframer has the session key before the client
    // can.
    deframer_.setCipherKey(hello.sessionKey);
    deframer_.setHeaderMask(hello.sessionMask);
    deframer_.setDecipherEnabled(true);
    return frame;
}

bool FakeProtocolServer::SendHello(NetworkServerHelloMessage hello) {
    return SendRaw(HelloFrame(std::move(hello)));
}

FakeProtocolServer::Bytes FakeProtocolServer::Frame(unsigned type, const Bytes& payload) {
    Bytes frame(payload.size() + 32);
    // HelloFrame replaces key and mask together under this lock, so a frame never mixes an old key
    // with a new mask.
    std::lock_guard<std::mutex> lock(writeLock_);
    frame.resize(NetworkServerMessage::WriteFrame(static_cast<uint8_t>(type), payload.data(), payload.size(),
                                                  frame.data(), frame.size(), sendKey_, sendMask_));
    return frame;
}

bool FakeProtocolServer::SendFrame(unsigned type, const Bytes& payload) {
    return SendRaw(Frame(type, payload));
}

// Writes the bytes in pieces cut at the given ascending offsets. For 10 bytes and splits {3, 3, 7,
// 12} the pieces are 3, 4 and 3 bytes: the repeated 3 and the 12 past the end are skipped.
bool FakeProtocolServer::SendRaw(const Bytes& bytes, const std::vector<size_t>& splits) {
    size_t start = 0;
    for (size_t split : splits) {
        if (split <= start || split >= bytes.size()) {
            continue;
        }
        if (!WriteAll(bytes.data() + start, split - start)) {
            return false;
        }
        start = split;
    }
    return WriteAll(bytes.data() + start, bytes.size() - start);
}

bool FakeProtocolServer::WriteAll(const uint8_t* data, size_t size) {
    // Held until the whole buffer is out, so frames of the streamer and of the test thread do not
    // interleave.
    std::lock_guard<std::mutex> lock(writeLock_);
    while (size > 0) {
        if (connection_ < 0 || closing_) {
            return false;
        }
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE.
        const ssize_t sent = send(connection_, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Counts all stored messages of the type, including those from before the call: to wait for a
// second one, pass 2.
bool FakeProtocolServer::WaitForMessage(unsigned type, size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(receivedLock_);
    return receivedSignal_.wait_for(lock, timeout, [&] {
        size_t seen = 0;
        for (const Message& message : received_) {
            seen += message.type == type ? 1 : 0;
        }
        return seen >= count;
    });
}

std::vector<FakeProtocolServer::Message> FakeProtocolServer::Received() {
    std::lock_guard<std::mutex> lock(receivedLock_);
    return received_;
}

std::vector<FakeProtocolServer::Message> FakeProtocolServer::Received(unsigned type) {
    std::vector<Message> selected;
    // Received() returns a copy, so moving messages out of it leaves received_ intact.
    for (Message& message : Received()) {
        if (message.type == type) {
            selected.push_back(std::move(message));
        }
    }
    return selected;
}

FakeProtocolServer::Bytes FakeProtocolServer::ReceivedBytes() {
    std::lock_guard<std::mutex> lock(receivedLock_);
    return receivedBytes_;
}

bool FakeProtocolServer::AnswerLogin(bool accepted) {
    return SendFrame(221, Words({accepted ? 1u : 0u}));
}

// Signs the challenge of the latest type 51 message and echoes its time. It does not wait for a
// request, so call WaitForMessage first.
bool FakeProtocolServer::AnswerAuth(const std::string& privateKeyPem) {
    const std::vector<Message> requests = Received(51);
    if (requests.empty()) {
        return false;
    }
    NetworkServerAuthMessage request(requests.back().payload.data(),
                                     static_cast<uint32_t>(requests.back().payload.size()));
    if (!request.parse()) {
        return false;
    }
    NetworkServerAuthResponse response;
    response.time = request.time;
    if (!NetworkServerClientSign::Sign(privateKeyPem, request.challenge.data(), request.challenge.size(),
                                       response.signature)) {
        return false;
    }
    return SendMessage(response);
}

bool FakeProtocolServer::AnswerPing() {
    const std::vector<Message> pings = Received(17);
    // Echoes the payload of the latest ping; false if none has come.
    return !pings.empty() && SendFrame(207, pings.back().payload);
}

void FakeProtocolServer::StartStreaming(unsigned type, Bytes payload, std::chrono::microseconds interval) {
    StopStreaming();
    streaming_ = true;
    streamer_ = std::thread([this, type, payload = std::move(payload), interval] {
        // Built once, so all repeats carry the key in use when the thread started, even after a
        // later Hello.
        const Bytes frame = Frame(type, payload);
        while (streaming_ && WriteAll(frame.data(), frame.size())) {
            ++streamed_;
            if (interval.count() > 0) {
                std::this_thread::sleep_for(interval);
            }
        }
    });
}

void FakeProtocolServer::StopStreaming() {
    // Seen only between frames: join waits for a send that is blocked on a client that does not
    // read.
    streaming_ = false;
    if (streamer_.joinable()) {
        streamer_.join();
    }
}

void FakeProtocolServer::StopReading() {
    reading_ = false;
}

void FakeProtocolServer::Close() {
    {
        std::lock_guard<std::mutex> lock(receivedLock_);
        // Set under the lock so the reader cannot miss the notification between testing its
        // condition and going to sleep.
        closing_ = true;
    }
    receivedSignal_.notify_all();
    if (connection_ >= 0) {
        // Wakes a blocked reader or streamer; the descriptor is closed only once both are gone.
        shutdown(connection_, SHUT_RDWR);
    }
    StopStreaming();
    if (reader_.joinable()) {
        reader_.join();
    }
    // Taken only after the joins, because a blocked streamer holds this lock until shutdown
    // releases it.
    std::lock_guard<std::mutex> lock(writeLock_);
    if (connection_ >= 0) {
        ::close(connection_);
        // Makes a second Close, such as the destructor's, skip the descriptor.
        connection_ = -1;
    }
}

// The close is noticed by the reader's recv, so it goes unseen while StopReading keeps the reader
// waiting.
bool FakeProtocolServer::WaitForClientClose(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(receivedLock_);
    return receivedSignal_.wait_for(lock, timeout, [this] { return clientClosed_; });
}

}  // namespace veltrix::testing
