#pragma once

// Broadcast FM stereo for tests: the stereo multiplex (MPX) and the FM station that carries it.
//
// The multiplex, on the scale where 1.0 is full deviation (75 kHz by default):
//
//     mpx = audioLevel * ( (L' + R') / 2  +  (L' - R') / 2 * sin(2 psi) )  +  pilotLevel * sin(psi)  +  extra
//     psi = 2 pi 19000 t + pilotPhase
//
// L' and R' are the left and right audio after the selectable pre-emphasis (none, 50 us or 75 us:
// H(f) = 1 + j 2 pi f tau, within 0.1 % of the ideal curve below 15 kHz at rates of 200 kHz and
// more; it delays the audio by two samples). The difference signal rides on a suppressed 38 kHz
// carrier locked to the pilot: both come from the same phase, counted from sample 0 in double
// precision, so a signal produced in blocks of any sizes is the same as one produced at once.
//
// `extra` is an input hook for further multiplex components, e.g. RDS: RdsEncoder::AddMpx adds
// its 57 kHz signal on the same scale, and with the same sample rate and pilot phase its
// subcarrier is locked to this pilot's third harmonic:
//
//     RdsEncoder rds;
//     rds.ConfigureMpx(250000.0, 0.0, 0.04);
//     station.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
//
// Typical use (a 1 kHz tone only in the left channel and 3 kHz only in the right one):
//
//     SignalGenerator gen(250000.0);
//     WfmStereoStation& station = AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0);
//     auto iq = gen.GenerateComplexT(12504);
//
// Not thread-safe, like the generator.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "testing/SignalGenerator.h"

namespace veltrix::testing {

struct WfmStereoOptions {
    double preEmphasisUs = 50.0;   // time constant of the pre-emphasis; 0 = none
    bool pilot = true;             // send the 19 kHz pilot
    bool stereo = true;            // send L - R on the 38 kHz carrier (without it: mono L + R only)
    double audioLevel = 0.9;       // share of full deviation for the audio (L = R = 1 reaches it)
    double pilotLevel = 0.1;       // pilot injection (0.1 = 7.5 kHz of 75 kHz)
    double deviationHz = 75000.0;  // deviation of a multiplex value of 1
    double pilotPhase = 0.0;       // radians at sample 0
};

// The stereo multiplex as a modulating signal (see the top of the file). Left or right may be
// null (silence).
class WfmMultiplexSignal : public ModulatingSignal {
public:
    using ExtraMpx = std::function<void(float* mpx, size_t n)>;

    static constexpr double kPilotHz = 19000.0;

    WfmMultiplexSignal(double sampleRate, std::unique_ptr<ModulatingSignal> left,
                       std::unique_ptr<ModulatingSignal> right, const WfmStereoOptions& options = {});

    void Fill(double* out, size_t count) override;
    // Back to sample 0: pilot phase, audio signals, pre-emphasis history. The extra hook keeps
    // its own state.
    void Reset() override;

    // Adds n further multiplex samples into mpx (which holds zeros) on every Fill; empty: none.
    void SetExtraMpx(ExtraMpx extra) { extra_ = std::move(extra); }
    // The following take effect from the next sample; the pilot phase runs on regardless.
    void SetPilot(bool on) { options_.pilot = on; }
    void SetStereo(bool on) { options_.stereo = on; }
    void SetPilotLevel(double level) { options_.pilotLevel = level; }
    void SetPreEmphasisUs(double us);
    const WfmStereoOptions& Options() const { return options_; }
    double SampleRate() const { return sampleRate_; }
    uint64_t SamplesGenerated() const { return sample_; }

    // Gain of the pre-emphasis at f (|1 + j 2 pi f tau| for the ideal curve) for `us` microseconds.
    static double PreEmphasisGain(double frequencyHz, double us);

private:
    struct PreEmphasis {
        double history[4] = {0.0, 0.0, 0.0, 0.0};  // x[n-1] .. x[n-4]
        double Step(double x, double k);
    };

    double sampleRate_;
    std::unique_ptr<ModulatingSignal> left_;
    std::unique_ptr<ModulatingSignal> right_;
    WfmStereoOptions options_;
    ExtraMpx extra_;
    uint64_t sample_ = 0;
    PreEmphasis leftEmphasis_;
    PreEmphasis rightEmphasis_;
    std::vector<double> leftScratch_;
    std::vector<double> rightScratch_;
    std::vector<float> extraScratch_;
};

// A WFM transmitter: amplitude * e^(j phase), the phase integrating offset + deviation * mpx.
class WfmStereoStation : public Station {
public:
    WfmStereoStation(double sampleRate, double offsetHz, double amplitude,
                     std::unique_ptr<ModulatingSignal> left, std::unique_ptr<ModulatingSignal> right,
                     const WfmStereoOptions& options = {});

    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;

    WfmMultiplexSignal& Multiplex() { return multiplex_; }
    // The multiplex samples of the last AddTo call.
    const std::vector<double>& LastMultiplex() const { return scratch_; }

private:
    PhaseAccumulator carrier_;
    WfmMultiplexSignal multiplex_;
    std::vector<double> scratch_;
};

// Adds a stereo station with a tone of amplitude `toneAmplitude` in each channel (frequency 0: no
// tone in that channel) and returns it.
WfmStereoStation& AddWfmStereo(SignalGenerator& generator, double offsetHz, double amplitude,
                               double leftToneHz, double rightToneHz, const WfmStereoOptions& options = {},
                               double toneAmplitude = 1.0);
// The same with any audio signals (null: silence).
WfmStereoStation& AddWfmStereo(SignalGenerator& generator, double offsetHz, double amplitude,
                               std::unique_ptr<ModulatingSignal> left,
                               std::unique_ptr<ModulatingSignal> right, const WfmStereoOptions& options = {});

// Several tones summed into one audio signal: sum of amplitude_i cos(2 pi f_i t).
class MultiToneSignal : public ModulatingSignal {
public:
    struct Tone {
        double frequencyHz;
        double amplitude;
    };
    MultiToneSignal(double sampleRate, const std::vector<Tone>& tones);
    void Fill(double* out, size_t count) override;
    void Reset() override;

private:
    std::vector<ToneSignal> tones_;
    std::vector<double> scratch_;
};

}  // namespace veltrix::testing
