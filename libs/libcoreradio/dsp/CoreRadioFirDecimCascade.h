#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/CoreRadioFirDecim.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// A cascade of FIR decimation stages over real (float) or complex (complex_t) samples, each
// halving the rate, all with the same real coefficients. Stages keep their histories between
// blocks until the next Configure. With no stages it passes blocks unchanged.
//
// Not thread-safe: configure and run it on one thread.
template <typename T>
class CoreRadioFirDecimCascade {
public:
    static constexpr uint32_t kMaxStages = 16;

    // Frees the existing stages and builds `stages` new ones with coefficients h and empty
    // histories. Returns false and leaves the cascade empty when there are more than kMaxStages
    // stages or a stage refuses h (no stages never look at h).
    bool Configure(double inputRate, uint32_t stages, const std::vector<float>& h);

    // Runs the stages in order over the first count samples of the block in place (count 0: the
    // whole block, never more than it holds) and returns the number of samples left: count halved
    // once per stage. The block's length field is not changed.
    uint64_t Execute(CoreRadioBuffer<T>& block, uint64_t count = 0);
    // The same from n samples of in to out, which needs room for n samples (the first stage
    // writes its outputs there, the others decimate them in place). out may be in itself.
    uint64_t Execute(const T* in, uint64_t n, T* out);

    uint32_t GetStageCount() const { return static_cast<uint32_t>(stages_.size()); }
    double GetInputRate() const { return inputRate_; }
    // The input rate halved once per stage.
    double GetOutputRate() const;
    const CoreRadioFirDecim<T>& GetStage(uint32_t index) const { return *stages_.at(index); }

private:
    std::vector<std::unique_ptr<CoreRadioFirDecim<T>>> stages_;
    double inputRate_ = 0.0;
};

extern template class CoreRadioFirDecimCascade<float>;
extern template class CoreRadioFirDecimCascade<complex_t>;
