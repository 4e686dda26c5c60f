#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "codec/CoreRadioAudioOpusDecoder.h"
#include "codec/CoreRadioAudioOpusEncoder.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kPacketFrames = 960;  // 20 ms
constexpr uint32_t kCapacity = 32768;

// Interleaved stereo 1 kHz tone: left at ampL, right at ampR a quarter period later.
std::vector<float> StereoTone(size_t frames, double ampL, double ampR, double freq = 1000.0) {
    std::vector<float> x(2 * frames);
    for (size_t k = 0; k < frames; ++k) {
        const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(k) / kRate;
        x[2 * k] = static_cast<float>(ampL * std::sin(ph));
        x[2 * k + 1] = static_cast<float>(ampR * std::cos(ph));
    }
    return x;
}

// Encodes and decodes the audio packet by packet with the network settings (48 kHz, stereo,
// 32 kbit/s, variable bitrate); returns the decoded audio.
std::vector<float> RoundTrip(const std::vector<float>& audio) {
    CoreRadioAudioOpusEncoder encoder;
    CoreRadioAudioOpusDecoder decoder;
    EXPECT_TRUE(encoder.Configure(kRate, 32000, 2, true));
    EXPECT_TRUE(decoder.Configure(kRate, 2));
    std::vector<uint8_t> packet(kCapacity);
    std::vector<float> out;
    std::vector<float> block(2 * kPacketFrames);
    for (size_t pos = 0; pos + 2 * kPacketFrames <= audio.size(); pos += 2 * kPacketFrames) {
        const int bytes = encoder.Encode(audio.data() + pos, kPacketFrames, packet.data(), kCapacity);
        EXPECT_GT(bytes, 0);
        EXPECT_LE(bytes, static_cast<int>(kCapacity));
        if (bytes <= 0) {
            break;
        }
        const uint32_t frames =
            decoder.Decode(packet.data(), static_cast<uint32_t>(bytes), block.data(), kPacketFrames);
        EXPECT_EQ(frames, kPacketFrames);
        out.insert(out.end(), block.begin(), block.begin() + 2 * frames);
    }
    return out;
}

// One channel of interleaved audio, frames [from, to).
std::vector<double> Channel(const std::vector<float>& x, int channel, size_t from, size_t to) {
    std::vector<double> c;
    for (size_t k = from; k < to; ++k) {
        c.push_back(x[2 * k + static_cast<size_t>(channel)]);
    }
    return c;
}

// Frequency from the first and last upward zero crossings (linearly interpolated).
double ZeroCrossingFrequency(const std::vector<double>& x) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0) {
                first = t;
            }
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0.0;
}

struct Fit {
    double amplitude;
    double snrDb;
};

// Least-squares fit of a sinusoid at freq (any phase, so the codec's delay does not matter);
// SNR is the fitted tone's power over the residual's.
Fit FitTone(const std::vector<double>& x, double freq) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / kRate;
        const double s = std::sin(ph);
        const double c = std::cos(ph);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double signal = 0.0;
    double residual = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / kRate;
        const double fit = a * std::sin(ph) + b * std::cos(ph);
        signal += fit * fit;
        residual += (x[i] - fit) * (x[i] - fit);
    }
    return {std::hypot(a, b), 10.0 * std::log10(signal / residual)};
}

struct ToneCase {
    const char* name;
    double ampL;
    double ampR;
};

class OpusRoundTrip : public ::testing::TestWithParam<ToneCase> {};

