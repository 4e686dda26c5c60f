/*
 * Combines the sample blocks of two tuners into one complex stream, adding the second tuner's
 * block, scaled and rotated by one complex weight, to the first's. Process must be called for
 * tuner 0 and then for tuner 1 with the same count; the second call produces the output. The
 * weight is either set by hand or estimated by comparing the windowed spectra of both tuners
 * around the VFO frequency. Settings and results are guarded by one mutex, but the accumulation,
 * mask, angle and FFT buffers are used outside it, so calls to Process must not overlap.
 */
#include "device/CoreRadioDeviceDiversity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegreesPerRadian = 360.0 / (2.0 * std::numbers::pi);
// Maps 16-bit samples to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
constexpr float kSampleScale = 1.0f / 32768.0f;

// Brings an angle in degrees into [0, 360).
double WrapDegrees(double degrees) {
    // fmod keeps the sign of its argument, so -90 stays -90 here and becomes 270 below.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    // A tiny negative angle plus 360 rounds to exactly 360.0, which would lie outside the
    // half-open range.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

}  // namespace

CoreRadioDeviceDiversity::CoreRadioDeviceDiversity() : _mask(kAnalysisSize, false), _window(kAnalysisSize) {
    for (auto& buffer : _accumulation) {
        buffer.assign(kAccumulationSize, Int16Complex_t{0, 0});
    }
    for (auto& angles : _angles) {
        angles.assign(kAnalysisSize, 0.0f);
    }
    // Four-term Blackman-Harris window over 1024 points, in single precision.
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    for (uint32_t k = 0; k < kAnalysisSize; ++k) {
        const float x = twoPi * static_cast<float>(k) / static_cast<float>(kAnalysisSize - 1);
        _window[k] =
            0.35875f - 0.48829f * std::cos(x) + 0.14128f * std::cos(2.0f * x) - 0.01168f * std::cos(3.0f * x);
    }
    // The plan works in place: CalcMagAngle writes the windowed samples into this buffer and finds
    // the spectrum there after the transform.
    _fftBuffer = _fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, kAnalysisSize);
    _fft.CreatePlan(kAnalysisSize, _fftBuffer, _fftBuffer, ICoreRadioFft::FftDirectionForward);
}

CoreRadioDeviceDiversity::~CoreRadioDeviceDiversity() {
    _fft.DestroyBuffer(_fftBuffer);
}

void CoreRadioDeviceDiversity::Configure(double sampleRate) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _sampleRate = sampleRate;
    }
    // Reset takes the same non-recursive mutex, so the lock above has to be released first.
    Reset();
}

// Drops the unpaired tuner 0 block and both analyses. The averages need no clearing: with the
// count at zero the next estimate gets weight 1 and replaces them. The weight in use stays as it
// is.
void CoreRadioDeviceDiversity::Reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _analysis[0] = Analysis{};
    _analysis[1] = Analysis{};
    _updateCount = 0;
    _pendingI = nullptr;
    _pendingQ = nullptr;
    _pendingCount = 0;
}

// The false result does not mean that the value was refused: it is stored and shifts the analysis
// window.
bool CoreRadioDeviceDiversity::SetCenterFrequency(uint64_t hz) {
    std::lock_guard<std::mutex> lock(_mutex);
    _centerFrequency = hz;
    return false;
}

bool CoreRadioDeviceDiversity::SetVfoFrequency(int64_t hz) {
    std::lock_guard<std::mutex> lock(_mutex);
    _vfoFrequency = hz;
    return true;
}

bool CoreRadioDeviceDiversity::SetBandwidth(uint32_t hz) {
    std::lock_guard<std::mutex> lock(_mutex);
    _bandwidth = hz;
    return true;
}

bool CoreRadioDeviceDiversity::SetDiversityAutoMode(bool enable) {
    std::lock_guard<std::mutex> lock(_mutex);
    _autoMode = enable;
    return true;
}

// The value is kept as given; ApplyLimits bounds it when the next block pair is combined, and it
// counts only while auto mode is off.
bool CoreRadioDeviceDiversity::SetAmplitude(float amplitude) {
    std::lock_guard<std::mutex> lock(_mutex);
    _manualAmplitude = amplitude;
    return true;
}

bool CoreRadioDeviceDiversity::SetPhase(float degrees) {
    std::lock_guard<std::mutex> lock(_mutex);
    _manualPhase = degrees;
    return true;
}

// Returns the limited weight last used by Process, which differs from a value just set until
// another pair has been combined.
float CoreRadioDeviceDiversity::GetAmplitude() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _amplitude;
}

float CoreRadioDeviceDiversity::GetPhase() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _phase;
}

float CoreRadioDeviceDiversity::GetAutoAmplitude() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _averageAmplitude;
}

