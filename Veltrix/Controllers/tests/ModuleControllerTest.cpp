/*
 * Checks the module host: how it passes events, audio and setting changes on to modules, relays
 * its sources, runs menu items and stores typed settings. A recording module writes the calls it
 * gets into a journal shared by the modules of a test, so one comparison proves both what was
 * called and in which order. The first fixture runs the host over an in-memory store; the second
 * uses the engine's settings file under a temporary HOME, where one host saves and another reads
 * back. A host is built after the services it uses and must go before them.
 */
#include "Veltrix/Controllers/ModuleController.h"

#include <gtest/gtest.h>
#include <QtCore/QLocale>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/tests/StubRadioDeviceController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/TempHome.h"

namespace {

using controllers_test::StubRadioDeviceController;

// A module that writes what it is called with into a shared journal, and can act when called.
class RecordingModule : public IModule {
public:
    RecordingModule(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float> samples,
                                  bool) override {
        Note("audio" + std::to_string(samples.size()));
    }
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float> samples) override {
        Note("iq" + std::to_string(samples.size()));
    }
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override {
        Note("event" + std::to_string(static_cast<int>(ev.Type())));
    }
    void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) override {
        const auto* recording = dynamic_cast<const ModuleRecordingEvent*>(&ev);
        Note(recording ? "recording:" + recording->Source() : "scheduled");
    }
    void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                   const std::string& displayName, const std::string& propertyName) override {
        // Device and receiver are written as their numbers: receiver Two of the primary device
        // ends in /1/4, because receiver identifiers are single bits and Two is the third.
        Note(displayName + "/" + propertyName + "/" + std::to_string(static_cast<int>(deviceId)) + "/" +
             std::to_string(static_cast<int>(vrxId)));
    }
    void OnGlobalSettingsPropertyChanged(const std::string& propertyName) override {
        Note("global:" + propertyName);
    }
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return name_; }

    std::function<void()> onCall;

private:
    void Note(const std::string& what) {
        // The entry is written before the callback runs, so a call that throws or changes the
        // module list still leaves its trace in the journal.
        journal_.push_back(name_ + ":" + what);
        if (onCall) {
            onCall();
        }
    }

    std::string name_;
    std::vector<std::string>& journal_;
};

// Keeps the completion instead of calling it, so the test decides when this provider has finished
// and can see whether the next one waits.
class MenuProvider : public IModuleMenuItemProvider {
public:
    void Execute(Completion done) override {
        ++runs;
        pending = std::move(done);
    }
    int runs = 0;
    Completion pending;
};

// The host's services over a given store.
struct HostServices {
    // Members are built in the order they are declared, whatever the order listed here. The AGC
    // profiles and the palettes take the global settings and so must be declared after them.
    explicit HostServices(ISettingsSectionStore& sectionStore)
        : store(sectionStore),
          globalSettings(sectionStore),
          agcProfiles(globalSettings),
          palettes(globalSettings) {}

    ModuleController::Services Get() { return {store, globalSettings, router, agcProfiles, palettes}; }

    ISettingsSectionStore& store;
    GlobalSettingsProvider globalSettings;
    DisplayRouterController router;
    AudioAgcProfilesController agcProfiles;
    ColourPaletteController palettes;
};

class ModuleControllerTest : public ::testing::Test {
protected:
    // Sources outlive the host, which unsubscribes from them when it goes.
    StubRadioDeviceController secondary_{DeviceIdentifier::Secondary};
    StubRadioDeviceController primary_{DeviceIdentifier::Primary};
    StubRadioDeviceController vrx_{DeviceIdentifier::Primary, VrxIdentifier::Two};
    StubRadioDeviceController other_{DeviceIdentifier::Primary};
    models_test::InMemorySettingsStore store_;
    HostServices services_{store_};
    // Declared after the stubs, the store and the services, so it is destroyed before them; it
    // still saves its settings into the store as it goes.
    std::unique_ptr<ModuleController> host_ = std::make_unique<ModuleController>(services_.Get());
    std::vector<std::string> journal_;
};

