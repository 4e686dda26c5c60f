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
    return cascade_.Configure(inputRate, stages, StageCoefficients(kTapsPerStage, 0.25));
}