float CoreRadioDeviceDiversity::GetAutoPhase() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _averagePhase;
}

int32_t CoreRadioDeviceDiversity::GetUpdateCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _updateCount;
}

bool CoreRadioDeviceDiversity::GetDiversityAutoMode() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _autoMode;
}

// The window has 2h + 1 bins, so count / 2 is h and the sum is its centre bin.
uint32_t CoreRadioDeviceDiversity::GetVfoBin() const {
    uint32_t first = 0;
    uint32_t count = 0;
    WindowBins(first, count);
    return first + count / 2;
}

uint32_t CoreRadioDeviceDiversity::GetHalfWidth() const {
    uint32_t first = 0;
    uint32_t count = 0;
    WindowBins(first, count);
    return count / 2;
}

// Finds the bins around the VFO in a spectrum with zero frequency at bin 512. At 2048000 samples/s
// a bin is 2000 Hz wide: a VFO 100 kHz above the centre and 200 kHz bandwidth give f = 562 and g =
// 25, so first = 537 and count = 51. Locks the mutex itself, so callers must not hold it.
void CoreRadioDeviceDiversity::WindowBins(uint32_t& first, uint32_t& count) const {
    double fs = 0.0;
    double bandwidth = 0.0;
    int64_t vfo = 0;
    uint64_t centre = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        fs = _sampleRate;
        bandwidth = _bandwidth;
        vfo = _vfoFrequency;
        centre = _centerFrequency;
    }
    const int64_t last = kAnalysisSize - 1;
    int64_t f = kAnalysisSize / 2;
    int64_t g = 0;
    // Without a usable sample rate the window is the single bin 512.
    if (std::isfinite(fs) && fs > 0.0) {
        const double difference = static_cast<double>(vfo) - static_cast<double>(centre);
        // Rounded half away from zero; far-off values end at the edges anyway.
        const double e = std::clamp(std::round(kAnalysisSize / fs * difference), -4096.0, 4096.0);
        f = std::clamp<int64_t>(static_cast<int64_t>(e) + kAnalysisSize / 2, 0, last);
        const double width = std::clamp(std::trunc(bandwidth / fs * kAnalysisSize), 0.0, 4096.0);
        // A quarter of the bandwidth on either side, so the window covers about the middle half of
        // the channel.
        g = static_cast<int64_t>(width) >> 2;
    }
    // Near an edge both sides shrink alike, which keeps the window centred on f. With f = 1010 and
    // g = 25 the upper side has only 13 bins, so the window becomes 997 to 1023.
    int64_t h = 0;
    if (f - g < 0) {
        h = f;
    } else if (f + g <= last) {
        h = g;
    } else {
        h = last - f;
    }
    first = static_cast<uint32_t>(f - h);
    count = static_cast<uint32_t>(2 * h + 1);
}

void CoreRadioDeviceDiversity::Accumulate(uint32_t tuner, uint32_t count, const int16_t* i,
                                          const int16_t* q) {
    std::vector<Int16Complex_t>& buffer = _accumulation[tuner];
    const uint32_t position = _fill[tuner];
    // The test comes before the subtraction because the unsigned difference would wrap once the
    // position is past the end.
    const uint32_t stored = position < kAccumulationSize ? std::min(count, kAccumulationSize - position) : 0;
    for (uint32_t k = 0; k < stored; ++k) {
        buffer[position + k] = Int16Complex_t{i[k], q[k]};
    }
    // Counts the samples offered, including those that did not fit.
    _fill[tuner] = position + count;
}

