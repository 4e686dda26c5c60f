/*
 * Builds repeatable complex test signals by summing stations, each placed at a frequency offset in
 * Hz from the centre. Every Generate call runs Accumulate, which clears a double-precision buffer,
 * lets each station add its samples to it, and then converts the sum to the caller's sample type.
 * Oscillators, modulating tones and the noise source keep their state between calls, so
 * consecutive blocks join without a phase jump. Reset takes the stations back to their starting
 * state, so the same stations give the same samples again.
 */
#include "testing/SignalGenerator.h"

#include <cmath>
#include <stdexcept>

namespace veltrix::testing {

// Divides by 20 because the result scales a voltage-like amplitude, not a power: 20 dB gives 10,
// -20 dB gives 0.1.
double DbToAmplitude(double db) {
    return std::pow(10.0, db / 20.0);
}

// An amplitude of 0 gives minus infinity and a negative one gives NaN.
double AmplitudeToDb(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

std::vector<complex_t> ToComplexT(std::span<const cfloat> samples) {
    std::vector<complex_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        out[i] = complex_t{samples[i].real(), samples[i].imag()};
    }
    return out;
}

std::vector<cfloat> ToStdComplex(std::span<const complex_t> samples) {
    std::vector<cfloat> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        out[i] = cfloat(samples[i].re, samples[i].im);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Brings a phase into [0, 1), whichever side it left on: 2.25 becomes 0.25 and -0.25 becomes 0.75.
double WrapCycles(double cycles) {
    cycles -= std::floor(cycles);
    // floor() of a tiny negative value can leave exactly 1.0 behind.
    return cycles >= 1.0 ? 0.0 : cycles;
}

void RequirePositiveRate(double sampleRate) {
    // Written as a negated comparison so that NaN fails it too; infinity passes that half and is
    // caught by isfinite.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        throw std::invalid_argument("sample rate must be positive");
    }
}

}  // namespace

PhaseAccumulator::PhaseAccumulator(double sampleRate, double initialCycles)
    : sampleRate_(sampleRate), cycles_(WrapCycles(initialCycles)) {
    RequirePositiveRate(sampleRate);
}

cdouble PhaseAccumulator::Phasor() const {
    const double r = Radians();
    return {std::cos(r), std::sin(r)};
}

// Phase is counted in cycles, so a step is frequency over rate: 12000 Hz at 48000 samples/s adds
// 0.25, and four steps come back to 0. A negative frequency turns the phasor the other way.
// Wrapping keeps the number small, so a long run does not lose phase precision.
void PhaseAccumulator::Advance(double frequencyHz) {
    cycles_ += frequencyHz / sampleRate_;
    if (cycles_ >= 1.0 || cycles_ < 0.0) {
        cycles_ = WrapCycles(cycles_);
    }
}

void PhaseAccumulator::Reset(double initialCycles) {
    cycles_ = WrapCycles(initialCycles);
}

// ---------------------------------------------------------------------------------------------

ToneSignal::ToneSignal(double sampleRate, double frequencyHz, double amplitude, double phaseCycles)
    : phase_(sampleRate, phaseCycles),
      frequencyHz_(frequencyHz),
      amplitude_(amplitude),
      initialCycles_(phaseCycles) {}

// Overwrites the buffer, unlike a station's AddTo. The phase is read before it advances, so the
// first sample stands exactly at the initial phase.
void ToneSignal::Fill(double* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = amplitude_ * std::cos(phase_.Radians());
        phase_.Advance(frequencyHz_);
    }
}

void ToneSignal::Reset() {
    phase_.Reset(initialCycles_);
}

// ---------------------------------------------------------------------------------------------

Station::Station(double sampleRate, double offsetHz, double amplitude)
    : sampleRate_(sampleRate), offsetHz_(offsetHz), amplitude_(amplitude) {
    RequirePositiveRate(sampleRate);
}

CarrierStation::CarrierStation(double sampleRate, double offsetHz, double amplitude, double phaseCycles)
    : Station(sampleRate, offsetHz, amplitude),
      carrier_(sampleRate, phaseCycles),
      initialCycles_(phaseCycles) {}

void CarrierStation::AddTo(cdouble* acc, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        acc[i] += amplitude_ * carrier_.Phasor();
        carrier_.Advance(offsetHz_);
    }
}

void CarrierStation::Reset() {
    carrier_.Reset(initialCycles_);
}

