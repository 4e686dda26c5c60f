#pragma once

// A client that speaks the server's protocol frame by frame over a plain loopback socket, for
// tests that send what a well-behaved client would not (wrong logins, bad headers, silence).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "netserver-client/protocol/NetworkServerDeframer.h"
#include "netserver-client/protocol/NetworkServerHelloKeys.h"
#include "netserver-client/protocol/NetworkServerHelloMessage.h"
#include "netserver-client/protocol/NetworkServerMessage.h"
#include "testing/LoopbackTestSocket.h"

namespace veltrix::testing {

struct Frame {
    unsigned type;
    std::vector<uint8_t> payload;
};

// Reads one session's frames as its client would: the Hello under the fixed key and mask,
// everything after it under the key and mask the Hello carries; frames the client writes are
// framed with those too. Feed it the bytes the server sent, in any pieces.
class SessionReader {
public:
    SessionReader() {
        _reader.setCipherKey(
            std::vector<uint32_t>(kNetworkServerHelloKey.begin(), kNetworkServerHelloKey.end()));
        _reader.setHeaderMask(kNetworkServerHelloMask);
        _reader.setFrameCallback([this](unsigned type, unsigned length, unsigned char* data) {
            _frames.push_back({type, std::vector<uint8_t>(data, data + length)});
            if (type == static_cast<unsigned>(NetworkServerCommand::Hello)) {
                NetworkServerHelloMessage message(data, length);
                if (message.parse()) {
                    hello = message;
                    _reader.setCipherKey(message.sessionKey);
                    _reader.setHeaderMask(message.sessionMask);
                }
            }
        });
    }
    SessionReader(const SessionReader&) = delete;
    SessionReader& operator=(const SessionReader&) = delete;

    // False when the bytes do not make frames (a bad header).
    bool Feed(const uint8_t* data, size_t size) { return _reader.processBuffer(data, size); }

    bool HasFrames() const { return !_frames.empty(); }
    // The oldest frame not taken yet (HasFrames() first).
    Frame Pop() {
        Frame frame = std::move(_frames.front());
        _frames.pop_front();
        return frame;
    }
    std::vector<Frame> TakeAll() {
        std::vector<Frame> frames(std::make_move_iterator(_frames.begin()),
                                  std::make_move_iterator(_frames.end()));
        _frames.clear();
        return frames;
    }

    // One frame of the client's under the session's key and mask; empty when it does not fit.
    std::vector<uint8_t> Encode(NetworkServerCommand type, const std::vector<uint8_t>& payload) const {
        std::vector<uint8_t> frame(payload.size() + 32);
        frame.resize(NetworkServerMessage::WriteFrame(static_cast<uint8_t>(type), payload.data(),
                                                      payload.size(), frame.data(), frame.size(),
                                                      hello.sessionKey, hello.sessionMask));
        return frame;
    }

    NetworkServerHelloMessage hello;

private:
    NetworkServerDeframer _reader;
    std::deque<Frame> _frames;
};

// A session's client over a blocking loopback socket (30 s receive time-out).
class RawClient : public SessionReader {
public:
    // A receive buffer size of 0 keeps the system's; the source address is the socket's.
    explicit RawClient(uint16_t port, int receiveBuffer = 0, const std::string& source = {})
        : socket(port, receiveBuffer, source) {}

    // The next frame, or type 0 when the connection ended first.
    Frame Next() {
        while (!HasFrames()) {
            const std::string bytes = socket.ReceiveSome();
            if (bytes.empty()) {
                return {0, {}};
            }
            EXPECT_TRUE(Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
        return Pop();
    }

    // Skips frames until one of the type arrives; type 0 when the connection ended first.
    Frame NextOfType(NetworkServerCommand type) {
        for (;;) {
            Frame frame = Next();
            if (frame.type == 0 || frame.type == static_cast<unsigned>(type)) {
                return frame;
            }
        }
    }

    bool Send(NetworkServerCommand type, const std::vector<uint8_t>& payload) {
        const std::vector<uint8_t> frame = Encode(type, payload);
        return !frame.empty() && socket.SendAll(std::string(frame.begin(), frame.end()));
    }

    TestSocket socket;
};

// A login message's payload: the user name in 16 bytes, the password hash in 64 (a shorter
// size cuts it, for the server's length checks).
inline std::vector<uint8_t> LoginPayload(const std::string& user, const std::string& hash, size_t size = 80) {
    std::vector<uint8_t> payload(size, 0);
    std::copy_n(user.begin(), std::min<size_t>({user.size(), 16, size}), payload.begin());
    if (size >= 80) {
        std::copy_n(hash.begin(), std::min<size_t>(hash.size(), 64), payload.begin() + 16);
    }
    return payload;
}

// The payload's first big-endian word (a login response's verdict, a good-bye's reason); all
// ones when the payload is shorter.
inline uint32_t FirstWord(const Frame& frame) {
    return frame.payload.size() < 4 ? ~0u
                                    : uint32_t{frame.payload[0]} << 24 | uint32_t{frame.payload[1]} << 16 |
                                          uint32_t{frame.payload[2]} << 8 | frame.payload[3];
}

}  // namespace veltrix::testing
