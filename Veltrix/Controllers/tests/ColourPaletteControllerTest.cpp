/*
 * Checks how palettes and gradients from the user's two JSON files are merged with the built-in
 * ones. A test writes its files, if any, into the settings folder of a temporary HOME and only
 * then calls Make(), because the controller shows the files as they stood at that moment. The
 * results are read back through the lists of names, single entries and stops, and the load
 * notices. Expected names start from the two constant lists.
 */
#include "Veltrix/Controllers/ColourPaletteController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Veltrix/Controllers/WaterfallPaletteTables.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/TempHome.h"

namespace {

// In the order of the numbers BuiltIn() takes, so "Winrad" at index 3 is BuiltIn(3) and "RGB" is
// BuiltIn(4).
const std::vector<std::string> kBuiltInPalettes{"Radidavu", "Ambrel",     "RiroRud",  "Winrad",
                                                "RGB",      "BlackWhite", "Ridozoziv"};
const std::vector<std::string> kBuiltInGradients{"Default", "Green", "Red", "Blue", "Orange"};

// The user's files go into the settings folder of the engine's store under a fresh HOME.
class ColourPaletteControllerTest : public veltrix::testing::TempHomeTest {
protected:
    void SetUp() override {
        // The base class comes first, because the configuration file name asked for next has to
        // lie under the fresh HOME. The provider then needs the store, and TearDown takes them
        // apart in the opposite order.
        TempHomeTest::SetUp();
        store_.emplace(CoreRadioCommonConfig::GetConfigFileName());
        global_.emplace(*store_);
        // An ofstream creates no folders and fails without a word, so a missing folder would let
        // the tests run without their files.
        std::filesystem::create_directories(store_->GetSettingsPath());
    }
    void TearDown() override {
        global_.reset();
        store_.reset();
        TempHomeTest::TearDown();
    }

    void WriteFile(const char* name, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a controller can read it. An existing file is replaced.
        std::ofstream(std::filesystem::path(store_->GetSettingsPath()) / name, std::ios::binary) << text;
    }
    ColourPaletteController Make() { return ColourPaletteController(*global_); }

