/*
 * Pins down how the settings models treat JSON text: what they reject, what they skip, and which
 * value a missing or null member gets. Two tables feed small texts to FromJson; a row either
 * carries a check for the resulting model or expects SettingsJsonError. The remaining tests go the
 * other way as well, setting values, writing them with ToJson and reading them back. The module
 * settings differ from the other models in that malformed text gives no model instead of an
 * exception.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Veltrix.Shared/GlobalSettingsModel.h"
#include "Veltrix/Models/HardwareSettingsModel.h"
#include "Veltrix/Models/ModuleSettingsModel.h"
#include "Veltrix/Models/RadioDeviceModel.h"
#include "Veltrix/Models/WindowConfigModel.h"

namespace {

// The object is one level and the brackets add depth - 1, so Nested(64) is an object around 63
// arrays. Depth has to be at least 2: with 1 the member would have no value and the text would not
// be JSON.
std::string Nested(int depth) {
    // An unknown member whose value brings the whole text to `depth` levels.
    return "{\"Unknown\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// The text is a std::string, not a pointer, because Nested builds some of the rows at run time.
struct GlobalRow {
    const char* what;
    std::string text;
    // Empty: the read must fail as a whole.
    std::function<void(const GlobalSettingsModel&)> check;
};

TEST(SectionReaderTest, GlobalSettingsReadingRules) {
    // The inner lambda copies r, since it is kept in the row and runs long after this call has
    // returned.
    const auto region = [](IARU::Region r) {
        return [r](const GlobalSettingsModel& m) { EXPECT_EQ(m.IARURegion(), r); };
    };
    // Null is treated by member: an enum or a boolean rejects it, a text becomes absent, and a
    // profile keeps its built-in value. Numbers are checked for kind and range but not against the
    // enum's names, so region 9 is kept while 2147483648, one more than a signed 32-bit integer
    // holds, fails. Names match by exact case, so "iaruregion" counts as an unknown member and the
    // region stays None.
    const GlobalRow rows[] = {
        {"comment", "{ /* region */ \"IARURegion\": 2 }", nullptr},
        {"line comment", "{\"IARURegion\": 2 // region\n}", nullptr},
        {"trailing comma", "{\"IARURegion\": 2,}", nullptr},
        {"two values", "{} {}", nullptr},
        {"depth 64", Nested(64), region(IARU::Region::None)},
        {"depth 65", Nested(65), nullptr},
        {"duplicate key, last wins", "{\"IARURegion\": 1, \"IARURegion\": 3}",
         region(IARU::Region::Australia)},
        {"region as a string", "{\"IARURegion\": \"2\"}", nullptr},
        {"boolean as a number", "{\"RdsStandardIsRbds\": 1}", nullptr},
        {"fraction for an enum", "{\"IARURegion\": 1.5}", nullptr},
        {"null for an enum", "{\"IARURegion\": null}", nullptr},
        {"null for a boolean", "{\"DeviceDiscoveryEnabled\": null}", nullptr},
        {"region beyond 32 bits", "{\"IARURegion\": 2147483648}", nullptr},
        {"an array instead of an object", "[1, 2]", nullptr},
        {"a string instead of an object", "\"global\"", nullptr},
        {"profile as a number", "{\"AudioAgcFastProfile\": 3}", nullptr},
        {"profile attack as a string", "{\"AudioAgcFastProfile\": {\"Attack\": \"1\"}}", nullptr},
        {"wrong-case name skipped", "{\"iaruregion\": 2}", region(IARU::Region::None)},
        {"region 9 kept", "{\"IARURegion\": 9}", region(static_cast<IARU::Region>(9))},
        {"unknown member skipped", "{\"IARURegion\": 2, \"Extra\": [1, {\"a\": null}]}",
         region(IARU::Region::Americas)},
        {"empty object is the defaults", "{}",
         [](const GlobalSettingsModel& m) {
             // Comparing the written texts covers the stored members at once.
             EXPECT_EQ(GlobalSettingsModel::ToJson(m), GlobalSettingsModel::ToJson(GlobalSettingsModel()));
         }},
        {"profile without Hold gives 0",
         "{\"AudioAgcFastProfile\": {\"Name\": \"Quick\", \"Attack\": 5, \"Release\": 100}}",
         [](const GlobalSettingsModel& m) {
             // A profile given as an object does not start from the built-in one: the missing Hold
             // reads as 0, not as the default profile's value.
             EXPECT_EQ(m.AudioAgcFastProfile()->Name(), "Quick");
             EXPECT_EQ(m.AudioAgcFastProfile()->Attack(), 5.0f);
             EXPECT_EQ(m.AudioAgcFastProfile()->Hold(), 0.0f);
             EXPECT_EQ(m.AudioAgcFastProfile()->Release(), 100.0f);
         }},
        {"empty profile has no name", "{\"AudioAgcSlowProfile\": {}}",
         [](const GlobalSettingsModel& m) {
             EXPECT_EQ(m.AudioAgcSlowProfile()->Name(), std::nullopt);
             EXPECT_EQ(m.AudioAgcSlowProfile()->Release(), 0.0f);
         }},
        {"profile null keeps the built-in one", "{\"AudioAgcMediumProfile\": null}",
         [](const GlobalSettingsModel& m) {
             // Checked first because the next line dereferences it.
             ASSERT_TRUE(m.AudioAgcMediumProfile());
             EXPECT_EQ(*m.AudioAgcMediumProfile(), *AudioAgcProfileModel::Medium());
         }},
        {"folder null is absent", "{\"RecordingFolder\": null}",
         [](const GlobalSettingsModel& m) {
             EXPECT_EQ(m.RecordingFolder(), std::nullopt);
             // An absent folder is written as null, which keeps it distinct from an empty folder
             // name.
             EXPECT_NE(GlobalSettingsModel::ToJson(m).find("\"RecordingFolder\": null,"), std::string::npos);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Adds the row's name to a failure message, as the assertions below are shared by the
        // rows.
        if (row.check) {
            std::optional<GlobalSettingsModel> model;
            // The optional is declared outside the macro so that the model is still there for the
            // checks after it.
            ASSERT_NO_THROW(model = GlobalSettingsModel::FromJson(row.text));
            ASSERT_TRUE(model);
            row.check(*model);
        } else {
            EXPECT_THROW((void)GlobalSettingsModel::FromJson(row.text), SettingsJsonError);
        }
    }
}

