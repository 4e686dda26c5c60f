#include "demod/CoreRadioWfmProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioFastAtan2Avx2.h"
#include "dsp/CoreRadioFilterDesign.h"
#include "dsp/CoreRadioLoopSpan.h"
#include "dsp/CoreRadioPhaseRotor.h"
#include "rds/CoreRadioRdsProcessor.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool IsValidTimeConstant(int32_t tc) {
    return tc == CoreRadioWfmDemphasisFilter::TimeConstantDisabled ||
           tc == CoreRadioWfmDemphasisFilter::TimeConstant50us ||
           tc == CoreRadioWfmDemphasisFilter::TimeConstant75us;
}

// The pilot loop's state that carries from block to block, and its settings.
struct PilotLoopState {
    double theta;
    double omega;
    double metric;
};
struct PilotLoopParams {
    double alpha;
    double beta;
    double lockCoefficient;
    double lowerLimit;
    double upperLimit;
    const double* spanWeights;  // CoreRadioPhaseRotor::kMaxSpan of them
    double spanDecay;
};

// The stereo paths' inputs of a block, which the loop writes as it regenerates the carrier: the
// notched band-limited multiplex (the real parts of the analytic block) and the difference
// signal demodulated with it. Used only when the block ends locked.
struct StereoPaths {
    const complex_t* analytic;
    float* sum;
    float* difference;
};

// The phase detector and the stereo paths of one span of the pilot loop. Phase of p e^(j theta):
// theta is the loop's estimate of minus the pilot's phase at each sample, so the doubled phase
// regenerates the 38 kHz carrier sin(2 theta) for that very sample, and the difference signal is
// 2 r sin(2 theta) of the notched multiplex r (the real part of the analytic sample). The phasors
// come as floats (CoreRadioPhaseRotor::FillFloat): their angles are within 1e-6 rad of the
// loop's phase, a tenth of the arctangent's own error, and eight samples go through each vector
// instead of four. Only the loop's state needs double precision. An error that is not a number
// (a non-finite sample) is written as 0.
using SpanDetector = void (*)(const complex_t*, const float*, const float*, const complex_t*, uint32_t,
                              double*, float*, float*);

inline __attribute__((always_inline)) void DetectSamples(const complex_t* in, const float* cosines,
                                                         const float* sines, const complex_t* analytic,
                                                         uint32_t m, double* errors, float* sum,
                                                         float* difference) {
    for (uint32_t k = 0; k < m; ++k) {
        const float cf = cosines[k];
        const float sf = sines[k];
        const float zr = in[k].re * cf - in[k].im * sf;
        const float zi = in[k].re * sf + in[k].im * cf;
        const float e = CoreRadioFastAtan2(zi, zr);
        errors[k] = e == e ? static_cast<double>(e) : 0.0;
        const float carrier = 2.0f * sf * cf;
        sum[k] = analytic[k].re;
        difference[k] = 2.0f * analytic[k].re * carrier;
    }
}

void DetectSpanPlain(const complex_t* in, const float* cosines, const float* sines, const complex_t* analytic,
                     uint32_t m, double* errors, float* sum, float* difference) {
    DetectSamples(in, cosines, sines, analytic, m, errors, sum, difference);
}

// Swaps the middle pairs of eight floats (0, 1, 4, 5, 2, 3, 6, 7): the order in which the in-lane
// shuffles of interleaved complex samples leave their parts. Swapped twice they are back.
__attribute__((target("avx2,fma"))) inline __m256 SwapMiddlePairs(__m256 v) {
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8));
}

