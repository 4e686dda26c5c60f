// The number box's text rules (the control lives with the shared controls; its panes test it here).
#include "Veltrix/Controls/NumberBoxText.h"

#include <gtest/gtest.h>

#include <optional>

namespace number_box_text_test {

// Parse takes blanks around the number and an exponent, but the whole text has to be one number.
// Group separators are refused, so "1,000" fails in English and "1.5" in German, where the point
// groups digits. "1e40" fails because a float ends near 3.4e38.
TEST(NumberBoxText, OnlyOneFiniteSinglePrecisionNumberInTheLocaleIsAValue) {
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        // A reference, so the two locales must outlive the table; both are locals declared before
        // it.
        const QLocale& locale;
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {en, "1.5", 1.5f},          {en, " 240 ", 240.0f},       {en, "-0.25", -0.25f},
        {en, "1e-05", 0.00001f},    {de, "1,5", 1.5f},           {en, "abc", std::nullopt},
        {en, "nan", std::nullopt},  {en, "NaN", std::nullopt},   {en, "inf", std::nullopt},
        {en, "-inf", std::nullopt}, {en, "1e40", std::nullopt},  {en, "", std::nullopt},
        {en, "   ", std::nullopt},  {en, "1,2,3", std::nullopt}, {en, "1,000", std::nullopt},
        {de, "1.5", std::nullopt},  {en, "1.5.2", std::nullopt}, {en, "12abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberBoxText::Parse(QString::fromUtf8(c.text), c.locale), c.value)
            << c.text << " in " << c.locale.name().toStdString();
    }
}

// Shortest means for a float: 0.1f gives "0.1", not the digits of its double value, 0.100000001.
TEST(NumberBoxText, ShowsTheShortestTextThatReadsBackAsTheValue) {
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(NumberBoxText::Format(0.1f, en), "0.1");
    EXPECT_EQ(NumberBoxText::Format(359.96f, en), "359.96");
    EXPECT_EQ(NumberBoxText::Format(1.5f, de), "1,5");
    EXPECT_EQ(NumberBoxText::Format(12345.5f, en), "12345.5") << "no group separator";
    EXPECT_EQ(NumberBoxText::Format(60.0f, en), "60");
    EXPECT_EQ(NumberBoxText::Format(0.00001f, en), "0.00001");
    // Negative zero loses its sign, so the box does not show "-0".
    EXPECT_EQ(NumberBoxText::Format(-0.0f, en), "0");
    // The round trip must be exact in both locales, also for a value without a finite decimal form
    // (1/3), a very small one and one close to the float limit.
    for (float v : {0.123f, 1.0f / 3.0f, 0.00001f, 2.0f, 1e-7f, 3.4e38f}) {
        EXPECT_EQ(NumberBoxText::Parse(NumberBoxText::Format(v, en), en), v) << v;
        EXPECT_EQ(NumberBoxText::Parse(NumberBoxText::Format(v, de), de), v) << v;
    }
}

// ParseWhole takes no locale and gives a double, so a digit string too long for an integer type
// still yields a number. A sign without digits is refused.
TEST(NumberBoxText, AWholeNumberIsDigitsWithAnOptionalSignAndBlanksAround) {
    struct Row {
        const char* text;
        std::optional<double> value;
    };
    const Row rows[] = {
        {"7", 7},
        {" +7 ", 7},
        {"-12", -12},
        {"0", 0},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"7 7", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"abc", std::nullopt},
        {"1,000", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NumberBoxText::ParseWhole(QString::fromLatin1(row.text)), row.value) << row.text;
    }
    // Beyond any count the box takes: still a number, which its limits bring back into range.
    EXPECT_GT(*NumberBoxText::ParseWhole("99999999999999999999999"), 1e22);
}

}  // namespace number_box_text_test
