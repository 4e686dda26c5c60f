/*
 * Checks the JSON text of a stored-frequency document and the way the model keeps it in
 * frequencies.json. The FrequenciesJson tests work on text alone: Fixture gives a document, Golden
 * the exact text it must become, and the reader must turn text back into a document or refuse it
 * as a whole. The FrequenciesFile tests use a temporary folder of their own, attach a model to it
 * through a host, make changes and read the folder again. Saves have to be waited for first, or a
 * test could read the file before the write is done.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "StoredFrequencyTestSupport.h"
#include "Veltrix.StoredFrequencies/Models/FrequencyFile.h"
#include "Veltrix.StoredFrequencies/Models/JsonFrequencyModel.h"

namespace frequency_file_test {

using namespace stored_frequencies_test;

// The parse result is dereferenced unchecked, so only well-formed identifiers such as ListA and
// Adder may be passed.
FrequencyListId Id(const char* text) {
    return *frequency_list_id::Parse(text);
}

constexpr const char* ListA = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* Adder = "11111111-2222-4333-8444-555555555555";

// Holds values that are easily lost in JSON: quotes, a backslash, non-ASCII letters, an absent
// description and numbers at the ends of their types. 18446744073709551615 is the largest
// uint64_t, which a reader going through double would round. Golden repeats these values, so the
// two must be changed together.
JsonFrequencyModel Fixture() {
    JsonFrequencyModel d;
    d.Version = 7;
    auto a = std::make_shared<ListModel>(ListModel{Id(ListA), std::string("Broadcast \"AM\""), true, false});
    auto adder = std::make_shared<ListModel>(ListModel{Id(Adder), std::string("+"), false, true});
    d.Lists = std::vector<ListRef>{a, adder};
    // The lower bandwidth is written as -2147483647 - 1 because 2147483648 does not fit an int.
    // The values are matched to the model's fields by position.
    d.StoredFrequencies = std::vector<StoredFrequencyRef>{
        std::make_shared<StoredFrequencyModel>(StoredFrequencyModel{
            18446744073709551615ull, Id(ListA), std::string("Ünï\\"), 4, -2147483647 - 1, 2147483647, 2}),
        std::make_shared<StoredFrequencyModel>(
            StoredFrequencyModel{7100000, Id(ListA), std::nullopt, 0, -3000, 3000, 0}),
    };
    return d;
}

// The form the writer must meet to the byte: two spaces per level, members in this order,
// non-ASCII letters as plain UTF-8 and not as escapes, null for an absent description, and no line
// break after the last brace.
constexpr const char* Golden = R"({
  "Version": 7,
  "Lists": [
    {
      "Id": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
      "Title": "Broadcast \"AM\"",
      "IsCloseable": true,
      "IsAdder": false
    },
    {
      "Id": "11111111-2222-4333-8444-555555555555",
      "Title": "+",
      "IsCloseable": false,
      "IsAdder": true
    }
  ],
  "StoredFrequencies": [
    {
      "FrequencyHz": 18446744073709551615,
      "ListId": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
      "Description": "Ünï\\",
      "DemodulatorIndex": 4,
      "FilterBandwidthLower": -2147483648,
      "FilterBandwidthUpper": 2147483647,
      "AntennaIndex": 2
    },
    {
      "FrequencyHz": 7100000,
      "ListId": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
      "Description": null,
      "DemodulatorIndex": 0,
      "FilterBandwidthLower": -3000,
      "FilterBandwidthUpper": 3000,
      "AntennaIndex": 0
    }
  ]
})";

TEST(FrequenciesJson, IsWrittenByteForByteInItsFixedFormAndReadsBackAlikeHereAndInPython) {
    const std::string text = JsonFrequencyModel::ToJson(Fixture());
    EXPECT_EQ(text, Golden);

    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.path().toStdString()) / "frequencies.json";
    WriteBytes(path, text);
    // Python reads integers at full length, so the 64-bit frequency must come out digit for digit.
    // The description goes through unicode_escape, which keeps the output ASCII: Ü becomes \xdc, ï
    // becomes \xef and the single backslash is doubled.
    EXPECT_EQ(Python("import json,sys\n"
                     "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                     "e=d['StoredFrequencies']\n"
                     "print(list(d.keys()), d['Version'], d['Lists'][1]['Title'], e[0]['FrequencyHz'],"
                     " e[0]['Description'].encode('unicode_escape').decode(), e[1]['Description'])",
                     {QString::fromStdString(path.string())}),
              "['Version', 'Lists', 'StoredFrequencies'] 7 + 18446744073709551615 \\xdcn\\xef\\\\ None");

    const auto back = JsonFrequencyModel::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(JsonFrequencyModel::ToJson(*back), text);
    EXPECT_FALSE((*back->StoredFrequencies)[1]->Description.has_value());

    // Identifiers are read in either case and written lower-case.
    std::string upper = text;
    const std::string lower = ListA;
    // The identifier stands in the text three times, once for the list and once in each of the two
    // entries. A copy in capitals no longer matches the lower-case search, so the loop ends after
    // the last one.
    for (size_t at = upper.find(lower); at != std::string::npos; at = upper.find(lower, at + 1)) {
        for (size_t i = 0; i < lower.size(); ++i) {
            upper[at + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at + i])));
        }
    }
    // Without a changed letter the next check would read back the same text and prove nothing
    // about case.
    ASSERT_NE(upper, text);
    EXPECT_EQ(JsonFrequencyModel::ToJson(*JsonFrequencyModel::FromJson(upper)), text);

    // Both lists are set but empty, which is not the same as unset; they must appear as [] with no
    // line break inside.
    JsonFrequencyModel empty;
    empty.Lists = std::vector<ListRef>{};
    empty.StoredFrequencies = std::vector<StoredFrequencyRef>{};
    EXPECT_EQ(JsonFrequencyModel::ToJson(empty),
              "{\n  \"Version\": 0,\n  \"Lists\": [],\n  \"StoredFrequencies\": []\n}");
}

// Puts the given members into the one entry of an otherwise valid document, so a refusal can only
// come from those members.
std::string Entry(const std::string& members) {
    return R"({"Version": 1, "Lists": [], "StoredFrequencies": [{)" + members + "}]}";
}

TEST(FrequenciesJson, ReaderRefusesAnythingOutsideTheFormatAsAWhole) {
    const std::string id = std::string("\"ListId\": \"") + ListA + "\"";
    // Several numbers stand one step outside their range: 18446744073709551616 is one above
    // uint64_t, 2147483648 one above int32_t. 7.1e6 is a whole number but is refused for its
    // exponent. The last two bad identifiers have the right 36 characters with a hyphen or braces
    // misplaced, so checking the length is not enough.
    const std::string bad[] = {
        R"({"Version": 1, "Lists": [],})",
        "{\"Version\": 1 /* hand edited */}",
        "// note\n{\"Version\": 1}",
        Entry("\"FrequencyHz\": \"7100000\""),
        Entry("\"FrequencyHz\": -7100000"),
        Entry("\"FrequencyHz\": 7100000.5"),
        Entry("\"FrequencyHz\": 7.1e6"),
        Entry("\"FrequencyHz\": 18446744073709551616"),
        Entry("\"ListId\": \"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f\""),
        Entry("\"ListId\": \"0f1e2d3c4b5a-6978-8796-a5b4c3d2e1f0-\""),
        Entry("\"ListId\": \"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1}\""),
        Entry("\"DemodulatorIndex\": 2147483648"),
        Entry("\"FilterBandwidthLower\": -2147483649"),
        Entry("\"Description\": 5"),
        R"({"Version": 4294967296})",
        R"({"Version": -1})",
        R"({"Lists": [{"IsAdder": "true"}]})",
        R"({"Lists": {}})",
        R"({"Lists": [null]})",
        R"([1, 2])",
        "{\"Version\": 1}{",
        "",
    };
    for (const auto& text : bad) {
        EXPECT_THROW(JsonFrequencyModel::FromJson(text), SettingsJsonError) << text;
    }
    // The counterpart to the refusals: an entry with nothing but a valid ListId is accepted, so
    // the other members may be missing.
    EXPECT_NO_THROW(JsonFrequencyModel::FromJson(Entry(id)));
}

