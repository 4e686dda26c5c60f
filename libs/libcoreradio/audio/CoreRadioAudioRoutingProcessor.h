#pragma once

#include <cstdint>

// Routes a receiver's interleaved stereo audio to the two output channels.
class CoreRadioAudioRoutingProcessor {
public:
    enum RoutingMode : uint32_t {
        Stereo = 0,     // both channels as written
        MonoLeft = 1,   // mono mix on the left channel, right silent
        MonoRight = 2,  // mono mix on the right channel, left silent
    };
};