    std::optional<models_test::EngineSettingsStore> store_;
    std::optional<GlobalSettingsProvider> global_;
};

// The entry of a palette drawn from colours 0xRRGGBB, in the waterfall's own order.
uint32_t Entry(uint32_t rgb) {
    // Opaque, with red and blue changing places: 0x123456 has 0x56 moved up to bits 16 to 23 and
    // 0x12 down to the lowest byte, which gives 0xFF563412.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

TEST_F(ColourPaletteControllerTest, WithoutFilesThereAreExactlyTheBuiltIns) {
    const auto palettes = Make();
    EXPECT_EQ(palettes.WaterfallPalettes().Names(), kBuiltInPalettes);
    EXPECT_EQ(palettes.SpectrumGradients().Names(), kBuiltInGradients);
    EXPECT_EQ(*palettes.WaterfallPalettes().Find("Winrad"), waterfall_palette_tables::BuiltIn(3));
    const SpectrumGradient& def = *palettes.SpectrumGradients().Find("Default");
    ASSERT_EQ(def.Stops().size(), 6u);
    EXPECT_EQ(def.Stops()[4].A, 0x8C);
    EXPECT_EQ(def.Stops()[4].Stop, 0.85);
    // The outline is packed with red highest and alpha lowest, so this is red 0x93, green 0x70,
    // blue 0xDB and alpha 0xFF.
    EXPECT_EQ(def.OutlineColour(), 0x9370DBFFu);
    EXPECT_EQ(palettes.SpectrumGradients().Find("Orange")->Stops()[1].G, 0x73);
    EXPECT_TRUE(palettes.WaterfallPalettes().Find(palettes.DefaultWaterfallPaletteKey()));
    EXPECT_TRUE(palettes.SpectrumGradients().Find(palettes.DefaultSpectrumGradientKey()));
}

// The file starts with a UTF-8 byte order mark, holds an unknown key and has a colour with spaces
// and a leading #, and none of these stops it from loading. "RGB" keeps its fifth place with new
// colours, while "Mine" and "mine" differ in case and so are two palettes.
TEST_F(ColourPaletteControllerTest, AFilePaletteReplacesABuiltInInPlaceAndNewNamesFollowInFileOrder) {
    WriteFile("palettes.json",
              "\xEF\xBB\xBF"
              R"({
        "Palettes": [
            {"Name": "Mine", "Colours": ["#FF123456"], "Unknown": 1},
            {"Name": "RGB", "Colours": ["000000", " #FFFFFF "]},
            {"Name": "mine", "Colours": ["0000FF"]}
        ]
    })");
    const auto palettes = Make();
    std::vector<std::string> expected = kBuiltInPalettes;
    expected.insert(expected.end(), {"Mine", "mine"});
    EXPECT_EQ(palettes.WaterfallPalettes().Names(), expected);
    // Eight digits: the highest byte is dropped, red 12, green 34, blue 56.
    EXPECT_EQ((*palettes.WaterfallPalettes().Find("Mine"))[200], Entry(0x123456));
    EXPECT_EQ(*palettes.WaterfallPalettes().Find("RGB"),
              waterfall_palette_tables::FromColours({0x000000, 0xFFFFFF}));
    EXPECT_NE(*palettes.WaterfallPalettes().Find("RGB"), waterfall_palette_tables::BuiltIn(4));
    EXPECT_EQ((*palettes.WaterfallPalettes().Find("mine"))[10], Entry(0x0000FF));
}

// "Second" ends the reading of palettes.json because G is no hexadecimal digit: "First" before it
// stays, and "Third" after it is lost although its colour is good. The gradients file is read on
// its own and still gives "Shade".
TEST_F(ColourPaletteControllerTest, ABadColourKeepsTheEntriesBeforeItAndDropsTheRestOfThatFileOnly) {
    WriteFile("palettes.json", R"({"Palettes": [
        {"Name": "First", "Colours": ["102030"]},
        {"Name": "Second", "Colours": ["10203G"]},
        {"Name": "Third", "Colours": ["405060"]}]})");
    WriteFile("gradients.json", R"({"SpectrumGradients": [
        {"Name": "Shade", "OutlineColour": "7C65A9", "GradientColours": ["FF000080"], "GradientStops": [0.5]}]})");
    const auto palettes = Make();
    std::vector<std::string> expected = kBuiltInPalettes;
    expected.push_back("First");
    EXPECT_EQ(palettes.WaterfallPalettes().Names(), expected);

    const SpectrumGradient* shade = palettes.SpectrumGradients().Find("Shade");
    ASSERT_TRUE(shade);
    ASSERT_EQ(shade->Stops().size(), 1u);
    const auto& stop = shade->Stops()[0];
    // A gradient colour is RRGGBBAA, so FF000080 is red 0xFF with alpha 0x80.
    EXPECT_EQ((std::vector<int>{stop.A, stop.R, stop.G, stop.B}), (std::vector<int>{0x80, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(stop.Stop, 0.5);
    EXPECT_EQ(shade->OutlineColour(), 0x007C65A9u);  // six digits: red is 00
}

// Unlike an unreadable colour, a wrong count costs only the entry itself: "Uneven" has three
// colours for two stops and is skipped, and the entries after it load. Positions are neither
// sorted nor limited to 0 to 1, as 2.5 shows.
TEST_F(ColourPaletteControllerTest, AGradientWhoseStopsDoNotMatchItsColoursIsSkipped) {
    WriteFile("gradients.json", R"({"SpectrumGradients": [
        {"Name": "Uneven", "OutlineColour": "FFFFFFFF", "GradientColours": ["FF0000FF", "00FF00FF", "0000FFFF"],
         "GradientStops": [0.0, 1.0]},
        {"Name": "Even", "OutlineColour": "#00FF00C0", "GradientColours": ["FF0000FF", "0000FF10"],
         "GradientStops": [1.0, 0.0]},
        {"Name": "Bare", "GradientColours": [], "GradientStops": []},
        {"Name": "Green", "OutlineColour": "11223344", "GradientColours": ["01020304"], "GradientStops": [2.5]}]})");
    const auto palettes = Make();
    // "Bare", with no colours, would draw nothing: it is left out like "Uneven".
    std::vector<std::string> expected = kBuiltInGradients;
    // "Green" is not appended, because a built-in name is replaced in place.
    expected.insert(expected.end(), {"Even"});
    EXPECT_EQ(palettes.SpectrumGradients().Names(), expected);
    const SpectrumGradient& even = *palettes.SpectrumGradients().Find("Even");
    ASSERT_EQ(even.Stops().size(), 2u);
    EXPECT_EQ(even.Stops()[0].Stop, 1.0);  // taken as they stand: no sorting
    EXPECT_EQ(even.Stops()[1].A, 0x10);
    EXPECT_EQ(even.OutlineColour(), 0x00FF00C0u);
    EXPECT_EQ(palettes.SpectrumGradients().Find("Green")->OutlineColour(), 0x11223344u);
    EXPECT_EQ(palettes.SpectrumGradients().Find("Green")->Stops()[0].Stop, 2.5);
}

