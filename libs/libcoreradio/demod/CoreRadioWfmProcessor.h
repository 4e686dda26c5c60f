#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "demod/CoreRadioAlignedBlock.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFirDecimatorReal.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "dsp/CoreRadioPhaseRotor.h"
#include "dsp/CoreRadioRealInputFastConvolutionFilter.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "dsp/CoreRadioWfmDemphasisFilter.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

class CoreRadioRdsProcessor;

// Broadcast wide FM, mono and stereo, for one receiver.
//
// How the receiver drives it, all on its worker thread: Configure(channel rate) whenever WFM is
// selected or the rate changes; per block ExecuteSelectionFilter(filter, block), then
// n = Execute(block, left, right, stereo), which turns count channel samples into n audio samples
// at the WFM audio rate fs / 2^b (GetWfmAudioRate, GetAudioDecimationStages): left (mono when
// stereo comes back false) and, in stereo, right. The decimators use every sample: the few (fewer
// than 2^b) that do not fill a whole decimation step at the end of a block are kept for the next
// one, so n is count >> b or one more, and over a stream exactly the samples in / 2^b. Control threads call
// the setters, Reset, ResetRds and SetIsRbdsStandard at any time.
//
// Inside: the discriminator output (the multiplex signal, at the channel rate) goes to the
// multiplex tap and, when RDS decoding is on, to the RDS processor on its own thread. Stereo
// locks a second-order loop onto the 19 kHz pilot (taken from the band-limited analytic multiplex
// through a 40 Hz band-pass), regenerates the 38 kHz carrier from the doubled pilot phase and
// demodulates the difference signal with the phase the loop held for each sample. Stereo is
// reported while the loop's lock metric (running mean of the squared phase error, time constant
// 0.5 s, restarted from 0 by every reset and judged by the mean of the errors it has seen so far)
// stays below 0.1; otherwise, and with stereo disabled, the mono path runs. Both paths end in a 201-tap
// band-pass from the low to the high cut and the 50 us / 75 us de-emphasis.
//
// Settings and requests from control threads are atomic: the setters raise rebuild flags, and
// Reset (also called by SetEnableStereo and SetRdsDecodingEnable) raises a request; the worker
// applies both at the start of its next Execute, so the pilot loop and the filters are only ever
// touched by the worker.
class CoreRadioWfmProcessor {
public:
    using SelectionFilterTap = std::function<void(CoreRadioBuffer<complex_t>&)>;
    using MultiplexTap = std::function<void(CoreRadioBuffer<float>&)>;
    using RdsConstellationFunction = std::function<void(CoreRadioBuffer<complex_t>& points, uint32_t count)>;
    using RdsUpdateFunction = std::function<void(CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                                                 std::string ps, std::string rt, std::string pty, bool flag)>;

    static constexpr uint32_t kDefaultBandwidth = 192000;
    static constexpr uint32_t kDefaultLowCut = 30;
    static constexpr uint32_t kDefaultHighCut = 15000;
    static constexpr uint32_t kAudioFilterTaps = 201;
    static constexpr uint32_t kAnalyticFilterTaps = 2049;
    static constexpr double kAnalyticCutoffHz = 30000.0;
    static constexpr double kAnalyticShiftHz = 30000.5;
    static constexpr double kMinAudioRate = 36000.0;
    static constexpr double kPilotHz = 19000.0;
    static constexpr float kPilotBandwidthHz = 40.0f;
    static constexpr float kPilotNotchBandwidthHz = 100.0f;
    static constexpr double kPilotRangeHz = 20.0;
    static constexpr double kPilotLoopNaturalHz = 10.0;
    static constexpr double kPilotLoopDamping = 0.707;
    static constexpr double kLockTimeConstantSeconds = 0.5;
    static constexpr double kLockThreshold = 0.1;
    // Highest channel rate Configure accepts.
    static constexpr double kMaxSampleRate = 20e6;

    CoreRadioWfmProcessor();
    ~CoreRadioWfmProcessor();

    CoreRadioWfmProcessor(const CoreRadioWfmProcessor&) = delete;
    CoreRadioWfmProcessor& operator=(const CoreRadioWfmProcessor&) = delete;

    // Worker thread. Sets the channel rate fs and the decimation b (the largest value for which
    // fs / 2^b stays at or above 36000 Hz, at least 1), makes the decimators, filters, pilot loop
    // and notches, and restarts the RDS processor. A rate that is not finite, positive and at most
    // kMaxSampleRate is refused (false) and nothing changes.
    bool Configure(double fs);

