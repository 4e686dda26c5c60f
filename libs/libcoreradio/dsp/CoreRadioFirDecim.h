#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// One FIR decimation stage with factor 2, for real (float) or complex (complex_t) samples with
// real coefficients. Only the kept outputs are computed: each output is the filtered value at the
// first sample of its input pair. The outputs are summed several at a time over the stored history
// followed by the block (the block itself is read in place, not copied behind the history). Without
// coefficients it passes blocks unchanged (and returns their full count).
//
// A half-band filter (4k + 3 taps, symmetric about its centre, every second tap from the centre
// zero) is recognised when it is loaded and runs on its two phases: the taps that meet the
// even-numbered samples are summed as one plain FIR filter over those samples, the centre tap
// meets a single odd-numbered sample, and the zero taps cost nothing.
template <typename T>
class CoreRadioFirDecim {
public:
    static constexpr uint32_t kDecimation = 2;
    static constexpr uint32_t kMaxTaps = 1u << 20;

    // Loads the coefficients h[0 .. count-1] (output y(n) = sum h[j] x(n - j)). With the same tap
    // count as before only the coefficients change and the history is kept; otherwise the history
    // is dimensioned anew and zeroed. Returns false (and changes nothing) for a count of 0, a
    // count above kMaxTaps, a null pointer or a non-finite coefficient.
    bool SetCoefficients(const float* h, uint32_t count);
    bool SetCoefficients(const std::vector<float>& h) {
        return SetCoefficients(h.data(), static_cast<uint32_t>(h.size()));
    }

    // Decimates n samples of data in place and returns the output count n / 2; with n odd the
    // last sample is not consumed.
    uint64_t Execute(T* data, uint64_t n) { return Execute(data, n, data); }
    // The same from in to out (n / 2 samples); out may be in itself. Without coefficients the
    // samples are copied over unchanged and n is returned.
    uint64_t Execute(const T* in, uint64_t n, T* out);
    // The same over count samples of a block (count 0: the whole block; never more than it holds).
    // The block's length field is not changed.
    uint64_t Execute(CoreRadioBuffer<T>& block, uint32_t count = 0);

    void ClearHistory();
    uint32_t GetTapCount() const { return taps_; }
    // Coefficient h[j] in design order.
    float GetTap(uint32_t j) const { return working_[(taps_ - 1 - j) * kLanesPerTap]; }
    // True when the loaded coefficients run as a half-band filter (see above).
    bool IsHalfBand() const { return halfBand_; }

private:
    // Floats of working coefficients per tap: 2 for complex samples (each coefficient twice, so
    // that the interleaved samples are summed as one float array). (For T = float clang-tidy sees
    // sizeof(T) / sizeof(T), which is meant.)
    static constexpr uint32_t kLanesPerTap = sizeof(T) / sizeof(float);  // NOLINT(bugprone-sizeof-expression)

    // Writes the given number of outputs into out, output m summed over x[2m ... 2m + taps - 1].
    void Decimate(const T* x, uint64_t outputs, T* out) const;

    // Coefficients reversed, so that an output is a plain sum over its oldest-first samples.
    std::vector<float> working_;
    // The last taps - 1 consumed samples, then room for the start of the block being decimated
    // (all of it when the block is shorter than the history); it grows to the largest size needed
    // and is reused from then on (only its first taps - 1 entries are kept between blocks).
    std::vector<T> line_;
    uint32_t taps_ = 0;

    // Half-band form: the non-zero taps that meet the even-numbered samples (in working order,
    // paired like working_), the centre tap, and the two phases of the line. evenLine_ holds the
    // last (taps - 1) / 2 even-numbered samples, then the block's; oddLine_ the odd-numbered
    // samples from the one the centre tap meets for the first output on.
    uint64_t ExecuteHalfBand(const T* in, uint64_t outputs, T* out);
    bool halfBand_ = false;
    std::vector<float> evenTaps_;
    float centreTap_ = 0.0f;
    std::vector<T> evenLine_;
    std::vector<T> oddLine_;
    uint32_t evenHistory_ = 0;
    uint32_t oddHistory_ = 0;
};

extern template class CoreRadioFirDecim<float>;
extern template class CoreRadioFirDecim<complex_t>;
