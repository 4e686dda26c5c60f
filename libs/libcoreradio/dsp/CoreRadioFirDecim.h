#pragma once

#include <cstdint>
#include <vector>

#include "dsp/CoreRadioFirLine.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// One FIR decimation stage with factor 2, for real (float) or complex (complex_t) samples with
// real coefficients. Only the kept outputs are computed: of each input pair the first sample is
// stored and filtered, the second only stored. Without coefficients it passes blocks unchanged
// (and returns their full count).
template <typename T>
class CoreRadioFirDecim {
public:
    static constexpr uint32_t kDecimation = 2;

    // Loads coefficients as CoreRadioFirFilterReal::SetCoefficients does.
    bool SetCoefficients(const float* h, uint32_t count) { return line_.SetTaps(h, count); }
    bool SetCoefficients(const std::vector<float>& h) {
        return SetCoefficients(h.data(), static_cast<uint32_t>(h.size()));
    }

    // Decimates n samples of data in place and returns the output count n / 2; with n odd the
    // last sample is not consumed.
    uint64_t Execute(T* data, uint64_t n);
    // The same over count samples of a block (count 0: the whole block; never more than it holds).
    // The block's length field is not changed.
    uint64_t Execute(CoreRadioBuffer<T>& block, uint32_t count = 0);

    void ClearHistory() { line_.ClearHistory(); }
    uint32_t GetTapCount() const { return line_.GetTapCount(); }
    const CoreRadioFirLine<T>& GetLine() const { return line_; }

private:
    CoreRadioFirLine<T> line_;
};

extern template class CoreRadioFirDecim<float>;
extern template class CoreRadioFirDecim<complex_t>;
