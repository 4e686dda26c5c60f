#pragma once

#include <atomic>
#include <cstdint>

#include "demod/CoreRadioProcessorSquelch.h"
#include "demod/ICoreRadioProcessor.h"
#include "dsp/CoreRadioAmDemodulator.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// AM by envelope detection. Per channel block the receiver calls ExecuteSelectionFilter, then
// Execute (channel block -> audio block of as many samples, squelch decision), and, when audio
// filtering is on, ExecuteAudioFilter after its AGC and limiter.
//
// Setters store the value and raise the rebuild flag; the next Execute designs the audio
// band-pass (low cut L to half the bandwidth B) and the high-pass section (corner L/2, Q 0.5)
// from the values of that moment. Values and flags are atomic, so control threads may call the
// setters while the worker runs. A rebuild with unchanged parameters keeps the filters' histories
// (no click).
class CoreRadioAmProcessor : public ICoreRadioProcessor {
public:
    static constexpr uint32_t kDefaultBandwidth = 8000;
    static constexpr uint32_t kDefaultLowCut = 50;

    CoreRadioAmProcessor();
    virtual ~CoreRadioAmProcessor();

    // Channel sample rate (Hz); raises rebuild even when unchanged. A rate that is not finite and
    // positive is ignored.
    void Configure(double sampleRate);
    void SetBandwidth(unsigned int hz);
    void SetLowCutFrequency(unsigned int hz);
    // Stored odd (an even count is raised by one) and within the processors' tap range.
    void SetAudioFilterTaps(unsigned int taps);
    void SetSquelchEnable(bool enable) { squelch_.SetEnable(enable); }
    void SetSquelchThreshold(float dbm) { squelch_.SetThreshold(dbm); }
    bool GetSquelchMuted() const { return squelch_.IsMuted(); }

    // Receiver's selection filter over the block in place, then the selection-filter tap.
    void ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& block);
    // Writes min(block, audio) samples of envelope into audio (its length is not changed). The gain
    // correction (dB) only reaches the squelch measurement.
    void Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio, float gainCorrection);
    // High-pass section, then the audio FIR, in place.
    void ExecuteAudioFilter(CoreRadioBuffer<float>& audio);

    double GetSampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
    unsigned int GetBandwidth() const { return bandwidth_.load(std::memory_order_acquire); }
    unsigned int GetLowCutFrequency() const { return lowCut_.load(std::memory_order_acquire); }
    unsigned int GetAudioFilterTaps() const { return taps_.load(std::memory_order_acquire); }
    bool IsRebuildPending() const { return rebuild_.load(std::memory_order_acquire); }
    const CoreRadioFirFilterReal& GetAudioFilter() const { return audioFilter_; }
    const CoreRadioSecondOrderSection& GetHighPass() const { return highPass_; }

private:
    void Rebuild();

    std::atomic<double> sampleRate_{0.0};
    CoreRadioFirFilterReal audioFilter_;
    CoreRadioAmDemodulator demodulator_;
    CoreRadioSecondOrderSection highPass_;
    CoreRadioProcessorSquelch squelch_;
    std::atomic<uint32_t> bandwidth_{kDefaultBandwidth};
    std::atomic<uint32_t> taps_{kDefaultAudioFilterTaps};
    std::atomic<uint32_t> lowCut_{kDefaultLowCut};
    std::atomic<bool> rebuild_{true};
};