struct StateRow {
    const char* what;
    std::string text;
    // As in GlobalRow, an empty function means that the read must throw.
    std::function<void(const RadioDeviceModel&)> check;
};

TEST(SectionReaderTest, ApplicationStateReadingRules) {
    // The skipped run-time members carry values that differ from the defaults: if IfGr were read,
    // it would be 20 instead of 59 and the comparison with a new model would fail. The bandwidth
    // limit is that of an unsigned 32-bit integer, so 4294967296 is the first value too large.
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38.
    const StateRow rows[] = {
        {"custom bandwidths by name, any case and number",
         "{\"CustomFilterBandwidths\": {\"USB\": 2400, \"wfm\": 150000, \"2\": 2700}}",
         [](const RadioDeviceModel& m) {
             ASSERT_TRUE(m.CustomFilterBandwidths());
             // The key "2" means the same demodulator as "USB", so its later 2700 replaces 2400
             // and three members leave two entries.
             const std::vector<CustomFilterBandwidthMap::Entry> expected{{Demodulator::USB, 2700},
                                                                         {Demodulator::WFM, 150000}};
             EXPECT_EQ(m.CustomFilterBandwidths()->Entries(), expected);
         }},
        {"custom bandwidth for an unknown name", "{\"CustomFilterBandwidths\": {\"DSB\": 2400}}", nullptr},
        {"custom bandwidth of 2^32", "{\"CustomFilterBandwidths\": {\"AM\": 4294967296}}", nullptr},
        {"custom bandwidth negative", "{\"CustomFilterBandwidths\": {\"AM\": -1}}", nullptr},
        {"custom bandwidths as an array", "{\"CustomFilterBandwidths\": [1]}", nullptr},
        {"custom bandwidths null", "{\"CustomFilterBandwidths\": null}",
         [](const RadioDeviceModel& m) { EXPECT_FALSE(m.CustomFilterBandwidths()); }},
        {"fractional bandwidth", "{\"FilterBandwidth\": 192000.5}", nullptr},
        {"1.5 for an integer", "{\"SelectedBandGroupIndex\": 1.5}", nullptr},
        {"null for an enum", "{\"Demodulator\": null}", nullptr},
        {"null for a boolean", "{\"AgcEnabled\": null}", nullptr},
        {"float beyond 32 bits", "{\"AgcRefLevel\": 1e39}", nullptr},
        {"demodulator 9 kept", "{\"Demodulator\": 9}",
         [](const RadioDeviceModel& m) {
             // A number without a named demodulator survives reading and writing, so saving does
             // not lose it.
             EXPECT_EQ(m.Demodulator(), static_cast<Demodulator>(9));
             EXPECT_NE(RadioDeviceModel::ToJson(m).find("\"Demodulator\": 9,"), std::string::npos);
         }},
        {"run-time and wrong-case members skipped",
         "{\"DeviceCenterFrequency\": 7000000, \"DeviceSampleRate\": 1, \"IfGr\": 20, \"demodulator\": 2}",
         [](const RadioDeviceModel& m) { EXPECT_EQ(m, RadioDeviceModel()); }},
        {"palette key null is absent", "{\"WaterfallPaletteKey\": null}",
         [](const RadioDeviceModel& m) {
             EXPECT_EQ(m.WaterfallPaletteKey(), std::nullopt);
             EXPECT_NE(RadioDeviceModel::ToJson(m).find("\"WaterfallPaletteKey\": null,"), std::string::npos);
         }},
        {"floats and doubles",
         "{\"DiversityPhaseStep\": 0.5, \"TuningStep\": 12.5, \"SquelchThreshold\": -80}",
         [](const RadioDeviceModel& m) {
             // These values are exact in binary, so plain equality works for both the float and
             // the double members. The whole number -80 is accepted for a float.
             EXPECT_EQ(m.DiversityPhaseStep(), 0.5f);
             EXPECT_EQ(m.TuningStep(), 12.5);
             EXPECT_EQ(m.SquelchThreshold(), -80.0f);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.check) {
            std::optional<RadioDeviceModel> model;
            ASSERT_NO_THROW(model = RadioDeviceModel::FromJson(row.text));
            ASSERT_TRUE(model);
            row.check(*model);
        } else {
            EXPECT_THROW((void)RadioDeviceModel::FromJson(row.text), SettingsJsonError);
        }
    }
}

// The values are picked for what could get lost in text: floats without an exact binary form,
// quotes inside a name, an absent key and a demodulator that has no name.
TEST(SectionReaderTest, ReceiverModelRoundTripsEveryStoredValueAndDefaultsTheRest) {
    RadioDeviceModel model;
    model.SetDemodulator(Demodulator::USB);
    model.SetFilterBandwidth(2700);
    model.SetDevicePpmCorrection(-0.75);
    model.SetAgcRefLevel(10.1f);
    model.SetDiversityPhase(-3.14159f);
    model.SetTuningStep(12.5);
    model.SetWaterfallPaletteKey(std::nullopt);
    model.SetSpectrumGradientKey("Ocean \"blue\"");
    CustomFilterBandwidthMap map;
    map.Set(Demodulator::NFM, 12500);
    map.Set(static_cast<Demodulator>(9), 1000);
    model.SetCustomFilterBandwidths(map);
    model.SetDeviceCenterFrequency(7100000);  // run-time: not stored

    const std::string text = RadioDeviceModel::ToJson(model);
    // A named demodulator is written by name and an unnamed one by its number, here "9", which the
    // reader accepts as a key too.
    EXPECT_NE(text.find("\"CustomFilterBandwidths\": {\n    \"NFM\": 12500,\n    \"9\": 1000\n  }"),
              std::string::npos);
    auto back = RadioDeviceModel::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->DeviceCenterFrequency(), 0u);
    // The text did not hold this frequency, so it read as 0. It is set again by hand, or the
    // comparison could fail on that value alone.
    back->SetDeviceCenterFrequency(7100000);
    EXPECT_EQ(*back, model);
}

