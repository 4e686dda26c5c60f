#include "rds/CoreRadioRdsDemodulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioFilterDesign.h"
#include "dsp/CoreRadioLoopSpan.h"
#include "dsp/CoreRadioPhaseDetector.h"
#include "dsp/CoreRadioPhaseRotor.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool IsUsableRate(double fs) {
    return std::isfinite(fs) && fs > 0.0;
}

// cos(4 pi t) t / (k^2 - 64 t^2), one term of the matched filter's pulse. Where the denominator
// vanishes (t = k/8) the cosine vanishes too; the finite limit there is
// pi/32 * sin(k pi / 2), which the pulse uses instead of the 0/0 the formula gives.
double PulseTerm(double t, double k) {
    const double denominator = k * k - 64.0 * t * t;
    if (std::fabs(denominator) < 1e-9) {
        return kPi / 32.0 * std::sin(k * kPi / 2.0);
    }
    return std::cos(4.0 * kPi * t) * t / denominator;
}

}  // namespace

CoreRadioRdsDemodulator::CoreRadioRdsDemodulator() = default;
CoreRadioRdsDemodulator::~CoreRadioRdsDemodulator() = default;

bool CoreRadioRdsDemodulator::Configure(double fs) {
    if (!IsUsableRate(fs)) {
        return false;
    }
    _fs = fs;

    // 1. Decimation: the most halvings (at least 2) that keep fd at or above 8000 Hz.
    uint32_t c = 1;
    for (uint32_t candidate = 49; candidate >= 2; --candidate) {
        if (fs / std::ldexp(1.0, static_cast<int>(candidate)) >= kMinDecimatedRate) {
            c = candidate;
            break;
        }
    }
    _fd = fs / std::ldexp(1.0, static_cast<int>(c));

    // 2. Decimator cascade: identical half-band stages, cut-off 0.245 of each stage's input rate.
    _stages.clear();
    _decimatorInputRate = fs;
    _stageCount = c;
    _tapsPerStage = kDecimatorTaps;
    std::vector<float> prototype;
    CoreRadioFilterDesign::LowPass(prototype, kDecimatorTaps, 0.245, 1.0);
    for (uint32_t i = 0; i < c; ++i) {
        auto stage = std::make_unique<CoreRadioFirDecim<complex_t>>();
        stage->SetCoefficients(prototype);
        _stages.push_back(std::move(stage));
    }

    // 3. Matched filter at fd.
    std::vector<float> taps;
    if (CreateMatchedFilter(taps, _fd)) {
        _matchedFilter.SetCoefficients(taps);
    }

    // 4. Clock band-pass at 1187.5 Hz, unit peak gain, Q = 500.
    const double w0 = kTwoPi * kBitRate / _fd;
    const double alpha = std::sin(w0) / 1000.0;
    const double a0 = 1.0 + alpha;
    _clockA1 = static_cast<float>(-2.0 * std::cos(w0) / a0);
    _clockA2 = static_cast<float>((1.0 - alpha) / a0);
    _clockB0 = static_cast<float>(alpha / a0);
    _clockB1 = 0.0f;
    _clockB2 = static_cast<float>(-alpha / a0);
    _clockW1 = _clockW2 = 0.0f;

    // 5. Level AGC ahead of the carrier loop.
    // It levels the subcarrier's envelope after the decimation, at fd: the same level as on the
    // band-passed signal at fs (its peaks are the envelope), for a sixteenth of the samples.
    _agc.Configure(_fd);
    _agc.SetMaxGain(8.0f);
    _agc.SetAttack(2.0f);
    _agc.SetRelease(500.0f);
    _agc.SetRefLevel(1);

    // Clicks: multiplex samples beyond kClickDeviationHz of deviation at the discriminator's scale.
    _clickLevel = static_cast<float>(kDiscriminatorScale * kTwoPi * kClickDeviationHz / fs);

    // 6. Carrier loop, and the mixing by its nominal step.
    ConfigurePll(fs);
    ConfigureMixer(fs);

    // 7. Subcarrier band-pass 57000 ... 59500 Hz. It runs on the mixed signal before the last
    // half-band stage, where the rate is 2 fd and the pass band lies at 0 ... 2500 Hz: the taps
    // are the positive-frequency half of the band-pass at fs, shifted down by 57 kHz, at every
    // (fs / 2 fd)-th place. Its response leaves the one at fs only by aliases of what the
    // prototype passes beyond fd (more than 50 dB down), for a hundredth of the work.
    ConfigureBandPass(fs);

    return true;
}

