#include "dsp/CoreRadioFirDecimatorReal.h"

#include "dsp/CoreRadioFilterDesign.h"

CoreRadioFirDecimatorReal::CoreRadioFirDecimatorReal() = default;

CoreRadioFirDecimatorReal::~CoreRadioFirDecimatorReal() = default;

std::vector<float> CoreRadioFirDecimatorReal::StageCoefficients(uint32_t taps, double relativeCutoff) {
    std::vector<float> h;
    CoreRadioFilterDesign::LowPass(h, taps, relativeCutoff, 1.0);
    // At a quarter of the rate the ideal taps at every even distance from the centre are
    // sin(pi k / 2) / k = 0, and the taps are symmetric; the design leaves the rounding of
    // sin(pi m) in the first (about 1e-17 of the centre tap) and that of the single-precision
    // window (an ulp) between the two halves. Without them the stages run as half-band filters,
    // which skip the zero taps and sum the rest over half the samples.
    if (relativeCutoff == 0.25 && taps % 2 == 1 && h.size() == taps) {
        const uint32_t centre = (taps - 1) / 2;
        for (uint32_t k = 1; k <= centre; ++k) {
            const float v = k % 2 == 0 ? 0.0f : 0.5f * (h[centre - k] + h[centre + k]);
            h[centre - k] = v;
            h[centre + k] = v;
        }
    }
    return h;
}

bool CoreRadioFirDecimatorReal::Configure(uint32_t stages, double inputRate) {
    return cascade_.Configure(inputRate, stages, StageCoefficients(kTapsPerStage, 0.25));
}