TEST(FrequenciesJson, ReaderTakesMembersInAnyOrderSkipsOthersAndHonoursByteOrderMarks) {
    // Version comes last, the entries come before their list, and unknown members hold nested
    // arrays and objects, so the reader has to skip whole values and not just single tokens.
    const std::string text =
        std::string(R"({"Extra": {"Deep": [1, {"x": null}]}, "StoredFrequencies": [)") +
        R"({"AntennaIndex": 1, "Unknown": true, "DemodulatorIndex": 9, "FrequencyHz": 5,)" +
        R"( "ListId": ")" + ListA + R"("}],)" + R"( "Lists": [{"Title": null, "Other": [], "Id": ")" + ListA +
        R"("}], "Version": 3})";
    const auto d = JsonFrequencyModel::FromJson(text);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Version, 3u);
    ASSERT_EQ(d->Lists->size(), 1u);
    EXPECT_FALSE((*d->Lists)[0]->Title.has_value());
    EXPECT_FALSE((*d->Lists)[0]->IsCloseable);
    const auto& e = *(*d->StoredFrequencies)[0];
    EXPECT_EQ(e.FrequencyHz, 5u);
    EXPECT_EQ(e.DemodulatorIndex, 9);
    EXPECT_EQ(e.AntennaIndex, 1);
    // An absent description reads as an empty string, whereas null, as in the title above, reads
    // as no value.
    EXPECT_EQ(e.Description, std::string());
    EXPECT_EQ(JsonFrequencyModel::ToJson(*d).find("Unknown"), std::string::npos);
    // An index of 9 is neither refused nor clamped; it is kept and written back.
    EXPECT_NE(JsonFrequencyModel::ToJson(*d).find("\"DemodulatorIndex\": 9,"), std::string::npos);

    // An absent member leaves its list unset, and the model later relies on telling that from an
    // empty list. The bare text null is accepted too and yields no document instead of an error.
    const auto version7 = JsonFrequencyModel::FromJson(R"({"Version": 7})");
    ASSERT_TRUE(version7);
    EXPECT_FALSE(version7->Lists.has_value());
    EXPECT_FALSE(version7->StoredFrequencies.has_value());
    EXPECT_FALSE(JsonFrequencyModel::FromJson("null").has_value());

    const QString plain = QStringLiteral(R"({"Version": 12, "Lists": [{"Title": "Ünï"}]})");
    struct Mark {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray utf8 = plain.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : plain) {
        // Low byte first: Ü, U+00DC, becomes DC 00.
        utf16le.append(static_cast<char>(c.unicode() & 0xff)).append(static_cast<char>(c.unicode() >> 8));
    }
    // The length is given because the mark starts with zero bytes, at which a plain C string would
    // end.
    QByteArray utf32be("\x00\x00\xFE\xFF", 4);
    // Two zero bytes before each code unit make a full UTF-32 unit only because no character here
    // lies above U+FFFF: Ü becomes 00 00 00 DC. A surrogate pair would have to be joined first.
    for (QChar c : plain) {
        utf32be.append('\0')
            .append('\0')
            .append(static_cast<char>(c.unicode() >> 8))
            .append(static_cast<char>(c.unicode() & 0xff));
    }
    const Mark marks[] = {{"none", utf8},
                          {"UTF-8", QByteArray("\xEF\xBB\xBF") + utf8},
                          {"UTF-16LE", utf16le},
                          {"UTF-32BE", utf32be}};
    for (const auto& m : marks) {
        const auto doc = JsonFrequencyModel::FromJson(DecodeStoredText(m.bytes));
        ASSERT_TRUE(doc) << m.name;
        EXPECT_EQ(doc->Version, 12u) << m.name;
        EXPECT_EQ(*(*doc->Lists)[0]->Title, "Ünï") << m.name;
    }
    // A lone surrogate and a cut-off code unit are not text.
    EXPECT_THROW(DecodeStoredText(QByteArray("\xFF\xFE{\x00\x00\xD8}\x00", 8)), SettingsJsonError);
    // Three bytes follow the two-byte mark, so the last UTF-16 unit has only half of its bytes.
    EXPECT_THROW(DecodeStoredText(QByteArray("\xFF\xFE{\x00}", 5)), SettingsJsonError);
    // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
    EXPECT_THROW(DecodeStoredText(QByteArray("{\"T\": \"\xC3\x28\"}")), SettingsJsonError);
}