void CoreRadioRdsDemodulator::ConfigurePll(double fs) {
    _pllInitialFrequency = -kTwoPi * kSubcarrierHz / fs;
    // A natural frequency of about 2.5 Hz at a damping of 0.5: the subcarrier is locked to the
    // pilot and moves only with the sample clock's error, so the loop need follow no more than
    // the pull range, and a wider loop lets the noise turn the constellation (at 12 dB CNR, 20 Hz
    // of loop left 15 % of the bits wrong, 2.5 Hz 8 %). It still settles on an offset at the
    // edge of the range within half a second.
    _pllAlpha = 6.25e-5;
    _pllBeta = 3.90625e-9;
    _pllUpperLimit = -kTwoPi * 56988.0 / fs;
    _pllLowerLimit = -kTwoPi * 57012.0 / fs;
    ResetPll();
}

void CoreRadioRdsDemodulator::ResetPll() {
    _pllPhase = 0.0;
    _pllFrequency = _pllInitialFrequency;
}

void CoreRadioRdsDemodulator::ExecutePll(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<complex_t>& out) {
    const uint64_t n = std::min(in.length, out.length);
    // The loop holds its step for a span of samples and applies their errors at its end (its
    // corrections are 5e-4 e per sample, far below the errors themselves), so the samples of a
    // span are turned and measured all at once. Wrapping the phase by 2 pi leaves its phasor as
    // it is.
    constexpr uint32_t kSpan = CoreRadioPhaseRotor::kMaxSpan;
    double cosines[kSpan];
    double sines[kSpan];
    double errors[kSpan];
    complex_t turned[kSpan];
    CoreRadioPhaseRotor rotor;
    rotor.Start(_pllPhase, _pllFrequency);
    for (uint64_t i0 = 0; i0 < n; i0 += kSpan) {
        const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(kSpan, n - i0));
        rotor.Fill(_pllFrequency, m, cosines, sines);
        // A non-finite sample counts as no error; taken in, it would leave the loop's frequency
        // NaN, and RDS silent, until the next reset.
        CoreRadioPhaseDetector::Detect(in.data + i0, cosines, sines, m, errors, turned);
        std::copy(turned, turned + m, out.data + i0);
        const double held = _pllFrequency;
        double frequency = held;
        const double shift = CoreRadioLoopSpan::Apply(errors, m, _pllAlpha, _pllBeta, _pllLowerLimit,
                                                      _pllUpperLimit, frequency);
        _pllFrequency = frequency;
        _pllPhase = std::remainder(_pllPhase + held * m + shift, kTwoPi);
        rotor.Turn(shift);
    }
}

void CoreRadioRdsDemodulator::ConfigureMixer(double fs) {
    // At the usual rates the nominal step turns the phasor round in a whole number of samples
    // (250 samples at 250 kHz, 64 at 192 kHz): one period of phasors is kept and the mixing is a
    // product per sample. Other rates turn a rotor.
    _mixTable.clear();
    _mixIndex = 0;
    _mixPhase = 0.0;
    const double rounded = std::round(fs);
    if (rounded != fs || rounded > 1e9) {
        return;
    }
    const uint64_t rate = static_cast<uint64_t>(rounded);
    const uint64_t period = rate / std::gcd(rate, static_cast<uint64_t>(kSubcarrierHz));
    if (period == 0 || period > kMaxMixPeriod) {
        return;
    }
    _mixTable.resize(period);
    for (uint64_t k = 0; k < period; ++k) {
        // The phase taken modulo a whole turn in integers, so that the table is exact.
        const uint64_t turns = (k * static_cast<uint64_t>(kSubcarrierHz)) % rate;
        const double phase = -kTwoPi * static_cast<double>(turns) / static_cast<double>(rate);
        _mixTable[k] = {static_cast<float>(std::cos(phase)), static_cast<float>(std::sin(phase))};
    }
}