AmStation::AmStation(double sampleRate, double offsetHz, double amplitude, double depth,
                     std::unique_ptr<ModulatingSignal> modulation)
    : Station(sampleRate, offsetHz, amplitude),
      carrier_(sampleRate),
      depth_(depth),
      modulation_(std::move(modulation)) {
    // Tests the member, since the parameter has already been moved from and is null by now.
    if (!modulation_) {
        throw std::invalid_argument("AM station needs a modulating signal");
    }
}

// The amplitude is that of the unmodulated carrier. With amplitude 0.5, depth 0.8 and modulation
// swinging between -1 and 1, the envelope runs from 0.1 to 0.9. A product of depth and modulation
// below -1 would turn the envelope negative and so invert the carrier.
void AmStation::AddTo(cdouble* acc, size_t count) {
    scratch_.resize(count);
    // Fills exactly as many values as the carrier takes steps, which keeps the two in step across
    // blocks.
    modulation_->Fill(scratch_.data(), count);
    for (size_t i = 0; i < count; ++i) {
        acc[i] += amplitude_ * (1.0 + depth_ * scratch_[i]) * carrier_.Phasor();
        carrier_.Advance(offsetHz_);
    }
}

void AmStation::Reset() {
    carrier_.Reset();
    modulation_->Reset();
}

FmStation::FmStation(double sampleRate, double offsetHz, double amplitude, double deviationHz,
                     std::unique_ptr<ModulatingSignal> modulation)
    : Station(sampleRate, offsetHz, amplitude),
      carrier_(sampleRate),
      deviationHz_(deviationHz),
      modulation_(std::move(modulation)) {
    if (!modulation_) {
        throw std::invalid_argument("FM station needs a modulating signal");
    }
}

// The envelope stays constant and the modulation only changes the phase step. With offset 10000
// Hz, deviation 2500 Hz and a modulation value of -1, the step is that of 7500 Hz. Each value acts
// on the phase of the following sample.
void FmStation::AddTo(cdouble* acc, size_t count) {
    scratch_.resize(count);
    modulation_->Fill(scratch_.data(), count);
    for (size_t i = 0; i < count; ++i) {
        acc[i] += amplitude_ * carrier_.Phasor();
        carrier_.Advance(offsetHz_ + deviationHz_ * scratch_[i]);
    }
}

void FmStation::Reset() {
    carrier_.Reset();
    modulation_->Reset();
}

SsbToneStation::SsbToneStation(double sampleRate, double offsetHz, double amplitude, double toneHz,
                               bool upperSideband)
    : Station(sampleRate, offsetHz, amplitude), phase_(sampleRate), toneHz_(toneHz), upper_(upperSideband) {}

void SsbToneStation::AddTo(cdouble* acc, size_t count) {
    // A single tone in one sideband is just one spectral line, with nothing at the offset itself:
    // offset 10000 and tone 1000 give 11000 Hz for upper, 9000 Hz for lower.
    const double frequency = upper_ ? offsetHz_ + toneHz_ : offsetHz_ - toneHz_;
    for (size_t i = 0; i < count; ++i) {
        acc[i] += amplitude_ * phase_.Phasor();
        phase_.Advance(frequency);
    }
}

void SsbToneStation::Reset() {
    phase_.Reset();
}

NoiseStation::NoiseStation(double sampleRate, double powerDb, uint64_t seed)
    : Station(sampleRate, 0.0, 0.0), seed_(seed), state_(seed) {
    // Replaces the zero amplitude handed to the base class.
    SetPowerDb(powerDb);
}

void NoiseStation::SetPowerDb(double powerDb) {
    amplitude_ = std::sqrt(std::pow(10.0, powerDb / 10.0));
}

