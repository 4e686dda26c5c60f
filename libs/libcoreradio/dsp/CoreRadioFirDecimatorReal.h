#pragma once

#include <cstdint>
#include <vector>

#include "dsp/CoreRadioFirDecimCascade.h"
#include "threading/CoreRadioBuffer.h"

// A cascade of identical real half-band stages (63 taps, cut-off at a quarter of each stage's
// input rate), each halving the rate. With no stages it passes blocks unchanged.
class CoreRadioFirDecimatorReal {
public:
    static constexpr uint32_t kTapsPerStage = 63;
    static constexpr uint32_t kMaxStages = CoreRadioFirDecimCascade<float>::kMaxStages;

    CoreRadioFirDecimatorReal();
    ~CoreRadioFirDecimatorReal();

    CoreRadioFirDecimatorReal(const CoreRadioFirDecimatorReal&) = delete;
    CoreRadioFirDecimatorReal& operator=(const CoreRadioFirDecimatorReal&) = delete;

    // Replaces every stage by `stages` new ones with empty histories (at most kMaxStages; more
    // are refused and leave the cascade empty, returning false).
    bool Configure(uint32_t stages, double inputRate);

    // Runs the stages in order over the block in place and returns the output count
    // (count >> stages, halved stage by stage). count 0: the whole block.
    uint64_t Execute(CoreRadioBuffer<float>& block, uint32_t count = 0) {
        return cascade_.Execute(block, count);
    }

    uint32_t GetStageCount() const { return cascade_.GetStageCount(); }
    double GetInputRate() const { return cascade_.GetInputRate(); }
    double GetOutputRate() const { return cascade_.GetOutputRate(); }

    // The coefficients every stage uses.
    static std::vector<float> StageCoefficients(uint32_t taps, double relativeCutoff);

private:
    CoreRadioFirDecimCascade<float> cascade_;
};
