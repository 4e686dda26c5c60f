#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The frame around every message: a 4-byte header (type, padded length, pad count) XORed with the
// header mask, then the payload padded to a multiple of 16 whose first half is enciphered. Both
// ends write frames only through here, so the two directions cannot drift apart.
class NetworkServerMessage {
public:
    static constexpr size_t kHeaderSize = 4;
    // The header has 20 bits for the padded length.
    static constexpr size_t kMaxPaddedLength = 0xFFFF0;

    // A fresh random header mask.
    static uint32_t GenerateHeaderMask();

    static constexpr size_t PaddedLength(size_t payloadLength) { return (payloadLength + 15) & ~size_t{15}; }

    // Frames a payload that already sits at frame + 4: zeroes the padding, writes the masked
    // header and enciphers (when `key` holds four words and the type is enciphered at all).
    // Returns the frame size, or 0 when the frame would not fit `capacity` bytes or its padded
    // length cannot be expressed in a header; nothing is to be sent then.
    static size_t FinishFrame(uint8_t type, uint8_t* frame, size_t payloadLength, size_t capacity,
                              const std::vector<uint32_t>& key, uint32_t mask);

    // Copies the payload into `frame` and finishes it; same result as FinishFrame.
    static size_t WriteFrame(uint8_t type, const uint8_t* payload, size_t payloadLength, uint8_t* frame,
                             size_t capacity, const std::vector<uint32_t>& key, uint32_t mask);
};
