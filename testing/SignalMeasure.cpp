/*
 * Measures sample buffers: overall level, power in a band, tone frequency and amplitude,
 * signal-to-noise ratio and distortion. The spectral entry points widen their input into a Signal,
 * whose real flag selects the conventions for one shared implementation per measurement. That
 * implementation checks length and sample rate first, then applies a Blackman-Harris window and
 * uses either an FFT (PowerSpectrum) or a DFT at one exact frequency (WindowedDft). Levels, RMS,
 * peaks and the sine fit work directly on the samples and accept empty input. The one thing shared
 * between calls is the mutex around the FFTW planner.
 */
#include "testing/SignalMeasure.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace veltrix::testing {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half-width, in bins, of the part of the spectrum that belongs to one tone. The main lobe of the
// 4-term Blackman-Harris window is +-4 bins wide; two more keep its skirts in.
constexpr int kLobeBins = 6;

// Converts power, not amplitude, so the factor is 10: a power of 0.01 gives -20 dB. Zero, negative
// and NaN powers all give kSilenceDb, so differences between two results stay finite.
double ToDb(double power) {
    return power > 0.0 ? std::max(10.0 * std::log10(power), kSilenceDb) : kSilenceDb;
}

// Planning in FFTW is not thread-safe; execution of distinct plans is.
std::mutex& FftwPlannerMutex() {
    // A function-local static is initialised on first use, and the language makes that
    // initialisation thread-safe.
    static std::mutex mutex;
    return mutex;
}

// The whole signal as complex doubles, real input with zero imaginary parts.
struct Signal {
    std::vector<std::complex<double>> samples;
    // Selects the conventions used later: a one-sided spectrum, a default band starting at 0 Hz,
    // doubled DFT amplitudes and a tone power of A^2/2 instead of A^2.
    bool real = false;
};

Signal FromReal(std::span<const float> x) {
    Signal s;
    s.real = true;
    s.samples.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        s.samples[i] = {x[i], 0.0};
    }
    return s;
}

Signal FromComplex(std::span<const std::complex<float>> x) {
    Signal s;
    s.samples.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        s.samples[i] = {x[i].real(), x[i].imag()};
    }
    return s;
}

Signal FromComplexT(std::span<const complex_t> x) {
    Signal s;
    s.samples.resize(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        s.samples[i] = {x[i].re, x[i].im};
    }
    return s;
}

// Periodic 4-term Blackman-Harris window (sidelobes below -92 dB).
std::vector<double> BlackmanHarris(size_t n) {
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n rather than n - 1 makes the window periodic, which suits the DFT. The
        // weights run from 0.00006 at i = 0 to 1.0 at i = n/2.
        const double t = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
        w[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    }
    return w;
}

// Power spectrum in ascending frequency order: bin i is at firstHz + i * binHz. Real signals give
// the one-sided spectrum 0..fs/2 (both sides added); complex ones -fs/2..fs/2. Bins are scaled so
// that their sum is the signal's mean-square power.
struct Spectrum {
    std::vector<double> power;
    double firstHz = 0.0;
    double binHz = 0.0;

    double FrequencyOf(size_t i) const { return firstHz + binHz * static_cast<double>(i); }
    // Nearest bin to f, clamped to the spectrum.
    size_t BinOf(double f) const {
        const double i = std::round((f - firstHz) / binHz);
        // The test comes before the cast because converting a negative double to size_t is
        // undefined. With 16 complex samples at 16 kHz, bins are 1 kHz wide and start at -8 kHz: 0
        // Hz maps to bin 8, and +8 kHz maps to 16, which is clamped to 15.
        if (i <= 0.0) {
            return 0;
        }
        return std::min(static_cast<size_t>(i), power.size() - 1);
    }
};

