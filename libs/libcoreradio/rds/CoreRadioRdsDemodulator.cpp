#include "rds/CoreRadioRdsDemodulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
    _agc.Configure(fs);
    _agc.SetMaxGain(8.0f);
    _agc.SetAttack(2.0f);
    _agc.SetRelease(500.0f);
    _agc.SetRefLevel(1);

    // 6. Carrier loop.
    ConfigurePll(fs);

    // 7. Subcarrier band-pass 57000 ... 59500 Hz.
    std::vector<float> bandPass;
    if (CoreRadioFilterDesign::BandPass(bandPass, kBandPassTaps, 57000.0, 59500.0, fs)) {
        _subcarrierBandPass.SetCoefficients(bandPass);
    }

    // 8. Analytic band-pass of positive frequencies centre + 0.5 Hz +- 29750 Hz, the centre a
    // quarter of the rate up to 250 kHz (62.5 kHz there). Above that rate the centre stays at
    // 62.5 kHz: a quarter of a faster rate would move the band off the subcarrier (at 480 kHz
    // it would pass 90 ... 150 kHz and no RDS at all).
    _analyticDesignRate = fs;
    _analyticTaps = kAnalyticTaps;
    const double centre = std::min(fs / 4.0, kMaxAnalyticCentreHz) + 0.5;
    _analyticReady = _analyticFilter.DesignBandPass(fs, kAnalyticTaps, 29750.0, centre);
    return true;
}

void CoreRadioRdsDemodulator::ConfigurePll(double fs) {
    _pllInitialFrequency = -kTwoPi * kSubcarrierHz / fs;
    _pllAlpha = 5e-4;
    _pllBeta = 2.5e-7;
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
    _previousSign = false;
    _clockW1 = _clockW2 = 0.0f;
    _agc.Reset();
    ResetPll();
}

void CoreRadioRdsDemodulator::Process(const float* multiplex, uint32_t n) {
    if (_complex.size() != n) {
        _complex.assign(n, complex_t{0.0f, 0.0f});
        _real.assign(n, 0.0f);
    }
    _constellation.resize(kConstellationPoints);
    if (n == 0 || multiplex == nullptr || _fs <= 0.0) {
        if (_constellationFunction) {
            CoreRadioBuffer<complex_t> points{_constellation.data(), _constellation.size()};
            _constellationFunction(points, 0);
        }
        return;
    }

    // Subcarrier band-pass and level.
    std::copy(multiplex, multiplex + n, _real.begin());
    CoreRadioBuffer<float> real{_real.data(), n};
    _subcarrierBandPass.Execute(real, n);
    _agc.Execute(real);

    // Analytic signal, subcarrier to zero frequency, decimation to fd.
    if (_analyticReady) {
        _analyticFilter.Execute(_real.data(), _complex.data(), n);
    } else {
        for (uint32_t k = 0; k < n; ++k) {
            _complex[k] = {_real[k], 0.0f};
        }
    }
    CoreRadioBuffer<complex_t> complexBlock{_complex.data(), n};
    ExecutePll(complexBlock, complexBlock);
    uint64_t m = n;
    for (auto& stage : _stages) {
        m = stage->Execute(_complex.data(), m);
    }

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

    // Decisions at the clock's maxima.
    uint32_t points = 0;
    for (uint64_t k = 0; k < m; ++k) {
        const float slope = _clock[k] - _previousClock;
        _previousClock = _clock[k];
        if (slope < 0.0f && _previousClockSlope >= 0.0f) {
            const bool sign = _previousSymbol >= 0.0f;
            if (_bitFunction) {
                _bitFunction(_previousSign != sign);
            }
            _previousSign = sign;
            if (points < kConstellationPoints) {
                _constellation[points] = _complex[k];
            }
            ++points;
        }
        _previousSymbol = _symbol[k];
        _previousClockSlope = slope;
    }

    if (_constellationFunction) {
        CoreRadioBuffer<complex_t> view{_constellation.data(), _constellation.size()};
        _constellationFunction(view, std::min(points, kConstellationPoints));
    }
}
