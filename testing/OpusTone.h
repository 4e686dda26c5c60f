#pragma once

// Opus packets of a stereo tone as a server encodes a receiver's audio: 48 kHz, 20 ms packets,
// 32 kbit/s, variable rate. Header-only so that only tests that use it link the codec.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/CoreRadioAudioOpusEncoder.h"

namespace veltrix::testing {

// At a moderate level by default: louder pure tones make this codec setting spread more noise.
inline std::vector<std::vector<uint8_t>> OpusTonePackets(double hz, size_t packets, float amplitude = 0.1f) {
    CoreRadioAudioOpusEncoder encoder;
    std::vector<std::vector<uint8_t>> out;
    if (!encoder.Configure(48000.0, 32000, 2, true)) {
        return out;
    }
    std::vector<float> pcm(2 * 960);
    size_t n = 0;
    for (size_t p = 0; p < packets; ++p) {
        for (size_t i = 0; i < 960; ++i, ++n) {
            const float v =
                amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(n) / 48000.0));
            pcm[2 * i] = v;
            pcm[2 * i + 1] = v;
        }
        std::vector<uint8_t> packet(4000);
        const int size = encoder.Encode(pcm.data(), 960, packet.data(), static_cast<uint32_t>(packet.size()));
        packet.resize(static_cast<size_t>(std::max(size, 0)));
        out.push_back(std::move(packet));
    }
    return out;
}

}  // namespace veltrix::testing
