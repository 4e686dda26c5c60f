/*
 * Cuts a band out of a complex stream by shifting it to zero, high-passing both parts and shifting
 * back. Configure must run before Process for the sections and oscillator to match the channel;
 * their state then carries over from block to block.
 */
#include "dsp/CoreRadioNotchFilter.h"

bool CoreRadioNotchFilter::Configure(double sampleRate, uint32_t bandwidth, int32_t offset) {
    sampleRate_ = sampleRate;
    bandwidth_ = bandwidth;
    offset_ = offset;
    nco_.Configure(sampleRate, offset);
    const float corner = static_cast<float>(bandwidth / 2);
    bool designed = true;
    for (auto& [i, q] : sections_) {
        i = CoreRadioSecondOrderSection{};
        q = CoreRadioSecondOrderSection{};
        // The design call stands before && so that it still runs after an earlier section has
        // failed.
        designed = i.DesignNotchHighPass(sampleRate, corner) && designed;
        q.DesignNotchHighPass(sampleRate, corner);
    }
    return designed;
}

void CoreRadioNotchFilter::Process(complex_t* data, uint32_t count) {
    if (data == nullptr || count == 0) {
        return;
    }
    if (oscillator_.size() < count) {
        oscillator_.resize(count);
    }
    complex_t* osc = oscillator_.data();
    nco_.StepNco(osc, count);
    for (uint32_t k = 0; k < count; ++k) {
        const complex_t x = data[k];
        const complex_t o = osc[k];
        data[k] = {x.re * o.re - x.im * o.im, x.im * o.re + x.re * o.im};
    }
    // Samples are read as interleaved floats: stride 2 from values gives the real parts, from
    // values + 1 the imaginary ones.
    float* values = &data[0].re;
    for (auto& [i, q] : sections_) {
        i.Execute(values, count, 2);
        q.Execute(values + 1, count, 2);
    }
    // Reuses the oscillator values of the first loop, so the two phase turns cancel sample by
    // sample.
    for (uint32_t k = 0; k < count; ++k) {
        const complex_t x = data[k];
        const complex_t o = osc[k];
        // x times conj(o)
        data[k] = {x.re * o.re + x.im * o.im, x.im * o.re - x.re * o.im};
    }
}
