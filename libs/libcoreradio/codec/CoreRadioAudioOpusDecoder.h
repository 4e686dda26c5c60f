#pragma once

#include <cstdint>
#include <vector>

#include "codec/ICoreRadioAudioDecoder.h"

struct OpusDecoder;

// Opus decoder producing the engine's interleaved stereo float audio (16-bit values times
// 2 / 65535). Used by one thread at a time; no locking.
class CoreRadioAudioOpusDecoder final : public ICoreRadioAudioDecoder {
public:
    // Largest packet duration Opus produces: 120 ms at 48000 Hz.
    static constexpr uint32_t kMaxFrames = 5760;
    // The only layout decoded: interleaved stereo.
    static constexpr uint32_t kChannels = 2;

    CoreRadioAudioOpusDecoder() = default;
    ~CoreRadioAudioOpusDecoder() override;
    CoreRadioAudioOpusDecoder(const CoreRadioAudioOpusDecoder&) = delete;
    CoreRadioAudioOpusDecoder& operator=(const CoreRadioAudioOpusDecoder&) = delete;

    // Creates a decoder for trunc(sampleRate) Hz; only two channels are supported, matching the
    // interleaved output.
    bool Configure(double sampleRate, uint32_t channels) override;
    uint32_t Decode(const uint8_t* packet, uint32_t length, float* output, uint32_t capacity) override;
    void DestroyDecoder();

private:
    OpusDecoder* decoder_ = nullptr;
    double sampleRate_ = 0.0;
    uint32_t channels_ = 0;
    std::vector<int16_t> pcm_;  // kMaxFrames stereo frames once the first packet arrives
};