// Requires a signal that has passed RequireUsable, since n is narrowed to int for FFTW and used as
// a divisor. The result is independent of the window's gain, because the scale divides by the
// window's energy w2.
Spectrum PowerSpectrum(const Signal& s, double sampleRate) {
    const size_t n = s.samples.size();
    std::vector<double> w = BlackmanHarris(n);
    double w2 = 0.0;
    for (double v : w) {
        w2 += v * v;
    }

    // The transform runs in place on this one buffer. Memory from fftw_malloc has the alignment
    // FFTW wants for SIMD and must be released with fftw_free.
    auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    if (buf == nullptr) {
        throw std::bad_alloc();
    }
    fftw_plan plan;
    {
        // The lock covers planning alone, so several threads can run their transforms at the same
        // time.
        std::lock_guard<std::mutex> lock(FftwPlannerMutex());
        plan = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    }
    // The buffer is filled after planning because FFTW planning modes other than FFTW_ESTIMATE
    // overwrite the array.
    for (size_t i = 0; i < n; ++i) {
        buf[i][0] = s.samples[i].real() * w[i];
        buf[i][1] = s.samples[i].imag() * w[i];
    }
    fftw_execute(plan);

    // By Parseval the squared bins sum to n times the energy of the windowed signal. Dividing by n
    // * w2 leaves a mean square weighted by w^2, so a complex carrier of constant magnitude A sums
    // to A^2.
    const double scale = 1.0 / (static_cast<double>(n) * w2);
    auto binPower = [&](size_t k) { return (buf[k][0] * buf[k][0] + buf[k][1] * buf[k][1]) * scale; };

    Spectrum spectrum;
    spectrum.binHz = sampleRate / static_cast<double>(n);
    if (s.real) {
        const size_t half = n / 2;
        spectrum.power.resize(half + 1);
        spectrum.firstHz = 0.0;
        for (size_t k = 0; k <= half; ++k) {
            // DC has no mirror bin, nor does the Nyquist bin, which exists only for even n. For n
            // = 16, bins 0 and 8 stay single; for n = 17, bin 8 does have a negative twin and is
            // doubled.
            const bool single = k == 0 || (n % 2 == 0 && k == half);
            spectrum.power[k] = single ? binPower(k) : 2.0 * binPower(k);
        }
    } else {
        // Bins n - n/2 .. n-1 are the negative frequencies.
        const size_t negatives = n / 2;
        spectrum.power.resize(n);
        spectrum.firstHz = -static_cast<double>(negatives) * spectrum.binHz;
        for (size_t i = 0; i < n; ++i) {
            // Rotates FFT order into ascending frequency. For n = 16, i = 0 reads k = 8 (-fs/2), i
            // = 8 reads k = 0 (DC) and i = 15 reads k = 7.
            const size_t k = (i + n - negatives) % n;
            spectrum.power[i] = binPower(k);
        }
    }

    {
        // Destroying a plan also touches the planner's shared state, so it takes the same lock as
        // creating one.
        std::lock_guard<std::mutex> lock(FftwPlannerMutex());
        fftw_destroy_plan(plan);
    }
    fftw_free(buf);
    return spectrum;
}

// Called at the start of each windowed measurement, before anything divides by the length or the
// rate.
void RequireUsable(const Signal& s, double sampleRate) {
    if (s.samples.size() < 16) {
        throw std::invalid_argument("signal too short to measure");
    }
    // FFTW takes the length as an int, so a longer signal would be truncated by the cast in
    // PowerSpectrum.
    if (s.samples.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::invalid_argument("signal too long to measure");
    }
    // Written as a negated comparison so that a NaN rate is rejected too.
    if (!(sampleRate > 0.0)) {
        throw std::invalid_argument("sample rate must be positive");
    }
}

// [low, high] made concrete: an empty range means the whole band.
std::pair<double, double> BandOrWhole(const Signal& s, double sampleRate, double lowHz, double highHz) {
    // Equal, reversed or NaN limits all fail this test and select the whole band.
    if (lowHz < highHz) {
        return {lowHz, highHz};
    }
    return s.real ? std::pair{0.0, sampleRate / 2.0} : std::pair{-sampleRate / 2.0, sampleRate / 2.0};
}

