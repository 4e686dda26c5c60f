#include "receiver/CoreRadioNarrowbandNoiseBlanker.h"

#include <algorithm>
#include <cmath>

float CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(uint32_t setting) {
    const double t = static_cast<double>(std::min<uint32_t>(setting, 200));
    return static_cast<float>(std::pow(10.0, (t / 200.0 * 130.0 - 130.0) / 20.0));
}

void CoreRadioNarrowbandNoiseBlanker::Reset(double channelRate) {
    if (std::isfinite(channelRate) && channelRate > 0.0) {
        coefficient_ = std::min(1.0, 10.0 / channelRate);
    } else {
        coefficient_ = 0.0;
    }
    keep_ = 1.0 - coefficient_;
    average_ = 0.0;
    holdCounter_ = 0;
    heldGain_ = 1.0f;
    line_.assign(kDelay, complex_t{0.0f, 0.0f});
}

void CoreRadioNarrowbandNoiseBlanker::Execute(complex_t* data, uint32_t count, float threshold) {
    if (data == nullptr || count == 0) {
        return;
    }
    line_.resize(static_cast<size_t>(count) + kDelay);
    std::copy(data, data + count, line_.begin() + kDelay);
    for (uint32_t k = 0; k < count; ++k) {
        const complex_t x = data[k];
        const double p = static_cast<double>(x.re * x.re + x.im * x.im);
        float gain;
        // A sample that is not a number (or infinite) counts as an impulse and is kept out of the
        // average, which would otherwise stay broken for the rest of the stream.
        const bool finite = std::isfinite(p);
        if (finite) {
            average_ = keep_ * average_ + coefficient_ * p;
        }
        if (!finite || std::fabs(p - average_) > static_cast<double>(threshold)) {
            gain = 0.0f;
            holdCounter_ = 1;
            heldGain_ = 0.0f;
        } else if (holdCounter_ < kHoldSamples) {
            ++holdCounter_;
            gain = heldGain_;
        } else {
            heldGain_ = 1.0f;
            gain = 1.0f;
        }
        // A blanked output is written as zero, so a non-finite sample cannot pass as 0 x NaN.
        const complex_t delayed = line_[k];
        data[k] = gain == 0.0f ? complex_t{0.0f, 0.0f} : complex_t{delayed.re * gain, delayed.im * gain};
    }
    // The last two samples wait for the next block.
    line_[0] = line_[count];
    line_[1] = line_[count + 1];
}
