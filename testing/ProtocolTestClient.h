#pragma once

// A client that speaks the server's protocol frame by frame over a plain loopback socket, for
// tests that send what a well-behaved client would not (wrong logins, bad headers, silence).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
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

// Takes the Hello's session key and mask for everything after it; sends with them too.
class RawClient {
public:
    // A receive buffer size of 0 keeps the system's.
    explicit RawClient(uint16_t port, int receiveBuffer = 0) : socket(port, receiveBuffer) {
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

    // The next frame, or type 0 when the connection ended first.
    Frame Next() {
        while (_frames.empty()) {
            const std::string bytes = socket.ReceiveSome();
            if (bytes.empty()) {
                return {0, {}};
            }
            EXPECT_TRUE(_reader.processBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
        Frame frame = std::move(_frames.front());
        _frames.pop_front();
        return frame;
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
        std::vector<uint8_t> frame(payload.size() + 32);
        const size_t size =
            NetworkServerMessage::WriteFrame(static_cast<uint8_t>(type), payload.data(), payload.size(),
                                             frame.data(), frame.size(), hello.sessionKey, hello.sessionMask);
        return socket.SendAll(std::string(frame.begin(), frame.begin() + static_cast<long>(size)));
    }

    TestSocket socket;
    NetworkServerHelloMessage hello;

private:
    NetworkServerDeframer _reader;
    std::deque<Frame> _frames;
};

// A login message's payload: the user name in 16 bytes, the password hash in 64.
inline std::vector<uint8_t> LoginPayload(const std::string& user, const std::string& hash) {
    std::vector<uint8_t> payload(80, 0);
    std::copy(user.begin(), user.begin() + static_cast<long>(std::min<size_t>(user.size(), 16)),
              payload.begin());
    std::copy(hash.begin(), hash.begin() + static_cast<long>(std::min<size_t>(hash.size(), 64)),
              payload.begin() + 16);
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
