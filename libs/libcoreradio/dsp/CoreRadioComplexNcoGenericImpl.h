#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/ICoreRadioComplexNco.h"

// The portable oscillator: single-precision rotating phasors, advanced by one complex
// multiplication per step and pulled back onto the unit circle by one Newton step, so that no
// sine or cosine is evaluated per sample. Blocks run eight phasors a sample apart side by side,
// each stepping eight samples at a time, which the compiler vectorises.
//
// The rate and offset may be set from a control thread while another thread runs the oscillator;
// the new values take effect at the start of the next block. A rate that is not positive and
// finite gives no shift (every oscillator value 1).
class CoreRadioComplexNcoGenericImpl : public ICoreRadioComplexNco {
public:
    CoreRadioComplexNcoGenericImpl() = default;
    ~CoreRadioComplexNcoGenericImpl() override = default;

    void ExecuteNco(complex_t* in, complex_t* out, unsigned int count) override;
    void StepNco(complex_t* block, unsigned int count) override;
    void Configure(double sampleRate, int frequencyOffset) override;
    void SetFrequencyOffset(int frequencyOffset) override;
    // An offset that is not finite gives no shift.
    void SetPreciseFrequencyOffset(double frequencyOffset) override;
    double GetSampleRate() const override { return sampleRate_.load(std::memory_order_relaxed); }
    int GetFrequencyOffset() const override;
    double GetPreciseFrequencyOffset() const override {
        return frequencyOffset_.load(std::memory_order_relaxed);
    }

    // The oscillator value the next sample is multiplied by (after any pending restart).
    complex_t GetState() const { return state_; }

private:
    static constexpr uint32_t kLanes = 8;

    void Update();
    void Advance();
    // out[i] = in[i] x oscillator (or the oscillator alone), count > 0; in may be out.
    template <bool kValuesOnly>
    void Run(const complex_t* in, complex_t* out, unsigned int count);

    std::atomic<double> sampleRate_{0.0};
    std::atomic<double> frequencyOffset_{0.0};
    std::atomic<bool> dirty_{false};
    complex_t state_{1.0f, 0.0f};
    complex_t step_{0.0f, 0.0f};         // (cos t, -sin t)
    complex_t lanePowers_[kLanes] = {};  // (cos jt, -sin jt)
    complex_t laneStep_{0.0f, 0.0f};     // (cos 8t, -sin 8t)
};