// Transforms the first 1024 samples of the buffer and returns the mean level in dB of the selected
// bins, leaving their angles in `angles`. The tuner 0 call sets the mask and the tuner 1 call
// reuses it, so both are measured on the same bins. Must be called without the mutex held, since
// WindowBins locks it.
CoreRadioDeviceDiversity::Analysis CoreRadioDeviceDiversity::CalcMagAngle(
    const std::vector<Int16Complex_t>& buffer, std::vector<float>& angles, bool computeMask) {
    uint32_t first = 0;
    uint32_t count = 0;
    WindowBins(first, count);

    Analysis result;
    result.binCount = count;
    if (_fftBuffer == nullptr || _fftBuffer->GetData() == nullptr) {
        return result;
    }
    complex_t* data = _fftBuffer->GetData();
    for (uint32_t k = 0; k < kAnalysisSize; ++k) {
        data[k].re = static_cast<float>(buffer[k].i) * kSampleScale * _window[k];
        data[k].im = static_cast<float>(buffer[k].q) * kSampleScale * _window[k];
    }
    _fft.ExecutePlan();

    // Bin j of the window is bin first + j once zero frequency sits at bin 512.
    _levels.resize(count);
    // Starting at 0 dB means that bins below 0 dB are never selected; if all are below, the mask
    // is empty and no estimate follows.
    float largest = 0.0f;
    for (uint32_t j = 0; j < count; ++j) {
        // The transform puts zero frequency at index 0, so half a turn is added: window bin 562 is
        // read from index 50.
        const complex_t& bin = data[(first + j + kAnalysisSize / 2) % kAnalysisSize];
        const float level = 10.0f * std::log10(bin.re * bin.re + bin.im * bin.im);
        _levels[j] = level;
        largest = std::max(largest, level);
    }
    if (computeMask) {
        for (uint32_t j = 0; j < kAnalysisSize; ++j) {
            // The threshold is a quarter of the dB figure, not of the power: with a largest level
            // of 40 dB, bins from 10 dB up are kept.
            _mask[j] = j < count && _levels[j] >= 0.25f * largest;
        }
    }
    double sum = 0.0;
    for (uint32_t j = 0; j < count; ++j) {
        if (!_mask[j]) {
            continue;
        }
        const complex_t& bin = data[(first + j + kAnalysisSize / 2) % kAnalysisSize];
        // Angles of unselected bins keep old values, so they may be read only where the mask is
        // set.
        angles[j] = std::atan2(bin.im, bin.re);
        sum += _levels[j];
        ++result.selected;
    }
    result.level = result.selected > 0 ? static_cast<float>(sum / result.selected) : 0.0f;
    return result;
}

// Turns the two analyses into the weight that brings B to A's amplitude and phase, and merges it
// into the running averages. Levels of 26 and 20 dB give a ratio of about 2.
void CoreRadioDeviceDiversity::UpdateEstimate() {
    const Analysis& a = _analysis[0];
    const Analysis& b = _analysis[1];
    // No selected bin (or a window that changed between the two analyses): nothing to estimate.
    if (a.selected == 0 || b.selected == 0 || a.binCount != b.binCount) {
        return;
    }
    // The mean levels are in dB (power): their difference gives the amplitude ratio |A| / |B|.
    const double ratio = std::pow(10.0, (static_cast<double>(a.level) - b.level) / 20.0);
    // The phase differences of the bins are averaged as unit vectors.
    double x = 0.0;
    double y = 0.0;
    for (uint32_t j = 0; j < a.binCount; ++j) {
        if (_mask[j]) {
            // The raw difference can be off by a whole turn, which cosine and sine ignore: 3.0 -
            // (-3.0) = 6.0 rad counts as about -0.28 rad.
            const double difference = static_cast<double>(_angles[0][j]) - _angles[1][j];
            x += std::cos(difference);
            y += std::sin(difference);
        }
    }
    const double phase = std::atan2(y, x);

    std::lock_guard<std::mutex> lock(_mutex);
    // With weight 1/n this is a plain mean of the first n estimates. Once the count stops at its
    // maximum the weight stays constant, and older estimates fade out instead.
    _updateCount = std::min(_updateCount + 1, kMaxUpdateCount);
    const double weight = 1.0 / _updateCount;
    _averageAmplitude = static_cast<float>(ratio * weight + _averageAmplitude * (1.0 - weight));
    // Averaging cosine and sine avoids the jump at 360 degrees: 350 and 10 average to 0, not 180.
    _averagePhaseCos = std::cos(phase) * weight + _averagePhaseCos * (1.0 - weight);
    _averagePhaseSin = std::sin(phase) * weight + _averagePhaseSin * (1.0 - weight);
    _averagePhase =
        static_cast<float>(WrapDegrees(std::atan2(_averagePhaseSin, _averagePhaseCos) * kDegreesPerRadian));
    _newEstimate = true;
}

void CoreRadioDeviceDiversity::ApplyLimits(float amplitude, float phase, float& limitedAmplitude,
                                           float& limitedPhase, double& cosine, double& sine) {
    // NaN fails every comparison and would otherwise reach the last branch. Negative angles are
    // not wrapped: -10 becomes 0, not 350.
    if (std::isnan(phase) || phase < 0.0f) {
        limitedPhase = 0.0f;
        cosine = 1.0;
        sine = 0.0;
    } else if (phase > kMaxPhase) {
        limitedPhase = kMaxPhase;
        // Cosine and sine of 359 degrees.
        cosine = 0.9998476951563913;
        sine = -0.01745240643728445;
    } else {
        limitedPhase = phase;
        const double radians = static_cast<double>(phase) * 2.0 * std::numbers::pi / 360.0;
        cosine = std::cos(radians);
        sine = std::sin(radians);
    }
    if (std::isnan(amplitude) || amplitude < 0.0f) {
        limitedAmplitude = 0.0f;
    } else if (amplitude > kMaxAmplitude) {
        limitedAmplitude = kMaxAmplitude;
    } else {
        limitedAmplitude = amplitude;
    }
}