// The same, eight samples at a time.
__attribute__((target("avx2,fma"))) void DetectSpanAvx2(const complex_t* in, const float* cosines,
                                                        const float* sines, const complex_t* analytic,
                                                        uint32_t m, double* errors, float* sum,
                                                        float* difference) {
    const __m256 two = _mm256_set1_ps(2.0f);
    const float* x = reinterpret_cast<const float*>(in);
    const float* a = reinterpret_cast<const float*>(analytic);
    uint32_t k = 0;
    for (; k + 8 <= m; k += 8) {
        const __m256 x0 = _mm256_loadu_ps(x + 2 * k);
        const __m256 x1 = _mm256_loadu_ps(x + 2 * k + 8);
        const __m256 pr = _mm256_shuffle_ps(x0, x1, 0x88);
        const __m256 pim = _mm256_shuffle_ps(x0, x1, 0xDD);
        const __m256 c = SwapMiddlePairs(_mm256_loadu_ps(cosines + k));
        const __m256 s = SwapMiddlePairs(_mm256_loadu_ps(sines + k));
        const __m256 zr = _mm256_fmsub_ps(pr, c, _mm256_mul_ps(pim, s));
        const __m256 zi = _mm256_fmadd_ps(pr, s, _mm256_mul_ps(pim, c));

        __m256 e = CoreRadioFastAtan2Avx2(zi, zr);
        e = _mm256_and_ps(e, _mm256_cmp_ps(e, e, _CMP_ORD_Q));
        // Back to sample order for the doubles.
        e = SwapMiddlePairs(e);
        _mm256_storeu_pd(errors + k, _mm256_cvtps_pd(_mm256_castps256_ps128(e)));
        _mm256_storeu_pd(errors + k + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)));

        const __m256 a0 = _mm256_loadu_ps(a + 2 * k);
        const __m256 a1 = _mm256_loadu_ps(a + 2 * k + 8);
        const __m256 r = _mm256_shuffle_ps(a0, a1, 0x88);
        const __m256 carrier = _mm256_mul_ps(_mm256_mul_ps(two, s), c);
        const __m256 d = _mm256_mul_ps(_mm256_mul_ps(two, r), carrier);
        _mm256_storeu_ps(sum + k, SwapMiddlePairs(r));
        _mm256_storeu_ps(difference + k, SwapMiddlePairs(d));
    }
    DetectSamples(in + k, cosines + k, sines + k, analytic + k, m - k, errors + k, sum + k, difference + k);
}

// Runs the loop over count pilot samples; with the regenerated 38 kHz carrier of each sample it
// writes that sample's sum and difference of the stereo paths (DetectSpan), so the carrier never
// goes through memory. The phasors and sums of a span have no chain from one sample to the next:
// the AVX2 form below is this code compiled for that target with the AVX2 detector.
template <SpanDetector DetectSpan>
inline __attribute__((always_inline)) void RunPilotLoopSpans(const complex_t* pilot, const StereoPaths& paths,
                                                             uint64_t count, const PilotLoopParams& p,
                                                             PilotLoopState& state) {
    double theta = state.theta;
    double omega = state.omega;
    double metric = state.metric;
    const double alpha = p.alpha;
    const double beta = p.beta;
    const double c = p.lockCoefficient;
    const double lower = p.lowerLimit;
    const double upper = p.upperLimit;
    // The loop holds its step for a span of samples and applies their errors at its end. The
    // loop's own corrections move the phase by alpha e per sample (about 4e-4 e at 250 kHz), so
    // holding them back for a span shifts the phase by far less than the errors themselves, while
    // the phase detector works on a whole span at once instead of one sample after the other.
    constexpr uint32_t kSpan = CoreRadioPhaseRotor::kMaxSpan;
    float cosines[kSpan];
    float sines[kSpan];
    double errors[kSpan];
    CoreRadioPhaseRotor rotor;
    rotor.Start(theta, omega);
    for (uint64_t k0 = 0; k0 < count; k0 += kSpan) {
        const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(kSpan, count - k0));
        rotor.FillFloat(omega, m, cosines, sines);
        DetectSpan(pilot + k0, cosines, sines, paths.analytic + k0, m, errors, paths.sum + k0,
                   paths.difference + k0);
        // The frequency stays in double precision: one step of the integrator (beta e, about
        // 6e-8 e at 250 kHz) is far below the resolution of a float near 0.48, so a float would
        // freeze it and leave a static phase error of up to 0.25 rad, which costs stereo
        // separation.
        const double held = omega;
        const double shift = CoreRadioLoopSpan::Apply(errors, m, alpha, beta, lower, upper, omega);
        if (m == kSpan) {
            // metric = c e^2 + (1 - c) metric per sample, summed over the span with the weights
            // c (1 - c)^(m - 1 - k) the later samples leave on each one.
            double parts[4] = {};
            for (uint32_t k = 0; k < kSpan; k += 4) {
                for (uint32_t l = 0; l < 4; ++l) {
                    parts[l] += p.spanWeights[k + l] * (errors[k + l] * errors[k + l]);
                }
            }
            metric = p.spanDecay * metric + ((parts[0] + parts[1]) + (parts[2] + parts[3]));
        } else {
            for (uint32_t k = 0; k < m; ++k) {
                metric = c * errors[k] * errors[k] + (1.0 - c) * metric;
            }
        }
        theta += held * m + shift;
        rotor.Turn(shift);
    }
    state.theta = theta;
    state.omega = omega;
    state.metric = metric;
}

