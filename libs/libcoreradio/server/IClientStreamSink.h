#pragma once

#include <cstdint>

// Where a session's stream processors deliver their encoded blocks, on the processors' worker
// threads. The data is valid only during the call. The client session implements it.
class IClientStreamSink {
public:
    virtual ~IClientStreamSink() = default;
    // An Opus packet (compressed) or interleaved 16-bit little-endian stereo PCM.
    virtual void EncodedAudioReady(uint32_t receiverId, const uint8_t* data, uint32_t length,
                                   bool compressed) = 0;
    // A zstd frame of one display line (compressed) or the line itself, one byte per bin.
    virtual void MainDisplayReady(uint32_t receiverId, const uint8_t* data, uint32_t length,
                                  bool compressed) = 0;
    // A zstd frame of 16-bit IQ (compressed) or the 16-bit little-endian IQ pairs themselves.
    virtual void RawIqReady(uint32_t receiverId, const uint8_t* data, uint32_t length, bool compressed) = 0;
};
