#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// One second-order IIR section (direct form I) over one real channel: notch, high-pass or
// band-pass. A complex signal is filtered by two sections with identical settings, one over the
// real parts and one over the imaginary parts (stride 2 over interleaved samples).
//
// Designs never let a non-finite or unstable coefficient in: a rate that is not positive and
// finite is refused (the section keeps its previous design and returns false); a centre or corner
// frequency outside (0, fs/2) and a bandwidth that is not positive are clamped into range (the
// design returns false to say so, but the section is designed and usable). Should a non-finite
// sample reach the section anyway, its state is cleared at the end of that block so that later
// blocks are filtered normally again.
struct CoreRadioSecondOrderSection {
    enum Kind : int32_t {
        KindNone = 0,
        KindNotch = 1,
        KindHighPass = 3,
        KindBandPass = 4,
        KindNotchHighPass = 5,  // the high-pass section of the channel notch filters
    };

    // Highest centre or corner frequency a design uses, as a fraction of the rate.
    static constexpr double kMaxFrequencyFraction = 0.49;
    // Lowest centre or corner frequency a design uses, as a fraction of the rate (4.8 Hz at
    // 48 kHz). Closer to zero the poles come so near z = 1 that single-precision coefficients can
    // no longer keep them inside the unit circle.
    static constexpr double kMinFrequencyFraction = 1e-4;
    // Lowest bandwidth a design uses, as a fraction of the rate.
    static constexpr double kMinBandwidthFraction = 1e-5;
    // Q of the notch filters' high-pass sections.
    static constexpr float kNotchHighPassQ = 1.02f;

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    int32_t kind = KindNone;
    double sampleRate = 0.0;
    float frequency = 0.0f;  // centre or corner, Hz
    float bandwidth = 0.0f;  // Hz (notch high-pass: its Q)

    // Band-pass with peak gain Q = f0 / bw at f0 (constant skirt gain).
    bool DesignBandPass(double fs, float f0, float bw);
    // Notch at f0, -3 dB bandwidth bw.
    bool DesignNotch(double fs, float f0, float bw);
    // High-pass with corner f0 and Q = f0 / width. A design with the same rate, corner and width
    // as the current high-pass design keeps coefficients and state.
    bool DesignHighPass(double fs, float f0, float width);
    // High-pass with corner fc and Q 1.02 from the bilinear transform (pre-warped with tan), as the
    // channel notch filters use three of them.
    bool DesignNotchHighPass(double fs, float corner);

    void ClearState() { x1 = x2 = y1 = y2 = 0.0f; }
    bool IsDesigned() const { return kind != KindNone; }

    // The term of the last output comes last: everything before it is known a sample early, so
    // the recursion waits for one multiplication and one subtraction per sample, not for the
    // whole sum. Execute and ExecutePair sum in the same order.
    float Step(float x) {
        const float y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Filters count values in place, reading every stride-th float (stride 2 with an offset of
    // 0 or 1 runs over the real or imaginary parts of interleaved complex samples). A section
    // that was never designed passes the values unchanged.
    void Execute(float* data, uint64_t count, uint32_t stride = 1);
    // re runs over the real parts and im over the imaginary parts of count complex samples, as
    // re.Execute(&data[0].re, count, 2) and im.Execute(&data[0].im, count, 2) would, but in one
    // loop: the two recursions are independent and overlap in the processor.
    static void ExecutePair(CoreRadioSecondOrderSection& re, CoreRadioSecondOrderSection& im, complex_t* data,
                            uint64_t count);
    // The same from in into out (in == out allowed), which saves the copy of a block whose input
    // is still needed.
    static void ExecutePair(CoreRadioSecondOrderSection& re, CoreRadioSecondOrderSection& im,
                            const complex_t* in, complex_t* out, uint64_t count);
    // ExecutePair from in into out, and third over the real parts of in in place, as
    // third.Execute(&in[0].re, count, 2) after the pair would: three independent recursions in one
    // loop. in and out may not overlap.
    static void ExecutePairAndReal(CoreRadioSecondOrderSection& re, CoreRadioSecondOrderSection& im,
                                   complex_t* in, complex_t* out, CoreRadioSecondOrderSection& third,
                                   uint64_t count);

private:
    // Keeps a run's last inputs and outputs as the state for the next one; a state that is no
    // longer finite (a NaN or infinity came in) is cleared, so that the section recovers.
    void StoreState(float inputLast, float inputBefore, float outputLast, float outputBefore);
    // Clamps into the design's range; false when anything had to change. fs must be valid.
    static bool ClampFrequency(double fs, float& f);
    static bool ClampBandwidth(double fs, float& bw);
};
