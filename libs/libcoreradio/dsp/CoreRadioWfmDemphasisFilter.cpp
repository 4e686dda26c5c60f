/*
 * Derives the inherited smoother's constant from time constant and rate, with 1 as the
 * pass-through fallback.
 */
#include "dsp/CoreRadioWfmDemphasisFilter.h"

#include <cmath>

void CoreRadioWfmDemphasisFilter::Configure(TimeConstant tc, double sampleRate) {
    sampleRate_ = sampleRate;
    const double tau = static_cast<double>(tc) * 1e-6;
    double constant = 1.0;
    if (tau > 0.0 && std::isfinite(sampleRate) && sampleRate > 0.0) {
        // For 50 us at 48 kHz, tau * sampleRate is 2.4 and the constant about 0.341.
        constant = 1.0 - std::exp(-1.0 / (tau * sampleRate));
    }
    SetConstant(static_cast<float>(constant));
    Reset();
}
