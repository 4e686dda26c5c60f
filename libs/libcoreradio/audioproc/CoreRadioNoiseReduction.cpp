#include "audioproc/CoreRadioNoiseReduction.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

namespace {

// Engine audio -> 16-bit sample values, and back.
constexpr double kToPcm = 31622.776 * 32768.0;
constexpr double kFromPcm = 3.1622776e-5 * 3.0518043793392844e-05;

// Deepest cut of a bin the suppressor judges to hold only noise, in dB. At its own default (-15 dB)
// the noise between the marks of a keyed AM tone went about 12 dB down, at -25 dB about 16 dB;
// much deeper, the bins it lets through now and then ring as "musical" noise.
constexpr int kNoiseSuppressDb = -25;

float ToPcm(float value) {
    const double v = static_cast<double>(value) * kToPcm;
    if (std::isnan(v)) {
        return 0.0f;
    }
    return static_cast<float>(std::clamp(v, -32768.0, 32767.0));
}

int16_t ToInt16(float value) {
    return static_cast<int16_t>(std::clamp(std::nearbyint(value), -32768.0f, 32767.0f));
}

}  // namespace

CoreRadioNoiseReduction::CoreRadioNoiseReduction() : tones_(kFrameSize) {}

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
    int suppress = kNoiseSuppressDb;
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
    // The receiver's AGC has set the level already; a second one would pump with the noise.
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_AGC, &off);
    // Voice activity detection is off from creation (it would gate quiet passages to silence);
    // setting it, even off, prints a warning.
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB, &off);

    input_.assign(kFrameSize, 0.0f);
    tonePart_.assign(kFrameSize, 0.0f);
    restPart_.assign(kFrameSize, 0.0f);
    delayedTones_.assign(kFrameSize, 0.0f);
    pcm_.assign(kFrameSize, 0);
    denoised_.assign(kFrameSize, 0.0f);
    tones_.Reset();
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
    tones_.Reset();
    std::fill(delayedTones_.begin(), delayedTones_.end(), 0.0f);
}

size_t CoreRadioNoiseReduction::GetQueuedSamples() const {
    std::lock_guard<std::mutex> lock(ringMutex_);
    return count_;
}

void CoreRadioNoiseReduction::DenoiseFrame() {
    // Steady tones go round the suppressor, which would learn them as background; both paths
    // lag by one frame each (the separator's and the suppressor's), so the tones wait one more.
    tones_.Execute(input_.data(), tonePart_.data(), restPart_.data());
    for (uint32_t i = 0; i < kFrameSize; ++i) {
        pcm_[i] = ToInt16(restPart_[i]);
    }
    speex_preprocess_run(state_, pcm_.data());
    for (uint32_t i = 0; i < kFrameSize; ++i) {
        denoised_[i] = static_cast<float>(pcm_[i]) + delayedTones_[i];
    }
    delayedTones_.swap(tonePart_);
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
        input_[fill_] = ToPcm(interleaved[2 * static_cast<size_t>(k)]);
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
