// events.json: the written forms of date-times and time spans, reading back across time zones,
// values kept as they were, and the files refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TimeZone.h"
#include "Veltrix.ScheduledEvents/Models/DateTime.h"
#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"

namespace events_file_test {

using scheduled_events_test::TimeZone;

// `fraction` counts ticks of 100 ns, so 5000000 is half a second. The optional from `FromParts` is
// dereferenced unchecked, so the parts must form a real date; dates that must be refused are given
// as text instead.
DateTime At(int y, int mo, int d, int h, int mi, int s, int64_t fraction = 0,
            DateTimeKind kind = DateTimeKind::Unspecified) {
    return *DateTime::FromParts(y, mo, d, h, mi, s, fraction, kind);
}

// `members` is pasted in as raw JSON, so the caller quotes names, separates members with commas
// and can pass malformed values on purpose.
std::string OneEvent(const std::string& members) {
    return "{\"Version\": 2, \"StoredEvents\": [{" + members + "}]}";
}

TEST(EventsFileForms, DateTimesAndSpansAreWrittenInTheirFormsAndReadBack) {
    // The zone is fixed because a local time is written with the zone's offset. The sign is
    // reversed in this POSIX form: "XXX-1" lies one hour east of UTC, hence +01:00 below.
    TimeZone zone("XXX-1");
    struct Row {
        DateTime value;
        const char* text;
    };
    // The kind decides the ending: an offset for Local, Z for Utc, nothing for Unspecified.
    // Trailing zeros of the fraction are dropped, so 5000000 ticks become ".5", and a zero
    // fraction loses its point too.
    const Row dates[] = {
        {At(2025, 3, 1, 14, 35, 7, 1234567, DateTimeKind::Local), "2025-03-01T14:35:07.1234567+01:00"},
        {At(2025, 3, 1, 14, 40, 0), "2025-03-01T14:40:00"},
        {At(2025, 3, 1, 14, 40, 0, 5000000, DateTimeKind::Utc), "2025-03-01T14:40:00.5Z"},
        {At(1, 1, 1, 0, 0, 0), "0001-01-01T00:00:00"},
        {At(9999, 12, 31, 23, 59, 59, 9999999), "9999-12-31T23:59:59.9999999"},
        {At(2024, 2, 29, 0, 0, 0, 0, DateTimeKind::Utc), "2024-02-29T00:00:00Z"},
    };
    for (const auto& row : dates) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.value.ToIso(), row.text);
        std::string error;
        const auto back = DateTime::ParseIso(row.text, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, row.value);
    }
    struct SpanRow {
        int64_t ticks;
        const char* text;
    };
    // Days appear only when needed: 26 hours become "1.02:00:00". INT64_MIN is the delicate row,
    // as its magnitude is one more than INT64_MAX and cannot be held as a positive int64_t.
    const SpanRow spans[] = {
        {TimeSpan::FromMinutes(5).Ticks(), "00:05:00"},
        {TimeSpan::FromMinutes(26 * 60).Ticks(), "1.02:00:00"},
        {0, "00:00:00"},
        {-TimeSpan::FromSeconds(90).Ticks() - 5, "-00:01:30.0000005"},
        {INT64_MAX, "10675199.02:48:05.4775807"},
        {INT64_MIN, "-10675199.02:48:05.4775808"},
    };
    for (const auto& row : spans) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TimeSpan(row.ticks).ToString(), row.text);
        const auto back = TimeSpan::Parse(row.text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Ticks(), row.ticks);
    }
    // Each part has its range: 24 hours must be written as a day, and a fraction has at most seven
    // digits. "10675199.02:48:05.4775808" is one tick above INT64_MAX, so it is valid only with a
    // minus sign.
    for (const char* bad : {"300", "00:05", "00:60:00", "24:00:00", "1.", ".00:05:00", "00:05:00.",
                            "00:05:00.12345678", "10675199.02:48:05.4775808", " 00:05:00", "00:05:00x"}) {
        EXPECT_FALSE(TimeSpan::Parse(bad)) << bad;
    }
}

