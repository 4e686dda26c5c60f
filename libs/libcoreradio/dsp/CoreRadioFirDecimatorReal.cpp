#include "dsp/CoreRadioFirDecimatorReal.h"

#include "dsp/CoreRadioFilterDesign.h"

CoreRadioFirDecimatorReal::CoreRadioFirDecimatorReal() = default;

CoreRadioFirDecimatorReal::~CoreRadioFirDecimatorReal() = default;

std::vector<float> CoreRadioFirDecimatorReal::StageCoefficients(uint32_t taps, double relativeCutoff) {
    std::vector<float> h;
    CoreRadioFilterDesign::LowPass(h, taps, relativeCutoff, 1.0);
    return h;
}

bool CoreRadioFirDecimatorReal::Configure(uint32_t stages, double inputRate) {
    stages_.clear();
    inputRate_ = inputRate;
    if (stages > kMaxStages) {
        return false;
    }
    const std::vector<float> h = StageCoefficients(kTapsPerStage, 0.25);
    for (uint32_t s = 0; s < stages; ++s) {
        auto stage = std::make_unique<CoreRadioFirDecim<float>>();
        if (!stage->SetCoefficients(h)) {
            stages_.clear();
            return false;
        }
        stages_.push_back(std::move(stage));
    }
    return true;
}

uint64_t CoreRadioFirDecimatorReal::Execute(CoreRadioBuffer<float>& block, uint32_t count) {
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

double CoreRadioFirDecimatorReal::GetOutputRate() const {
    double rate = inputRate_;
    for (size_t s = 0; s < stages_.size(); ++s) {
        rate /= 2.0;
    }
    return rate;
}
