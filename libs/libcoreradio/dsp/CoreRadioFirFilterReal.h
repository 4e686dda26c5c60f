#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/CoreRadioFirLine.h"
#include "threading/CoreRadioBuffer.h"

// A real FIR filter run in place over blocks of float samples. It holds no state until its owner
// designs it; FreeFilter returns it to that empty state. An empty filter passes blocks unchanged.
// Runs on its owner's thread and takes no locks.
class CoreRadioFirFilterReal {
public:
    CoreRadioFirFilterReal();
    ~CoreRadioFirFilterReal();

    CoreRadioFirFilterReal(const CoreRadioFirFilterReal&) = delete;
    CoreRadioFirFilterReal& operator=(const CoreRadioFirFilterReal&) = delete;

    // Loads designed coefficients h (y(n) = sum h[j] x(n - j)). A redesign with the same tap count
    // keeps the history (no click); another tap count starts from a zeroed history. Returns false
    // and keeps the previous filter when the coefficients are unusable (none, too many, not finite).
    bool SetCoefficients(const float* h, uint32_t count);
    bool SetCoefficients(const std::vector<float>& h) {
        return SetCoefficients(h.data(), static_cast<uint32_t>(h.size()));
    }

    // Designs and loads a windowed-sinc band-pass from lo to hi Hz (CoreRadioFilterDesign::BandPass).
    bool DesignBandPass(double lo, double hi, uint32_t taps, double fs);
    // Designs and loads a windowed-sinc low-pass (CoreRadioFilterDesign::LowPass).
    bool DesignLowPass(double cutoff, uint32_t taps, double fs);

    // Filters count samples of the block in place (count 0: the whole block; never more than the
    // block holds).
    void Execute(CoreRadioBuffer<float>& block, uint32_t count = 0);
    float Step(float x);

    // Frees the state and its buffers; no effect when empty.
    void FreeFilter();
    bool HasFilter() const { return state_ != nullptr; }
    uint32_t GetTapCount() const { return state_ ? state_->GetTapCount() : 0; }
    // Coefficient h[j] in design order (0 when empty).
    float GetCoefficient(uint32_t j) const;
    const CoreRadioFirLine<float>* GetState() const { return state_.get(); }

private:
    std::unique_ptr<CoreRadioFirLine<float>> state_;
};