// Windowed DFT of the whole signal at an exact frequency: sum w[n] x[n] e^(-j 2 pi f n / fs).
std::complex<double> WindowedDft(const Signal& s, const std::vector<double>& w, double sampleRate, double f) {
    const size_t n = s.samples.size();
    const double cyclesPerSample = f / sampleRate;
    std::complex<double> acc(0.0, 0.0);
    std::complex<double> rot(1.0, 0.0);
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * cyclesPerSample);
    constexpr size_t kResync = 1024;
    for (size_t i = 0; i < n; ++i) {
        if (i % kResync == 0) {
            // Exact phase now and then so that the rotation does not drift.
            const double cycles = std::fmod(static_cast<double>(i) * cyclesPerSample, 1.0);
            rot = std::polar(1.0, -2.0 * kPi * cycles);
        }
        acc += w[i] * s.samples[i] * rot;
        rot *= step;
    }
    return acc;
}

// Dividing by the sum of the window weights undoes the window's gain: a complex carrier of
// amplitude A exactly at the frequency adds up to A * wsum. The result is linear, not dB.
double Amplitude(const Signal& s, double sampleRate, double frequencyHz) {
    RequireUsable(s, sampleRate);
    const std::vector<double> w = BlackmanHarris(s.samples.size());
    double wsum = 0.0;
    for (double v : w) {
        wsum += v;
    }
    const double a = std::abs(WindowedDft(s, w, sampleRate, frequencyHz)) / wsum;
    // A real cosine splits its amplitude between +f and -f.
    const bool dcOrNyquist = frequencyHz == 0.0 || std::abs(frequencyHz) == sampleRate / 2.0;
    // A real cosine of amplitude 1 gives 0.5 at +f, hence the factor 2. At 0 Hz and fs/2 the two
    // halves fall on the same frequency and are already added together.
    return s.real && !dcOrNyquist ? 2.0 * a : a;
}

// Turns a tone's peak amplitude into its mean-square power. Amplitude 1 gives about -3.01 dB for a
// real sine and 0 dB for a complex carrier, which agrees with LevelDb for a pure tone.
double AmplitudeToPowerDb(const Signal& s, double amplitude) {
    return ToDb(s.real ? amplitude * amplitude / 2.0 : amplitude * amplitude);
}

