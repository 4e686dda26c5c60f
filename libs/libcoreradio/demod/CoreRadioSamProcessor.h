#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "demod/CoreRadioAlignedBlock.h"
#include "demod/CoreRadioProcessorSquelch.h"
#include "demod/ICoreRadioProcessor.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Synchronous AM: a second-order phase-locked loop (100 Hz natural frequency, damping 0.707,
// frequency held within +-1000 Hz) locks onto the carrier; the channel is rotated by the loop's
// phase and the audio is Re y - Im y of the rotated sample y. The audio path is the AM
// processor's (band-pass L .. B/2, high-pass corner L/2 with Q 0.5). Driven like the AM
// processor: ExecuteSelectionFilter, Execute, then ExecuteAudioFilter.
//
// With the offset report on, the carrier's offset from the tuned frequency (Hz, positive above
// it, smoothed per block) goes to the offset callback each time a further second of channel
// samples has been processed; the callback runs on the worker thread inside Execute.
//
// Every rebuild restarts the loop unlocked at phase and frequency 0. Setters are atomic stores
// picked up by the next Execute.
class CoreRadioSamProcessor : public ICoreRadioProcessor {
public:
    using OffsetCallback = std::function<void(float hz)>;

    static constexpr uint32_t kDefaultBandwidth = 8000;
    static constexpr uint32_t kDefaultLowCut = 50;
    static constexpr double kLoopBandwidthHz = 100.0;
    static constexpr double kLoopLimitHz = 1000.0;
    static constexpr double kDamping = 0.707;
    static constexpr float kReportSmoothing = 0.05f;

    CoreRadioSamProcessor();
    virtual ~CoreRadioSamProcessor();

    // Channel rate; raises rebuild always. Unusable rates are ignored.
    void Configure(double sampleRate);
    void SetBandwidth(unsigned int hz);
    void SetLowCutFrequency(unsigned int hz);
    void SetAudioFilterTaps(unsigned int taps);
    void SetSquelchEnable(bool enable) { squelch_.SetEnable(enable); }
    void SetSquelchThreshold(float dbm) { squelch_.SetThreshold(dbm); }
    bool GetSquelchMuted() const { return squelch_.IsMuted(); }
    // Stores the flag and restarts the one-second count.
    void SetReportOffsetEnable(bool enable);
    // Installed by the receiver before the worker starts (not guarded).
    void SetOffsetCallback(OffsetCallback callback) { offsetCallback_ = std::move(callback); }

    // Designs the loop for the stored rate and restarts it (phase 0, frequency 0, reported 0).
    // Worker thread only (Execute calls it at every rebuild).
    void ConfigurePll();

    void ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& block);
    // Rebuild if needed, squelch measurement, loop, offset report, audio, squelch muting.
    void Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio, float gainCorrection);
    void ExecuteAudioFilter(CoreRadioBuffer<float>& audio);

    double GetSampleRate() const { return sampleRate_.load(std::memory_order_acquire); }
    unsigned int GetBandwidth() const { return bandwidth_.load(std::memory_order_acquire); }
    unsigned int GetLowCutFrequency() const { return lowCut_.load(std::memory_order_acquire); }
    unsigned int GetAudioFilterTaps() const { return taps_.load(std::memory_order_acquire); }
    bool IsRebuildPending() const { return rebuild_.load(std::memory_order_acquire); }
    bool GetReportOffsetEnable() const { return reportEnable_.load(std::memory_order_acquire); }

    // Loop state, read on the worker thread (or once it is idle).
    double GetLoopPhase() const { return phase_; }
    double GetLoopFrequency() const { return frequency_; }  // radians per sample
    double GetLoopFrequencyLimit() const { return frequencyMax_; }
    // The loop's idea of the carrier offset in Hz (positive above the tuned frequency).
    double GetCarrierOffsetHz() const;
    float GetReportedOffset() const { return reported_; }
    uint32_t GetReportSampleCounter() const { return reportCounter_; }

private:
    void Rebuild();
    void RunLoop(const complex_t* in, uint64_t n);
    void Report(uint64_t n);

    std::atomic<double> sampleRate_{0.0};
    CoreRadioFirFilterReal audioFilter_;
    CoreRadioSecondOrderSection highPass_;
    std::atomic<uint32_t> bandwidth_{kDefaultBandwidth};
    std::atomic<uint32_t> taps_{kDefaultAudioFilterTaps};
    std::atomic<uint32_t> lowCut_{kDefaultLowCut};
    std::atomic<bool> rebuild_{true};
    CoreRadioProcessorSquelch squelch_;
    std::atomic<bool> reportEnable_{false};
    std::atomic<bool> reportRestart_{false};
    uint32_t reportCounter_ = 0;
    float reported_ = 0.0f;

    // Loop, worker thread only.
    double loopRate_ = 0.0;
    double phase_ = 0.0;
    double frequency_ = 0.0;
    double frequencyMax_ = 0.0;
    double frequencyMin_ = 0.0;
    double alpha_ = 0.0;
    double beta_ = 0.0;
    double damping_ = kDamping;
    CoreRadioAlignedBlock<complex_t> carrierBlock_;  // (cos, sin) of the loop phase per sample

    OffsetCallback offsetCallback_;
};
