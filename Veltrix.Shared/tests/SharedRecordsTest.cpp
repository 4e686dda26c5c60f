/*
 * Pins how the shared region, demodulator and user-directory helpers treat both ordinary and
 * unexpected input. Unknown regions fall back to None or 0, while unknown demodulator names and
 * unusable directory entries come back as nullopt. The directory cases pass the file's text in as
 * a string, so they need no file on disk.
 */
#include <gtest/gtest.h>

#include "Veltrix.Shared/IARU.h"
#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/UserDirectories.h"

namespace {

TEST(IaruTest, RegionsOutsideOneToThreeReadAsNone) {
    EXPECT_EQ(IARU::AllRegions().size(), 4u);
    EXPECT_EQ(IARU::ToString(IARU::Region::Africa), "Africa, Europe, Middle East, Northern Asia");
    EXPECT_EQ(IARU::ToString(IARU::Region::Australia), "Australia, Southern Asia, Pacific Islands");
    EXPECT_EQ(IARU::ToString(static_cast<IARU::Region>(9)), "None");
    EXPECT_EQ(IARU::ToUint(static_cast<IARU::Region>(9)), 0u);
    // A plain cast of -1 to unsigned would give a huge number, so the lower bound matters as much
    // as the upper.
    EXPECT_EQ(IARU::ToUint(static_cast<IARU::Region>(-1)), 0u);
    EXPECT_EQ(IARU::ToUint(IARU::Region::Americas), 2u);
    EXPECT_EQ(IARU::ToRegion(3), IARU::Region::Australia);
    EXPECT_EQ(IARU::ToRegion(4), IARU::Region::None);
}

TEST(ModelEnumerationsTest, DemodulatorNamesParseExactThenAnyCaseThenAsNumbers) {
    EXPECT_EQ(ParseDemodulator("USB"), Demodulator::USB);
    EXPECT_EQ(ParseDemodulator("wfm"), Demodulator::WFM);
    EXPECT_EQ(ParseDemodulator("2"), Demodulator::USB);
    // A number parses even when no demodulator has that value, so a parsed result may lack a name:
    // DemodulatorName gives nullopt for the same 9 below.
    EXPECT_EQ(ParseDemodulator("9"), static_cast<Demodulator>(9));
    EXPECT_EQ(ParseDemodulator("DSB"), std::nullopt);
    EXPECT_EQ(ParseDemodulator(""), std::nullopt);
    EXPECT_EQ(ParseDemodulator("2x"), std::nullopt);
    EXPECT_EQ(DemodulatorName(Demodulator::SAM), "SAM");
    EXPECT_EQ(DemodulatorName(static_cast<Demodulator>(9)), std::nullopt);
}

TEST(UserDirectoriesTest, DocumentsEntryIsReadFromTheFileText) {
    struct Row {
        const char* text;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/op/Docs"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/srv/papers\"", "/srv/papers"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Files\\\"\"\n", "/home/op/My \"Files\""},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
        {"#XDG_DOCUMENTS_DIR=\"/a\"\n", std::nullopt},
        {"XDG_DOCUMENTS_DIRX=\"/a\"\nXDG_DOCUMENTS_DIR=/unquoted\n", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"/not/closed\n", std::nullopt},
        {"", std::nullopt},
    };
    // The rows fix these rules: $HOME becomes the home argument, an escaped quote loses its
    // backslash, the later of two entries wins, and a commented, unquoted or unclosed entry counts
    // as absent.
    for (const auto& row : rows) {
        EXPECT_EQ(user_directories::ParseEntry(row.text, "XDG_DOCUMENTS_DIR", "/home/op"), row.expected)
            << row.text;
    }
}

}  // namespace
