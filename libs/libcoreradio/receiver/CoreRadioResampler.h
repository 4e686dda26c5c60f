#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

struct soxr;

// Streaming sample-rate converter, float in and float out, over libsoxr: stop band 138.5 dB down
// (23-bit precision, computed in double precision), linear phase, flat to 95 % of the lower Nyquist
// frequency (or to a lower frequency the caller names), stopping at the Nyquist frequency, one
// thread per stream.
// The converter keeps its filter history between calls and holds back up to about 25 ms; every
// Configure starts a new one with empty history.
//
// Each call reports how many samples it produced. The count of one call is not a fixed function of
// its input (the converter works in internal blocks and holds a short delay), but over a stream it
// follows the rate ratio. Work and output buffers only grow.
//
// One stream carries one channel (Execute) or two interleaved channels (ExecuteComplex: the I and Q
// parts of complex samples, resampled together so that both always produce the same count).
//
// Not thread-safe: configure and run it on one thread.
class CoreRadioResampler {
public:
    CoreRadioResampler();
    ~CoreRadioResampler();

    CoreRadioResampler(const CoreRadioResampler&) = delete;
    CoreRadioResampler& operator=(const CoreRadioResampler&) = delete;

    // Stores the rates and the largest input block, destroys the previous converter and creates a
    // new one for `channels` (1 or 2) interleaved channels. Returns the largest output count a call
    // with maxBlock input samples is expected to produce (a call may produce a few more; outputs
    // grow as needed). Returns 0 and keeps no converter when the rates are not finite and positive,
    // the ratio is beyond 1:256, or the converter cannot be made. passbandHz, when above 0, is the
    // highest frequency the caller's signal holds: the response stays flat up to it (at least half
    // and at most 95 % of the lower Nyquist frequency) and the transition band begins
    // there, which shortens the filters; 0 keeps the widest pass band.
    uint32_t Configure(double inputRate, double outputRate, uint32_t maxBlock, uint32_t channels = 1,
                       double passbandHz = 0.0);

    // Converts count samples of in (count 0: all of in; never more than it holds) and writes the m
    // samples produced to out, which grows to m when it is shorter (it never shrinks). Returns m;
    // 0, with out unchanged, when no single-channel converter exists.
    uint32_t Execute(CoreRadioBuffer<float>& in, CoreRadioBuffer<float>& out, uint32_t count = 0);
    uint32_t Execute(const float* in, uint32_t count, CoreRadioBuffer<float>& out);

    // Complex samples through a two-channel converter: as Execute, in complex samples.
    uint32_t ExecuteComplex(const complex_t* in, uint32_t count, CoreRadioBuffer<complex_t>& out);

    // Destroys the converter (Execute then returns 0).
    void Release();

    bool IsConfigured() const { return converter_ != nullptr; }
    double GetInputRate() const { return inputRate_; }
    double GetOutputRate() const { return outputRate_; }
    uint32_t GetMaxBlock() const { return maxBlock_; }
    uint32_t GetMaxOutputLength() const { return maxOutput_; }
    uint32_t GetChannelCount() const { return channels_; }
    // Where the flat response ends, Hz (0 without a converter).
    double GetPassbandHz() const { return passbandHz_; }
    // Samples the converter holds back at this moment, in output samples.
    double GetDelay() const;

    // Expected largest output for an input block: ceil(block x ratio) plus a small allowance.
    static uint32_t MaxOutputFor(double inputRate, double outputRate, uint32_t block);

private:
    // Runs frames input frames through the converter into scratch_; returns the frames produced.
    size_t Run(const float* in, size_t frames);
    // Grows out to at least n elements; data is not kept.
    template <typename T>
    static void Grow(CoreRadioBuffer<T>& out, uint64_t n);

    soxr* converter_ = nullptr;
    double inputRate_ = 0.0;
    double outputRate_ = 0.0;
    uint32_t maxBlock_ = 0;
    uint32_t maxOutput_ = 0;
    uint32_t channels_ = 0;
    double passbandHz_ = 0.0;
    std::vector<float> scratch_;
};