// "B" is registered first and gets each call first, so the order is that of registration and not
// of names. Its second registration adds nothing, or its entries would appear twice. Lookup by
// name minds the case.
TEST_F(ModuleControllerTest, FanOutRunsInRegistrationOrderAndAModuleJoinsOnce) {
    RecordingModule b("B", journal_), a("A", journal_);
    host_->Register(&b);
    host_->Register(&a);
    host_->Register(&b);
    host_->PostEvent(
        IModuleControllerEvent(IModuleControllerEvent::EventType::SourceReady, DeviceIdentifier::Primary));
    host_->PostScheduledEvent(
        ModuleRecordingEvent(ModuleRecordingEvent::RecordingType::IQ, "Primary SP", "x"));
    const std::vector<float> block(8);
    host_->ReceiverAudioReady(DeviceIdentifier::Primary, VrxIdentifier::None, block, false);
    host_->DeviceIqReady(DeviceIdentifier::Primary, block);
    EXPECT_EQ(journal_,
              (std::vector<std::string>{"B:event3", "A:event3", "B:recording:Primary SP",
                                        "A:recording:Primary SP", "B:audio8", "A:audio8", "B:iq8", "A:iq8"}));
    EXPECT_EQ(host_->GetModuleByName("A"), &a);
    EXPECT_EQ(host_->GetModuleByName("a"), nullptr);
    host_->Unregister(&b);
    EXPECT_EQ(host_->GetModuleByName("B"), nullptr);
}

// The change is noticed when the module's call returns, so "Second" is not reached in the first
// walk, yet "Late" stays registered. In the second walk the last of three modules changes the list
// after all three have been called; their entries are there and the walk still ends with the
// error.
TEST_F(ModuleControllerTest, AModuleThatRegistersDuringAFanOutEndsItWithAnInvalidOperation) {
    RecordingModule first("First", journal_), second("Second", journal_), late("Late", journal_);
    host_->Register(&first);
    host_->Register(&second);
    first.onCall = [&] { host_->Register(&late); };
    EXPECT_THROW(host_->PostEvent(IModuleControllerEvent(IModuleControllerEvent::EventType::VrxAdded,
                                                         DeviceIdentifier::Primary)),
                 ModuleListChangedError);
    EXPECT_EQ(journal_, (std::vector<std::string>{"First:event0"}));

    // Also a change by the last module is caught, before the walk ends.
    first.onCall = nullptr;
    journal_.clear();
    late.onCall = [&] { host_->Unregister(&first); };
    EXPECT_THROW(host_->PostScheduledEvent(ModuleScheduledEvent()), ModuleListChangedError);
    EXPECT_EQ(journal_, (std::vector<std::string>{"First:scheduled", "Second:scheduled", "Late:scheduled"}));
}

// An error stops the walk at the failing module in all three cases, which is why "After" has no
// entry. A posted event hands the error to its caller, while for audio and IQ blocks the host
// keeps it to itself.
TEST_F(ModuleControllerTest, AModulesErrorEndsTheFanOutAndIsLoggedOnlyForEngineBlocks) {
    RecordingModule failing("Failing", journal_), after("After", journal_);
    host_->Register(&failing);
    host_->Register(&after);
    failing.onCall = [] { throw std::runtime_error("module failure"); };
    EXPECT_THROW(host_->PostEvent(IModuleControllerEvent(IModuleControllerEvent::EventType::SourceChanged,
                                                         DeviceIdentifier::Primary)),
                 std::runtime_error);
    const std::vector<float> block(4);
    EXPECT_NO_THROW(host_->ReceiverAudioReady(DeviceIdentifier::Primary, VrxIdentifier::None, block, true));
    EXPECT_NO_THROW(host_->DeviceIqReady(DeviceIdentifier::Primary, block));
    EXPECT_EQ(journal_, (std::vector<std::string>{"Failing:event2", "Failing:audio4", "Failing:iq4"}));
}

