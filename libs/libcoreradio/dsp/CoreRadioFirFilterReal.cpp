/*
 * Manages an optional FIR line that the first accepted coefficients create and later ones update.
 * Execute and Step advance the same history, so block and single-sample calls can be mixed on one
 * stream.
 */
#include "dsp/CoreRadioFirFilterReal.h"

#include "dsp/CoreRadioFilterDesign.h"

CoreRadioFirFilterReal::CoreRadioFirFilterReal() = default;

CoreRadioFirFilterReal::~CoreRadioFirFilterReal() = default;

bool CoreRadioFirFilterReal::SetCoefficients(const float* h, uint32_t count) {
    if (!state_) {
        // Adopted only once SetTaps accepts h, so a refused first load leaves state_ null.
        auto state = std::make_unique<CoreRadioFirLine<float>>();
        if (!state->SetTaps(h, count)) {
            return false;
        }
        state_ = std::move(state);
        return true;
    }
    return state_->SetTaps(h, count);
}

bool CoreRadioFirFilterReal::DesignBandPass(double lo, double hi, uint32_t taps, double fs) {
    std::vector<float> h;
    // A failed design short-circuits before the load, so the current filter stays in use.
    return CoreRadioFilterDesign::BandPass(h, taps, lo, hi, fs) && SetCoefficients(h);
}

bool CoreRadioFirFilterReal::DesignLowPass(double cutoff, uint32_t taps, double fs) {
    std::vector<float> h;
    return CoreRadioFilterDesign::LowPass(h, taps, cutoff, fs) && SetCoefficients(h);
}

void CoreRadioFirFilterReal::Execute(CoreRadioBuffer<float>& block, uint32_t count) {
    if (!state_ || block.data == nullptr) {
        return;
    }
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    state_->Run(block.data, n);
}

float CoreRadioFirFilterReal::Step(float x) {
    return state_ ? state_->Step(x) : x;
}

void CoreRadioFirFilterReal::FreeFilter() {
    state_.reset();
}

float CoreRadioFirFilterReal::GetCoefficient(uint32_t j) const {
    // The bound is tested first because GetTap computes taps - 1 - j unsigned: j equal to the tap
    // count would wrap to a huge index.
    return state_ && j < state_->GetTapCount() ? state_->GetTap(j) : 0.0f;
}