// Works from coarse to fine: strongest FFT bin in the band, a parabola through its neighbours,
// then refinement between bins. On an all-zero signal no parabola has a peak, so the centre of the
// band's first bin is returned.
double FindTone(const Signal& s, double sampleRate, double lowHz, double highHz) {
    RequireUsable(s, sampleRate);
    const auto [lo, hi] = BandOrWhole(s, sampleRate, lowHz, highHz);
    const Spectrum spectrum = PowerSpectrum(s, sampleRate);
    const size_t first = spectrum.BinOf(lo);
    const size_t last = spectrum.BinOf(hi);
    size_t best = first;
    for (size_t i = first; i <= last; ++i) {
        // The strict comparison keeps the lowest-frequency bin when several are equally strong.
        if (spectrum.power[i] > spectrum.power[best]) {
            best = i;
        }
    }

    // Log-parabolic interpolation between the peak bin and its neighbours.
    double f = spectrum.FrequencyOf(best);
    // A peak in the first or last bin lacks a neighbour, so it starts from the bin centre and
    // relies on the refinement below.
    if (best > 0 && best + 1 < spectrum.power.size()) {
        // The floor of 1e-300 avoids log(0), whose infinities would turn the parabola into NaN.
        const double a = std::log(std::max(spectrum.power[best - 1], 1e-300));
        const double b = std::log(std::max(spectrum.power[best], 1e-300));
        const double c = std::log(std::max(spectrum.power[best + 1], 1e-300));
        const double denom = a - 2.0 * b + c;
        if (denom < 0.0) {
            // The vertex lies at 0.5 * (a - c) / (a - 2b + c) bins from the centre. With logs -4,
            // 0 and -2 that is 0.5 * (-2) / (-6), about +0.17 bin towards the stronger neighbour.
            f += std::clamp(0.5 * (a - c) / denom, -0.5, 0.5) * spectrum.binHz;
        }
    }

    // Refinement on the exact windowed DFT: a few parabola fits to its log magnitude around the
    // estimate, with a shrinking step. Each step stays within one bin of the FFT peak.
    const std::vector<double> w = BlackmanHarris(s.samples.size());
    auto logMag = [&](double freq) {
        return std::log(std::max(std::norm(WindowedDft(s, w, sampleRate, freq)), 1e-300));
    };
    const double peakHz = spectrum.FrequencyOf(best);
    double h = 0.1 * spectrum.binHz;
    // Each round costs three passes over the signal, so at most twelve in total.
    for (int iter = 0; iter < 4; ++iter) {
        const double a = logMag(f - h);
        const double b = logMag(f);
        const double c = logMag(f + h);
        const double denom = a - 2.0 * b + c;
        // Without downward curvature there is no maximum to move to, so the estimate reached so
        // far is kept.
        if (!(denom < 0.0)) {
            break;
        }
        const double delta = std::clamp(0.5 * (a - c) / denom, -1.0, 1.0) * h;
        f = std::clamp(f + delta, peakHz - spectrum.binHz, peakHz + spectrum.binHz);
        // The next probe distance is the size of the last move, which cannot exceed h. The lower
        // limit of a thousandth of a bin keeps the three magnitudes far enough apart to fit a
        // parabola.
        h = std::max(std::abs(delta), 0.001 * spectrum.binHz);
    }
    return f;
}

// Adds the bins from the one nearest lowHz to the one nearest highHz, both included. Unlike
// FindTone and Snr, it does not read an empty range as the whole band: equal limits measure a
// single bin.
double BandLevel(const Signal& s, double sampleRate, double lowHz, double highHz) {
    RequireUsable(s, sampleRate);
    const Spectrum spectrum = PowerSpectrum(s, sampleRate);
    double sum = 0.0;
    for (size_t i = spectrum.BinOf(lowHz); i <= spectrum.BinOf(highHz); ++i) {
        sum += spectrum.power[i];
    }
    return ToDb(sum);
}

