#pragma once

// A scripted server for protocol-client tests: listens on 127.0.0.1 (ephemeral port) inside the
// test process, takes one client and speaks frames to it. The test drives it step by step: send a
// Hello, wait for a message type, answer login, challenge or ping, send any frame or raw bytes at
// chosen split points, stream data messages, stop reading, close. Everything the client sends is
// recorded, as raw wire bytes and as decoded messages.
//
// Until a Hello is sent, frames from the client are read as they come (no mask, no cipher), so a
// test can see what a client sends before any Hello. Sending a Hello switches both directions to
// the session key and mask it carries, before the Hello itself goes out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"

namespace veltrix::testing {

class FakeProtocolServer {
public:
    using Bytes = std::vector<uint8_t>;
    struct Message {
        unsigned type = 0;
        Bytes payload;
    };

    FakeProtocolServer();
    ~FakeProtocolServer();
    // Payload bytes of big-endian 32-bit words, as most messages are made.
    static Bytes Words(std::initializer_list<uint32_t> words);
    FakeProtocolServer(const FakeProtocolServer&) = delete;
    FakeProtocolServer& operator=(const FakeProtocolServer&) = delete;

    uint16_t Port() const { return port_; }
    // Accepts the client (once).
    bool WaitForClient(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A valid Hello: 2 MS/s at 100 MHz, display FFT 25/s of 4096, fresh session key and mask,
    // everything permitted except login.
    static NetworkServerHelloMessage DefaultHello();
    // The Hello frame (the first under the Hello key and mask, later ones under the session key in
    // use); from then on the session key and mask it carries apply to both directions. For
    // writing a Hello together with other bytes.
    Bytes HelloFrame(NetworkServerHelloMessage hello);
    bool SendHello(NetworkServerHelloMessage hello = DefaultHello());
    // A frame under the current key and mask.
    Bytes Frame(unsigned type, const Bytes& payload);
    bool SendFrame(unsigned type, const Bytes& payload);
    template <typename M>
    bool SendMessage(M& message) {
        message.make();
        return SendFrame(static_cast<unsigned>(M::kType), message.get());
    }
    // Raw bytes, one write per piece; `splits` are the offsets where a new write starts.
    bool SendRaw(const Bytes& bytes, const std::vector<size_t>& splits = {});

    // Waits until at least `count` messages of the type have come.
    bool WaitForMessage(unsigned type, size_t count = 1,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<Message> Received();
    std::vector<Message> Received(unsigned type);
    Bytes ReceivedBytes();

    // Answers to the client's requests.
    bool AnswerLogin(bool accepted);
    // Signs the last challenge with the key (PEM); false when there was none or signing failed.
    bool AnswerAuth(const std::string& privateKeyPem);
    // Echoes the last ping.
    bool AnswerPing();

    // Sends the frame over and over, `interval` apart (0: as fast as the socket takes them), on a
    // thread of its own until StopStreaming, Close or a failed send.
    void StartStreaming(unsigned type, Bytes payload, std::chrono::microseconds interval);
    void StopStreaming();
    // No more reading from the socket: the client's sends pile up in its buffers.
    void StopReading();
    // Closes the connection to the client.
    void Close();
    // Whether the client closed its end.
    bool WaitForClientClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    uint64_t FramesStreamed() const { return streamed_; }

private:
    void ReadLoop();
    bool WriteAll(const uint8_t* data, size_t size);

    int listener_ = -1;
    int connection_ = -1;
    uint16_t port_ = 0;

    std::mutex writeLock_;
    std::vector<uint32_t> sendKey_;
    uint32_t sendMask_ = 0;

    NetworkServerDeframer deframer_;
    std::thread reader_;
    std::atomic<bool> reading_{true};
    std::atomic<bool> closing_{false};

    std::mutex receivedLock_;
    std::condition_variable receivedSignal_;
    std::vector<Message> received_;
    Bytes receivedBytes_;
    bool clientClosed_ = false;

    std::thread streamer_;
    std::atomic<bool> streaming_{false};
    std::atomic<uint64_t> streamed_{0};
};

}  // namespace veltrix::testing