TEST(FrequenciesFile, BurstOfSavesNeverShowsAReaderAHalfWrittenFileAndEndsAtTheLastSnapshot) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const auto path = std::filesystem::path(folder) / "frequencies.json";
    // The file exists before the reader starts, so a failed open counts as an error: a save must
    // replace the file without a moment in which it is missing.
    WriteBytes(path, JsonFrequencyModel::ToJson(Fixture()));

    // A reader runs from before the first save until after the last. It reads through the file
    // system as another program would (open, read to the end, close), on a thread of its own, and
    // parses with Qt's JSON reader, not the model's.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    // A plain string without a lock: only the reader thread writes it, and the test reads it after
    // the join.
    std::string firstBad;
    std::thread reader([&] {
        while (!stop) {
            QFile file(QString::fromStdString(path.string()));
            if (!file.open(QIODevice::ReadOnly)) {
                ++bad;
                continue;
            }
            QJsonParseError error{};
            const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                // The old value of bad is compared, so a parse error is recorded only if no
                // failure came before it.
                if (bad++ == 0) {
                    firstBad = error.errorString().toStdString();
                }
            } else {
                ++reads;
            }
        }
    });
    // Stopped and joined however the test ends.
    struct StopAndJoin {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~StopAndJoin() {
            stop = true;
            // The normal path has already joined, and a second join would throw. A thread still
            // joinable in its destructor would end the program.
            if (thread.joinable()) {
                thread.join();
            }
        }
    } const stopAndJoin{stop, reader};
    module_pane_host::Host host;
    ModelOnDisk disk(folder);
    disk.Attach(host);
    ASSERT_EQ(disk.model.AllStoredFrequencies().size(), 2u);

    // The entry is a shared pointer, so the loop edits the object the model holds and then asks
    // for a save. The description grows by 37 characters a round, up to 7400, so the texts differ
    // in length from save to save.
    const auto entry = disk.model.AllStoredFrequencies().front();
    for (int i = 1; i <= 200; ++i) {
        entry->FrequencyHz = 100000000u + static_cast<uint64_t>(i);
        entry->Description = std::string(static_cast<size_t>(i) * 37, 'x');
        disk.model.SaveStoredFrequencies();
    }
    // Taken after the last edit, this is the state of round 200: 100000200 Hz and a description of
    // 7400 characters.
    JsonFrequencyModel last;
    last.Version = 7;
    last.Lists = disk.model.AvailableLists();
    last.StoredFrequencies = disk.model.AllStoredFrequencies();
    ASSERT_TRUE(disk.WaitForSaves());
    // However quick the writes were, the reader gets at least the last file.
    const int readsThen = reads;
    // qWaitFor keeps events running while it waits and gives up after 60 seconds, so a stuck
    // reader fails the test instead of hanging it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads > readsThen; }, 60000));
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0) << firstBad;
    EXPECT_EQ(ReadBytes(path), JsonFrequencyModel::ToJson(last));
    EXPECT_TRUE(disk.messages.empty());
    // No temporary file is left behind: the folder holds the file alone.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST(FrequenciesFile, DamagedFileIsMovedAsideByteForByteWithOneMessageAndDefaultsShow) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string valid = JsonFrequencyModel::ToJson(Fixture());
    // Cases with zero bytes give their length, since the string would otherwise end at the first
    // one. The 20 MB case is valid JSON followed by spaces, which the syntax allows, so its length
    // is what gets it refused. The literal after \x7f is split because the E of ELF would be read
    // as another hex digit.
    const Case cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"20 MB long", valid + std::string(20 * 1024 * 1024, ' ')},
        {"invalid UTF-16", std::string("\xFF\xFE{\x00\x00\xDC}\x00", 8)},
        {"trailing comma", R"({"Version": 1,})"},
        {"binary", std::string("\x7f"
                               "ELF\x00\x01\x02",
                               7)},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        WriteBytes(std::filesystem::path(folder) / "frequencies.json", c.bytes);
        module_pane_host::Host host;
        ModelOnDisk disk(folder);
        disk.Attach(host);
        ASSERT_EQ(disk.messages.size(), 1u) << c.name;
        const auto aside = AsideFiles(folder);
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_NE(disk.messages[0].find(aside[0].string()), std::string::npos) << c.name << disk.messages[0];
        EXPECT_TRUE(ReadBytes(aside[0]) == c.bytes) << c.name;
        // Showing the defaults writes nothing: frequencies.json stays absent until a change is
        // saved.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "frequencies.json")) << c.name;
        ASSERT_EQ(disk.model.AvailableLists().size(), 2u) << c.name;
        EXPECT_EQ(*disk.model.AvailableLists()[0]->Title, "New List") << c.name;
        EXPECT_TRUE(disk.model.AvailableLists()[1]->IsAdder) << c.name;
        EXPECT_TRUE(disk.model.AllStoredFrequencies().empty()) << c.name;

        // The next change writes a new file; the one kept aside stays as it was.
        disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
        ASSERT_TRUE(disk.WaitForSaves()) << c.name;
        EXPECT_TRUE(ReadBytes(aside[0]) == c.bytes) << c.name;
        EXPECT_EQ(AsideFiles(folder).size(), 1u) << c.name;
        EXPECT_TRUE(
            JsonFrequencyModel::FromJson(ReadBytes(std::filesystem::path(folder) / "frequencies.json")))
            << c.name;
    }
}

