#pragma once

#include <atomic>
#include <cstdint>

#include "demod/CoreRadioProcessorSquelch.h"
#include "demod/ICoreRadioProcessor.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Narrow-band FM: the phase-difference discriminator (scale pi/4), the squelch and a 201-tap audio
// band-pass from the low cut to half the bandwidth; no high-pass section, no de-emphasis. Driven
// like the AM processor: ExecuteSelectionFilter, Execute, then (with audio filtering on)
// ExecuteAudioFilter.
//
// The audio level follows the deviation: d Hz at channel rate fs gives (2 pi d / fs) x pi/4.
// The discriminator's previous sample survives rebuilds. Setters are atomic stores picked up by
// the next Execute.
class CoreRadioNfmProcessor : public ICoreRadioProcessor {
public:
    static constexpr uint32_t kDefaultBandwidth = 8000;
    static constexpr uint32_t kDefaultLowCut = 200;
    static constexpr float kDiscriminatorGain = 0.5f;

    CoreRadioNfmProcessor();
    virtual ~CoreRadioNfmProcessor();

    // Channel sample rate; raises rebuild even when unchanged. Unusable rates are ignored.
    void Configure(double sampleRate);
    void SetBandwidth(unsigned int hz);
    void SetLowFrequency(unsigned int hz);
    void SetSquelchEnable(bool enable) { squelch_.SetEnable(enable); }
    void SetSquelchThreshold(float dbm) { squelch_.SetThreshold(dbm); }
    bool GetSquelchMuted() const { return squelch_.IsMuted(); }

    void ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& block);
    // Rebuild if needed, squelch measurement, discriminator into audio (min(block, audio) samples),
    // squelch muting.
    void Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio, float gainCorrection);
    // The audio FIR only, in place.
    void ExecuteAudioFilter(CoreRadioBuffer<float>& audio);

    double GetSampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
    unsigned int GetBandwidth() const { return bandwidth_.load(std::memory_order_acquire); }
    unsigned int GetLowFrequency() const { return lowCut_.load(std::memory_order_acquire); }
    bool IsRebuildPending() const { return rebuild_.load(std::memory_order_acquire); }
    const CoreRadioFirFilterReal& GetAudioFilter() const { return audioFilter_; }

private:
    void Rebuild();

    std::atomic<double> sampleRate_{0.0};
    CoreRadioFirFilterReal audioFilter_;
    CoreRadioFmDemodulator demodulator_{kDiscriminatorGain};
    std::atomic<bool> rebuild_{true};
    CoreRadioProcessorSquelch squelch_;
    std::atomic<uint32_t> bandwidth_{kDefaultBandwidth};
    std::atomic<uint32_t> lowCut_{kDefaultLowCut};
};
