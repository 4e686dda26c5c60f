#pragma once

// Synthetic complex baseband (IQ) signals for tests.
//
// A SignalGenerator produces the IQ stream that a receiver front end would deliver at a given
// sample rate: a sum of stations, each at its own frequency offset from the centre, plus optional
// white noise. Every oscillator runs on a double-precision phase accumulator, so frequencies stay
// exact over long runs, and the generator keeps all its state between calls: producing a signal in
// blocks of any sizes gives exactly the same samples as producing it in one call.
//
// Levels: a station's `amplitude` is the linear magnitude of its carrier (1.0 = full scale, i.e. a
// complex sample of magnitude 1). A carrier of amplitude A has power 20*log10(A) dB as measured
// by LevelDb() in SignalMeasure.h. Use DbToAmplitude() to give levels in dB.
//
// Typical use:
//
//     SignalGenerator gen(2'000'000.0);
//     gen.AddAm(+200'000.0, 0.5, 1000.0, 0.8);     // AM at +200 kHz, 1 kHz tone, 80 % depth
//     gen.AddNfm(-300'000.0, 0.3, 1000.0, 3000.0); // NFM at -300 kHz, 1 kHz tone, 3 kHz deviation
//     gen.AddNoise(-60.0);                         // white noise, -60 dB over the whole 2 MHz
//     std::vector<complex_t> block(100'000);
//     gen.Generate(block.data(), block.size());    // call again for the next block
//
// New kinds of station (WFM stereo, RDS...) derive from Station, or feed their own modulating
// signal (a ModulatingSignal) into an AmStation or FmStation, and are added with AddStation().
// Not thread-safe: use one generator from one thread at a time.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "threading/CoreRadioComplex.h"

namespace veltrix::testing {

using cfloat = std::complex<float>;
using cdouble = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// 10^(db/20): amplitude for a level in dB.
double DbToAmplitude(double db);
// 20*log10(amplitude).
double AmplitudeToDb(double amplitude);

// Conversions between the engine's sample type and std::complex<float>.
std::vector<complex_t> ToComplexT(std::span<const cfloat> samples);
std::vector<cfloat> ToStdComplex(std::span<const complex_t> samples);

// Phase of an oscillator in cycles, kept in [0, 1) in double precision. Advance() adds
// frequency / sample rate; frequency may change from sample to sample (FM) and may be negative.
class PhaseAccumulator {
public:
    explicit PhaseAccumulator(double sampleRate, double initialCycles = 0.0);

    // Phase in cycles, in [0, 1).
    double Cycles() const { return cycles_; }
    // Phase in radians, in [0, 2*pi).
    double Radians() const { return cycles_ * kTwoPi; }
    // e^(j * phase).
    cdouble Phasor() const;
    // Moves on by one sample at the given instantaneous frequency (Hz).
    void Advance(double frequencyHz);
    void Reset(double initialCycles = 0.0);
    double SampleRate() const { return sampleRate_; }

private:
    double sampleRate_;
    double cycles_;
};

// A real modulating signal (the audio of a station), nominally within [-1, 1]. Fill() writes the
// next `count` values and keeps its state for the next call.
class ModulatingSignal {
public:
    virtual ~ModulatingSignal() = default;
    virtual void Fill(double* out, size_t count) = 0;
    // Back to the first sample.
    virtual void Reset() = 0;
};

// cos(2*pi*f*t + phase) * amplitude: the usual test tone. The first value is cos(phase).
class ToneSignal : public ModulatingSignal {
public:
    ToneSignal(double sampleRate, double frequencyHz, double amplitude = 1.0, double phaseCycles = 0.0);
    void Fill(double* out, size_t count) override;
    void Reset() override;

private:
    PhaseAccumulator phase_;
    double frequencyHz_;
    double amplitude_;
    double initialCycles_;
};

// One transmitter of the generated band. A station adds its own complex baseband, already moved
// to its offset, into the generator's accumulator. Offset and amplitude may be changed between
// calls; the carrier phase stays continuous.
class Station {
public:
    Station(double sampleRate, double offsetHz, double amplitude);
    virtual ~Station() = default;
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Adds `count` samples of this station into acc[0..count).
    virtual void AddTo(cdouble* acc, size_t count) = 0;
    // Back to the state right after construction (phases, modulating signal).
    virtual void Reset() = 0;