TEST(FrequenciesFile, VersionAloneKeepsTheDefaultListsAndIsWrittenBackUnchanged) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const auto path = std::filesystem::path(folder) / "frequencies.json";
    WriteBytes(path, "\xEF\xBB\xBF{\"Version\": 7}");
    module_pane_host::Host host;
    ModelOnDisk disk(folder);
    disk.Attach(host);
    EXPECT_TRUE(disk.messages.empty());
    // Absent lists must not be taken for empty ones: the model takes the version from the file and
    // keeps its two default lists.
    EXPECT_EQ(disk.model.Version(), 7u);
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(disk.WaitForSaves());
    const std::string text = ReadBytes(path);
    // rfind with position 0 looks only at the start, so this is a starts-with check. It also shows
    // that the byte order mark is not written back.
    EXPECT_EQ(text.rfind("{\n  \"Version\": 7,", 0), 0u) << text.substr(0, 40);
    const auto saved = JsonFrequencyModel::FromJson(text);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Lists->size(), 2u);
    EXPECT_EQ((*saved->StoredFrequencies)[0]->ListId, (*saved->Lists)[0]->Id);
    EXPECT_TRUE(AsideFiles(folder).empty());
}

TEST(FrequenciesFile, FileNobodyCanReadIsMovedAsideToo) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const auto path = std::filesystem::path(folder) / "frequencies.json";
    // A folder in the file's place cannot be read as a file by anyone, root included.
    std::filesystem::create_directory(path);
    // This inner file must turn up under the new name, which shows that the folder was moved with
    // its contents.
    WriteBytes(path / "inside", "kept");
    module_pane_host::Host host;
    ModelOnDisk disk(folder);
    disk.Attach(host);
    ASSERT_EQ(disk.messages.size(), 1u);
    const auto aside = AsideFiles(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0] / "inside"), "kept");
    // Root can read a file whatever its permissions, so this half is for other users. Renaming
    // needs rights on the containing folder, not on the file itself, so the move works with all
    // permissions removed.
    if (::geteuid() != 0) {
        WriteBytes(path, "{}");
        std::filesystem::permissions(path, std::filesystem::perms::none);
        ModelOnDisk again(folder);
        again.Attach(host);
        ASSERT_EQ(again.messages.size(), 1u);
        // The second file set aside must get a name of its own and not replace the first.
        EXPECT_EQ(AsideFiles(folder).size(), 2u);
    }
}