__attribute__((target("avx2,fma"))) void RunPilotLoopAvx2(const complex_t* pilot, const StereoPaths& paths,
                                                          uint64_t count, const PilotLoopParams& p,
                                                          PilotLoopState& state) {
    RunPilotLoopSpans<DetectSpanAvx2>(pilot, paths, count, p, state);
}

void RunPilotLoopPlain(const complex_t* pilot, const StereoPaths& paths, uint64_t count,
                       const PilotLoopParams& p, PilotLoopState& state) {
    RunPilotLoopSpans<DetectSpanPlain>(pilot, paths, count, p, state);
}

using PilotLoopKernel = void (*)(const complex_t*, const StereoPaths&, uint64_t, const PilotLoopParams&,
                                 PilotLoopState&);

PilotLoopKernel ChoosePilotLoopKernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? RunPilotLoopAvx2
                                                                           : RunPilotLoopPlain;
}

}  // namespace

CoreRadioWfmProcessor::CoreRadioWfmProcessor() : rds_(std::make_unique<CoreRadioRdsProcessor>()) {
    rds_->SetUpdateFunction([this](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi, std::string ps,
                                   std::string rt, std::string pty, bool flag) {
        std::lock_guard<std::mutex> lock(rdsHookMutex_);
        if (rdsUpdateFunction_) {
            rdsUpdateFunction_(type, pi, std::move(ps), std::move(rt), std::move(pty), flag);
        }
    });
    rds_->SetConstellationFunction([this](CoreRadioBuffer<complex_t>& points, uint32_t count) {
        std::lock_guard<std::mutex> lock(rdsHookMutex_);
        if (rdsConstellationFunction_) {
            rdsConstellationFunction_(points, count);
        }
    });
}

CoreRadioWfmProcessor::~CoreRadioWfmProcessor() {
    // The RDS thread calls back into this object; it must be gone before anything else is.
    rds_->Stop();
    rds_.reset();
}

bool CoreRadioWfmProcessor::Configure(double fs) {
    if (!std::isfinite(fs) || fs <= 0.0 || fs > kMaxSampleRate) {
        return false;
    }
    inputRate_ = fs;
    uint32_t stages = 1;
    for (uint32_t b = 50; b >= 2; --b) {
        if (fs / std::ldexp(1.0, static_cast<int>(b)) >= kMinAudioRate) {
            stages = b;
            break;
        }
    }
    stages_ = stages;
    audioRate_ = fs / std::ldexp(1.0, static_cast<int>(stages));

    monoDecimator_.Configure(stages, fs);
    sumDecimator_.Configure(stages, fs);
    differenceDecimator_.Configure(stages, fs);
    // New decimators start a new stream: nothing is carried into it.
    const size_t step = size_t{1} << stages;
    for (std::vector<float>* carry : {&monoCarry_, &sumCarry_, &differenceCarry_}) {
        carry->clear();
        carry->reserve(step);
    }

    ConfigureAudioFilter();
    ConfigureDeemphasis();

    analyticFilter_.DesignBandPass(fs, kAnalyticFilterTaps, kAnalyticCutoffHz, kAnalyticShiftHz);

    pilotBandPassRe_.DesignBandPass(fs, static_cast<float>(kPilotHz), kPilotBandwidthHz);
    pilotBandPassIm_.DesignBandPass(fs, static_cast<float>(kPilotHz), kPilotBandwidthHz);

    ConfigurePilotLoop();

    monoPilotNotch_.DesignNotch(fs, static_cast<float>(kPilotHz), kPilotNotchBandwidthHz);
    analyticNotchRe_.DesignNotch(fs, static_cast<float>(kPilotHz), kPilotNotchBandwidthHz);
    analyticNotchIm_.DesignNotch(fs, static_cast<float>(kPilotHz), kPilotNotchBandwidthHz);

    // The RDS chain always sees the multiplex at the full channel rate.
    rds_->Stop();
    rds_->Configure(fs);
    rds_->Start();
    return true;
}