TEST_F(ModuleControllerTest, SourcesAreListedByNameFoundByNameAndRelayTheirChanges) {
    // std::tie() makes a tuple of references, so these names are the fixture's own stubs and not
    // copies; they live longer than the host, as they must.
    auto [secondary, primary, vrx, other] = std::tie(secondary_, primary_, vrx_, other_);
    host_->RegisterSource("Secondary SP", &secondary);
    host_->RegisterSource("Primary SP", &primary);
    host_->RegisterSource("Primary SP-VRX2", &vrx);
    host_->RegisterSource("Primary SP", &other);  // the first registration stays
    EXPECT_EQ(host_->ActiveSources(),
              (std::vector<std::string>{"Primary SP", "Primary SP-VRX2", "Secondary SP"}));
    EXPECT_EQ((*host_)["Primary SP"], &primary);
    EXPECT_EQ((*host_)["Tertiary SP"], nullptr);

    // The identifier starts with a value the search must overwrite. The miss for receiver 5 then
    // sets both to None, so a caller does not go on with the result of an earlier search.
    DeviceIdentifier device = DeviceIdentifier::Primary;
    VrxIdentifier id = VrxIdentifier::Eight;
    EXPECT_TRUE(host_->FindSource("Primary SP-VRX2", device, id));
    EXPECT_EQ(device, DeviceIdentifier::Primary);
    EXPECT_EQ(id, VrxIdentifier::Two);
    EXPECT_FALSE(host_->FindSource("Primary SP-VRX5", device, id));
    EXPECT_EQ(device, DeviceIdentifier::None);
    EXPECT_EQ(id, VrxIdentifier::None);

    RecordingModule module("M", journal_);
    host_->Register(&module);
    vrx.SetStarted(true);
    secondary.SetDeviceSampleRate(2e6);
    other.SetStarted(true);  // never registered
    host_->UnregisterSource("Primary SP-VRX2");
    vrx.SetStarted(false);
    EXPECT_EQ(journal_, (std::vector<std::string>{"M:Primary SP-VRX2/Started/1/4",
                                                  "M:Secondary SP/DeviceSampleRate/3/0"}));
}

// One change is told to each registered module in turn. Reading a setting by name minds the case,
// and the name in the wrong case gives an empty text, not an error.
TEST_F(ModuleControllerTest, GlobalSettingChangesReachEveryModule) {
    RecordingModule a("A", journal_), b("B", journal_);
    host_->Register(&a);
    host_->Register(&b);
    services_.globalSettings.SetRecordingFolder(std::string("/recordings"));
    EXPECT_EQ(journal_, (std::vector<std::string>{"A:global:RecordingFolder", "B:global:RecordingFolder"}));
    EXPECT_EQ(host_->GetProperty("RecordingFolder"), "/recordings");
    EXPECT_EQ(host_->GetProperty("recordingfolder"), "");
    EXPECT_EQ(host_->GetSettingsPath(), "/settings");
}

// Requests count providers, not titles: the same provider twice makes one request, a second
// provider under the same title makes another, and taking one away twice makes one removal.
// Opening starts the second provider only when the first has completed, and reports once, at the
// end, with the error of the second.
TEST_F(ModuleControllerTest, MenuItemsAreRequestedOncePerProviderAndOpenRunsThemInTurn) {
    std::vector<std::string> requests;
    host_->OnRequestAddToMenu().Subscribe([&](const std::string& h) { requests.push_back("+" + h); });
    host_->OnRequestRemoveFromMenu().Subscribe([&](const std::string& h) { requests.push_back("-" + h); });
    MenuProvider first, second;
    host_->RegisterMenu(&first, "Timed Recordings");
    host_->RegisterMenu(&first, "Timed Recordings");
    host_->RegisterMenu(&second, "Timed Recordings");

    int completions = 0;
    std::exception_ptr result;
    host_->OpenMenu("Timed Recordings", [&](const std::exception_ptr& e) {
        ++completions;
        result = e;
    });
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);  // waits for the first to finish
    first.pending(nullptr);
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(completions, 0);
    second.pending(std::make_exception_ptr(std::runtime_error("window failed")));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(result);

    // A title without providers completes as well, without an error, so a caller waiting for the
    // callback is not left hanging.
    host_->OpenMenu("Nothing", [&](const std::exception_ptr& e) {
        ++completions;
        result = e;
    });
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(result);

    host_->UnregisterMenu(&first);
    host_->UnregisterMenu(&first);
    EXPECT_EQ(requests,
              (std::vector<std::string>{"+Timed Recordings", "+Timed Recordings", "-Timed Recordings"}));
}

