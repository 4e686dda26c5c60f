/*
 * Turns Opus packets into interleaved stereo floats through libopus. Configure must succeed before
 * Decode yields anything, because it discards the old codec first and a failure leaves decoder_
 * null. Decode lets libopus fill the 16-bit pcm_ buffer, then scales those values into the
 * caller's array.
 */
#include "codec/CoreRadioAudioOpusDecoder.h"

#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <limits>

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "sample buffer must be 16-byte aligned");

namespace {

// Maps 32767 to about 0.999985 and -32768 to about -1.000015, so the lowest sample lands slightly
// beyond -1.
constexpr float kPcmScale = 3.0518044e-05f;  // 2 / 65535

}  // namespace

CoreRadioAudioOpusDecoder::~CoreRadioAudioOpusDecoder() {
    DestroyDecoder();
}

void CoreRadioAudioOpusDecoder::DestroyDecoder() {
    if (decoder_ != nullptr) {
        opus_decoder_destroy(decoder_);
        decoder_ = nullptr;
    }
}

bool CoreRadioAudioOpusDecoder::Configure(double sampleRate, uint32_t channels) {
    DestroyDecoder();
    sampleRate_ = sampleRate;
    channels_ = channels;
    // Checked before the cast below, since converting NaN or an out-of-range double to opus_int32
    // is undefined.
    if (channels != kChannels || !std::isfinite(sampleRate) || sampleRate < 1.0 ||
        sampleRate >= static_cast<double>(std::numeric_limits<opus_int32>::max())) {
        return false;
    }
    int error = OPUS_OK;
    decoder_ = opus_decoder_create(static_cast<opus_int32>(sampleRate), static_cast<int>(channels), &error);
    if (error != OPUS_OK || decoder_ == nullptr) {
        DestroyDecoder();
        return false;
    }
    return true;
}

uint32_t CoreRadioAudioOpusDecoder::Decode(const uint8_t* packet, uint32_t length, float* output,
                                           uint32_t capacity) {
    if (decoder_ == nullptr) {
        return 0;
    }
    // An empty packet would make Opus conceal a lost one; here it simply yields nothing.
    if (packet == nullptr || length == 0 || output == nullptr ||
        length > static_cast<uint32_t>(std::numeric_limits<opus_int32>::max())) {
        return 0;
    }
    // Room for the longest packet, allocated once, so capacity never limits what libopus decodes.
    if (pcm_.empty()) {
        pcm_.assign(static_cast<size_t>(kMaxFrames) * kChannels, 0);
    }
    const int n = opus_decode(decoder_, packet, static_cast<opus_int32>(length), pcm_.data(),
                              static_cast<int>(kMaxFrames), 0);
    if (n <= 0) {
        return 0;
    }
    // Frames beyond capacity are dropped, not kept for the next call: a 960-frame packet with
    // capacity 480 writes 960 floats and loses the other 480 frames.
    const uint32_t m = std::min(static_cast<uint32_t>(n), capacity);
    const size_t count = static_cast<size_t>(m) * kChannels;
    for (size_t i = 0; i < count; ++i) {
        output[i] = static_cast<float>(pcm_[i]) * kPcmScale;
    }
    return m;
}