// Gives each spectrum bin at most one owner, adds power per owner, then corrects the sums for
// noise lying under the tone and harmonic lobes.
ToneReport Snr(const Signal& s, double sampleRate, const ToneSnrOptions& options) {
    RequireUsable(s, sampleRate);
    const auto [lo, hi] = BandOrWhole(s, sampleRate, options.bandLowHz, options.bandHighHz);
    ToneReport report;
    // A toneHz of 0 means the frequency is unknown, so the strongest tone in the band is searched
    // for.
    report.frequencyHz = options.toneHz != 0.0 ? options.toneHz : FindTone(s, sampleRate, lo, hi);

    const Spectrum spectrum = PowerSpectrum(s, sampleRate);
    const size_t n = spectrum.power.size();
    const size_t first = spectrum.BinOf(lo);
    const size_t last = spectrum.BinOf(hi);

    // Bins that belong to the tone (1), to a harmonic (2) or to DC (3); 0 = noise.
    std::vector<unsigned char> owner(n, 0);
    auto mark = [&](double f, unsigned char who) {
        const size_t c = spectrum.BinOf(f);
        const size_t from = c >= static_cast<size_t>(kLobeBins) ? c - kLobeBins : 0;
        const size_t to = std::min(c + kLobeBins, n - 1);
        for (size_t i = from; i <= to; ++i) {
            // The first owner keeps a bin, so the order of the mark calls sets the priority: tone,
            // then DC, then harmonics. No bin is counted twice where lobes overlap.
            if (owner[i] == 0) {
                owner[i] = who;
            }
        }
    };
    mark(report.frequencyHz, 1);
    if (options.excludeDc && spectrum.FrequencyOf(0) <= 0.0 && spectrum.FrequencyOf(n - 1) >= 0.0) {
        mark(0.0, 3);
    }
    for (int k = 2; k <= options.harmonics; ++k) {
        const double fk = report.frequencyHz * k;
        // Harmonics outside the band are neither marked nor folded back to an alias frequency.
        if (fk >= lo && fk <= hi) {
            mark(fk, 2);
        }
    }

    double tone = 0.0, harmonics = 0.0, noise = 0.0, total = 0.0;
    size_t toneBins = 0, harmonicBins = 0, noiseBins = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool inBand = i >= first && i <= last;
        if (owner[i] == 1) {
            // The whole lobe counts, even where it reaches beyond the band.
            tone += spectrum.power[i];
            ++toneBins;
        }
        if (!inBand) {
            continue;
        }
        // The total takes in every in-band bin, including those marked as DC, which go into
        // neither noise nor distortion.
        total += spectrum.power[i];
        if (owner[i] == 2) {
            harmonics += spectrum.power[i];
            ++harmonicBins;
        } else if (owner[i] == 0) {
            noise += spectrum.power[i];
            ++noiseBins;
        }
    }

    // The noise under the tone and the harmonics is estimated from the noise density elsewhere.
    const double density = noiseBins > 0 ? noise / static_cast<double>(noiseBins) : 0.0;
    // Spreads the average noise per bin over the bins hidden by lobes. If 100 noise bins sum to
    // 1e-4, the density is 1e-6, and 13 tone plus 13 harmonic bins raise the total to 1.26e-4.
    const double noiseTotal = density * static_cast<double>(noiseBins + toneBins + harmonicBins);
    // The subtraction can fall below zero when the tone is no stronger than the noise, so it is
    // limited to 0, which ToDb reports as kSilenceDb.
    const double tonePower = std::max(tone - density * static_cast<double>(toneBins), 0.0);
    const double distortion = std::max(harmonics - density * static_cast<double>(harmonicBins), 0.0);

    report.toneDb = ToDb(tonePower);
    report.noiseDb = ToDb(noiseTotal);
    report.distortionDb = ToDb(distortion);
    report.totalDb = ToDb(total);
    report.snrDb = report.toneDb - report.noiseDb;
    // Noise and distortion are added as powers before the conversion. With the tone at 0 dB and
    // both at 1e-6, SNR is 60 dB and SINAD about 57 dB.
    report.sinadDb = report.toneDb - ToDb(noiseTotal + distortion);
    return report;
}

// Sums in double so that long float buffers do not lose small samples against a large running
// total. Empty input yields 0, which becomes kSilenceDb in LevelDb and 0 in Rms.
template <typename T>
double MeanSquareReal(std::span<const T> x) {
    if (x.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const auto& v : x) {
        sum += static_cast<double>(v) * static_cast<double>(v);
    }
    return sum / static_cast<double>(x.size());
}

// Uses |v|^2 without halving, so a complex carrier of magnitude 1 has mean square 1, or 0 dB.
double MeanSquareComplex(std::span<const std::complex<float>> x) {
    if (x.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const auto& v : x) {
        sum += static_cast<double>(v.real()) * v.real() + static_cast<double>(v.imag()) * v.imag();
    }
    return sum / static_cast<double>(x.size());
}

}  // namespace

double LevelDb(std::span<const float> x) {
    return ToDb(MeanSquareReal(x));
}
double LevelDb(std::span<const std::complex<float>> x) {
    return ToDb(MeanSquareComplex(x));
}
double Rms(std::span<const float> x) {
    return std::sqrt(MeanSquareReal(x));
}
double Rms(std::span<const std::complex<float>> x) {
    return std::sqrt(MeanSquareComplex(x));
}