    // Worker thread. Demodulates one block; writes n samples to left and, in stereo, to right;
    // sets stereo and returns n = (k + count) >> b, k the samples carried from the last block of
    // the same path (mono or stereo), so at most (count >> b) + 1: left and right should hold that
    // many. When they hold fewer only what fits is written and that count is returned. Before the
    // first Configure nothing is produced (0, mono).
    uint32_t Execute(CoreRadioBuffer<complex_t>& iq, CoreRadioBuffer<float>& left,
                     CoreRadioBuffer<float>& right, bool& stereo);
    // Worker thread. The receiver's selection filter over the block in place, then the
    // selection-filter tap under the tap mutex.
    void ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter, CoreRadioBuffer<complex_t>& iq);

    // Requests a pilot-loop reset (unlocked, lock metric 0, phase 0, nominal frequency) at the
    // start of the next Execute, and resets the RDS chain (itself a request).
    void Reset();
    void ResetRds();
    void SetIsRbdsStandard(bool rbds);
    // Each: with a new value, store it and Reset.
    void SetRdsDecodingEnable(bool enable);
    void SetEnableStereo(bool enable);
    // Stored only (the receiver's selection filter carries the channel bandwidth).
    void SetBandwidth(uint32_t hz);
    // 0 (off), 50 or 75 us; other values are ignored.
    void SetDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant tc);
    // Audio band edges, applied at the next Execute. The two cuts are never stored equal (that
    // would leave the band-pass without a pass band): a cut equal to the other one is moved 1 Hz
    // away from it. A low cut above the high cut gives the same band as the swapped pair.
    void SetLowCutFrequency(uint32_t hz);
    void SetHighCutFrequency(uint32_t hz);

    // Hooks, each called under a mutex of the processor (the selection-filter and multiplex taps
    // under the tap mutex, the RDS functions under one of their own); may be installed at any time.
    void SetSelectionFilterTap(SelectionFilterTap tap);
    // Every block's multiplex samples at the channel rate, before any filtering (worker thread).
    void SetMultiplexTap(MultiplexTap tap);
    // RDS results (RDS thread).
    void SetRdsConstellationFunction(RdsConstellationFunction function);
    void SetRdsUpdateFunction(RdsUpdateFunction function);
    std::mutex& GetTapMutex() { return tapMutex_; }

    double GetInputRate() const { return inputRate_; }
    double GetWfmAudioRate() const { return audioRate_; }
    uint32_t GetAudioDecimationStages() const { return stages_; }
    bool GetEnableStereo() const { return stereoEnabled_.load(std::memory_order_acquire); }
    bool GetRdsDecodingEnable() const { return rdsEnabled_.load(std::memory_order_acquire); }
    uint32_t GetBandwidth() const { return bandwidth_.load(std::memory_order_acquire); }
    CoreRadioWfmDemphasisFilter::TimeConstant GetDeemphasisMode() const {
        return static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(
            deemphasis_.load(std::memory_order_acquire));
    }
    uint32_t GetLowCutFrequency() const { return lowCut_.load(std::memory_order_acquire); }
    uint32_t GetHighCutFrequency() const { return highCut_.load(std::memory_order_acquire); }
    bool IsRebuildPending() const { return rebuildAny_.load(std::memory_order_acquire); }
    bool IsResetPending() const { return resetRequest_.load(std::memory_order_acquire); }

    // Pilot loop state, for the worker thread (or tests once it is idle).
    bool IsPilotLocked() const { return loop_.locked; }
    double GetLockMetric() const { return loop_.metric; }
    // The loop's pilot frequency estimate in Hz.
    double GetPilotFrequencyHz() const;
    double GetPilotLoopFrequency() const { return loop_.frequency; }  // radians per sample
    double GetPilotLoopUpperLimit() const { return loop_.upperLimit; }
    double GetPilotLoopLowerLimit() const { return loop_.lowerLimit; }
    CoreRadioRdsProcessor* GetRdsProcessor() { return rds_.get(); }

