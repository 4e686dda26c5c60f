#pragma once

// Measurements on real (audio) and complex (IQ) signals for tests.
//
// Level scale, the same for every function here: power in dB of the mean square,
//   real signal:    10*log10(mean(x^2))       a sine of amplitude A reads 20*log10(A) - 3.01 dB
//   complex signal: 10*log10(mean(|x|^2))     a carrier of amplitude A reads 20*log10(A) dB
// Functions that return an amplitude return the linear peak amplitude A of the tone instead.
// Silence reads kSilenceDb rather than -infinity, so EXPECT_LT/EXPECT_NEAR keep working.
//
// Frequencies of complex signals may be negative (below the centre). Frequency ranges are
// inclusive; an empty range (low >= high) means the whole band: [0, fs/2] for real signals,
// [-fs/2, fs/2] for complex ones.
//
// Accuracy: FindToneFrequency refines a windowed FFT peak on the full-length spectrum, so a clean
// tone is found to a few millihertz on a second of audio (far below one FFT bin). ToneSnr uses a
// 4-term Blackman-Harris window; its leakage caps measurable SNR/SINAD at roughly 85 dB.
//
// Typical use on demodulated audio at 48 kHz:
//
//     double f = FindToneFrequency(audio, 48000.0, 100.0, 5000.0);   // ~1000.00
//     ToneReport r = ToneSnr(audio, 48000.0, {.bandLowHz = 100, .bandHighHz = 5000});
//     EXPECT_GT(r.sinadDb, 30.0);
//     EXPECT_NEAR(ToneAmplitude(audio, 48000.0, 1000.0), 0.25, 0.01);
//
// All functions are pure and thread-safe. complex_t data: see the overloads at the end.

#include <complex>
#include <span>
#include <vector>

#include "threading/CoreRadioComplex.h"

namespace veltrix::testing {

constexpr double kSilenceDb = -300.0;

// ---- levels ----------------------------------------------------------------------------------

// Mean-square power in dB (see the scale above).
double LevelDb(std::span<const float> x);
double LevelDb(std::span<const std::complex<float>> x);
// Root mean square (linear).
double Rms(std::span<const float> x);
double Rms(std::span<const std::complex<float>> x);
// Largest |x|.
double Peak(std::span<const float> x);
double Peak(std::span<const std::complex<float>> x);

// Power (dB, same scale) of the part of the signal between lowHz and highHz, from a windowed
// spectrum. For real signals the band is taken on the positive axis and counts both sides.
double BandLevelDb(std::span<const float> x, double sampleRate, double lowHz, double highHz);
double BandLevelDb(std::span<const std::complex<float>> x, double sampleRate, double lowHz, double highHz);

// ---- one frequency (Goertzel-style windowed DFT at an exact frequency) ------------------------

// Peak amplitude A of the sinusoid at frequencyHz: for real x the component A*cos(2*pi*f*t + p),
// for complex x the component A*e^(j*(2*pi*f*t + p)). Blackman-Harris weighted, so other tones
// more than ~4 / duration away do not disturb it.
double ToneAmplitude(std::span<const float> x, double sampleRate, double frequencyHz);
double ToneAmplitude(std::span<const std::complex<float>> x, double sampleRate, double frequencyHz);
// The same as power in dB on the level scale above.
double ToneLevelDb(std::span<const float> x, double sampleRate, double frequencyHz);
double ToneLevelDb(std::span<const std::complex<float>> x, double sampleRate, double frequencyHz);

// ---- strongest tone ---------------------------------------------------------------------------

// Frequency (Hz) of the strongest tone between lowHz and highHz, to a small fraction of the FFT
// bin width (windowed FFT peak, log-parabolic interpolation, then refinement on the exact windowed
// DFT). A DC offset in real signals counts as a tone at 0 Hz if the range includes 0.
double FindToneFrequency(std::span<const float> x, double sampleRate, double lowHz = 0.0,
                         double highHz = 0.0);
double FindToneFrequency(std::span<const std::complex<float>> x, double sampleRate, double lowHz = 0.0,
                         double highHz = 0.0);

// ---- tone SNR and SINAD -------------------------------------------------------------------------

struct ToneSnrOptions {
    double bandLowHz = 0.0;  // noise is counted in [bandLowHz, bandHighHz]; empty = whole band
    double bandHighHz = 0.0;
    double toneHz = 0.0;    // tone to measure; 0 = the strongest tone in the band
    bool excludeDc = true;  // leave the bins around 0 Hz out of the noise
    int harmonics = 10;     // harmonics 2..N count as distortion (in SINAD) but not as noise (in SNR)
};

struct ToneReport {
    double frequencyHz = 0.0;          // the tone that was measured
    double toneDb = kSilenceDb;        // tone power
    double noiseDb = kSilenceDb;       // in-band noise (everything but the tone, DC and harmonics)
    double distortionDb = kSilenceDb;  // power of the harmonics above the noise under them
    double snrDb = 0.0;                // tone / noise
    double sinadDb = 0.0;              // tone / (noise + distortion)
    double totalDb = kSilenceDb;       // everything in the band, tone included
};

ToneReport ToneSnr(std::span<const float> x, double sampleRate, const ToneSnrOptions& options = {});
ToneReport ToneSnr(std::span<const std::complex<float>> x, double sampleRate,
                   const ToneSnrOptions& options = {});

// ---- complex_t overloads ------------------------------------------------------------------------

double LevelDb(std::span<const complex_t> x);
double ToneAmplitude(std::span<const complex_t> x, double sampleRate, double frequencyHz);
double ToneLevelDb(std::span<const complex_t> x, double sampleRate, double frequencyHz);
double FindToneFrequency(std::span<const complex_t> x, double sampleRate, double lowHz = 0.0,
                         double highHz = 0.0);
ToneReport ToneSnr(std::span<const complex_t> x, double sampleRate, const ToneSnrOptions& options = {});
double BandLevelDb(std::span<const complex_t> x, double sampleRate, double lowHz, double highHz);

// ---- sine fit ---------------------------------------------------------------------------------

// Least-squares fit of a sine of the given frequency (any amplitude and phase) plus a constant to
// x: the power of what the fit leaves, relative to the fitted sine's power, in dB (-40 means the
// residual lies 40 dB under the tone). A short block needs the frequency to well under a hertz:
// take it from FindToneFrequency over a longer stretch.
double SineFitResidualDb(std::span<const float> x, double sampleRate, double frequencyHz);

// ---- helpers for audio ----------------------------------------------------------------------------

// One channel of interleaved samples (channel 0 = left).
std::vector<float> Deinterleave(std::span<const float> interleaved, int channels, int channel);
// Drops the first `seconds` (settling of filters and AGC) and returns the rest.
std::span<const float> SkipSeconds(std::span<const float> x, double sampleRate, double seconds);

}  // namespace veltrix::testing
