#include "receiver/CoreRadioFirDecimatorComplex.h"

#include <cmath>

#include "dsp/CoreRadioFilterDesign.h"

CoreRadioFirDecimatorComplex::CoreRadioFirDecimatorComplex() = default;

CoreRadioFirDecimatorComplex::~CoreRadioFirDecimatorComplex() = default;

std::vector<float> CoreRadioFirDecimatorComplex::StageCoefficients(uint32_t taps, float cutoff) {
    std::vector<float> h;
    if (taps == 0 || !std::isfinite(cutoff) || cutoff <= 0.0f || cutoff > 0.5f) {
        return h;
    }
    // Relative to a rate of 1 the cut-off is the fraction of the stage's input rate.
    if (!CoreRadioFilterDesign::LowPass(h, taps, static_cast<double>(cutoff), 1.0)) {
        h.clear();
    }
    return h;
}

bool CoreRadioFirDecimatorComplex::Configure(double inputRate, uint32_t stages, uint32_t taps, float cutoff) {
    taps_ = taps;
    cutoff_ = cutoff;
    // Coefficients are designed only for a stage count the cascade takes; those that cannot be
    // designed are empty, which every stage refuses.
    std::vector<float> h;
    if (stages > 0 && stages <= kMaxStages) {
        h = StageCoefficients(taps, cutoff);
    }
    return cascade_.Configure(inputRate, stages, h);
}

std::vector<float> CoreRadioFirDecimatorComplex::HalfBandCoefficients() {
    std::vector<float> h;
    if (!CoreRadioFilterDesign::HalfBand(h, kHalfBandTaps, kHalfBandBeta)) {
        h.clear();
    }
    return h;
}

bool CoreRadioFirDecimatorComplex::ConfigureHalfBand(double inputRate, uint32_t stages) {
    taps_ = kHalfBandTaps;
    cutoff_ = 0.25f;
    std::vector<float> h;
    if (stages > 0 && stages <= kMaxStages) {
        h = HalfBandCoefficients();
    }
    return cascade_.Configure(inputRate, stages, h);
}