// A 1 kHz stereo tone survives the codec: frequency kept, each channel at its own level, SNR above
// 20 dB, measured after the codec's start-up. The full-scale case has samples of exactly 1.0 and
// -1.0, which must clip rather than wrap to the opposite sign.
TEST_P(OpusRoundTrip, ToneKeepsFrequencyLevelAndSnr) {
    const ToneCase& c = GetParam();
    const std::vector<float> audio = StereoTone(2 * 48000, c.ampL, c.ampR);
    const std::vector<float> out = RoundTrip(audio);
    ASSERT_EQ(out.size(), audio.size());
    // The second second: well past the codec's delay and its start-up, during which the encoder may
    // change its coding mode (and with it its delay).
    const size_t from = 48000;
    const size_t to = out.size() / 2;
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<double> x = Channel(out, ch, from, to);
        const double amp = ch == 0 ? c.ampL : c.ampR;
        const double freq = ZeroCrossingFrequency(x);
        EXPECT_NEAR(freq, 1000.0, 0.5) << "channel " << ch;
        const Fit fit = FitTone(x, freq);
        EXPECT_GT(fit.snrDb, 20.0) << "channel " << ch;
        EXPECT_NEAR(20.0 * std::log10(fit.amplitude / std::min(amp, 32767.0 / 32768.0)), 0.0, 1.0)
            << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, OpusRoundTrip,
                         ::testing::Values(ToneCase{"moderate", 0.5, 0.25}, ToneCase{"quiet", 0.01, 0.02},
                                           ToneCase{"full_scale", 1.0, 1.0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OpusEncoder, ConversionSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {1.0f, 32767},   {0.99997f, 32767}, {1.5f, 32767},    {inf, 32767},    {-1.0f, -32768},
        {-1.5f, -32768}, {-inf, -32768},    {0.5f, 16384},    {-0.5f, -16384}, {2.0e-5f, 0},
        {-4.0e-5f, -1},  {nan, 0},          {1.0e30f, 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreRadioAudioOpusEncoder::FloatToPcm16(c.in), c.out) << c.in;
    }
}

TEST(OpusDecoder, CapacityLimitsTheFramesWritten) {
    CoreRadioAudioOpusEncoder encoder;
    CoreRadioAudioOpusDecoder decoder;
    ASSERT_TRUE(encoder.Configure(kRate, 32000, 2, true));
    ASSERT_TRUE(decoder.Configure(kRate, 2));
    const std::vector<float> audio = StereoTone(kPacketFrames, 0.5, 0.5);
    std::vector<uint8_t> packet(kCapacity);
    const int bytes = encoder.Encode(audio.data(), kPacketFrames, packet.data(), kCapacity);
    ASSERT_GT(bytes, 0);
    std::vector<float> out(2 * kPacketFrames, 7.0f);
    EXPECT_EQ(decoder.Decode(packet.data(), static_cast<uint32_t>(bytes), out.data(), 480), 480u);
    EXPECT_NE(out[959], 7.0f);
    EXPECT_EQ(out[960], 7.0f);  // nothing beyond 480 frames
}

// Before a successful Configure, after a failed one, and for empty or corrupt packets nothing is
// produced and nothing is written.
TEST(OpusCodec, FailuresProduceNothing) {
    std::vector<float> audio = StereoTone(kPacketFrames, 0.5, 0.5);
    std::vector<uint8_t> packet(kCapacity, 0xAB);
    std::vector<float> out(2 * kPacketFrames, 7.0f);

    CoreRadioAudioOpusEncoder encoder;
    CoreRadioAudioOpusDecoder decoder;
    EXPECT_EQ(encoder.Encode(audio.data(), kPacketFrames, packet.data(), kCapacity), 0);
    EXPECT_EQ(packet[0], 0xAB);
    EXPECT_EQ(decoder.Decode(packet.data(), 10, out.data(), kPacketFrames), 0u);

    EXPECT_FALSE(decoder.Configure(44100.0, 2));  // not an Opus rate
    EXPECT_EQ(decoder.Decode(packet.data(), 10, out.data(), kPacketFrames), 0u);
    EXPECT_FALSE(encoder.Configure(44100.0, 32000, 2, true));
    EXPECT_EQ(encoder.Encode(audio.data(), kPacketFrames, packet.data(), kCapacity), 0);
    // The wrappers exchange interleaved stereo only.
    EXPECT_FALSE(decoder.Configure(kRate, 1));
    EXPECT_FALSE(encoder.Configure(kRate, 32000, 1, true));
    EXPECT_FALSE(encoder.Configure(std::numeric_limits<double>::quiet_NaN(), 32000, 2, true));
    EXPECT_FALSE(encoder.Configure(1.0e12, 32000, 2, true));

    ASSERT_TRUE(decoder.Configure(kRate, 2));
    ASSERT_TRUE(encoder.Configure(kRate, 0, 2, false));  // codec's own bitrate, constant bitrate
    const uint8_t invalid[] = {0x03, 0x00};              // code-3 packet with no frames
    EXPECT_EQ(decoder.Decode(invalid, sizeof invalid, out.data(), kPacketFrames), 0u);
    EXPECT_EQ(decoder.Decode(packet.data(), 0, out.data(), kPacketFrames), 0u);
    EXPECT_EQ(decoder.Decode(nullptr, 10, out.data(), kPacketFrames), 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));

    // Opus's own errors pass through as negative results; oversized blocks are refused up front.
    EXPECT_LT(encoder.Encode(audio.data(), 100, packet.data(), kCapacity), 0);
    EXPECT_LT(encoder.Encode(audio.data(), 4000000000u, packet.data(), kCapacity), 0);
    EXPECT_LT(encoder.Encode(audio.data(), kPacketFrames, packet.data(), 0), 0);
    EXPECT_GT(encoder.Encode(audio.data(), kPacketFrames, packet.data(), kCapacity), 0);
}

}  // namespace