// Each text has one flaw: in order, a trailing comma, a comment, a key in the wrong case, a name
// that is a number, a colour of ten digits, a missing name, an empty colour and a null colour. The
// bad entry is the only one in its file, so there is nothing before it to keep and the built-in
// names must stand alone.
TEST_F(ColourPaletteControllerTest, AFileThatIsNotStrictJsonLoadsNothing) {
    const std::vector<std::string> texts{
        R"({"Palettes": [{"Name": "A", "Colours": ["102030"]},]})",
        "{\"Palettes\": [{\"Name\": \"A\", \"Colours\": [\"102030\"]}] // mine\n}",
        R"({"palettes": [{"Name": "A", "Colours": ["102030"]}]})",
        R"({"Palettes": [{"Name": 5, "Colours": ["102030"]}]})",
        R"({"Palettes": [{"Name": "A", "Colours": ["1020304050"]}]})",
        R"({"Palettes": [{"Colours": ["102030"]}]})",
        R"({"Palettes": [{"Name": "A", "Colours": [""]}]})",
        R"({"Palettes": [{"Name": "A", "Colours": [null]}]})",
    };
    for (const auto& text : texts) {
        WriteFile("palettes.json", text);
        EXPECT_EQ(Make().WaterfallPalettes().Names(), kBuiltInPalettes) << text;
    }
    WriteFile("gradients.json", R"({"SpectrumGradients": [{"Name": "G", "GradientColours": ["01020304"],
                                     "GradientStops": [0.5]}]})");  // no outline to read
    EXPECT_EQ(Make().SpectrumGradients().Names(), kBuiltInGradients);
}

