#pragma once

#include <cstdint>
#include <vector>

#include "codec/ICoreRadioAudioEncoder.h"

struct OpusEncoder;

// Opus encoder for the engine's interleaved stereo float audio. Samples are converted to 16 bits
// with saturation: values at or beyond full scale clip to 32767 / -32768.
// Used by one thread at a time; no locking.
class CoreRadioAudioOpusEncoder final : public ICoreRadioAudioEncoder {
public:
    CoreRadioAudioOpusEncoder() = default;
    ~CoreRadioAudioOpusEncoder() override;
    CoreRadioAudioOpusEncoder(const CoreRadioAudioOpusEncoder&) = delete;
    CoreRadioAudioOpusEncoder& operator=(const CoreRadioAudioOpusEncoder&) = delete;

    // Creates an encoder (application "audio") for trunc(sampleRate) Hz; a bitrate of 0 leaves
    // the codec's own choice. Only two channels are supported, matching the interleaved input.
    bool Configure(double sampleRate, uint32_t bitrate, uint32_t channels, bool variableBitrate) override;
    int Encode(const float* samples, uint32_t frames, uint8_t* output, uint32_t capacity) override;
    void DestroyEncoder();
    // Changes the bitrate of the running encoder, keeping its state (no gap in the stream); false
    // without an encoder or for a rate the codec refuses.
    bool SetBitrate(uint32_t bitrate);
    uint32_t GetBitrate() const { return bitrate_; }

    // x * 32768, truncated toward zero and saturated to the 16-bit range; NaN gives 0.
    static int16_t FloatToPcm16(float x);

private:
    static constexpr uint32_t kChannels = 2;

    OpusEncoder* encoder_ = nullptr;
    std::vector<int16_t> pcm_;
    double sampleRate_ = 0.0;
    uint32_t bitrate_ = 0;
    uint32_t channels_ = 0;
    bool variableBitrate_ = false;
};
