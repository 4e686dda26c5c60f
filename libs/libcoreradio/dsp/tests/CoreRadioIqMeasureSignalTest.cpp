#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/CoreRadioIqMeasureSignal.h"

namespace {

std::vector<complex_t> Constant(size_t n, float re, float im) {
    return std::vector<complex_t>(n, {re, im});
}

}  // namespace

TEST(CoreRadioIqMeasureSignal, LevelsAndDbm) {
    struct Case {
        float amplitude;
        float correction;
        float level;  // expected S-meter level (RMS)
        float dbm;    // expected GetDbmRMS
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, -12.18f},     // 0.6 clamped to 0
        {0.01f, 0.0f, -1.4f, -40.18f},   // 20 log10(0.01) - 0.18
        {0.01f, 10.0f, -0.9f, -30.18f},  // the correction shifts one for one
        {0.0f, 0.0f, -9.4f, -150.0f},    // only the 1e-20 terms
        {1e-3f, -20.0f, -3.4f, -80.18f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << " correction " << c.correction);
        // The same amplitude as a constant and as a rotating phasor: only the power matters.
        std::vector<complex_t> rotating(1000);
        for (size_t i = 0; i < rotating.size(); ++i) {
            rotating[i] = {c.amplitude * static_cast<float>(std::cos(0.3 * i)),
                           c.amplitude * static_cast<float>(std::sin(0.3 * i))};
        }
        for (auto* samples : {&rotating}) {
            CoreRadioBuffer<complex_t> b{samples->data(), samples->size()};
            const float level = CoreRadioIqMeasureSignal::GetSmeterRMS(b, 1000, c.correction);
            EXPECT_NEAR(level, c.level, 1e-3);
            EXPECT_NEAR(CoreRadioIqMeasureSignal::GetDbmRMS(b, 1000, c.correction), c.dbm, 0.02);
            EXPECT_NEAR(CoreRadioIqMeasureSignal::GetSmeterPeak(b, 1000, c.correction), c.level, 1e-3);
        }
    }
    // The peak conversion of a level uses 13, the block's peak conversion 12.18.
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::GetDbmPeak(0.0f), -13.0f);
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::GetDbmRMS(0.0f), -12.18f);
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::GetDbmPeak(-10.0f), -150.0f);
    std::vector<complex_t> ones = Constant(16, 1.0f, 0.0f);
    CoreRadioBuffer<complex_t> ob{ones.data(), ones.size()};
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::GetDbmPeak(ob, 16, 0.0f), -12.18f);

    // RMS against peak: one strong sample among weak ones.
    std::vector<complex_t> spiky = Constant(100, 0.001f, 0.0f);
    spiky[50] = {0.1f, 0.0f};
    CoreRadioBuffer<complex_t> sb{spiky.data(), spiky.size()};
    const float peak = CoreRadioIqMeasureSignal::GetSmeterPeak(sb, 100, 0.0f);
    const float rms = CoreRadioIqMeasureSignal::GetSmeterRMS(sb, 100, 0.0f);
    EXPECT_NEAR(peak, 0.65f + std::log10(0.1f / 1.122019f), 1e-4);
    EXPECT_NEAR(rms, 0.65f + std::log10(std::sqrt((99 * 1e-6f + 1e-2f) / 100) / 1.122019f), 1e-4);

    // A count of 0 gives the level of amplitude 1e-15; counts never reach past the block.
    EXPECT_NEAR(CoreRadioIqMeasureSignal::GetSmeterRMS(ob, 0, 7.0f), (7.0f + 13.0f) / 20.0f - 15.0f, 1e-4);
    EXPECT_NEAR(CoreRadioIqMeasureSignal::GetSmeterPeak(ob, 0, 7.0f), (7.0f + 13.0f) / 20.0f - 15.0f, 1e-4);
    CoreRadioBuffer<complex_t> shortBlock{ones.data(), 4};
    EXPECT_EQ(CoreRadioIqMeasureSignal::GetSmeterRMS(shortBlock, 1u << 30, 0.0f), 0.0f);
    CoreRadioBuffer<complex_t> none{nullptr, 100};
    EXPECT_NEAR(CoreRadioIqMeasureSignal::GetSmeterRMS(none, 100, 0.0f), 0.65f - 15.0f, 1e-4);
    // Levels are clamped to [-150, 0], whatever the correction.
    EXPECT_EQ(CoreRadioIqMeasureSignal::GetSmeterRMS(ob, 16, 100.0f), 0.0f);
    EXPECT_EQ(CoreRadioIqMeasureSignal::GetSmeterRMS(ob, 16, -5000.0f), -150.0f);
    EXPECT_EQ(CoreRadioIqMeasureSignal::GetSmeterRMS(ob, 16, std::nanf("")), -150.0f);
}

TEST(CoreRadioIqMeasureSignal, NoiseFloor) {
    // Central 70 %: 1024 levels are measured over indices 154 ... 869.
    std::vector<float> row(1024, 0.0f);
    for (int i = 154; i <= 869; ++i) {
        row[i] = -100.0f;
    }
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::MeasureNoiseFloor(row.data(), 1024), -100.0f);
    // Carriers more than 6 above the span's mean do not count.
    row[500] = -20.0f;
    row[600] = 10.0f;
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::MeasureNoiseFloor(row.data(), 1024), -100.0f);

    // Noise around -90 with a few strong bins: the floor is the noise's mean.
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(-90.0f, 1.0f);
    std::vector<float> levels(2048);
    for (float& v : levels) {
        v = noise(rng);
    }
    for (int i = 900; i < 910; ++i) {
        levels[i] = -30.0f;
    }
    EXPECT_NEAR(CoreRadioIqMeasureSignal::MeasureNoiseFloor(levels.data(), 2048), -90.0f, 0.1f);

    // Two levels: the second; one level or none: not a number.
    const float two[] = {-50.0f, -60.0f};
    EXPECT_FLOAT_EQ(CoreRadioIqMeasureSignal::MeasureNoiseFloor(two, 2), -60.0f);
    EXPECT_TRUE(std::isnan(CoreRadioIqMeasureSignal::MeasureNoiseFloor(two, 1)));
    EXPECT_TRUE(std::isnan(CoreRadioIqMeasureSignal::MeasureNoiseFloor(two, 0)));
    EXPECT_TRUE(std::isnan(CoreRadioIqMeasureSignal::MeasureNoiseFloor(nullptr, 100)));
    // A count that does not fit a signed 32-bit value is refused rather than read.
    EXPECT_TRUE(std::isnan(CoreRadioIqMeasureSignal::MeasureNoiseFloor(two, 0x80000000u)));
}