void CoreRadioWfmProcessor::ConfigureAudioFilter() {
    if (!(audioRate_ > 0.0)) {
        return;
    }
    double low = lowCut_.load(std::memory_order_acquire);
    double high = highCut_.load(std::memory_order_acquire);
    if (low == high) {
        high = low + 1.0;  // the setters keep them apart; two racing setters might not
    }
    std::vector<float> taps;
    if (!CoreRadioFilterDesign::BandPass(taps, kAudioFilterTaps, low, high, audioRate_)) {
        return;
    }
    monoAudioFilter_.SetCoefficients(taps);
    sumAudioFilter_.SetCoefficients(taps);
    differenceAudioFilter_.SetCoefficients(taps);
}

void CoreRadioWfmProcessor::ConfigureDeemphasis() {
    const auto tc =
        static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(deemphasis_.load(std::memory_order_acquire));
    leftDeemphasis_.Configure(tc, audioRate_);
    rightDeemphasis_.Configure(tc, audioRate_);
}

void CoreRadioWfmProcessor::ConfigurePilotLoop() {
    const double fs = inputRate_;
    loop_.rate = fs;
    loop_.nominal = kPilotHz;
    loop_.range = kPilotRangeHz;
    loop_.lowerLimit = -kTwoPi * (kPilotHz + kPilotRangeHz) / fs;
    loop_.upperLimit = -kTwoPi * (kPilotHz - kPilotRangeHz) / fs;
    const double wn = kTwoPi * loop_.naturalFrequency / fs;
    loop_.alpha = 2.0 * loop_.damping * wn;
    loop_.beta = (loop_.alpha * loop_.alpha) / (4.0 * loop_.damping * loop_.damping);
    loop_.lockCoefficient = 1.0 - std::exp(-1.0 / (loop_.lockTimeConstant * fs));
    const double keep = 1.0 - loop_.lockCoefficient;
    for (uint32_t k = 0; k < kLoopSpan; ++k) {
        spanWeights_[k] = loop_.lockCoefficient * std::pow(keep, static_cast<double>(kLoopSpan - 1 - k));
    }
    spanDecay_ = std::pow(keep, static_cast<double>(kLoopSpan));
    ResetPilotLoop();
}

void CoreRadioWfmProcessor::ResetPilotLoop() {
    loop_.locked = false;
    loop_.metric = 0.0;
    loop_.weight = 0.0;
    loop_.phase = 0.0;
    loop_.frequency = loop_.rate > 0.0 ? -kTwoPi * kPilotHz / loop_.rate : 0.0;
}

double CoreRadioWfmProcessor::GetPilotFrequencyHz() const {
    return loop_.rate > 0.0 ? -loop_.frequency * loop_.rate / kTwoPi : 0.0;
}

void CoreRadioWfmProcessor::Reset() {
    resetRequest_.store(true, std::memory_order_release);
    ResetRds();
}

void CoreRadioWfmProcessor::ResetRds() {
    rds_->Reset();
}