uint64_t NoiseStation::NextRandom() {
    // splitmix64: small, fast and the same everywhere.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and adds 1 so the result lies in (0,
// 1]. Zero must stay out because AddTo takes its logarithm.
double NoiseStation::NextUniform() {
    return (static_cast<double>(NextRandom() >> 11) + 1.0) * 0x1.0p-53;
}

void NoiseStation::AddTo(cdouble* acc, size_t count) {
    // Box-Muller: each pair of uniforms gives one complex sample with E|n|^2 = 1.
    for (size_t i = 0; i < count; ++i) {
        // The usual factor 2 under the root is absent, so the real and imaginary parts have
        // variance 0.5 each. Radius is drawn before angle in separate statements; swapping them
        // would change the samples a seed gives.
        const double r = std::sqrt(-std::log(NextUniform()));
        const double theta = kTwoPi * NextUniform();
        acc[i] += amplitude_ * r * cdouble(std::cos(theta), std::sin(theta));
    }
}

// Restarts the sequence but keeps a level set later with SetPowerDb.
void NoiseStation::Reset() {
    state_ = seed_;
}

// ---------------------------------------------------------------------------------------------

SignalGenerator::SignalGenerator(double sampleRate) : sampleRate_(sampleRate) {
    RequirePositiveRate(sampleRate);
}

CarrierStation& SignalGenerator::AddCarrier(double offsetHz, double amplitude) {
    auto station = std::make_unique<CarrierStation>(sampleRate_, offsetHz, amplitude);
    // Taken before the move empties the pointer. The station itself stays where it is on the heap
    // when the list grows, so the reference remains good.
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

AmStation& SignalGenerator::AddAm(double offsetHz, double amplitude, double toneHz, double depth) {
    auto station = std::make_unique<AmStation>(sampleRate_, offsetHz, amplitude, depth,
                                               std::make_unique<ToneSignal>(sampleRate_, toneHz));
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

FmStation& SignalGenerator::AddNfm(double offsetHz, double amplitude, double toneHz, double deviationHz) {
    auto station = std::make_unique<FmStation>(sampleRate_, offsetHz, amplitude, deviationHz,
                                               std::make_unique<ToneSignal>(sampleRate_, toneHz));
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

SsbToneStation& SignalGenerator::AddUsb(double offsetHz, double amplitude, double toneHz) {
    auto station = std::make_unique<SsbToneStation>(sampleRate_, offsetHz, amplitude, toneHz, true);
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

SsbToneStation& SignalGenerator::AddLsb(double offsetHz, double amplitude, double toneHz) {
    auto station = std::make_unique<SsbToneStation>(sampleRate_, offsetHz, amplitude, toneHz, false);
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

// Two noise stations with the same seed and started together produce identical samples, which add
// in amplitude: equal levels then rise by 6 dB, not the 3 dB of independent noise.
NoiseStation& SignalGenerator::AddNoise(double powerDb, uint64_t seed) {
    auto station = std::make_unique<NoiseStation>(sampleRate_, powerDb, seed);
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

// Takes ownership of the modulation. A null one throws in the station's constructor, before the
// list has changed.
AmStation& SignalGenerator::AddAmModulated(double offsetHz, double amplitude, double depth,
                                           std::unique_ptr<ModulatingSignal> modulation) {
    auto station =
        std::make_unique<AmStation>(sampleRate_, offsetHz, amplitude, depth, std::move(modulation));
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

FmStation& SignalGenerator::AddFm(double offsetHz, double amplitude, double deviationHz,
                                  std::unique_ptr<ModulatingSignal> modulation) {
    auto station =
        std::make_unique<FmStation>(sampleRate_, offsetHz, amplitude, deviationHz, std::move(modulation));
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

Station& SignalGenerator::AddStation(std::unique_ptr<Station> station) {
    if (!station) {
        throw std::invalid_argument("null station");
    }
    // Compared exactly, because a station computes its phase steps from its own rate and would
    // land on the wrong frequency here.
    if (station->SampleRate() != sampleRate_) {
        throw std::invalid_argument("station built for another sample rate");
    }
    auto& ref = *station;
    stations_.push_back(std::move(station));
    return ref;
}

void SignalGenerator::Reset() {
    for (auto& station : stations_) {
        station->Reset();
    }
    generated_ = 0;
}

void SignalGenerator::Accumulate(size_t count) {
    // Stations only add, so the buffer must start at zero; without stations the output is silence.
    acc_.assign(count, cdouble(0.0, 0.0));
    for (auto& station : stations_) {
        station->AddTo(acc_.data(), count);
    }
    generated_ += count;
}

// Narrowing to float happens once, after the sum, so rounding does not build up per station.
// Nothing is clipped.
void SignalGenerator::Generate(cfloat* out, size_t count) {
    Accumulate(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = cfloat(static_cast<float>(acc_[i].real()), static_cast<float>(acc_[i].imag()));
    }
}

void SignalGenerator::Generate(complex_t* out, size_t count) {
    Accumulate(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = complex_t{static_cast<float>(acc_[i].real()), static_cast<float>(acc_[i].imag())};
    }
}

void SignalGenerator::Generate(cdouble* out, size_t count) {
    Accumulate(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = acc_[i];
    }
}

std::vector<cfloat> SignalGenerator::Generate(size_t count) {
    std::vector<cfloat> out(count);
    Generate(out.data(), count);
    return out;
}

std::vector<complex_t> SignalGenerator::GenerateComplexT(size_t count) {
    std::vector<complex_t> out(count);
    Generate(out.data(), count);
    return out;
}

}  // namespace veltrix::testing