void CoreRadioRdsDemodulator::ConfigureBandPass(double fs) {
    _bandHistory.clear();
    if (!CreateDecimatedBandPass(_bandTaps, fs, _stageCount)) {
        return;
    }
    _bandHistory.assign(_bandTaps.size() - 1, complex_t{0.0f, 0.0f});
}

bool CoreRadioRdsDemodulator::CreateDecimatedBandPass(std::vector<complex_t>& taps, double fs,
                                                      uint32_t stages) {
    taps.clear();
    std::vector<float> prototype;
    const double half = (kBandPassHighHz - kBandPassLowHz) / 2.0;
    if (!IsUsableRate(fs) || stages > 30 ||
        !CoreRadioFilterDesign::LowPass(prototype, kBandPassTaps, half, fs)) {
        return false;
    }
    const uint32_t step = stages > 0 ? 1u << (stages - 1) : 1u;
    const int32_t centre = static_cast<int32_t>(kBandPassTaps / 2);
    const int32_t reach = centre / static_cast<int32_t>(step);
    const double shift = kTwoPi * (kBandPassLowHz + half - kSubcarrierHz) / fs;
    double sum = 0.0;
    for (int32_t k = -reach; k <= reach; ++k) {
        sum += prototype[static_cast<size_t>(centre + k * static_cast<int32_t>(step))];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        return false;
    }
    for (int32_t k = -reach; k <= reach; ++k) {
        const double tap = prototype[static_cast<size_t>(centre + k * static_cast<int32_t>(step))] / sum;
        const double phase = shift * static_cast<double>(k) * static_cast<double>(step);
        taps.push_back(
            {static_cast<float>(tap * std::cos(phase)), static_cast<float>(tap * std::sin(phase))});
    }
    return true;
}

void CoreRadioRdsDemodulator::BandPass(complex_t* data, uint64_t m) {
    const size_t taps = _bandTaps.size();
    if (taps == 0 || m == 0) {
        return;
    }
    // The line holds the last taps - 1 inputs, then the block's.
    const size_t keep = taps - 1;
    _bandLine.resize(keep + m);
    std::copy(_bandHistory.begin(), _bandHistory.end(), _bandLine.begin());
    std::copy(data, data + m, _bandLine.begin() + static_cast<std::ptrdiff_t>(keep));
    const complex_t* line = _bandLine.data();
    // y[k] = sum over j of h[j] x[k - j], x[k - j] at line[keep + k - j]. Tap by tap over the
    // whole block, so that the loop over the samples has no chain and vectorises; each output
    // still adds its terms in the order of the taps.
    _bandRe.assign(m, 0.0f);
    _bandIm.assign(m, 0.0f);
    float* yr = _bandRe.data();
    float* yi = _bandIm.data();
    for (size_t j = 0; j < taps; ++j) {
        const float hr = _bandTaps[j].re;
        const float hi = _bandTaps[j].im;
        const complex_t* x = line + keep - j;
        for (uint64_t k = 0; k < m; ++k) {
            yr[k] += hr * x[k].re - hi * x[k].im;
            yi[k] += hr * x[k].im + hi * x[k].re;
        }
    }
    for (uint64_t k = 0; k < m; ++k) {
        data[k] = {yr[k], yi[k]};
    }
    std::copy(_bandLine.end() - static_cast<std::ptrdiff_t>(keep), _bandLine.end(), _bandHistory.begin());
}

void CoreRadioRdsDemodulator::MixDown(const float* in, uint64_t n, complex_t* out) {
    if (!_mixTable.empty()) {
        const uint64_t period = _mixTable.size();
        const complex_t* table = _mixTable.data();
        uint64_t index = _mixIndex;
        for (uint64_t i = 0; i < n;) {
            const uint64_t run = std::min<uint64_t>(n - i, period - index);
            const complex_t* phasor = table + index;
            for (uint64_t k = 0; k < run; ++k) {
                out[i + k] = {in[i + k] * phasor[k].re, in[i + k] * phasor[k].im};
            }
            i += run;
            index = (index + run) % period;
        }
        _mixIndex = index;
        return;
    }
    constexpr uint32_t kSpan = CoreRadioPhaseRotor::kMaxSpan;
    double cosines[kSpan];
    double sines[kSpan];
    CoreRadioPhaseRotor rotor;
    rotor.Start(_mixPhase, _pllInitialFrequency);
    for (uint64_t i0 = 0; i0 < n; i0 += kSpan) {
        const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(kSpan, n - i0));
        rotor.Fill(_pllInitialFrequency, m, cosines, sines);
        for (uint32_t k = 0; k < m; ++k) {
            const double x = in[i0 + k];
            out[i0 + k] = {static_cast<float>(x * cosines[k]), static_cast<float>(x * sines[k])};
        }
    }
    _mixPhase = std::remainder(_mixPhase + _pllInitialFrequency * static_cast<double>(n), kTwoPi);
}

