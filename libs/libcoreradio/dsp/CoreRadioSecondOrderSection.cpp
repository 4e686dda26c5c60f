/*
 * Designs second-order filter sections and runs them over one, two or three real channels at a
 * time. A design refuses a bad rate, clamps its settings, stores normalised coefficients and
 * clears the state, except that an unchanged high-pass design returns early. The run functions
 * work on local copies of the state and pass the last two inputs and outputs to StoreState, so
 * consecutive blocks join without a seam. The combined loops need designed sections and otherwise
 * fall back to separate runs.
 */
#include "dsp/CoreRadioSecondOrderSection.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

bool IsValidRate(double fs) {
    return std::isfinite(fs) && fs > 0.0;
}

}  // namespace

// At 48 kHz the range is 4.8 Hz to 23520 Hz, so a request for 30000 Hz becomes 23520 Hz and
// returns false. The caller's variable is changed, and the designs compute with and store the
// clamped value.
bool CoreRadioSecondOrderSection::ClampFrequency(double fs, float& f) {
    const float lowest = static_cast<float>(kMinFrequencyFraction * fs);
    const float highest = static_cast<float>(kMaxFrequencyFraction * fs);
    if (!(f >= lowest)) {  // also NaN
        f = lowest;
        return false;
    }
    if (f > highest) {
        f = highest;
        return false;
    }
    return true;
}

bool CoreRadioSecondOrderSection::ClampBandwidth(double fs, float& bw) {
    const float lowest = static_cast<float>(kMinBandwidthFraction * fs);
    const float highest = static_cast<float>(fs);
    // The negated comparison also catches NaN, which would pass a plain bw < lowest. At 48 kHz the
    // lowest bandwidth is 0.48 Hz.
    if (!(bw >= lowest)) {
        bw = lowest;
        return false;
    }
    if (bw > highest) {
        bw = highest;
        return false;
    }
    return true;
}