void CoreRadioWfmProcessor::SetIsRbdsStandard(bool rbds) {
    rds_->SetIsRbdsStandard(rbds);
}

void CoreRadioWfmProcessor::SetRdsDecodingEnable(bool enable) {
    if (rdsEnabled_.exchange(enable, std::memory_order_acq_rel) != enable) {
        Reset();
    }
}

void CoreRadioWfmProcessor::SetEnableStereo(bool enable) {
    if (stereoEnabled_.exchange(enable, std::memory_order_acq_rel) != enable) {
        Reset();
    }
}

void CoreRadioWfmProcessor::SetBandwidth(uint32_t hz) {
    if (bandwidth_.exchange(hz, std::memory_order_acq_rel) != hz) {
        rebuildBandwidth_.store(true, std::memory_order_release);
        rebuildAny_.store(true, std::memory_order_release);
    }
}

void CoreRadioWfmProcessor::SetDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant tc) {
    const auto value = static_cast<int32_t>(tc);
    if (!IsValidTimeConstant(value)) {
        return;
    }
    if (deemphasis_.exchange(value, std::memory_order_acq_rel) != value) {
        rebuildDeemphasis_.store(true, std::memory_order_release);
        rebuildAny_.store(true, std::memory_order_release);
    }
}

void CoreRadioWfmProcessor::SetLowCutFrequency(uint32_t hz) {
    const uint32_t high = highCut_.load(std::memory_order_acquire);
    if (hz == high) {
        hz = high > 0 ? high - 1 : 1;
    }
    if (lowCut_.exchange(hz, std::memory_order_acq_rel) != hz) {
        rebuildAudioFilter_.store(true, std::memory_order_release);
        rebuildAny_.store(true, std::memory_order_release);
    }
}

void CoreRadioWfmProcessor::SetHighCutFrequency(uint32_t hz) {
    const uint32_t low = lowCut_.load(std::memory_order_acquire);
    if (hz == low) {
        hz = low < UINT32_MAX ? low + 1 : low - 1;
    }
    if (highCut_.exchange(hz, std::memory_order_acq_rel) != hz) {
        rebuildAudioFilter_.store(true, std::memory_order_release);
        rebuildAny_.store(true, std::memory_order_release);
    }
}

void CoreRadioWfmProcessor::SetSelectionFilterTap(SelectionFilterTap tap) {
    std::lock_guard<std::mutex> lock(tapMutex_);
    selectionFilterTap_ = std::move(tap);
}

void CoreRadioWfmProcessor::SetMultiplexTap(MultiplexTap tap) {
    std::lock_guard<std::mutex> lock(tapMutex_);
    multiplexTap_ = std::move(tap);
}

void CoreRadioWfmProcessor::SetRdsConstellationFunction(RdsConstellationFunction function) {
    std::lock_guard<std::mutex> lock(rdsHookMutex_);
    rdsConstellationFunction_ = std::move(function);
}

void CoreRadioWfmProcessor::SetRdsUpdateFunction(RdsUpdateFunction function) {
    std::lock_guard<std::mutex> lock(rdsHookMutex_);
    rdsUpdateFunction_ = std::move(function);
}

void CoreRadioWfmProcessor::ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                                   CoreRadioBuffer<complex_t>& iq) {
    if (iq.data != nullptr && iq.length > 0) {
        filter.Execute(iq.data, iq.length);
    }
    std::lock_guard<std::mutex> lock(tapMutex_);
    if (selectionFilterTap_) {
        selectionFilterTap_(iq);
    }
}

void CoreRadioWfmProcessor::ApplyRequests() {
    if (resetRequest_.exchange(false, std::memory_order_acq_rel)) {
        ResetPilotLoop();
    }
    if (rebuildAny_.exchange(false, std::memory_order_acq_rel)) {
        rebuildBandwidth_.store(false, std::memory_order_release);
        if (rebuildAudioFilter_.exchange(false, std::memory_order_acq_rel)) {
            ConfigureAudioFilter();
        }
        if (rebuildDeemphasis_.exchange(false, std::memory_order_acq_rel)) {
            ConfigureDeemphasis();
        }
    }
}