    double SampleRate() const { return sampleRate_; }
    double OffsetHz() const { return offsetHz_; }
    void SetOffsetHz(double offsetHz) { offsetHz_ = offsetHz; }
    double Amplitude() const { return amplitude_; }
    // 0 silences the station (its phases keep running).
    void SetAmplitude(double amplitude) { amplitude_ = amplitude; }

protected:
    double sampleRate_;
    double offsetHz_;
    double amplitude_;
};

// Unmodulated carrier: A * e^(j*2*pi*offset*t).
class CarrierStation : public Station {
public:
    CarrierStation(double sampleRate, double offsetHz, double amplitude, double phaseCycles = 0.0);
    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;

private:
    PhaseAccumulator carrier_;
    double initialCycles_;
};

// Double-sideband AM with carrier: A * (1 + depth * m(t)) * e^(j*2*pi*offset*t).
// With a tone of amplitude 1, an envelope detector yields a tone of amplitude A * depth.
class AmStation : public Station {
public:
    AmStation(double sampleRate, double offsetHz, double amplitude, double depth,
              std::unique_ptr<ModulatingSignal> modulation);
    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;
    double Depth() const { return depth_; }
    void SetDepth(double depth) { depth_ = depth; }

private:
    PhaseAccumulator carrier_;
    double depth_;
    std::unique_ptr<ModulatingSignal> modulation_;
    std::vector<double> scratch_;
};

// Frequency modulation: instantaneous frequency offset + deviation * m(t), amplitude A.
// With a tone of amplitude 1 at f, a discriminator (angle of z[n] * conj(z[n-1])) at rate R yields
// a tone of amplitude 2*pi*deviation/R radians per sample. Used for NFM; a WFM multiplex signal can
// be fed in as m(t) the same way.
class FmStation : public Station {
public:
    FmStation(double sampleRate, double offsetHz, double amplitude, double deviationHz,
              std::unique_ptr<ModulatingSignal> modulation);
    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;
    double DeviationHz() const { return deviationHz_; }
    void SetDeviationHz(double deviationHz) { deviationHz_ = deviationHz; }

private:
    PhaseAccumulator carrier_;
    double deviationHz_;
    std::unique_ptr<ModulatingSignal> modulation_;
    std::vector<double> scratch_;
};

// Single sideband with suppressed carrier for one audio tone: the tone appears at
// offset + toneHz (upper sideband) or offset - toneHz (lower sideband) with amplitude A.
// A product detector tuned to `offset` yields the tone at toneHz with amplitude A.
class SsbToneStation : public Station {
public:
    SsbToneStation(double sampleRate, double offsetHz, double amplitude, double toneHz, bool upperSideband);
    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;

private:
    PhaseAccumulator phase_;
    double toneHz_;
    bool upper_;
};

// Complex white Gaussian noise with E|n|^2 = 10^(powerDb/10) spread evenly over the whole band
// (sample rate). The noise inside a bandwidth B is powerDb + 10*log10(B / sampleRate) dB.
// Deterministic for a given seed, on every platform (own generator, no std distributions).
// Amplitude() / SetAmplitude() of a noise station are its RMS value, sqrt(E|n|^2).
class NoiseStation : public Station {
public:
    NoiseStation(double sampleRate, double powerDb, uint64_t seed = 1);
    void AddTo(cdouble* acc, size_t count) override;
    void Reset() override;
    void SetPowerDb(double powerDb);

private:
    uint64_t NextRandom();
    double NextUniform();  // in (0, 1]

    uint64_t seed_;
    uint64_t state_;
};

class SignalGenerator {
public:
    explicit SignalGenerator(double sampleRate);

    double SampleRate() const { return sampleRate_; }
    // Samples produced since construction or the last Reset().
    uint64_t SamplesGenerated() const { return generated_; }

    // Adders return the station so that a test can change its level or offset later.
    CarrierStation& AddCarrier(double offsetHz, double amplitude);
    AmStation& AddAm(double offsetHz, double amplitude, double toneHz, double depth);
    FmStation& AddNfm(double offsetHz, double amplitude, double toneHz, double deviationHz);
    SsbToneStation& AddUsb(double offsetHz, double amplitude, double toneHz);
    SsbToneStation& AddLsb(double offsetHz, double amplitude, double toneHz);
    NoiseStation& AddNoise(double powerDb, uint64_t seed = 1);
    // AM or FM carrying any modulating signal (a multiplex signal for WFM, speech-like audio...).
    AmStation& AddAmModulated(double offsetHz, double amplitude, double depth,
                              std::unique_ptr<ModulatingSignal> modulation);
    FmStation& AddFm(double offsetHz, double amplitude, double deviationHz,
                     std::unique_ptr<ModulatingSignal> modulation);
    // Any other kind of station, built for SampleRate().
    Station& AddStation(std::unique_ptr<Station> station);

    size_t StationCount() const { return stations_.size(); }
    Station& GetStation(size_t index) { return *stations_.at(index); }
    void Clear() { stations_.clear(); }
    // Restarts every station from its first sample.
    void Reset();

    // Overwrites out[0..count) with the next `count` samples (the sum of all stations; zeros when
    // there is none).
    void Generate(cfloat* out, size_t count);
    void Generate(complex_t* out, size_t count);
    void Generate(cdouble* out, size_t count);
    std::vector<cfloat> Generate(size_t count);
    std::vector<complex_t> GenerateComplexT(size_t count);

private:
    void Accumulate(size_t count);

    double sampleRate_;
    uint64_t generated_ = 0;
    std::vector<std::unique_ptr<Station>> stations_;
    std::vector<cdouble> acc_;
};

}  // namespace veltrix::testing
