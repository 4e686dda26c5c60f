#pragma once

#include <cstdint>
#include <vector>

#include "dsp/CoreRadioFirDecimCascade.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// A cascade of complex FIR stages that each halve the rate. Every stage uses the same windowed-
// sinc low-pass (Blackman-Harris, unit gain at zero frequency) with its cut-off given relative to
// the stage's input rate, or (ConfigureHalfBand) the half-band design the receiver runs for its
// extra decimation. Stages keep their histories between blocks until the next Configure.
//
// The half-band stage holds the figures of the 301-tap, cut-off 0.24 stage over the band it keeps
// (to 0.227 of its input rate): ripple below 3e-5 dB there, and more than 117 dB of rejection of
// everything that would alias into it (0.273 ... 0.5 of the input rate). With its zero taps
// skipped it costs 86 multiplications per output instead of 301. Between 0.227 and 0.273 it falls
// through -6 dB at 0.25, so the outermost 9 % of each side of the output band, beyond any
// channel filter the receiver sets there, may carry attenuated aliases.
//
// Not thread-safe: configure and run it on one thread.
class CoreRadioFirDecimatorComplex {
public:
    static constexpr uint32_t kMaxStages = CoreRadioFirDecimCascade<complex_t>::kMaxStages;

    CoreRadioFirDecimatorComplex();
    ~CoreRadioFirDecimatorComplex();

    CoreRadioFirDecimatorComplex(const CoreRadioFirDecimatorComplex&) = delete;
    CoreRadioFirDecimatorComplex& operator=(const CoreRadioFirDecimatorComplex&) = delete;

    // Frees the existing stages and builds `stages` new ones with empty histories. Returns false
    // and leaves the cascade empty when the values cannot be designed for (more than kMaxStages
    // stages, a tap count the filter line refuses, a cut-off that is not in (0, 0.5]).
    bool Configure(double inputRate, uint32_t stages, uint32_t taps, float cutoff);
    // The same with `stages` half-band stages (HalfBandCoefficients).
    bool ConfigureHalfBand(double inputRate, uint32_t stages);

    // Runs every stage over the first count samples of the block in place (count 0: the whole
    // block, never more than it holds) and returns the number of samples left: count halved once
    // per stage. The block's length field is not changed.
    uint64_t Execute(CoreRadioBuffer<complex_t>& block, uint64_t count = 0) {
        return cascade_.Execute(block, count);
    }
    // The same from n samples of in to out (room for n samples; out may be in).
    uint64_t Execute(const complex_t* in, uint64_t n, complex_t* out) { return cascade_.Execute(in, n, out); }

    uint32_t GetStageCount() const { return cascade_.GetStageCount(); }
    uint32_t GetTapCount() const { return taps_; }
    double GetInputRate() const { return cascade_.GetInputRate(); }
    double GetOutputRate() const { return cascade_.GetOutputRate(); }
    const CoreRadioFirDecim<complex_t>& GetStage(uint32_t index) const { return cascade_.GetStage(index); }

    // The coefficients every stage uses: a low-pass of `taps` taps, centre taps / 2, cut-off
    // `cutoff` times the stage's input rate. Empty when it cannot be designed.
    static std::vector<float> StageCoefficients(uint32_t taps, float cutoff);
    // The half-band stage: kHalfBandTaps taps, Kaiser window of shape kHalfBandBeta.
    static std::vector<float> HalfBandCoefficients();
    static constexpr uint32_t kHalfBandTaps = 171;
    static constexpr double kHalfBandBeta = 12.0;

private:
    CoreRadioFirDecimCascade<complex_t> cascade_;
    uint32_t taps_ = 0;
    float cutoff_ = 0.0f;
};