// Returns the largest absolute sample as a linear value, or 0 for an empty span.
double Peak(std::span<const float> x) {
    double peak = 0.0;
    for (float v : x) {
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    }
    return peak;
}

// Takes the magnitude of the complex sample, not the larger of its two parts: 3 + 4j counts as 5.
double Peak(std::span<const std::complex<float>> x) {
    double peak = 0.0;
    for (const auto& v : x) {
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    }
    return peak;
}

double BandLevelDb(std::span<const float> x, double sampleRate, double lowHz, double highHz) {
    return BandLevel(FromReal(x), sampleRate, lowHz, highHz);
}
double BandLevelDb(std::span<const std::complex<float>> x, double sampleRate, double lowHz, double highHz) {
    return BandLevel(FromComplex(x), sampleRate, lowHz, highHz);
}

double ToneAmplitude(std::span<const float> x, double sampleRate, double frequencyHz) {
    return Amplitude(FromReal(x), sampleRate, frequencyHz);
}
double ToneAmplitude(std::span<const std::complex<float>> x, double sampleRate, double frequencyHz) {
    return Amplitude(FromComplex(x), sampleRate, frequencyHz);
}

double ToneLevelDb(std::span<const float> x, double sampleRate, double frequencyHz) {
    // The Signal is kept in a variable because both steps need it: the amplitude from its samples
    // and the power from its real flag.
    const Signal s = FromReal(x);
    return AmplitudeToPowerDb(s, Amplitude(s, sampleRate, frequencyHz));
}
double ToneLevelDb(std::span<const std::complex<float>> x, double sampleRate, double frequencyHz) {
    const Signal s = FromComplex(x);
    return AmplitudeToPowerDb(s, Amplitude(s, sampleRate, frequencyHz));
}

double FindToneFrequency(std::span<const float> x, double sampleRate, double lowHz, double highHz) {
    return FindTone(FromReal(x), sampleRate, lowHz, highHz);
}
double FindToneFrequency(std::span<const std::complex<float>> x, double sampleRate, double lowHz,
                         double highHz) {
    return FindTone(FromComplex(x), sampleRate, lowHz, highHz);
}

ToneReport ToneSnr(std::span<const float> x, double sampleRate, const ToneSnrOptions& options) {
    return Snr(FromReal(x), sampleRate, options);
}
ToneReport ToneSnr(std::span<const std::complex<float>> x, double sampleRate, const ToneSnrOptions& options) {
    return Snr(FromComplex(x), sampleRate, options);
}

// Fits a sine of known frequency plus a constant by least squares and returns the energy left over
// relative to the sine's, so lower is better. Noise, harmonics and other tones all count as
// residual. The frequency itself is not fitted: an error of 0.1 Hz over one second drifts by 36
// degrees and shows up as residual.
double SineFitResidualDb(std::span<const float> x, double sampleRate, double frequencyHz) {
    // Normal equations of x[n] ~ a cos(wn) + b sin(wn) + c.
    double m[3][4] = {};
    const double w = 2.0 * kPi * frequencyHz / sampleRate;
    for (size_t n = 0; n < x.size(); ++n) {
        const double basis[3] = {std::cos(w * static_cast<double>(n)), std::sin(w * static_cast<double>(n)),
                                 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m[r][c] += basis[r] * basis[c];
            }
            // The fourth column holds the right-hand side, so the row operations below transform
            // it along with the matrix.
            m[r][3] += basis[r] * x[n];
        }
    }
    for (int p = 0; p < 3; ++p) {
        int pivot = p;
        for (int r = p + 1; r < 3; ++r) {
            if (std::fabs(m[r][p]) > std::fabs(m[pivot][p])) {
                pivot = r;
            }
        }
        // Bringing the largest remaining entry of the column to the diagonal limits rounding error
        // and avoids dividing by a zero that another row could replace.
        std::swap(m[p], m[pivot]);
        // No unique solution exists, as with empty input or a frequency of 0, where the sine
        // column is all zeros and the cosine equals the constant. The function then returns 0 dB,
        // the same as a residual as strong as the tone.
        if (m[p][p] == 0.0) {
            return 0.0;
        }
        for (int r = 0; r < 3; ++r) {
            if (r != p) {
                // The factor is saved first because the loop overwrites m[r][p] in its first step.
                // Rows above and below the pivot are both cleared, so the matrix ends up diagonal
                // and each coefficient needs just one division.
                const double f = m[r][p] / m[p][p];
                for (int c = p; c < 4; ++c) {
                    m[r][c] -= f * m[p][c];
                }
            }
        }
    }
    const double a = m[0][3] / m[0][0];
    const double b = m[1][3] / m[1][1];
    const double dc = m[2][3] / m[2][2];
    double tone = 0.0;
    double residual = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double fit =
            a * std::cos(w * static_cast<double>(n)) + b * std::sin(w * static_cast<double>(n));
        tone += fit * fit;
        // The fitted constant is removed here and is not part of the tone energy, so a DC offset
        // does not affect the result.
        const double e = x[n] - fit - dc;
        residual += e * e;
    }
    // Both are sums over the same samples, so the missing division by the length cancels. A
    // residual of 0.05 against a tone of 500 gives -40 dB, as long as neither value reaches the
    // floor of ToDb.
    return ToDb(residual) - ToDb(tone);
}

