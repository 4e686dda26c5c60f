/*
 * Checks how lines of comma-separated text become stored frequencies, and how indexes become the
 * names shown for them. Two of the import tests hand text straight to ImportMorvaneModels::FromCSV
 * and look at entries, skip counts and the line number of an error; the third goes through the
 * model with files and looks at messages and the saved JSON. A line without a usable frequency is
 * skipped and counted, while a malformed one stops the import and nothing is kept. The converter
 * test works on name lists shared by the whole process.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "StoredFrequencyTestSupport.h"
#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"
#include "Veltrix.StoredFrequencies/Models/ImportMorvaneModels.h"
#include "Veltrix.StoredFrequencies/Models/JsonFrequencyModel.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencyNames.h"

namespace import_morvane_test {

using namespace stored_frequencies_test;

// In hertz. A frequency above it is skipped, so 3000000000 in the second test is counted but not
// imported.
constexpr uint64_t Limit = 2000000000;

// One input line and the entry it must give. lower and upper are the filter edges relative to the
// tuned frequency, and the rows are filled by position, so the order of the fields matters.
struct Line {
    std::string line;
    uint64_t hz;
    std::string description;
    int32_t demodulator;
    int32_t lower;
    int32_t upper;
    int32_t antenna;
};

TEST(ImportMorvane, EachLineBecomesTheEntryItsColumnsDescribe) {
    // AM and FM split the bandwidth evenly, so 6K gives -3000 to 3000; USB takes the upper side,
    // LSB the lower, and SAM goes by the sub column. CW is centred on 600: 6K gives 600 - 3000 =
    // -2400 and 600 + 3000 = 3600. With FM, a sub column of NFM or MFM gives index 3, an empty one
    // 4. An unknown mode falls back to AM, a refused bandwidth (2.7K, 300000, 0) to 6000, and an
    // unknown port, such as ANTB in capitals, to antenna 0.
    const Line lines[] = {
        {"7100000,N,AM,Radio Test,00:00,,6K,AntB,0", 7100000, "Radio Test", 0, -3000, 3000, 1},
        {"7100000,N,USB,Radio Test,00:00,,6K,AntB,0", 7100000, "Radio Test", 1, 0, 6000, 1},
        {"7100000,N,LSB,Radio Test,00:00,,6K,AntB,0", 7100000, "Radio Test", 2, -6000, 0, 1},
        {"7100000,N,CW,Radio Test,00:00,,6K,AntC,0", 7100000, "Radio Test", 5, -2400, 3600, 2},
        {"7100000,N,CW,Radio Test,00:00,,5K,HiZ,0", 7100000, "Radio Test", 5, -1900, 3100, 2},
        {"145500000,N,FM,Rep,00:00,NFM,12500,AntA,0", 145500000, "Rep", 3, -6250, 6250, 0},
        {"145500000,N,FM,Rep,00:00,MFM,12500,AntA,0", 145500000, "Rep", 3, -6250, 6250, 0},
        {"99700000,N,FM,Rep,00:00,,12500,AntA,0", 99700000, "Rep", 4, -6250, 6250, 0},
        {"7100000,N,SAM,Radio Test,00:00,lower,6K,AntB,0", 7100000, "Radio Test", 6, -6000, 0, 1},
        {"7100000,N,SAM,Radio Test,00:00,upper,6K,AntB,0", 7100000, "Radio Test", 6, 0, 6000, 1},
        {"7100000,N,DIGITAL,Radio Test,00:00,,6K,ANTB,0", 7100000, "Radio Test", 0, -3000, 3000, 0},
        {"7100000,N,AM,x,00:00,,2.7K,AntB,0", 7100000, "x", 0, -3000, 3000, 1},
        {"7100000,N,AM,x,00:00,,300000,AntB,0", 7100000, "x", 0, -3000, 3000, 1},
        {"7100000,N,AM,x,00:00,,0,AntB,0", 7100000, "x", 0, -3000, 3000, 1},
        {"7100000,N,AM,x,00:00,, 9000 ,AntB,0", 7100000, "x", 0, -4500, 4500, 1},
        {"7100000,N,AM,x,00:00,,6k,AntB,0", 7100000, "x", 0, -3000, 3000, 1},
        {" +7100000 ,N,AM,x,00:00,,6K,AntB", 7100000, "x", 0, -3000, 3000, 1},
        {"7100000,N,AM,\"One, two\",00:00,,6K,AntB,0", 7100000, "\"One, two\"", 0, -3000, 3000, 1},
        // Every comma of a quoted description belongs to it: mode, bandwidth and port stay in place.
        {"7100000,N,USB,\"One, two, three\",00:00,,2K,AntB,0", 7100000, "\"One, two, three\"", 1, 0, 2000, 1},
        {"7100000,N,AM,\"Quoted\",00:00,,6K,AntB,0", 7100000, "\"Quoted\"", 0, -3000, 3000, 1},
    };
    const FrequencyListId list = frequency_list_id::New();
    for (const auto& c : lines) {
        const auto result = ImportMorvaneModels::FromCSV(c.line, list, Limit);
        ASSERT_EQ(result.entries.size(), 1u) << c.line;
        const auto& e = *result.entries[0];
        EXPECT_EQ(e.FrequencyHz, c.hz) << c.line;
        EXPECT_EQ(e.ListId, list) << c.line;
        EXPECT_EQ(e.Description, c.description) << c.line;
        EXPECT_EQ(e.DemodulatorIndex, c.demodulator) << c.line;
        EXPECT_EQ(e.FilterBandwidthLower, c.lower) << c.line;
        EXPECT_EQ(e.FilterBandwidthUpper, c.upper) << c.line;
        EXPECT_EQ(e.AntennaIndex, c.antenna) << c.line;
    }
}

TEST(ImportMorvane, SkipsAreCountedByReasonAndBrokenLinesStopTheImportAtTheirNumber) {
    const FrequencyListId list = frequency_list_id::New();
    // Mixes three line endings. The lone carriage return ends the C line and the pair after it
    // makes one blank line, not two; the line of spaces is the second.
    const std::string file =
        "Frequency,Scan,Mode,Description,UTC,Sub,BW,Port,Thr\r\n"
        "7100000,N,AM,A,00:00,,6K,AntB,0\r\n"
        "7100000.5,N,AM,B,00:00,,6K,AntB,0\n"
        "0,N,AM,C,00:00,,6K,AntB,0\r"
        "\r\n"
        "   \n"
        "3000000000,N,AM,D,00:00,,6K,AntB,0\n"
        "9400000,N,AM,E,00:00,,6K,AntB,0\n";
    const auto r = ImportMorvaneModels::FromCSV(file, list, Limit);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(*r.entries[1]->Description, "E");
    // These are the heading and 7100000.5; the heading is counted like any other line whose first
    // column is not a whole number.
    EXPECT_EQ(r.notAFrequency, 2);
    EXPECT_EQ(r.zeroFrequency, 1);
    EXPECT_EQ(r.aboveLimit, 1);
    EXPECT_EQ(r.blankLines, 2);
    // Before the device has reported its range, every line is above it.
    EXPECT_EQ(ImportMorvaneModels::FromCSV(file, list, 0).aboveLimit, 3);

    struct Broken {
        std::string text;
        int line;
    };
    // Eight fields are needed, up to the port; the ninth may be missing. In the fourth case the
    // quoted comma gives eight pieces but only seven fields, so counting has to respect the
    // quotes. The last string states its length to keep the zero byte inside it.
    const Broken broken[] = {
        {"7100000,N,AM\n", 1},
        {"7100000,N,AM,A,00:00,,6K,AntB,0\n7100000,N,AM,\"Open, never closed,00:00,,6K,AntB,0\n", 2},
        {"7100000,N,AM,A,00:00,,6K\n", 1},
        {"7100000,N,AM,\"A, b\",00:00,,6K\n", 1},
        {"7100000,N,AM,A,00:00,,6K,AntB,0\n" + std::string(10 * 1024 * 1024, 'x'), 2},
        {std::string("7100000,N,AM,A\0B,00:00,,6K,AntB,0", 33), 1},
    };
    for (const auto& b : broken) {
        try {
            ImportMorvaneModels::FromCSV(b.text, list, Limit);
            // Reached only when nothing was thrown. The text is cut to 60 characters because one
            // case is 10 MB long.
            ADD_FAILURE() << b.text.substr(0, 60);
        } catch (const ImportMorvaneError& e) {
            EXPECT_EQ(e.LineNumber(), b.line) << b.text.substr(0, 60);
        }
    }
    EXPECT_THROW(ImportMorvaneModels::CheckFields({"1", "2", "3"}), std::invalid_argument);
}

TEST(ImportMorvane, FileImportAddsAllOrNothingAndSaysWhatHappened) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    module_pane_host::Host host;
    host.primary.SetDeviceMaxCenterFrequency(Limit);
    ModelOnDisk disk(folder);
    disk.Attach(host);
    // Tells the model by hand about the limit set on the host. With a limit of 0 every positive
    // frequency would be skipped as above it.
    disk.model.OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                         "DeviceMaxCenterFrequency");
    const auto mvb = std::filesystem::path(folder) / "memories.mvb";
    const auto json = std::filesystem::path(folder) / "frequencies.json";

    struct Hostile {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // The says text also decides whether the format hint is expected: values starting with "line"
    // require it, the binary case must come without it.
    const Hostile hostile[] = {
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\x00\x00\xff\xfe\xc3\x28\0",
                     14),
         "not a text file"},
        {"10 MB line", std::string(10 * 1024 * 1024, '7'), "line 1"},
        {"unclosed quote", "7100000,N,AM,A,00:00,,6K,AntB,0\n7100000,N,AM,\"B, c,00:00,,6K,AntB,0\n",
         "line 2"},
    };
    for (const auto& h : hostile) {
        WriteBytes(mvb, h.bytes);
        disk.messages.clear();
        disk.model.ImportMorvaneFile(QString::fromStdString(mvb.string()));
        ASSERT_EQ(disk.messages.size(), 1u) << h.name;
        EXPECT_NE(disk.messages[0].find("Nothing was imported"), std::string::npos) << disk.messages[0];
        EXPECT_NE(disk.messages[0].find(h.says), std::string::npos) << disk.messages[0];
        // A line that stops the import comes with the line format the import reads.
        EXPECT_EQ(disk.messages[0].find("Each line: frequency in Hz, scan flag, mode, description") !=
                      std::string::npos,
                  std::string(h.says).starts_with("line"))
            << disk.messages[0];
        // The unclosed quote follows a good first line; that entry must not be kept either.
        EXPECT_TRUE(disk.model.AllStoredFrequencies().empty()) << h.name;
        EXPECT_FALSE(std::filesystem::exists(json)) << h.name;
    }

    // The heading has only four fields yet is merely skipped, while a short line with a valid
    // frequency stops the import, so the frequency is judged before the fields are counted. The
    // heading and 7100000.5 are the two skips.
    WriteBytes(mvb,
               "Frequency,Scan,Mode,Description\n"
               "100400000,N,FM,\"Station, one\",00:00,,150K,AntA,0\n"
               "99700000,N,FM,Station two,00:00,,150K,AntA,0\n"
               "7100000.5,N,AM,x,00:00,,6K,AntA,0\n\n");
    disk.messages.clear();
    disk.model.ImportMorvaneFile(QString::fromStdString(mvb.string()));
    ASSERT_EQ(disk.messages.size(), 1u);
    EXPECT_EQ(disk.messages[0],
              "Imported 2 entries from memories.mvb.\nSkipped 2 lines: 2 not a frequency in hertz.\n"
              "Blank lines: 1.");
    ASSERT_TRUE(disk.WaitForSaves());
    const auto saved = JsonFrequencyModel::FromJson(ReadBytes(json));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->StoredFrequencies->size(), 2u);
    EXPECT_EQ((*saved->StoredFrequencies)[0]->FrequencyHz, 100400000u);
    EXPECT_EQ(*(*saved->StoredFrequencies)[0]->Description, "\"Station, one\"");
    EXPECT_EQ((*saved->StoredFrequencies)[1]->ListId, disk.model.SelectedList()->Id);

    disk.messages.clear();
    disk.model.ImportMorvaneFile(
        QString::fromStdString((std::filesystem::path(folder) / "none.mvb").string()));
    ASSERT_EQ(disk.messages.size(), 1u);
    EXPECT_NE(disk.messages[0].find("Nothing was imported from none.mvb"), std::string::npos);
    // A failed import leaves the two entries from the earlier one in place.
    EXPECT_EQ(disk.model.AllStoredFrequencies().size(), 2u);
}

TEST(GridConverters, TurnIndexesIntoNamesAndNamesIntoDemodulators) {
    // A demodulator without an index becomes 0; an index outside 0 to 6 or an unknown string
    // becomes AM. Strings must match in case, so "usb" is not USB.
    EXPECT_EQ(DemodulatorConverters::DemodulatorToIndex(Demodulator::RAW), 0);
    EXPECT_EQ(DemodulatorConverters::DemodulatorToIndex(Demodulator::SAM), 6);
    EXPECT_EQ(DemodulatorConverters::DemodulatorToIndex(static_cast<Demodulator>(0)), 0);
    EXPECT_EQ(DemodulatorConverters::IndexToDemodulator(0), Demodulator::AM);
    EXPECT_EQ(DemodulatorConverters::IndexToDemodulator(4), Demodulator::WFM);
    EXPECT_EQ(DemodulatorConverters::IndexToDemodulator(7), Demodulator::AM);
    EXPECT_EQ(DemodulatorConverters::IndexToDemodulator(-1), Demodulator::AM);
    EXPECT_EQ(DemodulatorConverters::StringToDemodulator(std::string("usb")), Demodulator::AM);
    EXPECT_EQ(DemodulatorConverters::StringToDemodulator(std::string("CW")), Demodulator::CW);
    EXPECT_EQ(DemodulatorConverters::StringToDemodulator(std::nullopt), Demodulator::AM);
    EXPECT_EQ(DemodulatorConverters::DemodulatorToString(Demodulator::NFM), "NFM");
    EXPECT_EQ(DemodulatorConverters::DemodulatorToString(Demodulator::RAW), "AM");

    // The lists are emptied first because they are shared: without names a demodulator shows as
    // nothing, an antenna as its number.
    stored_frequency_names::SetAvailableDemodulators({});
    stored_frequency_names::SetAvailableAntennas({});
    EXPECT_EQ(IndexToDemodulatorConverter::Convert(4), "");
    EXPECT_EQ(IndexToAntennaConverter::Convert(1), "1");
    stored_frequency_names::SetAvailableDemodulators({"AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"});
    stored_frequency_names::SetAvailableAntennas({"Ant A", "Ant B", "Hi-Z"});
    struct Case {
        QVariant value;
        const char* demodulator;
        const char* antenna;
    };
    // There are seven demodulator names but three antenna names, so index 4 shows as WFM in one
    // and as 4 in the other. The string "1" is not taken as an index: the antenna text stays "1"
    // and does not become Ant B.
    const Case cases[] = {
        {4, "WFM", "4"},      {7, "", "7"},    {-1, "", "-1"},
        {1, "USB", "Ant B"},  {3, "NFM", "3"}, {QStringLiteral("1"), "", "1"},
        {QVariant(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexToDemodulatorConverter::Convert(c.value).toStdString(), c.demodulator)
            << c.value.toString().toStdString();
        EXPECT_EQ(IndexToAntennaConverter::Convert(c.value).toStdString(), c.antenna)
            << c.value.toString().toStdString();
    }
    EXPECT_THROW(IndexToDemodulatorConverter::ConvertBack(1), std::logic_error);
    EXPECT_THROW(IndexToAntennaConverter::ConvertBack(1), std::logic_error);
    // Emptied again so that these names do not reach tests run later in the same process.
    stored_frequency_names::SetAvailableDemodulators({});
    stored_frequency_names::SetAvailableAntennas({});
}

}  // namespace import_morvane_test