TEST(EventsFileForms, ShorterDateFormsAreReadAndBadOnesRefusedWithAReason) {
    TimeZone zone("XXX-1");
    struct Row {
        const char* text;
        std::optional<DateTime> value;
    };
    // `nullopt` marks a text that must be refused. In the offset row, 14:40 at -05:30 is 20:10
    // UTC, which is 21:10 at +01:00. The last row is well formed, but its UTC time would fall an
    // hour before year 1 begins.
    const Row rows[] = {
        {"2025-03-01", At(2025, 3, 1, 0, 0, 0)},
        {"2025-03-01T14:40", At(2025, 3, 1, 14, 40, 0)},
        {"2025-03-01T14:40:00.1", At(2025, 3, 1, 14, 40, 0, 1000000)},
        // Another zone's offset is converted to this one's wall clock.
        {"2025-03-01T14:40:00-05:30", At(2025, 3, 1, 21, 10, 0, 0, DateTimeKind::Local)},
        {"2025-13-01T00:00:00", std::nullopt},
        {"2025-02-29T00:00:00", std::nullopt},
        {"2025-03-01T24:00:00", std::nullopt},
        {"2025-03-01T14:40:00+25:00", std::nullopt},
        {"2025-03-01T14:40:00+01:60", std::nullopt},
        {"2025-03-01T14:40:00.12345678", std::nullopt},
        {"2025-03-01 14:40:00", std::nullopt},
        {"25-03-01", std::nullopt},
        {"0001-01-01T00:00:00+01:00", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        std::string error;
        const auto value = DateTime::ParseIso(row.text, error);
        EXPECT_EQ(value, row.value);
        // The reason must be filled exactly when no value comes back, so a successful parse leaves
        // `error` empty.
        EXPECT_EQ(error.empty(), row.value.has_value()) << error;
    }
}

TEST(EventsFile, AFileWrittenInAnotherZoneIsReadAsThisZonesWallClockAndWrittenBackWithItsOffset) {
    std::string text;
    {
        // The inner block ends this zone's lifetime before the next zone is set; only the text is
        // carried across.
        TimeZone zone("XXX-2");
        JsonEventModel document;
        document.StoredEvents.push_back(std::make_shared<ScheduledEventModel>(
            std::string("Concert"), At(2025, 3, 1, 14, 0, 0, 0, DateTimeKind::Local),
            At(2025, 3, 1, 15, 0, 0, 0, DateTimeKind::Local), TimeSpan::FromMinutes(60), 0, TimeSpan(), 0,
            StartEventTypes::RecordingAudio, EndEventTypes::RecordingEnd, std::string("None"),
            std::string("Primary SP"), false, false));
        text = JsonEventModel::ToJson(document);
        // The plus sign is expected as a JSON escape, while `ToIso` gives it plainly; a search for
        // "+02:00" would miss it.
        EXPECT_NE(text.find("\"2025-03-01T14:00:00\\u002B02:00\""), std::string::npos) << text;
    }
    TimeZone zone("XXX-1");
    const auto read = JsonEventModel::FromJson(text);
    ASSERT_TRUE(read);
    const auto& event = *read->StoredEvents.at(0);
    // 14:00 at +02:00 is 12:00 UTC, and so 13:00 at +01:00: the instant stays, the wall clock
    // moves.
    EXPECT_EQ(event.StartDateTime(), At(2025, 3, 1, 13, 0, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(event.EndDateTime(), At(2025, 3, 1, 14, 0, 0, 0, DateTimeKind::Local));
    EXPECT_NE(JsonEventModel::ToJson(*read).find("\"2025-03-01T13:00:00\\u002B01:00\""), std::string::npos);
}

TEST(EventsFile, TheDocumentIsWrittenIndentedInOrderAndUnknownValuesSurvive) {
    TimeZone zone("XXX-1");
    // Recurrences holds the largest unsigned 32-bit value, which a signed field would spoil.
    // RecurrenceInterval, RecurrenceFrequency and Source are left out to show the defaults they
    // are written back with.
    const std::string stored = OneEvent(
        "\"title\": \"lower\", \"Title\": \"\", \"StartDateTime\": \"2025-03-01T10:00:00\", "
        "\"EndDateTime\": \"2025-03-01T10:30:00\", \"Duration\": \"00:30:00\", \"StartEvent\": 7, "
        "\"EndEvent\": -3, \"Recurrences\": 4294967295, \"ProfileName\": null, \"Extra\": [1, 2]");
    const auto read = JsonEventModel::FromJson(stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Version, 2);
    const auto& event = *read->StoredEvents.at(0);
    EXPECT_EQ(static_cast<int32_t>(event.StartEvent()), 7);
    EXPECT_EQ(static_cast<int32_t>(event.EndEvent()), -3);
    EXPECT_EQ(event.Title(), std::string());
    // The placeholder is for display only: `Title` stays empty, and the empty text is what gets
    // written back.
    EXPECT_EQ(event.TitleList(), std::string("Unnamed Event"));
    EXPECT_EQ(event.ProfileName(), std::nullopt);
    EXPECT_FALSE(event.InProgress() || event.ProfileLoaded());
    const std::string expected =
        "{\n"
        "  \"Version\": 2,\n"
        "  \"StoredEvents\": [\n"
        "    {\n"
        "      \"Title\": \"\",\n"
        "      \"StartDateTime\": \"2025-03-01T10:00:00\",\n"
        "      \"EndDateTime\": \"2025-03-01T10:30:00\",\n"
        "      \"Duration\": \"00:30:00\",\n"
        "      \"Recurrences\": 4294967295,\n"
        "      \"RecurrenceInterval\": \"00:00:00\",\n"
        "      \"RecurrenceFrequency\": 0,\n"
        "      \"StartEvent\": 7,\n"
        "      \"EndEvent\": -3,\n"
        "      \"ProfileName\": null,\n"
        "      \"Source\": \"\"\n"
        "    }\n"
        "  ]\n"
        "}";
    // Comparing the whole text pins member order, indentation and the missing final newline.
    // "title" and "Extra" are dropped, and a null ProfileName stays null rather than becoming an
    // empty string.
    EXPECT_EQ(JsonEventModel::ToJson(*read), expected);
    EXPECT_EQ(JsonEventModel::ToJson({0, {}}), "{\n  \"Version\": 0,\n  \"StoredEvents\": []\n}");
}

TEST(EventsFile, NullIsNoDocumentAndEveryBrokenFileFailsAsAWhole) {
    // A bare null gives an empty result without throwing, so callers must handle it apart from a
    // broken file.
    EXPECT_EQ(JsonEventModel::FromJson("null"), std::nullopt);
    // One bad member is enough to refuse the whole document. 2147483648 is one above the signed
    // 32-bit maximum, and the empty text counts as broken, unlike null.
    const std::vector<std::string> refused = {
        OneEvent("\"Duration\": 300"),
        OneEvent("\"StartDateTime\": \"2025-13-01T00:00:00\""),
        OneEvent("\"StartDateTime\": \"2025-03-01T00:00:00+25:00\""),
        OneEvent("\"StartDateTime\": null"),
        OneEvent("\"Recurrences\": -1"),
        OneEvent("\"StartEvent\": 2147483648"),
        OneEvent("\"StartEvent\": \"0\""),
        OneEvent("\"Title\": 5"),
        "{\"Version\": 1}",
        "{\"Version\": 1, \"StoredEvents\": null}",
        "{\"Version\": 1, \"StoredEvents\": [null]}",
        "{\"Version\": 1, // a comment\n \"StoredEvents\": []}",
        "{\"Version\": 1.5, \"StoredEvents\": []}",
        "[]",
        "",
    };
    for (const auto& text : refused) {
        EXPECT_THROW(JsonEventModel::FromJson(text), SettingsJsonError) << text;
    }
}

}  // namespace events_file_test