TEST(SectionReaderTest, NewReceiverModelHasTheRunTimeDefaultsAndFixedLimits) {
    const RadioDeviceModel m;
    EXPECT_EQ(m.DeviceSampleRate(), 2000000.0);
    EXPECT_EQ(m.VirtualSampleRate(), 2000000.0);
    EXPECT_EQ(m.DemodSampleRate(), 250000.0);
    EXPECT_EQ(m.ViewScale(), 1.0f);
    EXPECT_EQ(m.SelectionFilterLower(), -96000);
    EXPECT_EQ(m.SelectionFilterUpper(), 96000);
    EXPECT_EQ(m.IfGr(), 59u);
    EXPECT_EQ(m.SetPoint(), -30);
    EXPECT_TRUE(m.DeviceAgcEnable());
    EXPECT_FALSE(m.SupportsHdrMode());
    EXPECT_FALSE(m.AvailableAntennas());
    EXPECT_FALSE(m.AvailableTunerModes());
    ASSERT_TRUE(m.CustomFilterBandwidths());
    EXPECT_TRUE(m.CustomFilterBandwidths()->Empty());
    // Checked while compiling, so a changed limit breaks the build rather than a test run.
    static_assert(RadioDeviceModel::IfGainReductionMin == 20 &&
                  RadioDeviceModel::IfAgcDecayThresholdMax == 20);
    static_assert(RadioDeviceModel::AgcRefLevelMax == 120.0f &&
                  RadioDeviceModel::AuxDisplayTopLevelMin == -100);

    RadioDeviceModel bounded;
    // 10 lies below IfGainReductionMin, which is 20, and still has to come back unchanged.
    bounded.SetIfGr(10);  // the controller applies the bounds, not the model
    EXPECT_EQ(bounded.IfGr(), 10u);
}

