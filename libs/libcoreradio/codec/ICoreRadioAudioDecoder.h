#pragma once

#include <cstdint>

// Turns packets from the network back into interleaved stereo float audio (left, right).
class ICoreRadioAudioDecoder {
public:
    // (Re)creates the codec; false when it cannot be created for these values.
    virtual bool Configure(double sampleRate, uint32_t channels) = 0;
    // Decodes one packet into at most capacity frames of output; returns the frames written (0 for
    // an empty or corrupt packet or without a codec, with the output left as it was).
    virtual uint32_t Decode(const uint8_t* packet, uint32_t length, float* output, uint32_t capacity) = 0;
    virtual ~ICoreRadioAudioDecoder() = default;
};