const float* CoreRadioRdsDemodulator::Unclicked(const float* multiplex, uint32_t n) {
    // Near the FM threshold the noise now and then turns the phasor round the origin, and the
    // discriminator gives a click: a pulse of a whole turn within a few samples, as loud as the
    // loudest audio and spread evenly over the spectrum, so that it also lands in the RDS band
    // above the subcarrier's level and turns a bit or two. A station's multiplex stays within
    // its full deviation, or goes little beyond it; a sample beyond the click level is taken,
    // with its neighbours, as part of a click and drawn over by the line between the samples
    // around them. At 10 dB CNR this takes out one bit error in five. Most blocks have none:
    // one pass of comparisons without branches finds out.
    const float level = _clickLevel;
    int32_t over = 0;
    for (uint32_t i = 0; i < n; ++i) {
        over |= static_cast<int32_t>(std::fabs(multiplex[i]) > level);
    }
    if (over == 0) {
        return multiplex;
    }
    _unclicked.assign(multiplex, multiplex + n);
    float* x = _unclicked.data();
    for (uint32_t i = 0; i < n; ++i) {
        if (!(std::fabs(multiplex[i]) > _clickLevel)) {
            continue;
        }
        uint32_t last = i;
        while (last + 1 < n && std::fabs(multiplex[last + 1]) > _clickLevel) {
            ++last;
        }
        const uint32_t from = i >= kClickReach ? i - kClickReach : 0;
        const uint32_t to = std::min(n - 1, last + kClickReach);
        // The samples just outside the span, or the nearer one at a block edge; a non-finite
        // one counts as silence.
        const auto usable = [](float v) { return std::isfinite(v) && std::fabs(v) <= 1e3f ? v : 0.0f; };
        const float before =
            from > 0 ? usable(multiplex[from - 1]) : (to + 1 < n ? usable(multiplex[to + 1]) : 0.0f);
        const float after = to + 1 < n ? usable(multiplex[to + 1]) : before;
        const float span = static_cast<float>(to - from + 2);
        for (uint32_t j = from; j <= to; ++j) {
            const float t = static_cast<float>(j - from + 1) / span;
            x[j] = before + t * (after - before);
        }
        i = last;
    }
    return x;
}

void CoreRadioRdsDemodulator::Level(complex_t* data, uint64_t m) {
    // The mixing keeps half the band-passed signal's amplitude (its positive frequencies), so
    // the envelope the AGC levels is twice the magnitude; its gain is read back per sample from
    // what it made of the envelope.
    if (_envelope.size() < m) {
        _envelope.resize(m);
        _levelled.resize(m);
    }
    for (uint64_t k = 0; k < m; ++k) {
        _envelope[k] = 2.0f * std::sqrt(data[k].re * data[k].re + data[k].im * data[k].im);
    }
    std::copy(_envelope.begin(), _envelope.begin() + static_cast<std::ptrdiff_t>(m), _levelled.begin());
    CoreRadioBuffer<float> view{_levelled.data(), m};
    _agc.Execute(view);
    for (uint64_t k = 0; k < m; ++k) {
        if (_envelope[k] > 0.0f && std::isfinite(_levelled[k])) {
            _gain = _levelled[k] / _envelope[k];
        }
        data[k] = {data[k].re * _gain, data[k].im * _gain};
    }
}

