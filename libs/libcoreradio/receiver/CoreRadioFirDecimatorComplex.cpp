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
    stages_.clear();
    inputRate_ = inputRate;
    taps_ = taps;
    cutoff_ = cutoff;
    if (stages == 0) {
        return true;
    }
    if (stages > kMaxStages) {
        return false;
    }
    const std::vector<float> h = StageCoefficients(taps, cutoff);
    if (h.empty()) {
        return false;
    }
    for (uint32_t s = 0; s < stages; ++s) {
        auto stage = std::make_unique<CoreRadioFirDecim<complex_t>>();
        if (!stage->SetCoefficients(h)) {
            stages_.clear();
            return false;
        }
        stages_.push_back(std::move(stage));
    }
    return true;
}

uint64_t CoreRadioFirDecimatorComplex::Execute(CoreRadioBuffer<complex_t>& block, uint64_t count) {
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    if (block.data == nullptr) {
        return 0;
    }
    for (auto& stage : stages_) {
        n = stage->Execute(block.data, n);
    }
    return n;
}

double CoreRadioFirDecimatorComplex::GetOutputRate() const {
    return std::ldexp(inputRate_, -static_cast<int>(stages_.size()));
}
