#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audioproc/CoreRadioSteadyToneSeparator.h"

struct SpeexPreprocessState_;

// Removes background noise from interleaved stereo audio at 48000 Hz. The left channel is denoised
// in frames of 480 samples and the result is written to both channels. Denoised frames pass
// through a ring of ten frames; a block is replaced by denoised audio only when the ring can supply
// all of it, otherwise it passes unchanged (normal at the start and after Rearm). The output lags
// the input by the ring's content.
//
// Steady tones are kept out of the suppressor (see CoreRadioSteadyToneSeparator) and added back
// after it, so the output lags the input by two frames besides the ring.
//
// The denoiser (speexdsp's preprocessor, denoise only) works on 16-bit samples: the engine's small
// audio values (peaks held at 1e-5 by the limiter) are scaled so that 3.16e-5 reaches 16-bit full
// scale, which leaves 10 dB of headroom above the limiter's ceiling, and saturated.
//
// Execute and Rearm run on one thread (the receiver's worker); the ring has its own mutex.
class CoreRadioNoiseReduction {
public:
    static constexpr uint32_t kFrameSize = 480;
    static constexpr uint32_t kSampleRate = 48000;
    static constexpr uint32_t kRingFrames = 10;

    CoreRadioNoiseReduction();
    ~CoreRadioNoiseReduction();
    CoreRadioNoiseReduction(const CoreRadioNoiseReduction&) = delete;
    CoreRadioNoiseReduction& operator=(const CoreRadioNoiseReduction&) = delete;

    // Denoises frames interleaved (left, right) pairs in place.
    void Execute(float* interleaved, uint32_t frames);
    // Empties the ring and the partly collected input frame; nothing before the first Execute.
    void Rearm();

    bool IsInitialised() const { return initialised_; }
    // Denoised samples waiting in the ring.
    size_t GetQueuedSamples() const;

private:
    bool Initialise();
    void DenoiseFrame();
    void QueueDenoised();
    void Dequeue(float* out, size_t count);

    SpeexPreprocessState_* state_ = nullptr;
    bool initialised_ = false;

    // The input frame being collected, on the 16-bit scale.
    std::vector<float> input_;
    uint32_t fill_ = 0;
    CoreRadioSteadyToneSeparator tones_;
    std::vector<float> tonePart_;
    std::vector<float> restPart_;
    std::vector<float> delayedTones_;
    // What goes through the suppressor, denoised in place.
    std::vector<int16_t> pcm_;
    std::vector<float> denoised_;

    mutable std::mutex ringMutex_;
    std::condition_variable dataAvailable_;
    std::condition_variable spaceAvailable_;
    std::vector<float> ring_;
    size_t writePos_ = 0;
    size_t readPos_ = 0;
    size_t count_ = 0;
    bool closed_ = false;

    std::vector<float> output_;
};