void CoreRadioRdsDemodulator::ExecuteDecimatedPll(complex_t* data, uint64_t m) {
    // The loop of ExecutePll taken D = fs / fd samples at a time: over D samples with one error e
    // the frequency moves by D beta e and the phase by D (frequency - nominal) - D alpha e -
    // D (D + 1) / 2 beta e. The phase is what is left after the mixing by the nominal step; the
    // frequency stays in the units of fs, within the same limits.
    const double d = std::ldexp(1.0, static_cast<int>(_stageCount));
    const double alpha = d * _pllAlpha + 0.5 * d * (d + 1.0) * _pllBeta;
    const double beta = d * _pllBeta;
    double phase = _pllPhase;
    double frequency = _pllFrequency;
    // The phasor of the phase is turned by each step (a few hundredths of a radian at most)
    // rather than taken from the library per sample.
    CoreRadioPhaseRotor rotor;
    rotor.Start(phase, 0.0);
    for (uint64_t k = 0; k < m; ++k) {
        const double c = rotor.Cos();
        const double s = rotor.Sin();
        const double xr = data[k].re;
        const double xi = data[k].im;
        const double yr = xr * c - xi * s;
        const double yi = xr * s + xi * c;
        double e = CoreRadioFastAtan2(yi, yr);
        if (!std::isfinite(e)) {
            e = 0.0;  // a non-finite sample counts as no error (see ExecutePll)
        }
        const double held = frequency;
        frequency = std::clamp(frequency - beta * e, _pllLowerLimit, _pllUpperLimit);
        const double step = d * (held - _pllInitialFrequency) - alpha * e;
        phase += step;
        rotor.Turn(step);
        data[k] = {static_cast<float>(yr), static_cast<float>(yi)};
    }
    _pllPhase = std::remainder(phase, kTwoPi);
    _pllFrequency = frequency;
}

bool CoreRadioRdsDemodulator::CreateMatchedFilter(std::vector<float>& taps, double rate) {
    taps.clear();
    if (!IsUsableRate(rate) || rate / kBitRate > 1e6) {
        return false;
    }
    const uint32_t k = static_cast<uint32_t>(std::ceil(rate / kBitRate));
    const uint32_t h = k | 1u;
    taps.assign(2 * h + 1, 0.0f);
    double sum = 0.0;
    std::vector<double> values(h + 1, 0.0);
    for (uint32_t i = 1; i <= h; ++i) {
        const double t = i * kBitRate / rate;  // time in bit periods
        values[i] = 0.75 * (PulseTerm(t, 1.0) - PulseTerm(t, 3.0));
    }
    for (uint32_t i = 1; i <= h; ++i) {
        taps[h + i] = static_cast<float>(values[i]);
        taps[h - i] = static_cast<float>(-values[i]);
        sum += 2.0 * std::fabs(static_cast<double>(taps[h + i]));
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        taps.clear();
        return false;
    }
    for (float& tap : taps) {
        tap = static_cast<float>(tap / sum);
    }
    return true;
}

void CoreRadioRdsDemodulator::Reset() {
    _previousClock = 0.0f;
    _previousClockSlope = 0.0f;
    _previousSymbol = 0.0f;
    _previousClock2 = 0.0f;
    std::fill(std::begin(_symbolTail), std::end(_symbolTail), 0.0f);
    _previousSign = false;
    _meanMagnitude = 0.0f;
    _clockW1 = _clockW2 = 0.0f;
    _agc.Reset();
    _gain = 1.0f;
    ResetPll();
}

