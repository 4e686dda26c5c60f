// profiles.json: the exact bytes written, the strict reading rules, and the file operations.
#include "Veltrix.Profiles/Models/ProfilesModel.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringEncoder>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Veltrix.Profiles/Models/ProfilesFile.h"
#include "testing/TempHome.h"

namespace profiles_model_test {

// Pins the JSON form of a profile list in memory through ToJson and FromJson, then the load and
// set-aside operations on real files in a temporary folder. The golden profile is checked against
// stored bytes on the way out and against a freshly built copy on the way back, so a mistake
// shared by writer and reader still shows. The file tests put raw bytes down with WriteAll and
// look at them again with ReadAll, both in binary mode so that no translation hides a difference.
// ReadAll gives an empty string for a file it cannot open.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream is closed at the end of the statement, so the bytes are written out before
// the caller's next line opens the file. An existing file is replaced, not extended.
void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The build must define VELTRIX_MODULE_TESTS as a string literal holding the folder of the golden
// file.
const std::filesystem::path kGolden = std::filesystem::path(VELTRIX_MODULE_TESTS) / "golden_profiles.json";

// The name mixes markup characters, a quote, a two-byte and a four-byte UTF-8 character. The last
// one, U+1F600, does not fit one four-digit JSON escape and needs the pair D83D DE00.
ProfilesModel GoldenProfile() {
    ProfilesModel profile;
    profile.SetName(std::string("A&B + \"x\" \xC3\xA9\xF0\x9F\x98\x80"));
    profile.SetSampleRate(2000000);
    profile.SetTuningStep(0.5);
    profile.SetAgcRefLevel(-30.0f);
    profile.SetSquelchThreshold(12.5f);
    // Set explicitly because no antenna name is a state of its own, which has to survive the round
    // trip without turning into an empty text.
    profile.SetAntennaName(std::nullopt);
    profile.SetDemodulator(static_cast<Demodulator>(9));
    return profile;
}

TEST(ProfilesJson, GoldenProfileIsWrittenByteForByteAndReadsBackEqual) {
    JsonProfileModel document;
    document.StoredProfiles.push_back(std::make_shared<ProfilesModel>(GoldenProfile()));
    const std::string text = JsonProfileModel::ToJson(document);
    // The comparison covers key order, indentation, number format and the end of the text, so a
    // deliberate format change needs a new golden file as well.
    EXPECT_EQ(text, ReadAll(kGolden));

    const auto back = JsonProfileModel::FromJson(text);
    // An assertion, not an expectation, because the following lines dereference the result and
    // index its list.
    ASSERT_TRUE(back);
    ASSERT_EQ(back->StoredProfiles.size(), 1u);
    // The list holds shared pointers, so both sides are compared as values; comparing the pointers
    // would only compare addresses.
    EXPECT_EQ(*back->StoredProfiles[0], GoldenProfile());
    EXPECT_FALSE(back->StoredProfiles[0]->AntennaName().has_value());
    EXPECT_EQ(static_cast<int>(back->StoredProfiles[0]->Demodulator()), 9);
}

TEST(ProfilesJson, EveryCharacterOutsidePrintableAsciiAndTheMarkupOnesAreEscaped) {
    // The literal with the stray byte is split before the b because b is a hex digit and would
    // otherwise be read as part of the escape. The euro case shows the decoding: E2 82 AC gives
    // the code point 20AC, written as one escape.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain / text", "\"plain / text\""},
        {"\\ \b\t\n\f\r", "\"\\\\ \\b\\t\\n\\f\\r\""},
        {"\x01\x1F\x7F", "\"\\u0001\\u001F\\u007F\""},
        {"'<>`", "\"\\u0027\\u003C\\u003E\\u0060\""},
        {"\xE2\x82\xAC", "\"\\u20AC\""},
        // A byte that is no UTF-8 is replaced, never copied into the file.
        {"a\xFF"
         "b",
         "\"a\\uFFFDb\""},
    };
    for (const auto& c : cases) {
        std::string out;
        settings_json::AppendQuotedAscii(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(ProfilesJson, AnEmptyListKeepsTheVersionAndWritesAnEmptyArray) {
    JsonProfileModel document;
    document.Version = 7;
    // The empty array stays on the key's line, and the text ends at the closing brace with no line
    // break after it.
    EXPECT_EQ(JsonProfileModel::ToJson(document), "{\n  \"Version\": 7,\n  \"StoredProfiles\": []\n}");
}

// Each text breaks one reading rule; none may give a partly read list.
TEST(ProfilesJson, ATextThatBreaksARuleFailsTheWholeRead) {
    // The first text has a good entry before the bad one, so a reader that kept what it had so far
    // would be caught. 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number
    // holds. Null is refused here as the value of a number or a switch, while the next test
    // accepts it as a list entry or as the whole list.
    const char* const bad[] = {
        R"({"StoredProfiles": [{"Name": "a"}, {"SampleRate": "2000000"}]})",
        R"({"StoredProfiles": [{"Name": "a"},]})",
        "{\"StoredProfiles\": [] // comment\n}",
        R"({"StoredProfiles": [{"SampleRate": null}]})",
        R"({"StoredProfiles": [{"IFAGC": null}]})",
        R"({"StoredProfiles": [{"Antenna": 4294967296}]})",
        R"({"StoredProfiles": [{"Antenna": -1}]})",
        R"({"StoredProfiles": [{"Demodulator": "WFM"}]})",
        R"({"StoredProfiles": [{"IfGr": 20.5}]})",
        R"({"StoredProfiles": [{"Name": 5}]})",
        R"({"StoredProfiles": [{"BiasT": 1}]})",
        R"({"StoredProfiles": [5]})",
        R"({"StoredProfiles": {}})",
        R"({"Version": "7"})",
        R"([])",
        R"({"StoredProfiles": [)",
    };
    for (const char* text : bad) {
        EXPECT_THROW(JsonProfileModel::FromJson(text), SettingsJsonError) << text;
    }
}

TEST(ProfilesJson, MissingKeysTakeTheDefaultsAndUnknownOnesAreDropped) {
    // The null entry is skipped rather than refused or stored as an empty pointer, which is why
    // one profile is expected from a list of two.
    const auto document = JsonProfileModel::FromJson(
        R"({"Version": 7, "StoredProfiles": [null, {"Name": "Only", "Later": {"x": [1, 2]}}]})");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->Version, 7);
    ASSERT_EQ(document->StoredProfiles.size(), 1u);
    ProfilesModel expected;
    expected.SetName(std::string("Only"));
    EXPECT_EQ(*document->StoredProfiles[0], expected);
    // Comparing with a default-built profile would pass whatever the defaults were, so two of them
    // are pinned by value here.
    EXPECT_EQ(expected.Source(), settings_json::Text("Primary SP"));
    EXPECT_EQ(expected.DisplayName(), settings_json::Text(""));

    const std::string again = JsonProfileModel::ToJson(*document);
    EXPECT_EQ(again.find("Later"), std::string::npos);
    EXPECT_NE(again.find("\"Version\": 7"), std::string::npos);

    // A bare null is a readable text with no document in it: the result is empty and nothing is
    // thrown. A null list, in contrast, gives a document with no profiles and version 0.
    EXPECT_FALSE(JsonProfileModel::FromJson("null").has_value());
    const auto noList = JsonProfileModel::FromJson(R"({"StoredProfiles": null})");
    ASSERT_TRUE(noList);
    EXPECT_EQ(noList->Version, 0);
    EXPECT_TRUE(noList->StoredProfiles.empty());
}

TEST(ProfilesFile, ByteOrderMarksNameTheEncoding) {
    veltrix::testing::TempDir dir;
    const auto path = dir.Path() / "profiles.json";
    const QString text = QStringLiteral("{\"StoredProfiles\": [{\"Name\": \"\u00E9t\u00E9\"}]}");
    const QStringConverter::Encoding encodings[] = {QStringConverter::Utf8, QStringConverter::Utf16LE,
                                                    QStringConverter::Utf16BE, QStringConverter::Utf32LE,
                                                    QStringConverter::Utf32BE};
    for (const auto encoding : encodings) {
        // The encoder writes no mark unless asked, and writes it only at the start of its output,
        // so each turn needs a new one. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE
        // mark FF FE, so a reader has to try the longer one first.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        WriteAll(path, bytes.toStdString());
        const auto result = profiles_file::Load(QString::fromStdString(path.string()));
        ASSERT_EQ(result.status, profiles_file::LoadResult::Status::Loaded)
            << static_cast<int>(encoding) << " " << result.error.toStdString();
        ASSERT_EQ(result.document->StoredProfiles.size(), 1u);
        EXPECT_EQ(result.document->StoredProfiles[0]->Name(), settings_json::Text("\xC3\xA9t\xC3\xA9"));
    }
}

TEST(ProfilesFile, AFileBeyondSixteenMebibytesIsUnreadable) {
    veltrix::testing::TempDir dir;
    const auto path = dir.Path() / "profiles.json";
    // The text is valid JSON with one unknown key, so its size alone can make the load fail. The
    // padding by itself is 16777216 bytes, and the surrounding text takes the file over the limit.
    std::string text = "{\"StoredProfiles\": [], \"Pad\": \"";
    text.append(16 * 1024 * 1024, 'x');
    text += "\"}";
    WriteAll(path, text);
    const auto result = profiles_file::Load(QString::fromStdString(path.string()));
    EXPECT_EQ(result.status, profiles_file::LoadResult::Status::Unreadable);
    EXPECT_TRUE(result.error.contains("16 MiB"));
}

TEST(ProfilesFile, SetAsideKeepsTheBytesUnderADatedName) {
    veltrix::testing::TempDir dir;
    const auto path = dir.Path() / "profiles.json";
    // The content is not JSON, so setting the file aside must work without being able to parse it.
    WriteAll(path, "{,}");
    QString error;
    const auto aside = profiles_file::SetAside(QString::fromStdString(path.string()), error);
    ASSERT_TRUE(aside) << error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(aside->contains("profiles.json.unreadable-"));
    EXPECT_EQ(ReadAll(aside->toStdString()), "{,}");
}

}  // namespace profiles_model_test
