#include "audioproc/CoreRadioNoiseReduction.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

namespace {

// Engine audio -> 16-bit sample values, and back.
constexpr double kToPcm = 31622.776 * 32768.0;
constexpr double kFromPcm = 3.1622776e-5 * 3.0518043793392844e-05;

int16_t ToPcm(float value) {
    const double v = std::nearbyint(static_cast<double>(value) * kToPcm);
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

CoreRadioNoiseReduction::CoreRadioNoiseReduction() = default;

CoreRadioNoiseReduction::~CoreRadioNoiseReduction() {
    if (state_ != nullptr) {
        speex_preprocess_state_destroy(state_);
        state_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        closed_ = true;
        count_ = 0;
    }
    dataAvailable_.notify_all();
    spaceAvailable_.notify_all();
}

bool CoreRadioNoiseReduction::Initialise() {
    state_ = speex_preprocess_state_init(static_cast<int>(kFrameSize), static_cast<int>(kSampleRate));
    if (state_ == nullptr) {
        return false;
    }
    int on = 1;
    int off = 0;
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_AGC, &off);
    // Voice activity detection is off from creation; setting it (even off) prints a warning.
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB, &off);

    pcm_.assign(kFrameSize, 0);
    denoised_.assign(kFrameSize, 0.0f);
    fill_ = 0;
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        ring_.assign(static_cast<size_t>(kRingFrames) * kFrameSize, 0.0f);
        writePos_ = 0;
        readPos_ = 0;
        count_ = 0;
        closed_ = false;
    }
    initialised_ = true;
    return true;
}

void CoreRadioNoiseReduction::Rearm() {
    if (!initialised_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        ring_.assign(static_cast<size_t>(kRingFrames) * kFrameSize, 0.0f);
        writePos_ = 0;
        readPos_ = 0;
        count_ = 0;
        closed_ = false;
    }
    fill_ = 0;
}

size_t CoreRadioNoiseReduction::GetQueuedSamples() const {
    std::lock_guard<std::mutex> lock(ringMutex_);
    return count_;
}

void CoreRadioNoiseReduction::DenoiseFrame() {
    speex_preprocess_run(state_, pcm_.data());
    for (uint32_t i = 0; i < kFrameSize; ++i) {
        denoised_[i] = static_cast<float>(pcm_[i]);
    }
}

void CoreRadioNoiseReduction::QueueDenoised() {
    size_t queued = 0;
    while (queued < kFrameSize) {
        {
            std::lock_guard<std::mutex> lock(ringMutex_);
            const size_t capacity = ring_.size();
            const size_t remaining = kFrameSize - queued;
            // One place always stays free, so a full ring is never mistaken for an empty one.
            if (closed_ || capacity - count_ - 1 < remaining) {
                return;
            }
            const size_t piece = std::min(remaining, capacity - writePos_);
            std::copy_n(denoised_.begin() + static_cast<std::ptrdiff_t>(queued), piece,
                        ring_.begin() + static_cast<std::ptrdiff_t>(writePos_));
            writePos_ = (writePos_ + piece) % capacity;
            count_ += piece;
            queued += piece;
        }
        dataAvailable_.notify_all();
    }
}

void CoreRadioNoiseReduction::Dequeue(float* out, size_t count) {
    size_t taken = 0;
    while (taken < count) {
        {
            std::lock_guard<std::mutex> lock(ringMutex_);
            const size_t capacity = ring_.size();
            const size_t piece = std::min(count - taken, capacity - readPos_);
            std::copy_n(ring_.begin() + static_cast<std::ptrdiff_t>(readPos_), piece, out + taken);
            readPos_ = (readPos_ + piece) % capacity;
            count_ -= piece;
            taken += piece;
        }
        spaceAvailable_.notify_all();
    }
}

void CoreRadioNoiseReduction::Execute(float* interleaved, uint32_t frames) {
    if (interleaved == nullptr) {
        return;
    }
    if (!initialised_ && !Initialise()) {
        return;  // no denoiser: the audio passes unchanged
    }

    for (uint32_t k = 0; k < frames; ++k) {
        pcm_[fill_] = ToPcm(interleaved[2 * static_cast<size_t>(k)]);
        if (++fill_ == kFrameSize) {
            DenoiseFrame();
            fill_ = 0;
            QueueDenoised();
        }
    }

    {
        std::lock_guard<std::mutex> lock(ringMutex_);
        if (closed_ || count_ < frames) {
            return;  // not enough denoised audio yet: the block stays as it was
        }
    }
    if (frames == 0) {
        return;
    }

    if (output_.size() < frames) {
        output_.resize(frames);
    }
    Dequeue(output_.data(), frames);

    for (uint32_t k = 0; k < frames; ++k) {
        const float v = static_cast<float>(static_cast<double>(output_[k]) * kFromPcm);
        interleaved[2 * static_cast<size_t>(k)] = v;
        interleaved[2 * static_cast<size_t>(k) + 1] = v;
    }
}