bool CoreRadioSecondOrderSection::DesignBandPass(double fs, float f0, float bw) {
    if (!IsValidRate(fs)) {
        return false;
    }
    // The single & makes both clamps run; with && a clamped frequency would leave the bandwidth
    // unchecked.
    const bool inRange = ClampFrequency(fs, f0) & ClampBandwidth(fs, bw);
    const float w0 = static_cast<float>(2.0 * std::numbers::pi * f0 / fs);
    const double s = std::sin(static_cast<double>(w0));
    const double c = std::cos(static_cast<double>(w0));
    const double q = static_cast<double>(f0) / bw;
    // The clamped frequency keeps w0 between 0 and pi, so s and alpha are positive and a2 stays
    // between -1 and 1, as stable poles require.
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // At f0 the gain is (s / 2) / alpha = Q: 1000 Hz with a bandwidth of 100 Hz gives 10. b2 = -b0
    // puts the zeros at DC and half the rate.
    b0 = static_cast<float>((s / 2.0) / a0);
    b1 = 0.0f;
    b2 = -b0;
    a1 = static_cast<float>(-2.0 * c / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
    kind = KindBandPass;
    sampleRate = fs;
    frequency = f0;
    bandwidth = bw;
    // The old outputs belong to another recursion and would ring through the new coefficients.
    // Repeating the same band-pass design therefore restarts the filter too.
    ClearState();
    return inRange;
}

bool CoreRadioSecondOrderSection::DesignNotch(double fs, float f0, float bw) {
    if (!IsValidRate(fs)) {
        return false;
    }
    const bool inRange = ClampFrequency(fs, f0) & ClampBandwidth(fs, bw);
    const float w0 = static_cast<float>(2.0 * std::numbers::pi * f0 / fs);
    const double s = std::sin(static_cast<double>(w0));
    const double c = std::cos(static_cast<double>(w0));
    const double q = static_cast<double>(f0) / bw;
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = static_cast<float>(1.0 / a0);
    b1 = static_cast<float>(-2.0 * c / a0);
    b2 = b0;
    // Numerator and denominator share the middle term. At DC both sum to (2 - 2c) / a0, so the
    // gain away from the notch is one.
    a1 = b1;
    a2 = static_cast<float>((1.0 - alpha) / a0);
    kind = KindNotch;
    sampleRate = fs;
    frequency = f0;
    bandwidth = bw;
    ClearState();
    return inRange;
}

bool CoreRadioSecondOrderSection::DesignHighPass(double fs, float f0, float width) {
    if (!IsValidRate(fs)) {
        return false;
    }
    const bool inRange = ClampFrequency(fs, f0) & ClampBandwidth(fs, width);
    // The comparison uses clamped values, so a repeated request out of range matches as well: 2 Hz
    // at 48 kHz becomes 4.8 Hz, equals the stored corner and keeps the state, still returning
    // false.
    if (kind == KindHighPass && sampleRate == fs && frequency == f0 && bandwidth == width) {
        return inRange;
    }
    // This design is worked out in single precision, unlike the others here; going over to double
    // would change the coefficients' last bits.
    const float w0 = static_cast<float>(2.0 * std::numbers::pi) * f0 / static_cast<float>(fs);
    const float s = std::sin(w0);
    const float c = std::cos(w0);
    const float alpha = s / (2.0f * f0 / width);
    const float a0 = 1.0f + alpha;
    b0 = ((c + 1.0f) * 0.5f) / a0;
    b2 = b0;
    // b1 = -2 b0 makes a double zero at DC, and the gain at half the rate comes to one.
    b1 = -(c + 1.0f) / a0;
    a1 = -2.0f * c / a0;
    a2 = (1.0f - alpha) / a0;
    kind = KindHighPass;
    sampleRate = fs;
    frequency = f0;
    bandwidth = width;
    ClearState();
    return inRange;
}

bool CoreRadioSecondOrderSection::DesignNotchHighPass(double fs, float corner) {
    if (!IsValidRate(fs)) {
        return false;
    }
    // The corner must stay below half the rate (tan has its pole there) and above zero (a zero
    // corner puts both poles on the unit circle).
    float fc = corner;
    bool inRange = ClampFrequency(fs, fc);
    // The 1 Hz floor matters below a rate of 10 kHz, where the clamp allows less: at 8 kHz, 0.5 Hz
    // is first raised to 0.8 Hz and then to 1 Hz. The second condition skips it for rates so low
    // that 1 Hz would pass the upper limit.
    if (fc < 1.0f && 1.0f <= kMaxFrequencyFraction * fs) {
        fc = 1.0f;
        inRange = false;
    }
    const double k = std::tan(static_cast<double>(fc) * 3.14159265358979323846 / fs);
    const double q = static_cast<double>(kNotchHighPassQ);
    const double n = 1.0 / (k * k + k / q + 1.0);
    b0 = static_cast<float>(n);
    b1 = static_cast<float>(-2.0 * n);
    b2 = static_cast<float>(n);
    a1 = static_cast<float>(2.0 * (k * k - 1.0) * n);
    a2 = static_cast<float>((k * k - k / q + 1.0) * n);
    kind = KindNotchHighPass;
    sampleRate = fs;
    frequency = fc;
    // This field holds the Q here. The kind test in DesignHighPass keeps it from being compared
    // with a width in Hz.
    bandwidth = kNotchHighPassQ;
    ClearState();
    return inRange;
}

void CoreRadioSecondOrderSection::Execute(float* data, uint64_t count, uint32_t stride) {
    if (kind == KindNone || data == nullptr || stride == 0) {
        return;
    }
    // Writes through data could alias the float members, so working on them directly would force
    // reloads for each sample.
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    for (uint64_t i = 0; i < count; ++i) {
        float& v = data[i * stride];
        // The input is saved before v is overwritten, because the history needs the unfiltered
        // value.
        const float x = v;
        const float y = (c0 * x + c1 * sx1 + c2 * sx2 - d2 * sy2) - d1 * sy1;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        v = y;
    }
    StoreState(sx1, sx2, sy1, sy2);
}

void CoreRadioSecondOrderSection::StoreState(float inputLast, float inputBefore, float outputLast,
                                             float outputBefore) {
    x1 = inputLast;
    x2 = inputBefore;
    y1 = outputLast;
    y2 = outputBefore;
    // A NaN input leaves the input history after two samples but stays in the outputs through the
    // feedback, to the end of the block. Testing once per run is enough to stop it from reaching
    // the next one.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) {
        ClearState();
    }
}

void CoreRadioSecondOrderSection::ExecutePair(CoreRadioSecondOrderSection& re,
                                              CoreRadioSecondOrderSection& im, complex_t* data,
                                              uint64_t count) {
    ExecutePair(re, im, data, data, count);
}