TEST_F(ModuleControllerTest, CloseAndDeviceChangeRequestsAreRaised) {
    int closes = 0;
    int device = -1;
    // A request without a listener is lost and not kept for later, so the count below is 1 and not
    // 2.
    host_->CloseApplication();  // nobody listening yet
    host_->OnRequestToClose().Subscribe([&] { ++closes; });
    host_->OnRequestChangeDevice().Subscribe([&](int32_t index) { device = index; });
    host_->CloseApplication();
    host_->ChangeDevice(3);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(device, 3);
}

// A value can be read as another type if its text parses as that type; otherwise the default comes
// back. 42 therefore reads as a number or as "42", but as a truth value it does not parse, and the
// true that comes back is the default.
TEST_F(ModuleControllerTest, TypedSettingsReadBackOnlyAsTheirOwnType) {
    host_->Set("Recording.Count", 5);
    host_->Set("Recording.Count", 42);  // replaces, one entry
    host_->Set("Recording.Gain", -0.25);
    host_->Set("Recording.Enable", true);
    host_->Set("", std::string("nothing"));
    host_->Set("Recording.Name", "night");

    EXPECT_EQ(host_->Get("Recording.Count", 0), 42);
    EXPECT_EQ(host_->Get("Recording.Count", "?"), "42");
    EXPECT_TRUE(host_->Get("Recording.Count", true));
    EXPECT_EQ(host_->Get("Recording.Gain", 1.0), -0.25);
    EXPECT_EQ(host_->Get("Recording.Enable", "?"), "True");
    EXPECT_EQ(host_->Get("Recording.Name", 7), 7);
    EXPECT_EQ(host_->Get("", "empty"), "empty");
    EXPECT_EQ(host_->Get("Missing", 1.5), 1.5);

    struct Case {
        const char* stored;
        int32_t asInt;
        double asDouble;
        int asBool;  // -1: the default
    };
    // In the number columns -9 means that the default came back. Spaces around a value and a
    // leading plus are accepted, a decimal comma and two signs are not. 1e3 is a double but no
    // int, and 99999999999 is above the largest int32_t, 2147483647, so only the double takes it.
    const Case cases[] = {
        {"TRUE", -9, -9.0, 1},   {" false ", -9, -9.0, 0},
        {"  17 ", 17, 17.0, -1}, {"+8", 8, 8.0, -1},
        {"-3", -3, -3.0, -1},    {"1e3", -9, 1000.0, -1},
        {"0,5", -9, -9.0, -1},   {"99999999999", -9, 99999999999.0, -1},
        {"+-1", -9, -9.0, -1},   {"", -9, -9.0, -1},
    };
    for (const auto& c : cases) {
        host_->Set("Case", std::string(c.stored));
        EXPECT_EQ(host_->Get("Case", -9), c.asInt) << c.stored;
        EXPECT_EQ(host_->Get("Case", -9.0), c.asDouble) << c.stored;
        // Read with both defaults, since one read cannot tell a stored true from a default true.
        EXPECT_EQ(host_->Get("Case", true), c.asBool == -1 ? true : c.asBool == 1) << c.stored;
        EXPECT_EQ(host_->Get("Case", false), c.asBool == -1 ? false : c.asBool == 1) << c.stored;
    }
}

TEST_F(ModuleControllerTest, TheEventRecordsReportWhatTheyWereMadeWith) {
    const ModuleRecordingEvent recording(ModuleRecordingEvent::RecordingType::IQ, "Primary SP", "night");
    EXPECT_EQ(recording.Type(), ModuleScheduledEvent::EventType::Recording);
    EXPECT_EQ(recording.Action(), ModuleScheduledEvent::EventAction::Start);
    EXPECT_EQ(recording.RecordType(), ModuleRecordingEvent::RecordingType::IQ);
    EXPECT_EQ(recording.Source(), "Primary SP");
    EXPECT_EQ(recording.RecordingName(), "night");
    const ModuleScheduledEvent plain;
    EXPECT_EQ(plain.Type(), ModuleScheduledEvent::EventType::Recording);
    EXPECT_EQ(plain.Action(), ModuleScheduledEvent::EventAction::Start);
    const ModuleScheduledEvent end(ModuleScheduledEvent::EventType::Stream,
                                   ModuleScheduledEvent::EventAction::End);
    EXPECT_EQ(end.Type(), ModuleScheduledEvent::EventType::Stream);
    EXPECT_EQ(end.Action(), ModuleScheduledEvent::EventAction::End);
}