// Reads the engine's sample type directly, without the copy into a Signal that the spectral
// overloads for this type make.
double LevelDb(std::span<const complex_t> x) {
    if (x.empty()) {
        return kSilenceDb;
    }
    double sum = 0.0;
    for (const auto& v : x) {
        sum += static_cast<double>(v.re) * v.re + static_cast<double>(v.im) * v.im;
    }
    return ToDb(sum / static_cast<double>(x.size()));
}
double ToneAmplitude(std::span<const complex_t> x, double sampleRate, double frequencyHz) {
    return Amplitude(FromComplexT(x), sampleRate, frequencyHz);
}
double ToneLevelDb(std::span<const complex_t> x, double sampleRate, double frequencyHz) {
    const Signal s = FromComplexT(x);
    return AmplitudeToPowerDb(s, Amplitude(s, sampleRate, frequencyHz));
}
double FindToneFrequency(std::span<const complex_t> x, double sampleRate, double lowHz, double highHz) {
    return FindTone(FromComplexT(x), sampleRate, lowHz, highHz);
}
ToneReport ToneSnr(std::span<const complex_t> x, double sampleRate, const ToneSnrOptions& options) {
    return Snr(FromComplexT(x), sampleRate, options);
}
double BandLevelDb(std::span<const complex_t> x, double sampleRate, double lowHz, double highHz) {
    return BandLevel(FromComplexT(x), sampleRate, lowHz, highHz);
}

std::vector<float> Deinterleave(std::span<const float> interleaved, int channels, int channel) {
    if (channels <= 0 || channel < 0 || channel >= channels) {
        throw std::invalid_argument("bad channel");
    }
    const size_t c = static_cast<size_t>(channels);
    // Integer division drops an incomplete last frame: 7 values in 2 channels give 3 samples, and
    // channel 1 reads indices 1, 3 and 5.
    std::vector<float> out(interleaved.size() / c);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = interleaved[i * c + static_cast<size_t>(channel)];
    }
    return out;
}

// Returns a view into the caller's buffer, not a copy, so that buffer must outlive the result.
// This is handy for leaving out a start-up transient before measuring.
std::span<const float> SkipSeconds(std::span<const float> x, double sampleRate, double seconds) {
    // A negative time skips nothing, and a fraction of a sample is cut off: 0.25 s at 48 kHz skips
    // 12000 samples.
    const auto skip = static_cast<size_t>(std::max(0.0, seconds * sampleRate));
    // The length check is needed because subspan with an offset beyond the end is undefined.
    return skip >= x.size() ? std::span<const float>() : x.subspan(skip);
}

}  // namespace veltrix::testing
