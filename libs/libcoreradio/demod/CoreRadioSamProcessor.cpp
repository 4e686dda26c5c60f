/*
 * Turns blocks of complex channel samples into synchronous AM audio. The rate and filter setters
 * store a value and raise rebuild_; Execute consumes that flag on the worker, redesigns filters
 * and loop, and then processes the block. RunLoop leaves one phasor per sample in carrierBlock_,
 * which Execute multiplies with the input, while Report turns the loop frequency into a smoothed
 * offset in Hz. Loop state carries from block to block, so blocks must arrive in stream order.
 */
#include "demod/CoreRadioSamProcessor.h"

#include <algorithm>
#include <cmath>

#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioPhaseRotor.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

CoreRadioSamProcessor::CoreRadioSamProcessor() = default;

CoreRadioSamProcessor::~CoreRadioSamProcessor() {
    offsetCallback_ = nullptr;
    audioFilter_.FreeFilter();
}

void CoreRadioSamProcessor::Configure(double sampleRate) {
    if (!IsUsableRate(sampleRate)) {
        return;
    }
    // The rate goes in before the flag, so a worker that sees the flag raised also sees this rate.
    sampleRate_.store(sampleRate, std::memory_order_release);
    rebuild_.store(true, std::memory_order_release);
}

void CoreRadioSamProcessor::SetBandwidth(unsigned int hz) {
    StoreSetting(bandwidth_, hz, rebuild_);
}

void CoreRadioSamProcessor::SetLowCutFrequency(unsigned int hz) {
    StoreSetting(lowCut_, hz, rebuild_);
}

void CoreRadioSamProcessor::SetAudioFilterTaps(unsigned int taps) {
    const uint32_t stored = SanitiseTapCount(taps);
    StoreSetting(taps_, stored, rebuild_);
}

void CoreRadioSamProcessor::SetReportOffsetEnable(bool enable) {
    reportEnable_.store(enable, std::memory_order_release);
    // The counter belongs to the worker; it restarts it before its next report step.
    reportRestart_.store(true, std::memory_order_release);
}

void CoreRadioSamProcessor::ConfigurePll() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    // Keeps the rate the gains are designed for: sampleRate_ may change before the next rebuild,
    // and the Hz conversion must match the running loop.
    loopRate_ = fs;
    if (IsUsableRate(fs)) {
        // At 48000 Hz wn is about 0.01309, alpha 0.01851 and beta 0.000171 (wn squared); the
        // frequency limit is 0.1309 radians per sample.
        const double wn = kTwoPi * kLoopBandwidthHz / fs;
        alpha_ = 2.0 * damping_ * wn;
        beta_ = (alpha_ * alpha_) / (4.0 * damping_ * damping_);
        frequencyMax_ = kLoopLimitHz * kTwoPi / fs;
        frequencyMin_ = -kLoopLimitHz * kTwoPi / fs;
    } else {
        // No rate yet: a loop that does not move.
        alpha_ = beta_ = 0.0;
        frequencyMax_ = frequencyMin_ = 0.0;
    }
    phase_ = 0.0;
    // GetCarrierOffsetHz negates this, so a freshly restarted loop reads as +0 Hz and not -0.
    frequency_ = -0.0;
    reported_ = 0.0f;
}

void CoreRadioSamProcessor::ExecuteSelectionFilter(CoreRadioFastConvolutionFilter& filter,
                                                   CoreRadioBuffer<complex_t>& block) {
    RunSelectionFilter(filter, block);
}

void CoreRadioSamProcessor::Rebuild() {
    const double fs = sampleRate_.load(std::memory_order_acquire);
    if (IsUsableRate(fs)) {
        const uint32_t low = lowCut_.load(std::memory_order_acquire);
        // Both side bands fold onto the same audio, so a bandwidth of 8000 Hz gives an upper edge
        // of 4000 Hz.
        const double high = static_cast<double>(bandwidth_.load(std::memory_order_acquire)) / 2.0;
        audioFilter_.DesignBandPass(static_cast<double>(low), high, taps_.load(std::memory_order_acquire),
                                    fs);
        highPass_.DesignHighPass(fs, static_cast<float>(low) / 2.0f, static_cast<float>(low));
    }
    ConfigurePll();
}

