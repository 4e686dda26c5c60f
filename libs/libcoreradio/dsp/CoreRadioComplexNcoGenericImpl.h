#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/ICoreRadioComplexNco.h"

// The portable oscillator: single-precision rotating phasors, advanced by one complex
// multiplication per step and pulled back onto the unit circle by one Newton step, so that no
// sine or cosine is evaluated per sample. Blocks run 32 phasors a sample apart side by side, each
// stepping 32 samples at a time: a loop the compiler vectorises, and one with AVX2 where the CPU
// has it that gives every output the same bits.
//
// The rate and offset may be set from a control thread while another thread runs the oscillator;
// the new values take effect at the start of the next block. A rate that is not positive and
// finite gives no shift (every oscillator value 1).
class CoreRadioComplexNcoGenericImpl : public ICoreRadioComplexNco {
public:
    // portableOnly keeps to the loop the compiler vectorises, where the CPU has AVX2 too.
    explicit CoreRadioComplexNcoGenericImpl(bool portableOnly = false);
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
    static constexpr uint32_t kLanes = 32;

    void Update();
    // out[i] = in[i] x oscillator (or the oscillator alone), count > 0; in may be out.
    template <bool kValuesOnly>
    void Run(const complex_t* in, complex_t* out, unsigned int count);

    const bool vectorUnits_;
    std::atomic<double> sampleRate_{0.0};
    std::atomic<double> frequencyOffset_{0.0};
    std::atomic<bool> dirty_{false};
    complex_t state_{1.0f, 0.0f};
    complex_t lanePowers_[kLanes] = {{1.0f, 0.0f}};  // (cos jt, -sin jt)
    complex_t laneStep_{0.0f, 0.0f};                 // (cos 32t, -sin 32t)
};