void CoreRadioSecondOrderSection::ExecutePair(CoreRadioSecondOrderSection& re,
                                              CoreRadioSecondOrderSection& im, const complex_t* in,
                                              complex_t* data, uint64_t count) {
    if (re.kind == KindNone || im.kind == KindNone || data == nullptr || in == nullptr) {
        // Execute works in place, so the input is copied over first. An undesigned section then
        // leaves its copied parts as they are, while the other one filters its own.
        if (data != nullptr && in != nullptr && in != data) {
            std::copy(in, in + count, data);
        }
        re.Execute(data == nullptr ? nullptr : &data[0].re, count, 2);
        im.Execute(data == nullptr ? nullptr : &data[0].im, count, 2);
        return;
    }
    float rx1 = re.x1, rx2 = re.x2, ry1 = re.y1, ry2 = re.y2;
    float ix1 = im.x1, ix2 = im.x2, iy1 = im.y1, iy2 = im.y2;
    const float r0 = re.b0, r1 = re.b1, r2 = re.b2, rd1 = re.a1, rd2 = re.a2;
    const float i0 = im.b0, i1 = im.b1, i2 = im.b2, id1 = im.a1, id2 = im.a2;
    for (uint64_t i = 0; i < count; ++i) {
        const float xr = in[i].re;
        const float xi = in[i].im;
        const float yr = (r0 * xr + r1 * rx1 + r2 * rx2 - rd2 * ry2) - rd1 * ry1;
        const float yi = (i0 * xi + i1 * ix1 + i2 * ix2 - id2 * iy2) - id1 * iy1;
        rx2 = rx1;
        rx1 = xr;
        ry2 = ry1;
        ry1 = yr;
        ix2 = ix1;
        ix1 = xi;
        iy2 = iy1;
        iy1 = yi;
        data[i] = {yr, yi};
    }
    // The sections are stored separately, so a non-finite value in one part does not clear the
    // state of the other.
    re.StoreState(rx1, rx2, ry1, ry2);
    im.StoreState(ix1, ix2, iy1, iy2);
}

void CoreRadioSecondOrderSection::ExecutePairAndReal(CoreRadioSecondOrderSection& re,
                                                     CoreRadioSecondOrderSection& im, complex_t* in,
                                                     complex_t* out, CoreRadioSecondOrderSection& third,
                                                     uint64_t count) {
    if (re.kind == KindNone || im.kind == KindNone || third.kind == KindNone || in == nullptr ||
        out == nullptr) {
        ExecutePair(re, im, in, out, count);
        // This has to follow the pair, which reads the real parts that are overwritten here.
        third.Execute(in == nullptr ? nullptr : &in[0].re, count, 2);
        return;
    }
    // The three recursions side by side in the lanes of one register (real band-pass, imaginary
    // band-pass, real notch; the fourth lane idles on zero coefficients). Each lane works out
    // Step's sum in Step's order, in single precision without fused steps, so every lane gives
    // the bits its section would on its own; the sample's chain is then one multiply and one
    // subtraction long instead of three of each after one another.
    const __m128 b0 = _mm_setr_ps(re.b0, im.b0, third.b0, 0.0f);
    const __m128 b1 = _mm_setr_ps(re.b1, im.b1, third.b1, 0.0f);
    const __m128 b2 = _mm_setr_ps(re.b2, im.b2, third.b2, 0.0f);
    const __m128 a1 = _mm_setr_ps(re.a1, im.a1, third.a1, 0.0f);
    const __m128 a2 = _mm_setr_ps(re.a2, im.a2, third.a2, 0.0f);
    __m128 x1 = _mm_setr_ps(re.x1, im.x1, third.x1, 0.0f);
    __m128 x2 = _mm_setr_ps(re.x2, im.x2, third.x2, 0.0f);
    __m128 y1 = _mm_setr_ps(re.y1, im.y1, third.y1, 0.0f);
    __m128 y2 = _mm_setr_ps(re.y2, im.y2, third.y2, 0.0f);
    for (uint64_t i = 0; i < count; ++i) {
        // (re, im, re, re) of the sample.
        const __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&in[i])));
        const __m128 x = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(0, 0, 1, 0));
        const __m128 y = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2)),
                       _mm_mul_ps(a2, y2)),
            _mm_mul_ps(a1, y1));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        // Lanes 0 and 1 are the band-passed pair and go out as one complex sample.
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[i]), y);
        // Lane 2 replaces the real part after the sample was loaded, so the pair saw the
        // unfiltered value. The imaginary part of in stays as it was.
        in[i].re = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2)));
    }
    // Rows hold the four state values and columns the sections, so each StoreState call reads down
    // one column; the idle fourth column is dropped.
    float lanes[4][4];
    _mm_storeu_ps(lanes[0], x1);
    _mm_storeu_ps(lanes[1], x2);
    _mm_storeu_ps(lanes[2], y1);
    _mm_storeu_ps(lanes[3], y2);
    re.StoreState(lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0]);
    im.StoreState(lanes[0][1], lanes[1][1], lanes[2][1], lanes[3][1]);
    third.StoreState(lanes[0][2], lanes[1][2], lanes[2][2], lanes[3][2]);
}
