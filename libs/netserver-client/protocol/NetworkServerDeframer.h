#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Cuts a TCP byte stream back into frames: unmasks each header, deciphers each payload in place
// and hands (type, payload length, payload) to the frame callback. Bytes may arrive split at any
// point; one call may carry several frames. A key or mask installed from inside the callback
// applies from the very next frame, even one that arrived in the same call.
//
// A bad header (padded length not a multiple of 16, more padding than payload, or a frame to
// decipher while no key is installed) latches: processBuffer returns false, now and on every later
// call, until resetState.
class NetworkServerDeframer {
public:
    using FrameCallback = std::function<void(unsigned type, unsigned length, unsigned char* data)>;

    NetworkServerDeframer();
    ~NetworkServerDeframer();
    NetworkServerDeframer(const NetworkServerDeframer&) = delete;
    NetworkServerDeframer& operator=(const NetworkServerDeframer&) = delete;

    // Callers pass four words; anything shorter leaves the deframer without a key.
    void setCipherKey(const std::vector<uint32_t>& key);
    void setHeaderMask(uint32_t mask);
    // Back to the start of a header, without key and with mask 0. The callback, the decipher
    // switch and the buffer's capacity stay.
    void resetState();
    // True when every byte was consumed, false on a bad header.
    bool processBuffer(const uint8_t* data, uint64_t length);

    // The data pointer is valid only during the call.
    void setFrameCallback(FrameCallback callback) { callback_ = std::move(callback); }
    void setDecipherEnabled(bool enabled) { decipher_ = enabled; }

private:
    enum class State { Header, Payload, BadHeader };

    bool DecodeHeader();
    void DeliverFrame();

    std::vector<uint8_t> payload_;
    std::array<uint8_t, 4> header_{};
    std::mutex keyLock_;
    std::array<uint32_t, 4> key_{};
    bool hasKey_ = false;
    std::mutex maskLock_;
    uint32_t mask_ = 0;
    uint32_t type_ = 0;
    uint32_t paddedLength_ = 0;
    uint32_t padCount_ = 0;
    uint32_t headerReceived_ = 0;
    uint32_t payloadReceived_ = 0;
    std::atomic<bool> decipher_{true};
    State state_ = State::Header;
    FrameCallback callback_;
};