TEST(FrequenciesFile, FailedSavesAreToldOnceKeepTheEarlierFileAndTheNextSaveWritesEverything) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const auto path = std::filesystem::path(folder) / "frequencies.json";
    // Declared before the model, whose write function refers to it, so it outlives the model;
    // atomic so that writes may run on another thread.
    std::atomic<bool> diskFull{false};
    module_pane_host::Host host;
    // Keeps to the contract of ::write: the number of bytes written, or -1 with errno set. ENOSPC
    // is what the message later shows as "No space left on device".
    ModelOnDisk disk(folder, [&](int fd, const char* data, size_t size) -> ssize_t {
        if (diskFull) {
            // Part of the text reaches the disk, then it is full.
            (void)::write(fd, data, size / 2);
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    });
    disk.Attach(host);
    host.primary.SetDeviceTunedFrequency(7100000);
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(disk.WaitForSaves());
    const std::string earlier = ReadBytes(path);
    ASSERT_NE(earlier.find("7100000"), std::string::npos);

    diskFull = true;
    host.primary.SetDeviceTunedFrequency(9400000);
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    // True means that the saves are over, not that they worked. Waiting after each change gives
    // two separate failures, which must still share one message.
    ASSERT_TRUE(disk.WaitForSaves());
    host.primary.SetDeviceTunedFrequency(9500000);
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(disk.WaitForSaves());
    ASSERT_EQ(disk.messages.size(), 1u);
    EXPECT_NE(disk.messages[0].find("No space left on device"), std::string::npos) << disk.messages[0];
    // Half of the new text was written before each failure, so the earlier file can stay whole
    // only if that text goes elsewhere first.
    EXPECT_EQ(ReadBytes(path), earlier);
    // One entry was saved and two failed to be; all three stay in memory for the next save.
    EXPECT_EQ(disk.model.AllStoredFrequencies().size(), 3u);

    diskFull = false;
    // A save writes the whole document and not just the change: three entries, and three lists
    // made up of the two defaults and the new one.
    disk.model.AddNewList();
    ASSERT_TRUE(disk.WaitForSaves());
    const auto saved = JsonFrequencyModel::FromJson(ReadBytes(path));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->StoredFrequencies->size(), 3u);
    EXPECT_EQ(saved->Lists->size(), 3u);
    EXPECT_EQ(disk.messages.size(), 1u);
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // A later run of failures is told again, once.
    diskFull = true;
    // The save that worked ended the earlier run of failures, so these two changes together add
    // one message, making two.
    disk.model.AddNewList();
    disk.model.AddNewList();
    ASSERT_TRUE(disk.WaitForSaves());
    EXPECT_EQ(disk.messages.size(), 2u);
}

TEST(FrequenciesFile, MissingSettingsFolderFailsTheSaveUntilItExists) {
    QTemporaryDir dir;
    const auto folder = std::filesystem::path(dir.path().toStdString()) / "not-yet";
    module_pane_host::Host host;
    ModelOnDisk disk(folder.string());
    disk.Attach(host);
    // A missing folder does not count as damage: attaching is silent, and the trouble shows only
    // when something has to be saved.
    EXPECT_TRUE(disk.messages.empty());
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(disk.WaitForSaves());
    ASSERT_EQ(disk.messages.size(), 1u);
    // Once the folder is there, the next save writes both entries, including the one whose own
    // save failed.
    std::filesystem::create_directory(folder);
    disk.model.StoreCurrentFrequency(QStringLiteral("Primary SP"));
    ASSERT_TRUE(disk.WaitForSaves());
    const auto saved = JsonFrequencyModel::FromJson(ReadBytes(folder / "frequencies.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->StoredFrequencies->size(), 2u);
}

}  // namespace frequency_file_test
