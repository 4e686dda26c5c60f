/*
 * Checks that the settings models read and write the JSON sections of the fixtures folder without
 * changing a byte, both directly and through the engine's config file. A table pairs a section key
 * with its fixture and a round-trip function, and two of the tests walk it. The test class
 * supplies a temporary home and a fixed XDG_CONFIG_HOME, on which the default recordings folder
 * depends. The other tests cover default models, sections without a value and a home without a
 * Documents folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Veltrix.Shared/GlobalSettingsModel.h"
#include "Veltrix/Models/HardwareSettingsModel.h"
#include "Veltrix/Models/ModuleSettingsModel.h"
#include "Veltrix/Models/RadioDeviceModel.h"
#include "Veltrix/Models/WindowConfigModel.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/TempHome.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace section_fixtures_test {

namespace {

// FromJson then ToJson of a section's text.
struct Section {
    // EngineSettingsStore takes a key it does not match by name for a device and cuts off the
    // length of DevicePrefix unchecked, so a device key has to start with that prefix.
    const char* key;
    const char* fixture;
    std::function<std::string(const std::string&)> roundTrip;
};

const std::vector<Section>& Sections() {
    static const std::vector<Section> sections{
        {SettingsSections::GlobalSettings, "global_settings.json",
         [](const std::string& t) {
             return GlobalSettingsModel::ToJson(GlobalSettingsModel::FromJson(t).value());
         }},
        {SettingsSections::ApplicationState, "application_state.json",
         [](const std::string& t) {
             return RadioDeviceModel::ToJson(RadioDeviceModel::FromJson(t).value());
         }},
        {"device_tolvan-0042", "hardware_state.json",
         [](const std::string& t) {
             return HardwareSettingsModel::ToJson(HardwareSettingsModel::FromJson(t).value());
         }},
        {SettingsSections::ModuleSettings, "module_settings.json",
         [](const std::string& t) {
             // This ToJson gives an optional too, hence the second value(), which throws if there
             // is no text.
             return ModuleSettingsModel::ToJson(ModuleSettingsModel::FromJson(t).value()).value();
         }},
        {SettingsSections::ApplicationWindow, "window.json",
         [](const std::string& t) {
             return WindowConfigModel::ToJson(WindowConfigModel::FromJson(t).value());
         }},
    };
    return sections;
}

// The recordings folder of the fixture comes from its user-dirs.dirs, not from the machine.
class SectionFixturesTest : public veltrix::testing::TempHomeTest {
protected:
    veltrix::testing::ScopedEnv xdg_{"XDG_CONFIG_HOME", MODELS_FIXTURE_PATH("xdg").string()};
};

// A changed default, member order or number format shows up here, and the fixture then has to
// change with it.
TEST_F(SectionFixturesTest, DefaultModelsWriteTheirFixturesByteForByte) {
    EXPECT_EQ(GlobalSettingsModel::ToJson(GlobalSettingsModel()), MODELS_FIXTURE("global_settings.json"));
    EXPECT_EQ(RadioDeviceModel::ToJson(RadioDeviceModel()), MODELS_FIXTURE("application_state.json"));
}

TEST_F(SectionFixturesTest, ReadingAFixtureAndWritingItGivesItBack) {
    for (const auto& section : Sections()) {
        const std::string text = MODELS_FIXTURE(section.fixture);
        // ReadFile gives an empty text for a file it cannot open, so this stops at a missing
        // fixture before it is parsed.
        ASSERT_FALSE(text.empty()) << section.fixture;
        EXPECT_EQ(section.roundTrip(text), text) << section.fixture;
    }
}

TEST_F(SectionFixturesTest, SectionsPassThroughTheEngineStoreUnchanged) {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    ASSERT_FALSE(path.empty());
    models_test::EngineSettingsStore store(path);
    for (const auto& section : Sections()) {
        const std::string text = MODELS_FIXTURE(section.fixture);
        ASSERT_TRUE(store.SetSection(section.key, text)) << section.key;
        const std::string stored = store.GetSection(section.key);
        // Matches a line indented by exactly three spaces, which the models' two-space output does
        // not have. It proves that the store reformatted the text, so the next check really reads
        // a different layout.
        EXPECT_NE(stored.find("\n   \""), std::string::npos) << "the store re-indents by three: " << stored;
        EXPECT_EQ(section.roundTrip(stored), text) << section.key;
        // Python reads the file on disk, so SetSection must have written it by now.
        EXPECT_EQ(models_test::CompareWithPython(path, section.key, MODELS_FIXTURE_PATH(section.fixture)), "")
            << section.key;
    }
}

// A null section gives an empty optional and does not throw, so callers can tell it from malformed
// text.
TEST_F(SectionFixturesTest, NullOrANeverWrittenSectionGivesNoModel) {
    models_test::EngineSettingsStore store(CoreRadioCommonConfig::GetConfigFileName());
    EXPECT_EQ(store.GetSection(SettingsSections::GlobalSettings), "null");
    EXPECT_FALSE(GlobalSettingsModel::FromJson(store.GetSection(SettingsSections::GlobalSettings)));
    EXPECT_FALSE(RadioDeviceModel::FromJson("null"));
    EXPECT_FALSE(HardwareSettingsModel::FromJson("null"));
    EXPECT_FALSE(WindowConfigModel::FromJson("null"));
    EXPECT_FALSE(ModuleSettingsModel::FromJson("null"));
}

TEST_F(SectionFixturesTest, WithoutADocumentsFolderTheRecordingFolderIsEmpty) {
    veltrix::testing::ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    const GlobalSettingsModel model;  // $HOME/Documents does not exist in the fresh home
    EXPECT_EQ(model.RecordingFolder(), "");
    EXPECT_NE(GlobalSettingsModel::ToJson(model).find("\"RecordingFolder\": \"\","), std::string::npos);

    // The folder is looked up when a model is constructed, so a new model sees the directory made
    // just now.
    std::filesystem::create_directory(Home().File("Documents"));
    EXPECT_EQ(GlobalSettingsModel().RecordingFolder(), Home().File("Documents").string());
}

}  // namespace

}  // namespace section_fixtures_test
