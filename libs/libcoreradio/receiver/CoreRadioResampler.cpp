#include "receiver/CoreRadioResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Output samples allowed beyond the exact ratio in one call.
constexpr uint32_t kOutputAllowance = 64;
// Largest conversion ratio accepted in either direction.
constexpr double kMaxRatio = 256.0;
// Pass band end (the 0 dB point) relative to the lower Nyquist frequency; the stop band starts at
// the Nyquist frequency, so the response is 3 dB down near 97.5 %. A narrower transition band
// makes the converter hold back output in larger pieces (more than 50 ms when going from 31.25 to
// 48 kHz with a 2 % band); this one keeps the delay near 25 ms at the most.
constexpr double kPassbandEnd = 0.95;
// The narrowest pass band a caller may ask for, as the same fraction (the converter takes a
// transition band of at most half the Nyquist frequency).
constexpr double kNarrowestPassband = 0.5;
// Stop-band rejection asked of the converter, in bits of 6.02 dB: 23 bits are 138.5 dB, the
// least whole number of bits that keeps images and aliases 136.45 dB down. More bits only lengthen
// its filters (28 bits, 169 dB, cost a sixth more per sample, six times as much to set up and
// twice the delay).
constexpr double kPrecisionBits = 23.0;
// Transform sizes of the converter (log2), kept small so that it works on short pieces.
constexpr unsigned kLog2MinDftSize = 8;
constexpr unsigned kLog2LargeDftSize = 11;

bool UsableRate(double rate) {
    return std::isfinite(rate) && rate > 0.0;
}

}  // namespace

CoreRadioResampler::CoreRadioResampler() = default;

CoreRadioResampler::~CoreRadioResampler() {
    Release();
}

uint32_t CoreRadioResampler::MaxOutputFor(double inputRate, double outputRate, uint32_t block) {
    if (!UsableRate(inputRate) || !UsableRate(outputRate)) {
        return 0;
    }
    const double expected = std::ceil(static_cast<double>(block) * outputRate / inputRate);
    const double limit = static_cast<double>(UINT32_MAX - kOutputAllowance);
    return static_cast<uint32_t>(std::min(expected, limit)) + kOutputAllowance;
}

void CoreRadioResampler::Release() {
    if (converter_ != nullptr) {
        soxr_delete(converter_);
        converter_ = nullptr;
    }
}

uint32_t CoreRadioResampler::Configure(double inputRate, double outputRate, uint32_t maxBlock,
                                       uint32_t channels, double passbandHz) {
    Release();
    inputRate_ = inputRate;
    outputRate_ = outputRate;
    maxBlock_ = maxBlock;
    maxOutput_ = 0;
    channels_ = 0;
    passbandHz_ = 0.0;
    if (!UsableRate(inputRate) || !UsableRate(outputRate) || (channels != 1 && channels != 2)) {
        return 0;
    }
    const double ratio = outputRate / inputRate;
    if (ratio > kMaxRatio || ratio < 1.0 / kMaxRatio) {
        return 0;
    }
    // A signal that is known to end lower lets the filters' transition band start lower, which
    // makes them shorter: the WFM audio ends at 15 kHz, and a band that starts at 16.5 kHz instead
    // of 22.8 kHz (at 48 kHz) costs 40 % less per sample, with the same rejection.
    const double nyquist = 0.5 * std::min(inputRate, outputRate);
    double passband = kPassbandEnd;
    if (std::isfinite(passbandHz) && passbandHz > 0.0) {
        passband = std::clamp(passbandHz / nyquist, kNarrowestPassband, kPassbandEnd);
    }

    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    quality.passband_end = passband;
    quality.precision = kPrecisionBits;
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    runtime.log2_min_dft_size = kLog2MinDftSize;
    runtime.log2_large_dft_size = kLog2LargeDftSize;
    soxr_error_t error = nullptr;
    soxr_t converter = soxr_create(inputRate, outputRate, channels, &error, &io, &quality, &runtime);
    if (converter == nullptr || error != nullptr) {
        if (converter != nullptr) {
            soxr_delete(converter);
        }
        return 0;
    }
    converter_ = converter;
    channels_ = channels;
    passbandHz_ = passband * nyquist;
    maxOutput_ = MaxOutputFor(inputRate, outputRate, maxBlock);
    scratch_.reserve(static_cast<size_t>(maxOutput_) * channels_);
    return maxOutput_;
}

double CoreRadioResampler::GetDelay() const {
    return converter_ != nullptr ? soxr_delay(converter_) : 0.0;
}

size_t CoreRadioResampler::Run(const float* in, size_t frames) {
    const double ratio = outputRate_ / inputRate_;
    size_t consumed = 0;
    size_t produced = 0;
    // Each round takes what input the output room allows; a round that fills its room may have
    // left output behind, so the next one asks again. The bound only guards against a converter
    // that stops making progress.
    for (int round = 0; round < 64; ++round) {
        const size_t pending = frames - consumed;
        const size_t room =
            static_cast<size_t>(std::ceil(static_cast<double>(pending) * ratio)) + kOutputAllowance;
        if (scratch_.size() < (produced + room) * channels_) {
            scratch_.resize((produced + room) * channels_);
        }
        size_t used = 0;
        size_t made = 0;
        // A non-null input with a length of 0 asks for buffered output without ending the stream.
        const soxr_error_t error = soxr_process(converter_, in + consumed * channels_, pending, &used,
                                                scratch_.data() + produced * channels_, room, &made);
        if (error != nullptr) {
            break;
        }
        consumed += used;
        produced += made;
        if (consumed >= frames && made < room) {
            break;
        }
        if (used == 0 && made == 0) {
            break;
        }
    }
    return produced;
}

template <typename T>
void CoreRadioResampler::Grow(CoreRadioBuffer<T>& out, uint64_t n) {
    if (out.length < n) {
        out.Resize(n);
    }
}

uint32_t CoreRadioResampler::Execute(CoreRadioBuffer<float>& in, CoreRadioBuffer<float>& out,
                                     uint32_t count) {
    uint64_t n = count == 0 ? in.length : count;
    if (n > in.length) {
        n = in.length;
    }
    return Execute(in.data, static_cast<uint32_t>(n), out);
}

uint32_t CoreRadioResampler::Execute(const float* in, uint32_t count, CoreRadioBuffer<float>& out) {
    if (converter_ == nullptr || channels_ != 1 || in == nullptr || count == 0) {
        return 0;
    }
    const size_t m = Run(in, count);
    if (m == 0) {
        return 0;
    }
    Grow(out, m);
    std::memcpy(out.data, scratch_.data(), m * sizeof(float));
    return static_cast<uint32_t>(m);
}

uint32_t CoreRadioResampler::ExecuteComplex(const complex_t* in, uint32_t count,
                                            CoreRadioBuffer<complex_t>& out) {
    if (converter_ == nullptr || channels_ != 2 || in == nullptr || count == 0) {
        return 0;
    }
    const size_t m = Run(reinterpret_cast<const float*>(in), count);
    if (m == 0) {
        return 0;
    }
    Grow(out, m);
    std::memcpy(static_cast<void*>(out.data), scratch_.data(), m * sizeof(complex_t));
    return static_cast<uint32_t>(m);
}
