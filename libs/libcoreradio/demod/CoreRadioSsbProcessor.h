#pragma once

#include <atomic>
#include <cstdint>

#include "demod/CoreRadioProcessorSquelch.h"
#include "demod/ICoreRadioProcessor.h"
#include "dsp/CoreRadioComplexNco.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "dsp/CoreRadioSsbDemodulator.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// USB, LSB and CW. The receiver's selection filter picks the side band (USB 0..B, LSB -B..0,
// CW S - B/2 .. S + B/2); this processor takes the real part of the filtered channel as audio.
// In CW mode ExecuteSelectionFilter first moves the channel up by the CW shift S, so a carrier on
// the tuned frequency sounds as an S-hertz tone.
//
// Audio band-pass and high-pass section by mode:
//   USB, LSB: band-pass L .. B, high-pass corner L/2 with width L (Q 0.5);
//   CW:       band-pass |S| - B/2 .. |S| + B/2 (the lower edge kept at 0 or above), high-pass corner
//             |S|/2 with width B.
// Every rebuild restarts the CW oscillator at phase zero. Setters are atomic stores picked up by
// the next Execute.
class CoreRadioSsbProcessor : public ICoreRadioProcessor {
public:
    enum Mode : int32_t {
        ModeUsb = 0,
        ModeLsb = 1,
        ModeCw = 2,
    };

    static constexpr uint32_t kDefaultBandwidth = 2400;
    static constexpr uint32_t kDefaultLowCut = 200;
    static constexpr int32_t kDefaultCwShift = 600;

    CoreRadioSsbProcessor();
    virtual ~CoreRadioSsbProcessor();

    // Channel rate and mode; raises rebuild always. An unusable rate or unknown mode is ignored
    // (the other value is still taken).
    void Configure(double sampleRate, Mode mode);
    void SetMode(Mode mode);
    void SetBandwidth(unsigned int hz);
    void SetLowCutFrequency(unsigned int hz);
    void SetCwShiftFrequency(int hz);
    void SetSquelchEnable(bool enable) { squelch_.SetEnable(enable); }
    void SetSquelchThreshold(float dbm) { squelch_.SetThreshold(dbm); }
    bool GetSquelchMuted() const { return squelch_.IsMuted(); }
    // Configures the oscillator with the stored rate and offset -S (a shift up by S).
    void ConfigureNco();

    // CW: shift the block up by S in place; then the selection filter and its tap.
    void ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& block);
    // Rebuild if needed, squelch measurement, real part into audio, squelch muting.
    void Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio, float gainCorrection);
    // High-pass section, then the audio FIR, in place.
    void ExecuteAudioFilter(CoreRadioBuffer<float>& audio);

    Mode GetMode() const { return static_cast<Mode>(mode_.load(std::memory_order_acquire)); }
    double GetSampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
    unsigned int GetBandwidth() const { return bandwidth_.load(std::memory_order_acquire); }
    unsigned int GetLowCutFrequency() const { return lowCut_.load(std::memory_order_acquire); }
    int GetCwShiftFrequency() const { return cwShift_.load(std::memory_order_acquire); }
    bool IsRebuildPending() const { return rebuild_.load(std::memory_order_acquire); }
    const CoreRadioFirFilterReal& GetAudioFilter() const { return audioFilter_; }
    const CoreRadioSecondOrderSection& GetHighPass() const { return highPass_; }
    const CoreRadioComplexNco& GetNco() const { return nco_; }

    static bool IsValidMode(int32_t mode) { return mode >= ModeUsb && mode <= ModeCw; }

private:
    void Rebuild();

    std::atomic<int32_t> mode_{ModeLsb};
    std::atomic<double> sampleRate_{0.0};
    CoreRadioFirFilterReal audioFilter_;
    CoreRadioComplexNco nco_;
    CoreRadioSsbDemodulator demodulator_;
    CoreRadioSecondOrderSection highPass_;
    CoreRadioProcessorSquelch squelch_;
    std::atomic<uint32_t> bandwidth_{kDefaultBandwidth};
    std::atomic<uint32_t> taps_{kDefaultAudioFilterTaps};
    std::atomic<uint32_t> lowCut_{kDefaultLowCut};
    std::atomic<int32_t> cwShift_{kDefaultCwShift};
    std::atomic<bool> rebuild_{true};
};
