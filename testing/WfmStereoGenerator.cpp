/*
 * Builds the FM stereo baseband sample by sample and frequency-modulates a carrier with it. For
 * each block the station has the multiplex fill a scratch buffer, and each value then sets how far
 * the carrier phase advances. Inside the multiplex, both audio signals are pre-emphasised if
 * enabled, matrixed into sum and difference, scaled, and joined by the pilot and the optional
 * extra signal. Filter history, sample counter and carrier phase persist between calls, so blocks
 * must be produced in order; a reset rewinds them together.
 */
#include "testing/WfmStereoGenerator.h"

#include <algorithm>
#include <cmath>

namespace veltrix::testing {

WfmMultiplexSignal::WfmMultiplexSignal(double sampleRate, std::unique_ptr<ModulatingSignal> left,
                                       std::unique_ptr<ModulatingSignal> right,
                                       const WfmStereoOptions& options)
    : sampleRate_(sampleRate), left_(std::move(left)), right_(std::move(right)), options_(options) {
    // The options were copied unchecked, so the time constant goes through the setter's check as
    // well.
    SetPreEmphasisUs(options.preEmphasisUs);
}

// NaN, infinite and negative values become 0, which Fill takes as pre-emphasis off.
void WfmMultiplexSignal::SetPreEmphasisUs(double us) {
    options_.preEmphasisUs = std::isfinite(us) && us > 0.0 ? us : 0.0;
}

// Magnitude of the ideal curve, not of the filter in Step: 50 us at 3183 Hz gives x = 1 and a gain
// of 1.414.
double WfmMultiplexSignal::PreEmphasisGain(double frequencyHz, double us) {
    const double x = kTwoPi * frequencyHz * us * 1e-6;
    return std::sqrt(1.0 + x * x);
}

// x(n - 2) + tau x'(n - 2), the derivative from the five-point central difference (error of order
// (2 pi f / fs)^4 / 30: 7e-4 at 15 kHz and 250 kHz).
double WfmMultiplexSignal::PreEmphasis::Step(double x, double k) {
    // Centred on history[1], i.e. x(n - 2), hence the two-sample delay. The slope is per sample: a
    // ramp rising by 1 per sample gives 12 / 12 = 1.
    const double derivative = (-x + 8.0 * history[0] - 8.0 * history[2] + history[3]) / 12.0;
    const double y = history[1] + k * derivative;
    history[3] = history[2];
    history[2] = history[1];
    history[1] = history[0];
    history[0] = x;
    return y;
}

void WfmMultiplexSignal::Fill(double* out, size_t count) {
    // Zeroing makes a null channel silent.
    leftScratch_.assign(count, 0.0);
    rightScratch_.assign(count, 0.0);
    if (left_) {
        left_->Fill(leftScratch_.data(), count);
    }
    if (right_) {
        right_->Fill(rightScratch_.data(), count);
    }
    if (options_.preEmphasisUs > 0.0) {
        // Time constant in samples, matching the per-sample slope: 50 us at 250 kHz gives 12.5.
        const double k = options_.preEmphasisUs * 1e-6 * sampleRate_;
        for (size_t i = 0; i < count; ++i) {
            leftScratch_[i] = leftEmphasis_.Step(leftScratch_[i], k);
            rightScratch_[i] = rightEmphasis_.Step(rightScratch_[i], k);
        }
    }
    const bool stereo = options_.stereo;
    const bool pilot = options_.pilot;
    for (size_t i = 0; i < count; ++i) {
        // Pilot phase from the sample index, so that blocks join without a seam.
        const double cycles =
            std::fmod(kPilotHz * static_cast<double>(sample_ + i), sampleRate_) / sampleRate_;
        // Only the fraction of a cycle is kept: sample 100 at 250 kHz gives 1900000 mod 250000 =
        // 150000, so 0.6 cycles.
        const double psi = kTwoPi * cycles + options_.pilotPhase;
        const double l = leftScratch_[i];
        const double r = rightScratch_[i];
        double v = 0.5 * (l + r);
        if (stereo) {
            // With l = 1 and r = 0, v swings between 1 and 0 as the sine goes from +1 to -1: the
            // peaks carry left, the troughs right.
            v += 0.5 * (l - r) * std::sin(2.0 * psi);
        }
        v *= options_.audioLevel;
        // Added after the audio scaling, so audioLevel leaves the pilot unchanged.
        if (pilot) {
            v += options_.pilotLevel * std::sin(psi);
        }
        out[i] = v;
    }
    if (extra_) {
        // Cleared for each block because the hook adds to what it finds.
        extraScratch_.assign(count, 0.0f);
        extra_(extraScratch_.data(), count);
        for (size_t i = 0; i < count; ++i) {
            out[i] += extraScratch_[i];
        }
    }
    // Advanced only after the loop, which counts from the block's first index.
    sample_ += count;
}

void WfmMultiplexSignal::Reset() {
    sample_ = 0;
    leftEmphasis_ = {};
    rightEmphasis_ = {};
    if (left_) {
        left_->Reset();
    }
    if (right_) {
        right_->Reset();
    }
}

WfmStereoStation::WfmStereoStation(double sampleRate, double offsetHz, double amplitude,
                                   std::unique_ptr<ModulatingSignal> left,
                                   std::unique_ptr<ModulatingSignal> right, const WfmStereoOptions& options)
    : Station(sampleRate, offsetHz, amplitude),
      carrier_(sampleRate),
      multiplex_(sampleRate, std::move(left), std::move(right), options) {}

void WfmStereoStation::AddTo(cdouble* acc, size_t count) {
    scratch_.resize(count);
    multiplex_.Fill(scratch_.data(), count);
    const double deviation = multiplex_.Options().deviationHz;
    for (size_t i = 0; i < count; ++i) {
        // The phasor is read before advancing, so a multiplex value first shows in the following
        // sample. Adding to acc lets stations share one band.
        acc[i] += amplitude_ * carrier_.Phasor();
        carrier_.Advance(offsetHz_ + deviation * scratch_[i]);
    }
}

void WfmStereoStation::Reset() {
    carrier_.Reset();
    multiplex_.Reset();
}

WfmStereoStation& AddWfmStereo(SignalGenerator& generator, double offsetHz, double amplitude,
                               std::unique_ptr<ModulatingSignal> left,
                               std::unique_ptr<ModulatingSignal> right, const WfmStereoOptions& options) {
    auto station = std::make_unique<WfmStereoStation>(generator.SampleRate(), offsetHz, amplitude,
                                                      std::move(left), std::move(right), options);
    // The generator takes ownership; the downcast relies on AddStation returning the station it
    // was handed.
    return static_cast<WfmStereoStation&>(generator.AddStation(std::move(station)));
}

WfmStereoStation& AddWfmStereo(SignalGenerator& generator, double offsetHz, double amplitude,
                               double leftToneHz, double rightToneHz, const WfmStereoOptions& options,
                               double toneAmplitude) {
    const double fs = generator.SampleRate();
    std::unique_ptr<ModulatingSignal> left;
    std::unique_ptr<ModulatingSignal> right;
    // A frequency of zero or below leaves the pointer null, which the multiplex plays as silence.
    if (leftToneHz > 0.0) {
        left = std::make_unique<ToneSignal>(fs, leftToneHz, toneAmplitude);
    }
    if (rightToneHz > 0.0) {
        right = std::make_unique<ToneSignal>(fs, rightToneHz, toneAmplitude);
    }
    return AddWfmStereo(generator, offsetHz, amplitude, std::move(left), std::move(right), options);
}

MultiToneSignal::MultiToneSignal(double sampleRate, const std::vector<Tone>& tones) {
    tones_.reserve(tones.size());
    for (const Tone& t : tones) {
        tones_.emplace_back(sampleRate, t.frequencyHz, t.amplitude);
    }
}

void MultiToneSignal::Fill(double* out, size_t count) {
    // Cleared first because tones are summed into it; an empty tone list therefore yields silence.
    std::fill(out, out + count, 0.0);
    scratch_.resize(count);
    for (ToneSignal& tone : tones_) {
        tone.Fill(scratch_.data(), count);
        for (size_t i = 0; i < count; ++i) {
            out[i] += scratch_[i];
        }
    }
}

void MultiToneSignal::Reset() {
    for (ToneSignal& tone : tones_) {
        tone.Reset();
    }
}

}  // namespace veltrix::testing
