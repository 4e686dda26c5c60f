/*
 * Tests the settings provider on an in-memory store and on one backed by a file: reading,
 * announcing changes, sharing profiles with their controller, saving, and starting with defaults
 * when a section is unreadable. The provider reads its section while it is constructed, so a test
 * that needs stored settings writes them first. Setters change the provider in memory and announce
 * the property by name; the store is written when SaveGlobalSettings() is called. The fixture
 * collects announced names and logged lines in two lists that the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/RadioDeviceModel.h"
#include "Veltrix/Models/SectionLoader.h"
#include "Veltrix/Models/WindowConfigModel.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/TempHome.h"

namespace {

class GlobalSettingsProviderTest : public ::testing::Test {
protected:
    // Every announcement of `provider`, in order.
    void Record(GlobalSettingsProvider& provider) {
        // The lambda holds the fixture and a reference to the provider, so both must still exist
        // at each announcement, as they do for a provider local to a test.
        provider.PropertyChanged().Subscribe(
            [this, &provider](IGlobalSettingsProvider* sender, const std::string& name) {
                EXPECT_EQ(sender, &provider);
                announced.push_back(name);
            });
    }

    models_test::InMemorySettingsStore store;
    std::vector<std::string> announced;
    std::vector<std::string> logged;
    // Takes the lines that LoadSection would otherwise send to standard error, so that a test can
    // count them.
    GlobalSettingsProvider::Log log = [this](const std::string& line) { logged.push_back(line); };
};

TEST_F(GlobalSettingsProviderTest, StoredSettingsAreThereAtOnceAndLoadingAnnouncesNothing) {
    store.SetSection(SettingsSections::GlobalSettings,
                     "{\"ShowSidebarDeviceControls\": true, \"IARURegion\": 3}");
    GlobalSettingsProvider provider(store, log);
    Record(provider);
    EXPECT_TRUE(provider.ShowSidebarDeviceControls());
    EXPECT_EQ(provider.IARURegion(), IARU::Region::Australia);
    // The section already set this flag to true, so the call is no change and must stay silent.
    provider.SetShowSidebarDeviceControls(true);
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(logged.empty());
}

TEST_F(GlobalSettingsProviderTest, SettersAnnounceOnlyRealChanges) {
    store.SetSection(SettingsSections::GlobalSettings, "{\"RecordingFolder\": \"/srv/rec\"}");
    GlobalSettingsProvider provider(store, log);
    Record(provider);

    // These five values equal what the provider already holds: the folder comes from the section,
    // the other four are defaults, as the section does not name them.
    provider.SetIARURegion(IARU::Region::None);
    provider.SetRecordingFolder("/srv/rec");
    provider.SetRdsStandardIsRbds(false);
    provider.SetDeviceDiscoveryEnabled(true);
    provider.SetShowSidebarDeviceControls(false);
    EXPECT_TRUE(announced.empty());

    provider.SetIARURegion(IARU::Region::Africa);
    provider.SetRecordingFolder("/srv/REC");  // case counts
    provider.SetRecordingFolder(std::nullopt);
    provider.SetRecordingFolder(std::nullopt);  // two absent texts are equal
    provider.SetRdsStandardIsRbds(true);
    provider.SetDeviceDiscoveryEnabled(false);
    provider.SetShowSidebarDeviceControls(true);
    // Seven calls give six names, since the second nullopt finds the folder already absent.
    EXPECT_EQ(announced, (std::vector<std::string>{"IARURegion", "RecordingFolder", "RecordingFolder",
                                                   "RdsStandardIsRbds", "DeviceDiscoveryEnabled",
                                                   "ShowSidebarDeviceControls"}));
    // The one write is the SetSection call at the top of this test.
    EXPECT_EQ(store.writes, 1);  // nothing is saved until asked
}

TEST_F(GlobalSettingsProviderTest, ProfilesAreSharedAndTheHeldObjectWrittenBackAnnounces) {
    GlobalSettingsProvider provider(store, log);
    AudioAgcProfilesController controller(provider);
    Record(provider);
    std::vector<AudioAgcProfileType> changed;
    controller.OnProfileChanged().Subscribe([&](AudioAgcProfileType type) {
        // The provider has announced the slot by the time the controller tells its listeners.
        EXPECT_FALSE(announced.empty());
        changed.push_back(type);
    });

    EXPECT_EQ(controller.Item(AudioAgcProfileType::Medium), provider.AudioAgcMediumProfile());
    EXPECT_EQ(controller.Item(AudioAgcProfileType::Fast), provider.AudioAgcFastProfile());
    // A type outside the named ones falls back to the slow profile, and SetItem() below uses the
    // same slot for it.
    EXPECT_EQ(controller.Item(static_cast<AudioAgcProfileType>(7)), provider.AudioAgcSlowProfile());

    auto fast = controller.Item(AudioAgcProfileType::Fast);
    fast->SetRelease(900.0f);  // seen by every holder at once, announced by nobody
    EXPECT_EQ(provider.AudioAgcFastProfile()->Release(), 900.0f);
    EXPECT_TRUE(announced.empty());

    controller.SetItem(AudioAgcProfileType::Fast, fast);
    auto replacement = std::make_shared<AudioAgcProfileModel>("Mine", 1.0f, 2.0f, 3.0f);
    controller.SetItem(static_cast<AudioAgcProfileType>(7), replacement);
    // Writing back the very same object still announces. A profile can be edited in place, which a
    // comparison of pointers would not notice, so equal does not mean silent here as it does for
    // the plain values.
    provider.SetAudioAgcMediumProfile(provider.AudioAgcMediumProfile());
    EXPECT_EQ(provider.AudioAgcSlowProfile(), replacement);
    EXPECT_EQ(announced, (std::vector<std::string>{"AudioAgcFastProfile", "AudioAgcSlowProfile",
                                                   "AudioAgcMediumProfile"}));
    // Two entries against three announcements: the medium profile was set on the provider
    // directly, so the controller had nothing to tell. The type is passed on as it was given, 7
    // and not Slow.
    EXPECT_EQ(changed, (std::vector<AudioAgcProfileType>{AudioAgcProfileType::Fast,
                                                         static_cast<AudioAgcProfileType>(7)}));
}

TEST_F(GlobalSettingsProviderTest, UnreadableSectionStartsWithDefaultsAndOneLogLine) {
    // Three kinds of unreadable section: a region given as text, an array in place of an object,
    // and a number where a profile belongs.
    for (const char* text : {"{\"IARURegion\": \"2\"}", "[]", "{\"AudioAgcSlowProfile\": 5}"}) {
        // Emptied in each round, so the count of one below holds for each text separately.
        logged.clear();
        store.SetSection(SettingsSections::GlobalSettings, text);
        GlobalSettingsProvider provider(store, log);
        EXPECT_EQ(provider.IARURegion(), IARU::Region::None) << text;
        EXPECT_EQ(*provider.AudioAgcSlowProfile(), *AudioAgcProfileModel::Slow()) << text;
        EXPECT_TRUE(provider.DeviceDiscoveryEnabled()) << text;
        ASSERT_EQ(logged.size(), 1u) << text;
        EXPECT_NE(logged[0].find("global_settings"), std::string::npos);
    }
}

// The receiver state and the window placement are read the same way by their owners.
TEST_F(GlobalSettingsProviderTest, OtherUnreadableSectionsAlsoGiveNoModelAndOneLogLine) {
    store.SetSection(SettingsSections::ApplicationState, "{\"FilterBandwidth\": 192000.5}");
    store.SetSection(SettingsSections::ApplicationWindow, "{\"X\": true}");
    EXPECT_FALSE(LoadSection<RadioDeviceModel>(store, SettingsSections::ApplicationState, log));
    EXPECT_FALSE(LoadSection<WindowConfigModel>(store, SettingsSections::ApplicationWindow, log));
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("application_state"), std::string::npos);
    EXPECT_NE(logged[1].find("application_window"), std::string::npos);

    store.SetSection(SettingsSections::ApplicationWindow, "{\"X\": 5}");
    const auto window = LoadSection<WindowConfigModel>(store, SettingsSections::ApplicationWindow, log);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->X(), 5.0);
    // A section never written is no error: there is no model, but the log stays at two lines.
    EXPECT_FALSE(LoadSection<RadioDeviceModel>(store, "application_state_never_written", log));
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(GlobalSettingsProviderTest, SaveWritesTheSectionThatTheNextStartReads) {
    const veltrix::testing::TempDir dir("veltrix-provider");
    const std::string folder = dir.Path().string();
    {
        // The inner scope ends this store and provider before the second pair opens the same file,
        // so the values checked there must have come from the file.
        models_test::EngineSettingsStore engine(folder + "/config.json");
        GlobalSettingsProvider provider(engine, log);
        provider.SetIARURegion(IARU::Region::Americas);
        // Edits the shared profile in place without calling a setter of the provider; saving must
        // still pick up the new value.
        provider.AudioAgcFastProfile()->SetHold(12.5f);
        provider.SaveGlobalSettings();
        EXPECT_EQ(provider.GetSettingsPath(), folder);
    }
    {
        models_test::EngineSettingsStore engine(folder + "/config.json");
        GlobalSettingsProvider provider(engine, log);
        EXPECT_EQ(provider.IARURegion(), IARU::Region::Americas);
        EXPECT_EQ(provider.AudioAgcFastProfile()->Hold(), 12.5f);
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(GlobalSettingsProviderTest, ResetLayoutOnlyRaisesTheRequest) {
    GlobalSettingsProvider provider(store, log);
    provider.ResetLayout();  // nobody listens: nothing happens
    int requests = 0;
    provider.OnRequestRequestDockLayout().Subscribe([&] { ++requests; });
    provider.ResetLayout();
    // One and not two: the first call came before the subscription, and a request is not kept for
    // later listeners.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(store.writes, 0);
}

}  // namespace