TEST(SectionReaderTest, HardwareStateWritesEighteenMembersWithTheTunedFrequencyZero) {
    HardwareSettingsModel model;
    model.SetDeviceTunedFrequency(0);
    model.SetDeviceSampleRate(10e6);
    const std::string text = HardwareSettingsModel::ToJson(model);
    // One colon per member makes this a member count. It holds only while the object is flat and
    // no text value contains a colon.
    EXPECT_EQ(std::count(text.begin(), text.end(), ':'), 18);
    EXPECT_NE(text.find("\"DeviceTunedFrequency\": 0,"), std::string::npos);
    // A double with a whole value is written without exponent or fraction.
    EXPECT_NE(text.find("\"DeviceSampleRate\": 10000000,"), std::string::npos);

    auto partial = HardwareSettingsModel::FromJson("{\"IfGr\": 44}");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->IfGr(), 44u);
    // A member left out of the text reads as 0 and does not make the read fail.
    EXPECT_EQ(partial->DeviceSampleRate(), 0.0);
    EXPECT_THROW((void)HardwareSettingsModel::FromJson("{\"DeviceCenterFrequency\": -1}"), SettingsJsonError);
    EXPECT_THROW((void)HardwareSettingsModel::FromJson("{\"SetPoint\": \"-30\"}"), SettingsJsonError);
}

TEST(SectionReaderTest, ModuleSettingsReadLenientlyAndWriteVersionZero) {
    ModuleSettingsModel empty;
    // An absent list is written as null and an empty one as [], so the two states stay apart in
    // the text.
    EXPECT_EQ(ModuleSettingsModel::ToJson(empty), "{\n  \"Version\": 0,\n  \"ModuleSettings\": null\n}");
    empty.SetModuleSettings(std::vector<ModuleSettingModel>{});
    EXPECT_EQ(ModuleSettingsModel::ToJson(empty), "{\n  \"Version\": 0,\n  \"ModuleSettings\": []\n}");

    struct Row {
        const char* text;
        std::optional<size_t> entries;  // nothing: no model
    };
    const Row rows[] = {
        {"[1, 2]", std::nullopt},
        {"{\"Version\": -1}", std::nullopt},
        {"{\"ModuleSettings\": {}}", std::nullopt},
        {"{\"ModuleSettings\": [{\"Key\": 1}]}", std::nullopt},
        {"not json", std::nullopt},
        {"{}", 0},
        {"{\"ModuleSettings\": []}", 0},
        {"{\"Version\": 7, \"ModuleSettings\": [{\"Key\": \"A.B\", \"Value\": \"1\"}, {\"Key\": \"A.B\"}]}",
         2},
    };
    for (const auto& row : rows) {
        const auto model = ModuleSettingsModel::FromJson(row.text);
        // Stops the test at a wrong result, so the code after the loop can dereference the model
        // of the last row.
        ASSERT_EQ(model.has_value(), row.entries.has_value()) << row.text;
        if (model) {
            // An absent list counts as 0 here, so the rows "{}" and "[]" expect the same number.
            EXPECT_EQ(model->ModuleSettings() ? model->ModuleSettings()->size() : 0u, *row.entries)
                << row.text;
        }
    }
    // Index 7 is the last row, the one with two entries of the same key; both are kept, in their
    // order. A row added before it shifts the index.
    const auto dup = ModuleSettingsModel::FromJson(rows[7].text);
    EXPECT_EQ(dup->Version(), 7u);
    EXPECT_EQ((*dup->ModuleSettings())[0].Value(), "1");
    EXPECT_EQ((*dup->ModuleSettings())[1].Value(), "");  // an entry without Value reads as empty
}

// Unknown is held as NaN, which JSON cannot express, so ToJson leaves such a member out and
// FromJson gives NaN for a missing one. NaN is unequal to itself, hence isnan below.
TEST(SectionReaderTest, WindowLeavesUnknownValuesOutAndReadsThemBackAsUnknown) {
    WindowConfigModel model;
    model.SetWidth(1400);
    model.SetWindowState(2);
    const std::string text = WindowConfigModel::ToJson(model);
    EXPECT_EQ(text, "{\n  \"Width\": 1400,\n  \"WindowState\": 2\n}");
    const auto back = WindowConfigModel::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::isnan(back->X()));
    EXPECT_TRUE(std::isnan(back->Height()));
    EXPECT_EQ(back->Width(), 1400.0);
    EXPECT_EQ(back->WindowState(), 2);

    // Only NaN stands for unknown; infinity has no JSON form either and makes the write throw.
    model.SetX(std::numeric_limits<double>::infinity());
    EXPECT_THROW(WindowConfigModel::ToJson(model), SettingsJsonError);
    EXPECT_THROW((void)WindowConfigModel::FromJson("{\"X\": \"NaN\"}"), SettingsJsonError);
}

}  // namespace
