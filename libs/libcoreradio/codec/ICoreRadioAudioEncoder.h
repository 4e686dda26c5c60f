#pragma once

#include <cstdint>

// Compresses interleaved stereo float audio (left, right) into packets for the network.
class ICoreRadioAudioEncoder {
public:
    // (Re)creates the codec; false when it cannot be created for these values.
    virtual bool Configure(double sampleRate, uint32_t bitrate, uint32_t channels, bool variableBitrate) = 0;
    // Encodes frames (left, right) pairs into output; returns the packet length in bytes, or a
    // result <= 0 when no packet was produced (0 without a codec, the codec's negative error code
    // otherwise).
    virtual int Encode(const float* samples, uint32_t frames, uint8_t* output, uint32_t capacity) = 0;
    virtual ~ICoreRadioAudioEncoder() = default;
};