bool CoreRadioWfmProcessor::EnsureBlocks(uint64_t count) {
    // The blocks that feed the decimators also take the samples carried from the last block.
    const uint64_t withCarry = count + (uint64_t{1} << stages_);
    return multiplex_.EnsureLength(withCarry) && pilot_.EnsureLength(count) &&
           analytic_.EnsureLength(count) && sum_.EnsureLength(withCarry) &&
           difference_.EnsureLength(withCarry);
}

uint64_t CoreRadioWfmProcessor::JoinCarry(std::vector<float>& carry, float* block, uint64_t count,
                                          bool prepend) {
    const uint64_t carried = carry.size();
    if (prepend) {
        std::memmove(block + carried, block, static_cast<size_t>(count) * sizeof(float));
        std::copy(carry.begin(), carry.end(), block);
    }
    const uint64_t total = carried + count;
    const uint64_t used = (total >> stages_) << stages_;
    carry.assign(block + used, block + total);
    return used;
}

bool CoreRadioWfmProcessor::RunPilotLoop(uint64_t count) {
    if (count == 0) {
        return loop_.locked;  // no samples, no new evidence
    }
    complex_t* analytic = analytic_.Data();
    const float* mpx = multiplex_.Data();
    if (analyticFilter_.IsReady()) {
        analyticFilter_.Execute(mpx, analytic, count);
    } else {
        for (uint64_t k = 0; k < count; ++k) {
            analytic[k] = {mpx[k], 0.0f};
        }
    }
    complex_t* pilot = pilot_.Data();
    // The stereo path's pilot notch runs with the band-pass, its recursion beside theirs; a block
    // that turns out not to be decoded in stereo gives its state back (the paths keep their own
    // histories, and only the stereo path reads the notched real parts).
    const CoreRadioSecondOrderSection notchBefore = analyticNotchRe_;
    CoreRadioSecondOrderSection::ExecutePairAndReal(pilotBandPassRe_, pilotBandPassIm_, analytic, pilot,
                                                    analyticNotchRe_, count);

    PilotLoopState state{loop_.phase, loop_.frequency, loop_.metric};
    const PilotLoopParams params{loop_.alpha,      loop_.beta,       loop_.lockCoefficient,
                                 loop_.lowerLimit, loop_.upperLimit, spanWeights_,
                                 spanDecay_};
    // The stereo paths' new samples go behind those carried from their last block.
    const StereoPaths paths{analytic, sum_.Data() + sumCarry_.size(),
                            difference_.Data() + differenceCarry_.size()};
    static const PilotLoopKernel kernel = ChoosePilotLoopKernel();
    kernel(pilot, paths, count, params, state);
    const double metric = state.metric;
    const double c = loop_.lockCoefficient;
    loop_.phase = std::fmod(state.theta, kTwoPi);
    loop_.frequency = state.omega;
    loop_.metric = metric;
    // The metric starts from 0 at every reset, so for its first fraction of a time constant it
    // reads far below the phase errors it has seen (after 50 ms only a tenth of them). Judge the
    // lock on the mean the metric stands for: divided by the weight its samples have gathered so
    // far, 1 - (1 - c)^N. Otherwise every retune of a station without a pilot would flash stereo.
    loop_.weight = 1.0 - (1.0 - loop_.weight) * std::pow(1.0 - c, static_cast<double>(count));
    loop_.locked = loop_.weight > 0.0 && metric / loop_.weight < kLockThreshold;
    if (!loop_.locked) {
        analyticNotchRe_ = notchBefore;
    }
    return loop_.locked;
}