void CoreRadioRdsDemodulator::Process(const float* multiplex, uint32_t n) {
    if (_complex.size() != n) {
        _complex.assign(n, complex_t{0.0f, 0.0f});
    }
    _constellation.resize(kConstellationPoints);
    if (n == 0 || multiplex == nullptr || _fs <= 0.0) {
        if (_constellationFunction) {
            CoreRadioBuffer<complex_t> points{_constellation.data(), _constellation.size()};
            _constellationFunction(points, 0);
        }
        return;
    }

    // The subcarrier goes to zero frequency by the loop's nominal 57 kHz at once, and everything
    // else runs on the mixed signal at the lower rates: the half-band stages, the subcarrier
    // band-pass before the last of them, the AGC and the carrier loop at fd on what is left of
    // the carrier's offset and phase. The stages reject the mixing's image (at -114 kHz) and
    // all else below 0 Hz of the multiplex by far more than the RDS band needs, so no analytic
    // band-pass is needed at fs, and only the mixing runs at the channel rate.
    MixDown(Unclicked(multiplex, n), n, _complex.data());
    uint64_t m = n;
    for (size_t i = 0; i < _stages.size(); ++i) {
        if (i + 1 == _stages.size()) {
            BandPass(_complex.data(), m);
        }
        m = _stages[i]->Execute(_complex.data(), m);
    }
    Level(_complex.data(), m);
    ExecuteDecimatedPll(_complex.data(), m);

    // Symbol signal through the matched filter; clock from its square.
    if (_symbol.size() != m) {
        _symbol.assign(m, 0.0f);
        _clock.assign(m, 0.0f);
    }
    for (uint64_t k = 0; k < m; ++k) {
        _symbol[k] = _complex[k].im;
    }
    if (m > 0) {
        CoreRadioBuffer<float> symbols{_symbol.data(), m};
        _matchedFilter.Execute(symbols, static_cast<uint32_t>(m));
    }
    for (uint64_t k = 0; k < m; ++k) {
        const float x = _symbol[k] * _symbol[k];
        const float w0 = x - _clockA1 * _clockW1 - _clockA2 * _clockW2;
        _clock[k] = _clockB0 * w0 + _clockB1 * _clockW1 + _clockB2 * _clockW2;
        _clockW2 = _clockW1;
        _clockW1 = w0;
    }

    // Decisions at the clock's maxima. The maximum falls between samples; its place is taken
    // from a parabola through the last three clock values, and the symbol is read there, less
    // the advance, between its two neighbouring samples: the eye is narrow (at 13 samples per
    // bit, reading one sample off its centre can double the errors at 12 dB CNR).
    const double advance = kDecisionAdvanceBits * _fd / kBitRate;
    const auto symbolAt = [&](int64_t j) {
        if (j >= 0) {
            return _symbol[static_cast<size_t>(std::min<int64_t>(j, static_cast<int64_t>(m) - 1))];
        }
        const int64_t back = std::min<int64_t>(-j, kSymbolTail);
        return _symbolTail[kSymbolTail - static_cast<size_t>(back)];
    };
    uint32_t points = 0;
    for (uint64_t k = 0; k < m; ++k) {
        const float slope = _clock[k] - _previousClock;
        if (slope < 0.0f && _previousClockSlope >= 0.0f) {
            const double c0 = _previousClock2;
            const double c1 = _previousClock;
            const double c2 = _clock[k];
            const double curvature = c0 - 2.0 * c1 + c2;
            double offset = curvature < 0.0 ? 0.5 * (c0 - c2) / curvature : 0.0;
            offset = std::clamp(offset, -0.5, 0.5);
            const double at =
                static_cast<double>(k) - 1.0 + offset - std::min(advance, double{kSymbolTail - 2});
            const double whole = std::floor(at);
            const auto j = static_cast<int64_t>(whole);
            const double fraction = at - whole;
            const double value = (1.0 - fraction) * symbolAt(j) + fraction * symbolAt(j + 1);
            const bool sign = value >= 0.0;
            const float magnitude = std::isfinite(value) ? static_cast<float>(std::fabs(value)) : 0.0f;
            _meanMagnitude += kMagnitudeSmoothing * (magnitude - _meanMagnitude);
            if (_softBitFunction) {
                _softBitFunction(_previousSign != sign,
                                 _meanMagnitude > 0.0f ? magnitude / _meanMagnitude : 0.0f);
            } else if (_bitFunction) {
                _bitFunction(_previousSign != sign);
            }
            _previousSign = sign;
            if (points < kConstellationPoints) {
                _constellation[points] = _complex[k];
            }
            ++points;
        }
        _previousClock2 = _previousClock;
        _previousClock = _clock[k];
        _previousSymbol = _symbol[k];
        _previousClockSlope = slope;
    }
    if (m >= kSymbolTail) {
        std::copy(_symbol.end() - kSymbolTail, _symbol.end(), _symbolTail);
    } else {
        std::copy(_symbolTail + m, _symbolTail + kSymbolTail, _symbolTail);
        std::copy(_symbol.begin(), _symbol.begin() + static_cast<std::ptrdiff_t>(m),
                  _symbolTail + (kSymbolTail - m));
    }

    if (_constellationFunction) {
        CoreRadioBuffer<complex_t> view{_constellation.data(), _constellation.size()};
        _constellationFunction(view, std::min(points, kConstellationPoints));
    }
}