private:
    struct PilotLoop {
        double rate = 0.0;
        double phase = 0.0;
        double frequency = 0.0;  // radians per sample, negative
        double nominal = kPilotHz;
        double upperLimit = 0.0;
        double lowerLimit = 0.0;
        double alpha = 0.0;
        double beta = 0.0;
        double range = kPilotRangeHz;
        double metric = 0.0;
        double weight = 0.0;  // 1 - (1 - c)^N after N samples since the last reset
        double lockCoefficient = 0.0;
        double lockTimeConstant = kLockTimeConstantSeconds;
        double damping = kPilotLoopDamping;
        double naturalFrequency = kPilotLoopNaturalHz;
        bool locked = false;
    };

    void ConfigureAudioFilter();
    void ConfigureDeemphasis();
    void ConfigurePilotLoop();
    void ResetPilotLoop();
    void ApplyRequests();
    bool EnsureBlocks(uint64_t count);
    // Stereo front end over count samples: analytic filter, pilot band-pass, loop, which also
    // writes the block's samples of the stereo sum and difference paths. Returns locked.
    bool RunPilotLoop(uint64_t count);
    uint32_t DecodeStereo(uint64_t count, CoreRadioBuffer<float>& left, CoreRadioBuffer<float>& right);
    uint32_t DecodeMono(uint64_t count, CoreRadioBuffer<float>& left);
    // Puts the carried samples in front of the count new ones (prepend: move the block up first;
    // otherwise the caller has written them there), keeps the samples beyond the last whole
    // decimation step as the new carry and returns the number to decimate.
    uint64_t JoinCarry(std::vector<float>& carry, float* block, uint64_t count, bool prepend);

    std::mutex tapMutex_;
    SelectionFilterTap selectionFilterTap_;
    CoreRadioFmDemodulator discriminator_{0.5f};
    CoreRadioAlignedBlock<float> multiplex_;
    CoreRadioAlignedBlock<complex_t> pilot_;
    CoreRadioAlignedBlock<complex_t> analytic_;
    CoreRadioAlignedBlock<float> sum_;
    CoreRadioAlignedBlock<float> difference_;
    // Samples at the channel rate that did not fill a whole decimation step at the end of the last
    // block of each path (fewer than 2^b), the next block's first samples.
    std::vector<float> monoCarry_;
    std::vector<float> sumCarry_;
    std::vector<float> differenceCarry_;
    CoreRadioFirDecimatorReal monoDecimator_;
    CoreRadioFirFilterReal monoAudioFilter_;
    CoreRadioFirDecimatorReal sumDecimator_;
    CoreRadioFirDecimatorReal differenceDecimator_;
    CoreRadioFirFilterReal sumAudioFilter_;
    CoreRadioFirFilterReal differenceAudioFilter_;
    CoreRadioWfmDemphasisFilter leftDeemphasis_;
    CoreRadioWfmDemphasisFilter rightDeemphasis_;
    CoreRadioSecondOrderSection pilotBandPassRe_;
    CoreRadioSecondOrderSection pilotBandPassIm_;
    CoreRadioRealInputFastConvolutionFilter analyticFilter_;
    PilotLoop loop_;
    // The pilot loop's span (samples whose phasors and errors are worked out together), and the
    // weights its lock metric gives the squared errors of a whole span (set with the loop).
    static constexpr uint32_t kLoopSpan = CoreRadioPhaseRotor::kMaxSpan;
    double spanWeights_[kLoopSpan] = {};
    double spanDecay_ = 1.0;
    CoreRadioSecondOrderSection monoPilotNotch_;
    CoreRadioSecondOrderSection analyticNotchRe_;
    CoreRadioSecondOrderSection analyticNotchIm_;
    MultiplexTap multiplexTap_;
    std::mutex rdsHookMutex_;
    RdsConstellationFunction rdsConstellationFunction_;
    RdsUpdateFunction rdsUpdateFunction_;
    std::unique_ptr<CoreRadioRdsProcessor> rds_;

    double inputRate_ = 0.0;
    double audioRate_ = 0.0;
    std::atomic<bool> stereoEnabled_{true};
    std::atomic<uint32_t> bandwidth_{kDefaultBandwidth};
    uint32_t stages_ = 0;
    std::atomic<bool> rebuildAny_{true};
    std::atomic<bool> rebuildAudioFilter_{true};
    std::atomic<bool> rebuildDeemphasis_{true};
    std::atomic<bool> rebuildBandwidth_{true};
    std::atomic<bool> resetRequest_{false};
    std::atomic<bool> rdsEnabled_{false};
    std::atomic<int32_t> deemphasis_{CoreRadioWfmDemphasisFilter::TimeConstant50us};
    std::atomic<uint32_t> lowCut_{kDefaultLowCut};
    std::atomic<uint32_t> highCut_{kDefaultHighCut};
};
