/*
 * Checks the settings JSON code at both ends: the exact text it writes and the values it accepts
 * back. The formatting cases call FormatFloat and FormatDouble directly, while the round-trip
 * cases send values through the writer, the strict parser and the typed read in turn. The
 * remaining cases pin the layout of a whole document and the tokens a typed read refuses.
 */
#include "Veltrix.Shared/SettingsJson.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using settings_json::FormatDouble;
using settings_json::FormatFloat;

// Within the plain-digit range a large float is written with its exact integer digits, which
// are no longer than the rounded ones.
TEST(SettingsJsonTest, FloatsTakeTheShortestFormOfTheirOwnWidth) {
    struct Row {
        float value;
        const char* text;
    };
    // The rows lie on both sides of the plain-digit range: 0.00001 is written out but 1e-6 takes
    // an exponent, and 2000000 is written out but 1e15 takes one.
    const Row rows[] = {
        {4000.0f, "4000"},     {10.1f, "10.1"},
        {0.00001f, "0.00001"}, {2000000.0f, "2000000"},
        {-100.0f, "-100"},     {0.0f, "0"},
        {-0.0f, "-0.0"},       {1e15f, "1e+15"},
        {1e-6f, "1e-06"},      {123456789e6f, "123456788103168"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FormatFloat(row.value), row.text) << row.text;
    }
    EXPECT_EQ(FormatDouble(10.1), "10.1");
    // Widening 10.1f keeps the float's rounding error, and naming that exact double takes all
    // these digits. This is why floats have a formatter of their own width.
    EXPECT_EQ(FormatDouble(static_cast<double>(10.1f)), "10.100000381469727");
    EXPECT_EQ(FormatDouble(2e-5), "0.00002");
    EXPECT_EQ(FormatDouble(1e300), "1e+300");
}

TEST(SettingsJsonTest, NonFiniteNumbersCannotBeWritten) {
    EXPECT_THROW(FormatFloat(std::numeric_limits<float>::quiet_NaN()), SettingsJsonError);
    EXPECT_THROW(FormatDouble(std::numeric_limits<double>::infinity()), SettingsJsonError);
    EXPECT_THROW(FormatDouble(-std::numeric_limits<double>::infinity()), SettingsJsonError);
}

// The text goes through the strict reader exactly as a stored section would.
template <typename T>
T ThroughJson(T value) {
    settings_json::Writer w;
    settings_json::Value<T>::Write(w, value);
    return settings_json::Value<T>::Read(settings_json::ParseStrict(w.Take()), "v");
}

template <typename T, typename Bits>
void ExpectRoundTrips(T value) {
    const T back = ThroughJson(value);
    // Comparing bits rather than values catches a lost sign: -0.0 == 0.0 is true, yet the patterns
    // differ in the top bit. Bits must have the size of T, or bit_cast does not compile.
    ASSERT_EQ(std::bit_cast<Bits>(back), std::bit_cast<Bits>(value))
        << FormatDouble(static_cast<double>(value));
}

// Many values, each written and read by the same functions as one alone, in one document: a
// document per value spent most of the time making and parsing documents.
template <typename T, typename Bits>
void ExpectRoundTrips(const std::vector<T>& values) {
    settings_json::Writer w;
    w.BeginArray();
    for (T value : values) {
        settings_json::Value<T>::Write(w, value);
    }
    w.EndArray();
    const settings_json::Json read = settings_json::ParseStrict(w.Take());
    // A wrong size has to stop the helper here, since the loop below indexes the parsed array by
    // positions in values.
    ASSERT_EQ(read.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const T back = settings_json::Value<T>::Read(read[i], "v");
        ASSERT_EQ(std::bit_cast<Bits>(back), std::bit_cast<Bits>(values[i]))
            << FormatDouble(static_cast<double>(values[i]));
    }
}

