/*
 * Builds outgoing frames in place: padding, then the masked header, then the cipher over the
 * payload area. WriteFrame only adds a copy in front of FinishFrame.
 */
#include "NetworkServerMessage.h"

#include <cstring>

#include "CoreRadioCryptoXTea.h"
#include "NetworkServerCommand.h"
#include "NetworkServerRandom.h"

uint32_t NetworkServerMessage::GenerateHeaderMask() {
    return NetworkServerRandom::Word();
}

size_t NetworkServerMessage::FinishFrame(uint8_t type, uint8_t* frame, size_t payloadLength, size_t capacity,
                                         const std::vector<uint32_t>& key, uint32_t mask) {
    // Checked before rounding up, since adding 15 to a length near the top of size_t would wrap to
    // a small one.
    if (payloadLength > kMaxPaddedLength) {
        return 0;
    }
    const size_t padded = PaddedLength(payloadLength);
    if (padded > kMaxPaddedLength || capacity < kHeaderSize || padded > capacity - kHeaderSize) {
        return 0;
    }
    const size_t pad = padded - payloadLength;
    // Padding would otherwise carry whatever the sender's buffer last held.
    std::memset(frame + kHeaderSize + payloadLength, 0, pad);
    // An 8-byte payload of type 17 pads to 16 with pad 8, giving 0x11000108 before the mask.
    const uint32_t header =
        mask ^ (static_cast<uint32_t>(type) << 24 | ((static_cast<uint32_t>(padded) << 4) & 0x00FFFFF0u) |
                static_cast<uint32_t>(pad));
    frame[0] = static_cast<uint8_t>(header >> 24);
    frame[1] = static_cast<uint8_t>(header >> 16);
    frame[2] = static_cast<uint8_t>(header >> 8);
    frame[3] = static_cast<uint8_t>(header);
    // Comes after the padding is zeroed, because the cipher works on whole 16-byte units that
    // include it. The header is only masked, never enciphered.
    if (key.size() >= 4 && NetworkServerIsCipheredType(type)) {
        CoreRadioCryptoXTea::Encipher(frame + kHeaderSize, padded / 16, key.data());
    }
    return kHeaderSize + padded;
}

size_t NetworkServerMessage::WriteFrame(uint8_t type, const uint8_t* payload, size_t payloadLength,
                                        uint8_t* frame, size_t capacity, const std::vector<uint32_t>& key,
                                        uint32_t mask) {
    // FinishFrame tests the same limits, but only after the copy below would have run past the
    // buffer.
    if (payloadLength > kMaxPaddedLength || capacity < kHeaderSize ||
        PaddedLength(payloadLength) > capacity - kHeaderSize) {
        return 0;
    }
    if (payloadLength > 0) {
        // memmove, so the payload may overlap the frame buffer.
        std::memmove(frame + kHeaderSize, payload, payloadLength);
    }
    return FinishFrame(type, frame, payloadLength, capacity, key, mask);
}