// The module settings through the engine's own settings file.
class ModuleSettingsStoreTest : public veltrix::testing::TempHomeTest {
protected:
    void TearDown() override {
        // The default locale belongs to the whole process, so the German one set by a test must
        // not reach the tests after it.
        QLocale::setDefault(QLocale::c());
        TempHomeTest::TearDown();
    }
};

TEST_F(ModuleSettingsStoreTest, SavedSettingsAreLocaleFreeTextsThatANewHostReadsBack) {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    {
        models_test::EngineSettingsStore store(path);
        HostServices services(store);
        ModuleController host(services.Get());
        host.Set("Recording.Count", 5);
        host.Set("Recording.Gain", 0.5);
        host.Set("Recording.Enable", true);
        // C++ converts a bare literal to bool sooner than to std::string, so a missing text
        // overload would store a truth value here; the script's comparison with 'night' would show
        // it.
        host.Set("Recording.Name", "night");
        host.SaveModuleSettings();
    }
    // Python's JSON reader checks the file independently of the code that wrote it. Comparing the
    // whole dictionary also fails on an entry too many, and exit code 0 means a match.
    const std::string script =
        "import json, sys\n"
        "s = json.load(open(sys.argv[1]))['module_settings']\n"
        "d = {e['Key']: e['Value'] for e in s['ModuleSettings']}\n"
        "ok = s['Version'] == 0 and d == {'Recording.Count': '5', 'Recording.Gain': '0.5',\n"
        "     'Recording.Enable': 'True', 'Recording.Name': 'night'}\n"
        "sys.exit(0 if ok else 1)\n";
    const auto scriptFile = Home().File("check.py");
    std::ofstream(scriptFile) << script;
    EXPECT_EQ(std::system(("python3 '" + scriptFile.string() + "' '" + path + "'").c_str()), 0)
        << models_test::ReadFile(path);

    // German writes 0,5 for a half, so a read that followed the locale would stumble over the
    // stored 0.5. A new store and host make sure the values come from the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    models_test::EngineSettingsStore store(path);
    HostServices services(store);
    ModuleController host(services.Get());
    EXPECT_TRUE(host.Get("Recording.Count", true));
    EXPECT_FALSE(host.Get("Recording.Count", false));
    EXPECT_EQ(host.Get("Recording.Count", 0), 5);
    EXPECT_EQ(host.Get("Recording.Gain", 0.0), 0.5);
    EXPECT_TRUE(host.Get("Recording.Enable", false));
    EXPECT_EQ(host.Get("Recording.Name", "?"), "night");
}

// The stored version 7 is dropped: the host reports 0 and writes 0 back, while the entry itself
// survives the round trip. The loop at the end feeds in a version of the wrong type, an array and
// null, and each time the lookup must give the default.
TEST_F(ModuleSettingsStoreTest, TheStoredVersionIsNotKeptAndACorruptSectionLoadsNothing) {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    models_test::EngineSettingsStore store(path);
    ASSERT_TRUE(store.SetSection(
        SettingsSections::ModuleSettings,
        R"({"Version": 7, "ModuleSettings": [{"Key": "Profiles.LastSelectedIndex", "Value": "2"}]})"));
    {
        HostServices services(store);
        ModuleController host(services.Get());
        EXPECT_EQ(host.Get("Profiles.LastSelectedIndex", 0), 2);
        EXPECT_EQ(host.Version(), 0u);
    }  // the host saves when it goes
    const auto saved = ModuleSettingsModel::FromJson(store.GetSection(SettingsSections::ModuleSettings));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Version(), 0u);
    ASSERT_TRUE(saved->ModuleSettings());
    EXPECT_EQ(saved->ModuleSettings()->size(), 1u);

    for (const char* corrupt : {R"({"Version": "seven", "ModuleSettings": []})", R"([1, 2])", "null"}) {
        // Written anew each time, because the host of the turn before saved its own settings over
        // the section.
        ASSERT_TRUE(store.SetSection(SettingsSections::ModuleSettings, corrupt));
        HostServices services(store);
        ModuleController host(services.Get());
        EXPECT_EQ(host.Get("Profiles.LastSelectedIndex", -1), -1) << corrupt;
    }
}

}  // namespace