// Every bad file or entry leaves the built-in defaults as they are and is told once, by one
// sentence that names the file and says why; a file far too large is not read into memory.
TEST_F(ColourPaletteControllerTest, ABadFileOrEntryKeepsTheDefaultsAndSaysOnceWhichFileAndWhy) {
    // The default palette key leads to "RiroRud", so a case that spoils this entry would show at
    // once in the default lookup below.
    const WaterfallPaletteTable riroRud = waterfall_palette_tables::BuiltIn(2);
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        // Words the notice must hold besides the file's name.
        std::vector<std::string> says;
    };
    // A single colour of 2,097,152 digits makes a file of about 2.0 MB, twice the limit the notice
    // must quote.
    const std::string huge =
        R"({"Palettes": [{"Name": "Big", "Colours": [")" + std::string(2 * 1024 * 1024, '1') + R"("]}]})";
    const std::vector<Case> cases{
        {"palette without colours",
         "palettes.json",
         R"({"Palettes": [{"Name": "RiroRud", "Colours": []}]})",
         {"\"RiroRud\"", "no colours", "stays in use"}},
        {"palette with its colours missing",
         "palettes.json",
         R"({"Palettes": [{"Name": "RiroRud"}]})",
         {"\"RiroRud\"", "no colours"}},
        {"gradient without colours",
         "gradients.json",
         R"({"SpectrumGradients": [{"Name": "Default", "GradientColours": [], "GradientStops": []}]})",
         {"\"Default\"", "no colours", "stays in use"}},
        {"gradient without its lists",
         "gradients.json",
         R"({"SpectrumGradients": [{"Name": "Default"}]})",
         {"\"Default\"", "no colours"}},
        {"gradient with more colours than stops",
         "gradients.json",
         R"({"SpectrumGradients": [{"Name": "Default", "OutlineColour": "FFFFFFFF",
             "GradientColours": ["FF0000FF", "00FF00FF"], "GradientStops": [0.0]}]})",
         {"\"Default\"", "2 colours but 1 stops"}},
        {"colour that is no number",
         "palettes.json",
         R"({"Palettes": [{"Name": "RiroRud", "Colours": ["10203G"]}]})",
         {"\"RiroRud\"", "\"10203G\"", "not a hexadecimal number"}},
        {"trailing comma",
         "gradients.json",
         "{\"SpectrumGradients\": [\n  {\"Name\": \"Default\"},\n]}",
         {"not valid JSON at line 3, column 1", "trailing commas"}},
        {"not JSON at all", "palettes.json", "RiroRud = white", {"not valid JSON at line 1, column 1"}},
        {"no list", "palettes.json", R"({"palettes": []})", {"no \"Palettes\" list"}},
        {"too large", "palettes.json", huge, {"2.0 MB", "more than the 1.0 MB", "not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go, since one left by the case before would add its own notice and break the
        // count of one below. remove() does not fail on a file that is not there.
        std::filesystem::remove(std::filesystem::path(store_->GetSettingsPath()) / "palettes.json");
        std::filesystem::remove(std::filesystem::path(store_->GetSettingsPath()) / "gradients.json");
        WriteFile(c.file, c.text);
        const auto palettes = Make();
        EXPECT_EQ(palettes.WaterfallPalettes().Names(), kBuiltInPalettes);
        EXPECT_EQ(palettes.SpectrumGradients().Names(), kBuiltInGradients);
        EXPECT_EQ(*palettes.WaterfallPalettes().Find(palettes.DefaultWaterfallPaletteKey()), riroRud);
        const SpectrumGradient& def =
            *palettes.SpectrumGradients().Find(palettes.DefaultSpectrumGradientKey());
        EXPECT_EQ(def.Stops().size(), 6u);
        EXPECT_EQ(def.OutlineColour(), 0x9370DBFFu);

        ASSERT_EQ(palettes.LoadNotices().size(), 1u);
        const std::string& notice = palettes.LoadNotices()[0];
        const std::string path = (std::filesystem::path(store_->GetSettingsPath()) / c.file).string();
        EXPECT_TRUE(notice.starts_with(path + ": ")) << notice;
        for (const auto& words : c.says) {
            EXPECT_NE(notice.find(words), std::string::npos) << "\"" << words << "\" not in: " << notice;
        }
        // The user's words, not the parser's.
        EXPECT_EQ(notice.find("json.exception"), std::string::npos) << notice;
        EXPECT_LT(notice.size(), 300u) << notice;
    }
}

// The wording depends on the name: "Empty" would replace nothing and is said to be ignored, while
// an empty entry with a built-in name is said to leave the built-in in use.
TEST_F(ColourPaletteControllerTest, GoodFilesGiveNoNoticeAndAnIgnoredEntryLetsTheNextOnesLoad) {
    WriteFile("palettes.json", R"({"Palettes": [{"Name": "Mine", "Colours": ["102030"]}]})");
    EXPECT_TRUE(Make().LoadNotices().empty());
    WriteFile("palettes.json", R"({"Palettes": [
        {"Name": "Empty", "Colours": []},
        {"Name": "Mine", "Colours": ["102030"]}]})");
    const auto palettes = Make();
    std::vector<std::string> expected = kBuiltInPalettes;
    expected.push_back("Mine");
    EXPECT_EQ(palettes.WaterfallPalettes().Names(), expected);
    ASSERT_EQ(palettes.LoadNotices().size(), 1u);
    EXPECT_NE(palettes.LoadNotices()[0].find("\"Empty\" has no colours; it was ignored."), std::string::npos)
        << palettes.LoadNotices()[0];
}

}  // namespace
