#pragma once

#include <atomic>
#include <cstdint>

// Routes a receiver's interleaved stereo audio to the two output channels.
//
// The mode is set by a control thread and read by the sound card's stream thread, so it is held
// atomically. Header-only: the engine interfaces use the enumeration without linking the audio
// area.
class CoreRadioAudioRoutingProcessor {
public:
    enum RoutingMode : uint32_t {
        Stereo = 0,     // both channels as written
        MonoLeft = 1,   // mono mix on the left channel, right silent
        MonoRight = 2,  // mono mix on the right channel, left silent
    };

    void SetRoutingMode(RoutingMode mode) { _routingMode.store(static_cast<uint32_t>(mode)); }
    RoutingMode GetRoutingMode() const { return static_cast<RoutingMode>(_routingMode.load()); }

    // Writes the routed samples of every (left, right) pair of the sampleCount interleaved input
    // samples to the output (which may be the input). In a mode other than the three above it
    // writes nothing.
    void Execute(const float* in, float* out, uint32_t sampleCount) const {
        const uint32_t mode = _routingMode.load();
        const uint32_t pairs = sampleCount / 2;
        switch (mode) {
            case Stereo:
                for (uint32_t i = 0; i < pairs; ++i) {
                    out[2 * i] = in[2 * i];
                    out[2 * i + 1] = in[2 * i + 1];
                }
                break;
            case MonoLeft:
                for (uint32_t i = 0; i < pairs; ++i) {
                    const float mono = 0.5f * in[2 * i] + 0.5f * in[2 * i + 1];
                    out[2 * i] = mono;
                    out[2 * i + 1] = 0.0f;
                }
                break;
            case MonoRight:
                for (uint32_t i = 0; i < pairs; ++i) {
                    const float mono = 0.5f * in[2 * i] + 0.5f * in[2 * i + 1];
                    out[2 * i] = 0.0f;
                    out[2 * i + 1] = mono;
                }
                break;
            default:
                break;
        }
    }

private:
    std::atomic<uint32_t> _routingMode{Stereo};
};
