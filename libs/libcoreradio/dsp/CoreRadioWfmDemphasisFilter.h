#pragma once

#include "dsp/CoreRadioMovingAverageFilter.h"

// Broadcast FM de-emphasis: a one-pole low-pass whose time constant is 50 us (Europe) or 75 us
// (Americas), or disabled (output equals input).
class CoreRadioWfmDemphasisFilter : public CoreRadioMovingAverageFilter<float> {
public:
    // The value is the time constant in microseconds; callers pass it through unchanged.
    enum TimeConstant {
        TimeConstantDisabled = 0,
        TimeConstant50us = 50,
        TimeConstant75us = 75,
    };

    CoreRadioWfmDemphasisFilter() = default;
    ~CoreRadioWfmDemphasisFilter() override = default;

    // Sets the rate and the smoothing constant 1 - exp(-1 / (tc * 1e-6 * fs)) and clears the
    // state. A disabled time constant, or a rate that is not positive, passes samples unchanged.
    void Configure(TimeConstant tc, double sampleRate);

    double GetSampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = 0.0;
};