uint32_t CoreRadioWfmProcessor::DecodeStereo(uint64_t count, CoreRadioBuffer<float>& left,
                                             CoreRadioBuffer<float>& right) {
    if (count == 0) {
        return 0;
    }
    // The pilot loop has written the block's sum and difference samples behind the room for
    // the samples carried from the last stereo block, which come first.
    float* sum = sum_.Data();
    float* difference = difference_.Data();
    std::copy(sumCarry_.begin(), sumCarry_.end(), sum);
    std::copy(differenceCarry_.begin(), differenceCarry_.end(), difference);
    const uint64_t used = JoinCarry(sumCarry_, sum, count, false);
    JoinCarry(differenceCarry_, difference, count, false);
    if (used == 0) {
        return 0;
    }
    CoreRadioBuffer<float> sumBlock = sum_.View(used);
    CoreRadioBuffer<float> differenceBlock = difference_.View(used);
    const uint64_t n = sumDecimator_.Execute(sumBlock, static_cast<uint32_t>(used));
    differenceDecimator_.Execute(differenceBlock, static_cast<uint32_t>(used));
    const uint64_t out = std::min({n, left.data ? left.length : 0, right.data ? right.length : 0});
    if (out == 0) {
        return 0;
    }
    sumAudioFilter_.Execute(sumBlock, static_cast<uint32_t>(out));
    differenceAudioFilter_.Execute(differenceBlock, static_cast<uint32_t>(out));
    for (uint64_t k = 0; k < out; ++k) {
        left.data[k] = 2.0f * (sum[k] + difference[k]);
        right.data[k] = 2.0f * (sum[k] - difference[k]);
    }
    if (GetDeemphasisMode() != CoreRadioWfmDemphasisFilter::TimeConstantDisabled) {
        leftDeemphasis_.ExecuteBeside(rightDeemphasis_, left.data, right.data, out);
    }
    return static_cast<uint32_t>(out);
}

uint32_t CoreRadioWfmProcessor::DecodeMono(uint64_t count, CoreRadioBuffer<float>& left) {
    if (count == 0) {
        return 0;
    }
    float* mpx = multiplex_.Data();
    monoPilotNotch_.Execute(mpx, count);
    // The samples carried from the last mono block come first.
    const uint64_t used = JoinCarry(monoCarry_, mpx, count, true);
    if (used == 0) {
        return 0;
    }
    CoreRadioBuffer<float> block = multiplex_.View(used);
    const uint64_t n = monoDecimator_.Execute(block, static_cast<uint32_t>(used));
    const uint64_t out = std::min<uint64_t>(n, left.data ? left.length : 0);
    if (out == 0) {
        return 0;
    }
    monoAudioFilter_.Execute(block, static_cast<uint32_t>(out));
    if (GetDeemphasisMode() != CoreRadioWfmDemphasisFilter::TimeConstantDisabled) {
        leftDeemphasis_.Execute(block, block, static_cast<uint32_t>(out));
    }
    std::copy(mpx, mpx + out, left.data);
    return static_cast<uint32_t>(out);
}

uint32_t CoreRadioWfmProcessor::Execute(CoreRadioBuffer<complex_t>& iq, CoreRadioBuffer<float>& left,
                                        CoreRadioBuffer<float>& right, bool& stereo) {
    stereo = false;
    if (!(inputRate_ > 0.0)) {
        return 0;
    }
    ApplyRequests();
    // Blocks are limited to what the 32-bit counts of the filters can take.
    const uint64_t count = iq.data == nullptr ? 0 : std::min<uint64_t>(iq.length, UINT32_MAX);
    if (!EnsureBlocks(count)) {
        return 0;
    }
    CoreRadioBuffer<float> mpx = multiplex_.View(count);
    CoreRadioBuffer<complex_t> in{iq.data, count};
    discriminator_.Demodulate(in, mpx);
    {
        std::lock_guard<std::mutex> lock(tapMutex_);
        if (multiplexTap_) {
            CoreRadioBuffer<float> view = mpx;
            multiplexTap_(view);
        }
    }
    if (rdsEnabled_.load(std::memory_order_acquire) && count > 0) {
        rds_->Enqueue(mpx, static_cast<uint32_t>(count));
    }
    if (stereoEnabled_.load(std::memory_order_acquire) && RunPilotLoop(count)) {
        stereo = true;
        return DecodeStereo(count, left, right);
    }
    return DecodeMono(count, left);
}