// Returns true only when a pair was combined into `output`. A tuner 0 block is modified in place
// and kept by pointer, not copied, so its buffers must stay valid until the tuner 1 call, which
// writes to them again.
bool CoreRadioDeviceDiversity::Process(uint32_t count, int16_t* i, int16_t* q, uint16_t tuner,
                                       CoreRadioBuffer<complex_t>& output) {
    bool autoMode = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        autoMode = _autoMode;
    }

    if (tuner == 0) {
        if (autoMode && i != nullptr && q != nullptr) {
            Accumulate(0, count, i, q);
            if (_fill[0] >= kAnalysisSize) {
                // Samples beyond the first 1024 are dropped. Blocks of 504 reach 1512 on the third
                // call, which triggers an analysis, and the next block starts at zero.
                _fill[0] = 0;
                const Analysis analysis = CalcMagAngle(_accumulation[0], _angles[0], true);
                std::lock_guard<std::mutex> lock(_mutex);
                _analysis[0] = analysis;
            }
        }
        // Halving leaves headroom for adding B, and comes after the accumulation so that the
        // analysis sees the full level.
        for (uint32_t k = 0; k < count; ++k) {
            i[k] = static_cast<int16_t>(i[k] >> 1);
            q[k] = static_cast<int16_t>(q[k] >> 1);
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _pendingI = i;
        _pendingQ = q;
        _pendingCount = count;
        return false;
    }

    int16_t* ai = nullptr;
    int16_t* aq = nullptr;
    uint32_t pendingCount = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ai = _pendingI;
        aq = _pendingQ;
        pendingCount = _pendingCount;
        // Taking the block out of the pending slot ensures that it is combined at most once, even
        // if the checks below reject the pair.
        _pendingI = nullptr;
        _pendingQ = nullptr;
        _pendingCount = 0;
    }
    if (ai == nullptr || aq == nullptr || pendingCount != count ||
        (count > 0 && (i == nullptr || q == nullptr))) {
        return false;
    }

    // 1. The candidate weight.
    if (autoMode) {
        Accumulate(1, count, i, q);
        if (_fill[1] >= kAnalysisSize) {
            _fill[1] = 0;
            const Analysis analysis = CalcMagAngle(_accumulation[1], _angles[1], false);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _analysis[1] = analysis;
            }
            UpdateEstimate();
        }
    }
    float amplitude = 0.0f;
    float phase = 0.0f;
    double cosine = 1.0;
    double sine = 0.0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        float candidateAmplitude = _amplitude;
        float candidatePhase = _phase;
        // Auto mode must have been on at the start of the call and still be on now, so switching
        // it off during the analysis already affects this block.
        if (!autoMode || !_autoMode) {
            candidateAmplitude = _manualAmplitude;
            candidatePhase = _manualPhase;
        } else if (_newEstimate) {
            candidateAmplitude = _averageAmplitude;
            candidatePhase = _averagePhase;
        }
        _newEstimate = false;
        // 2. Limits; the limited values are the weight in use.
        ApplyLimits(candidateAmplitude, candidatePhase, amplitude, phase, cosine, sine);
        _amplitude = amplitude;
        _phase = phase;
    }

    // 3. Integer weights (the sine part scaled by 16363).
    const int32_t wc = static_cast<int16_t>(static_cast<double>(amplitude) * cosine * 16383.0);
    const int32_t ws = static_cast<int16_t>(static_cast<double>(amplitude) * sine * 16363.0);

    // 4. A/2 + B * w / 2^15, all in 16-bit arithmetic that wraps.
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t bi = i[k];
        const int32_t bq = q[k];
        int16_t s1 = static_cast<int16_t>((wc * bi) >> 15);
        const int16_t s2 = static_cast<int16_t>((ws * bq) >> 15);
        int16_t rotatedI = static_cast<int16_t>((ws * bi) >> 15);
        const int16_t rotatedQ = static_cast<int16_t>((wc * bq) >> 15);
        s1 = static_cast<int16_t>(s1 - s2);
        ai[k] = static_cast<int16_t>(ai[k] + s1);
        rotatedI = static_cast<int16_t>(rotatedI + rotatedQ);
        aq[k] = static_cast<int16_t>(aq[k] + rotatedI);
        i[k] = rotatedI;
        q[k] = rotatedQ;
    }

    // 6. The combined block.
    output.Resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        output.data[k].re = static_cast<float>(ai[k]) * kSampleScale;
        output.data[k].im = static_cast<float>(aq[k]) * kSampleScale;
    }
    return true;
}