// The loop settles at minus the carrier's phase, so a carrier above the tuned frequency makes
// frequency_ negative. The phase is summed beside the rotor because the rotor lives for one call
// and the next block starts from phase_.
void CoreRadioSamProcessor::RunLoop(const complex_t* in, uint64_t n) {
    double phase = phase_;
    double frequency = frequency_;
    const double alpha = alpha_;
    const double beta = beta_;
    const auto fMax = static_cast<float>(frequencyMax_);
    const auto fMin = static_cast<float>(frequencyMin_);
    complex_t* carrier = carrierBlock_.Data();
    CoreRadioPhaseRotor rotor;
    rotor.Start(phase, frequency);
    for (uint64_t i = 0; i < n; ++i) {
        const double re = in[i].re;
        const double im = in[i].im;
        const double s = rotor.Sin();
        const double c = rotor.Cos();
        // Angle of x e^(j phase).
        double error = CoreRadioFastAtan2(im * c + re * s, re * c - im * s);
        if (!std::isfinite(error)) {
            error = 0.0;  // a broken sample must not steer (or poison) the loop
        }
        // The clamp holds the integrated frequency alone; the alpha term joins afterwards, so a
        // single step may go past the limit.
        const float f = std::clamp(static_cast<float>(frequency - beta * error), fMin, fMax);
        frequency = f;
        const double step = frequency - alpha * error;
        phase = phase + step;
        rotor.Advance(step);
        carrier[i] = {static_cast<float>(rotor.Cos()), static_cast<float>(rotor.Sin())};
    }
    // Wrapping keeps the phase small and precise over long runs; fmod keeps the sign, so it stays
    // between -2 pi and 2 pi.
    phase_ = std::fmod(phase, kTwoPi);
    frequency_ = frequency;
}

double CoreRadioSamProcessor::GetCarrierOffsetHz() const {
    return IsUsableRate(loopRate_) ? -frequency_ * loopRate_ / kTwoPi : 0.0;
}

void CoreRadioSamProcessor::Report(uint64_t n) {
    if (reportRestart_.exchange(false, std::memory_order_acq_rel)) {
        reportCounter_ = 0;
    }
    if (!reportEnable_.load(std::memory_order_acquire) || !IsUsableRate(loopRate_)) {
        return;
    }
    const uint64_t counter = static_cast<uint64_t>(reportCounter_) + n;
    const auto hz = static_cast<float>(GetCarrierOffsetHz());
    // Starting from 0 with a steady 100 Hz offset, this gives 5 after one block and 9.75 after
    // two.
    reported_ = reported_ + kReportSmoothing * (hz - reported_);
    // At 48000 Hz with blocks of 1024, the 47th block reaches 48128 and reports; the surplus 128
    // samples are dropped.
    if (static_cast<double>(counter) >= loopRate_) {
        reportCounter_ = 0;
        if (offsetCallback_) {
            offsetCallback_(reported_);
        }
    } else {
        reportCounter_ = static_cast<uint32_t>(counter);
    }
}

void CoreRadioSamProcessor::Execute(CoreRadioBuffer<complex_t>& block, CoreRadioBuffer<float>& audio,
                                    float gainCorrection) {
    // The flag is cleared before the rebuild, so a setter running meanwhile raises it again for
    // the next block.
    if (rebuild_.exchange(false, std::memory_order_acq_rel)) {
        Rebuild();
    }
    const bool measured = squelch_.Measure(block, block.length, gainCorrection);
    const uint64_t n = block.data == nullptr ? 0 : block.length;
    if (!carrierBlock_.EnsureLength(n)) {
        return;
    }
    RunLoop(block.data, n);
    Report(n);
    if (audio.data != nullptr) {
        const uint64_t m = std::min(n, audio.length);
        // The carrier holds (cos d, sin d) of each sample's loop phase d.
        const complex_t* carrier = carrierBlock_.Data();
        for (uint64_t i = 0; i < m; ++i) {
            // With the sine negated, the sum below expands to Re y - Im y. A locked carrier leaves
            // a constant in the audio, which the high-pass section removes later.
            const float s = -carrier[i].im;
            const float c = carrier[i].re;
            const complex_t x = block.data[i];
            // Re y - Im y with y = x e^(j d).
            audio.data[i] = (s * x.re - c * x.im) + (c * x.re + s * x.im);
        }
    }
    squelch_.Apply(measured, audio, n);
}

void CoreRadioSamProcessor::ExecuteAudioFilter(CoreRadioBuffer<float>& audio) {
    RunAudioFilter(&highPass_, audioFilter_, audio);
}