TEST(SettingsJsonTest, FloatsAndDoublesRoundTripBitExact) {
    using FL = std::numeric_limits<float>;
    using DL = std::numeric_limits<double>;
    // Random patterns seldom hit these edges: both zeros, the smallest subnormal, the smallest
    // normal and the largest finite value. Dividing min by 3 gives a subnormal with many mantissa
    // bits set.
    for (float f : {0.0f, -0.0f, FL::denorm_min(), -FL::denorm_min(), FL::min(), FL::max(), -FL::max(),
                    FL::min() / 3.0f, FL::epsilon()}) {
        ExpectRoundTrips<float, uint32_t>(f);
    }
    for (double d : {0.0, -0.0, DL::denorm_min(), -DL::denorm_min(), DL::min(), DL::max(), -DL::max(),
                     DL::min() / 3.0, DL::epsilon()}) {
        ExpectRoundTrips<double, uint64_t>(d);
    }
    // Random bit patterns cover every exponent, subnormals included; NaN and infinities are
    // skipped since they have no JSON form.
    std::mt19937_64 rng(20261217);
    constexpr size_t kBatch = 10000;
    std::vector<float> floats;
    for (int batch = 0; batch < 100; ++batch) {
        floats.clear();
        while (floats.size() < kBatch) {
            const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
            if (std::isfinite(f)) {
                floats.push_back(f);
            }
        }
        ExpectRoundTrips<float, uint32_t>(floats);
        // A failed ASSERT returns from the helper only, so without this check the remaining
        // batches would still run.
        ASSERT_FALSE(HasFatalFailure());
    }
    std::vector<double> doubles;
    for (int batch = 0; batch < 100; ++batch) {
        doubles.clear();
        while (doubles.size() < kBatch) {
            const double d = std::bit_cast<double>(rng());
            if (std::isfinite(d)) {
                doubles.push_back(d);
            }
        }
        ExpectRoundTrips<double, uint64_t>(doubles);
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST(SettingsJsonTest, WriterIndentsByTwoAndEscapesOnlyWhatJsonRequires) {
    settings_json::Writer w;
    w.BeginObject();
    w.Key("A");
    w.String("quote \" back \\ tab \t bell \x07 é");
    w.Key("Empty");
    w.BeginObject();
    w.EndObject();
    w.Key("List");
    w.BeginArray();
    w.Int(-1);
    // This is 2 to the 64th minus 1, the largest uint64_t; a detour through a signed integer or a
    // double would change it.
    w.UInt(18446744073709551615ull);
    w.Null();
    w.EndArray();
    w.EndObject();
    EXPECT_EQ(w.Take(),
              "{\n  \"A\": \"quote \\\" back \\\\ tab \\t bell \\u0007 é\",\n  \"Empty\": {},\n"
              "  \"List\": [\n    -1,\n    18446744073709551615,\n    null\n  ]\n}");
}

TEST(SettingsJsonTest, IntegerReadsCheckTokenKindAndWidth) {
    using settings_json::ParseStrict;
    EXPECT_EQ(settings_json::Value<uint32_t>::Read(ParseStrict("4294967295"), "v"), 4294967295u);
    EXPECT_THROW(settings_json::Value<uint32_t>::Read(ParseStrict("4294967296"), "v"), SettingsJsonError);
    EXPECT_THROW(settings_json::Value<uint32_t>::Read(ParseStrict("-1"), "v"), SettingsJsonError);
    EXPECT_THROW(settings_json::Value<int32_t>::Read(ParseStrict("2147483648"), "v"), SettingsJsonError);
    // A whole value is not enough: 1.0 is a floating-point token, and an integer read refuses it.
    // The reverse is allowed, as the float read of 4000 below shows.
    EXPECT_THROW(settings_json::Value<int32_t>::Read(ParseStrict("1.0"), "v"), SettingsJsonError);
    EXPECT_THROW(settings_json::Value<int32_t>::Read(ParseStrict("true"), "v"), SettingsJsonError);
    EXPECT_EQ(settings_json::Value<float>::Read(ParseStrict("4000"), "v"), 4000.0f);
    // 1e39 is finite as a double but lies above the float maximum of about 3.4e38.
    EXPECT_THROW(settings_json::Value<float>::Read(ParseStrict("1e39"), "v"), SettingsJsonError);
    EXPECT_THROW(settings_json::Value<double>::Read(ParseStrict("null"), "v"), SettingsJsonError);
}

}  // namespace
