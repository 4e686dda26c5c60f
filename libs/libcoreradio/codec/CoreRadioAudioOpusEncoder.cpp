/*
 * Compresses interleaved stereo floats into Opus packets through libopus. Configure replaces any
 * earlier codec and must succeed before Encode or SetBitrate can work. Encode converts each sample
 * with FloatToPcm16 into the reused pcm_ buffer and hands that to libopus, whose packet length or
 * negative error code is returned unchanged.
 */
#include "codec/CoreRadioAudioOpusEncoder.h"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <limits>

CoreRadioAudioOpusEncoder::~CoreRadioAudioOpusEncoder() {
    DestroyEncoder();
}

void CoreRadioAudioOpusEncoder::DestroyEncoder() {
    if (encoder_ != nullptr) {
        opus_encoder_destroy(encoder_);
        encoder_ = nullptr;
    }
}

bool CoreRadioAudioOpusEncoder::Configure(double sampleRate, uint32_t bitrate, uint32_t channels,
                                          bool variableBitrate) {
    DestroyEncoder();
    sampleRate_ = sampleRate;
    bitrate_ = bitrate;
    channels_ = channels;
    variableBitrate_ = variableBitrate;
    if (channels != kChannels || !std::isfinite(sampleRate) || sampleRate < 1.0 ||
        sampleRate >= static_cast<double>(std::numeric_limits<opus_int32>::max())) {
        return false;
    }

    int error = OPUS_OK;
    encoder_ = opus_encoder_create(static_cast<opus_int32>(sampleRate), static_cast<int>(channels),
                                   OPUS_APPLICATION_AUDIO, &error);
    if (error != OPUS_OK || encoder_ == nullptr) {
        DestroyEncoder();
        return false;
    }
    // The cap keeps a large uint32_t from turning negative in the cast, where Opus gives some
    // negative values a special meaning.
    if (bitrate != 0) {
        const auto rate = static_cast<opus_int32>(
            std::min<uint32_t>(bitrate, static_cast<uint32_t>(std::numeric_limits<opus_int32>::max())));
        opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(rate));
    }
    opus_encoder_ctl(encoder_, OPUS_SET_VBR(variableBitrate ? 1 : 0));
    return true;
}

bool CoreRadioAudioOpusEncoder::SetBitrate(uint32_t bitrate) {
    if (encoder_ == nullptr || bitrate == 0 ||
        bitrate > static_cast<uint32_t>(std::numeric_limits<opus_int32>::max())) {
        return false;
    }
    // bitrate_ changes only once the codec has accepted the rate, so after a refusal GetBitrate
    // still reports the earlier one.
    if (opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(static_cast<opus_int32>(bitrate))) != OPUS_OK) {
        return false;
    }
    bitrate_ = bitrate;
    return true;
}

int16_t CoreRadioAudioOpusEncoder::FloatToPcm16(float x) {
    const double v = std::trunc(static_cast<double>(x) * 32768.0);
    // NaN must be caught here: clamp would pass it through, and converting it to int16_t is
    // undefined. Clamping precedes the cast for the same reason; 1.0 gives 32768, which becomes
    // 32767 instead of wrapping to -32768.
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

int CoreRadioAudioOpusEncoder::Encode(const float* samples, uint32_t frames, uint8_t* output,
                                      uint32_t capacity) {
    if (encoder_ == nullptr) {
        return 0;
    }
    // Opus takes at most 120 ms per packet; refuse longer blocks before sizing anything for them.
    const double maxFrames = std::trunc(sampleRate_) * 0.12;
    // At 48000 Hz the limit is 5760 frames. OPUS_BAD_ARG is negative, so callers can tell a
    // refused block from the 0 of a missing codec.
    if (samples == nullptr || output == nullptr || frames == 0 || static_cast<double>(frames) > maxFrames) {
        return OPUS_BAD_ARG;
    }
    const size_t count = static_cast<size_t>(frames) * kChannels;
    // The buffer only grows. After a shorter block, old samples remain past count, but libopus
    // reads just the given number of frames.
    if (pcm_.size() < count) {
        pcm_.resize(count, 0);
    }
    for (size_t i = 0; i < count; ++i) {
        pcm_[i] = FloatToPcm16(samples[i]);
    }
    const auto bytes = static_cast<opus_int32>(
        std::min<uint32_t>(capacity, static_cast<uint32_t>(std::numeric_limits<opus_int32>::max())));
    return opus_encode(encoder_, pcm_.data(), static_cast<int>(frames), output, bytes);
}
