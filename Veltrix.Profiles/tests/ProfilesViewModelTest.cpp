// The Profiles pane's model over a stand-in main receiver: capture, the order and choice of what
// an apply sends, the wait for the device to start, the summary texts, renaming and the file.
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProgram.h"
#include "testing/ModulePaneHost.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"

namespace profiles_view_model_test {

using module_pane_host::Host;
using Calls = std::vector<std::string>;

// Drives the profiles view model against a stub receiver that logs the names of the setters called
// on it, so tests can compare what was sent and in which order. The fixture offers three device
// entries with the second selected and running, and FullProfile describes a profile for that
// entry. The model is built at the first call of Model(), which also loads profiles.json, so a
// test prepares the file before that call. An apply that waits for a device finishes through the
// Qt event loop, which the tests have to run themselves.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The type is passed as a plain number; capturing the selected entry of type 1 gives
// DeviceType::IqDevice in the test below.
AvailableDeviceModel Entry(const char* name, const char* id, int32_t type) {
    AvailableDeviceModel entry;
    entry.SetDisplayName(std::string(name));
    entry.SetId(std::string(id));
    entry.SetDeviceType(type);
    return entry;
}

// A profile made on the "IQ File" entry whose every setting differs from a new receiver's.
ProfilesModel FullProfile() {
    ProfilesModel r;
    r.SetName(std::string("Morning"));
    // Display name, id and type agree with the fixture's second entry, so this profile resolves to
    // device index 1.
    r.SetDisplayName(std::string("IQ File"));
    r.SetId(std::string("file"));
    r.SetType(DeviceType::IqDevice);
    r.SetSampleRate(2000000);
    r.SetLOFrequency(100000000);
    r.SetMultipleAntennaSupport(true);
    r.SetAntenna(1);
    r.SetIfAgcSetPoint(-20);
    r.SetIfAgcAttack(10);
    r.SetIfAgcDecay(20);
    r.SetIfAgcDecayDelay(30);
    r.SetIfAgcDecayThreshold(5);
    r.SetLnaState(3);
    // The value has to lie in the range the model sends: the cases below show that 10 and 60 are
    // both left out.
    r.SetIfGr(40);
    r.SetBiasT(true);
    r.SetDabNotch(true);
    r.SetRfNotch(true);
    r.SetRefClkOut(true);
    // The tuned frequency lies 200 kHz above the centre of 100 MHz, well inside the band of 2 MHz
    // that the sample rate covers.
    r.SetVFOFrequency(100200000);
    r.SetDemodulator(Demodulator::WFM);
    r.SetFilterBandwidth(200000);
    r.SetAgcEnabled(true);
    r.SetAgcRefLevel(-30.0f);
    r.SetSquelchEnabled(true);
    r.SetSquelchThreshold(12.5f);
    r.SetAmLowCutFrequency(100);
    r.SetSsbLowCutFrequency(200);
    r.SetWfmStereoEnable(true);
    r.SetWfmDeemphasisMode(WfmDeemphasisTimeConstant::TimeConstant50us);
    r.SetWfmLowCutFrequency(30);
    r.SetWfmHighCutFrequency(15000);
    r.SetTuningStep(0.5);
    r.SetTuningStepEnabled(true);
    r.SetTuningStepSnapEnabled(true);
    return r;
}

// The names the stub logs for the device half of FullProfile, in the order expected. IfGr stands
// here because the profile leaves IF AGC off; with it on, DeviceAgcEnable is sent and IfGr is not.
// A new device setting must be added at its place in this list.
const Calls kDeviceCalls = {
    "DeviceSampleRate", "OverrideCenterFrequency", "SelectedAntenna",     "SetPoint",           "IfAgcAttack",
    "IfAgcDecay",       "IfAgcDecayDelay",         "IfAgcDecayThreshold", "LnaState",           "IfGr",
    "BiasTEnabled",     "DabNotchEnabled",         "RfNotchEnabled",      "RefClkOutputEnabled"};
// The receiver half, which follows the device half on the main receiver and goes to the virtual
// receiver when the profile names one. Tuning comes first, after the device half has set the
// centre.
const Calls kReceiverCalls = {
    "DeviceTunedFrequency", "Demodulator",     "FilterBandwidth",   "AgcEnabled",
    "AgcRefLevel",          "SquelchEnabled",  "SquelchThreshold",  "AmLowCutFrequency",
    "SsbLowCutFrequency",   "WfmStereoEnable", "WfmDeemphasisMode", "WfmLowCutFrequency",
    "WfmHighCutFrequency",  "TuningStep",      "TuningStepEnabled", "TuningStepSnapEnabled"};

// The first list is taken by value, so appending to it leaves the shared constants unchanged.
Calls Concat(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ProfilesViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the model at the test's own folder, so it reads and writes the same profiles.json
        // that File() names.
        host_.store.settingsPath = dir_.Path().string() + "/";
        host_.primary.SetDevices(
            {Entry("RSP", "rsp-1", 1), Entry("IQ File", "file", 1), Entry("Remote", "srv", 2)});
        // Index 1 is the "IQ File" entry, the one FullProfile was made for.
        host_.primary.SetSelectedDeviceIndex(1);
        host_.primary.SetHasMultipleAntennas(true);
        // SetParameters refuses a stopped device, so tests that apply directly rely on this; those
        // about starting switch it off again.
        host_.primary.SetStarted(true);
    }

    // Hands the model its host, which loads the file; problems are collected, not shown.
    ProfilesViewModel& Model() {
        // Built on first use so that a test can write the file or change the receiver beforehand.
        // After model_.reset() the next call builds a new model, which reads the file again.
        if (!model_) {
            model_ = std::make_unique<ProfilesViewModel>();
            // The reporter has to be in place before the controller is set, because the load
            // inside that call may already have a problem to report.
            model_->SetProblemReporter([this](const QString& m) { problems_.push_back(m.toStdString()); });
            model_->SetModuleController(&host_.moduleController);
        }
        return *model_;
    }

    void WriteFile(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
    std::filesystem::path File() const { return dir_.Path() / "profiles.json"; }
    // Writes the file through the real writer, so a later comparison of bytes starts from the same
    // form a save produces.
    void StoreProfiles(std::vector<ProfilesModel> profiles) {
        JsonProfileModel document;
        for (auto& p : profiles) {
            document.StoredProfiles.push_back(std::make_shared<ProfilesModel>(std::move(p)));
        }
        WriteFile(JsonProfileModel::ToJson(document));
    }

    veltrix::testing::TempDir dir_;
    // Declared before model_ and so destroyed after it, which matters because the model is given
    // the address of this host's controller.
    Host host_;
    std::unique_ptr<ProfilesViewModel> model_;
    std::vector<std::string> problems_;
};

TEST_F(ProfilesViewModelTest, ApplySendsTheDeviceThenTheReceiverSettingsInOrder) {
    // Drops the calls logged by SetUp. The model is built only after this, so a setter called
    // while it attaches would show up in the comparison too.
    host_.primary.setterCalls.clear();
    EXPECT_TRUE(Model().SetParameters(FullProfile()));
    EXPECT_EQ(host_.primary.setterCalls, Concat(kDeviceCalls, kReceiverCalls));
    EXPECT_TRUE(host_.primary.bandRequests.empty());
    EXPECT_EQ(host_.primary.DeviceTunedFrequency(), 100200000u);

    // Everything already in place: only the centre and the three step settings, which always go.
    host_.primary.setterCalls.clear();
    EXPECT_TRUE(Model().SetParameters(FullProfile()));
    EXPECT_EQ(host_.primary.setterCalls,
              (Calls{"OverrideCenterFrequency", "TuningStep", "TuningStepEnabled", "TuningStepSnapEnabled"}));
}

// Each case changes the full profile a little and names the calls that must be missing or present.
TEST_F(ProfilesViewModelTest, ApplySkipsWhatTheProfileOrTheDeviceRulesOut) {
    // A name in absent must not be logged at all, and one in present must be logged exactly once.
    // The band requests are compared as a whole list, so an empty one means that none may be made.
    struct Case {
        const char* what;
        void (*change)(ProfilesModel&, controllers_test::StubRadioDeviceController&);
        Calls absent;
        Calls present;
        std::vector<std::string> bandRequests;
    };
    // A band profile replaces sample rate and centre by one request with its label, while a plain
    // profile on a framed display sends the centre and one request with an empty label. Values out
    // of range drop out singly: attack 1001 and threshold 21 are skipped, yet the decay of 20
    // still goes. A step of 0 takes both step switches with it.
    const Case cases[] = {
        {"band profile",
         [](ProfilesModel& r, auto&) { r.SetBand(true), r.SetBandLabel(std::string("40m")); },
         {"DeviceSampleRate", "OverrideCenterFrequency"},
         {"SetPoint"},
         {"40m"}},
        {"framed display, plain profile",
         [](ProfilesModel&, auto& c) { c.SetDisplayBandFrameEnabled(true); },
         {},
         {"OverrideCenterFrequency"},
         {""}},
        {"IF AGC on", [](ProfilesModel& r, auto&) { r.SetIFAGC(true); }, {"IfGr"}, {"DeviceAgcEnable"}, {}},
        {"IF gain 60", [](ProfilesModel& r, auto&) { r.SetIfGr(60); }, {"IfGr"}, {}, {}},
        {"IF gain 10", [](ProfilesModel& r, auto&) { r.SetIfGr(10); }, {"IfGr"}, {}, {}},
        {"attack 1001, threshold 21",
         [](ProfilesModel& r, auto&) { r.SetIfAgcAttack(1001), r.SetIfAgcDecayThreshold(21); },
         {"IfAgcAttack", "IfAgcDecayThreshold"},
         {"IfAgcDecay"},
         {}},
        {"step 0",
         [](ProfilesModel& r, auto&) { r.SetTuningStep(0); },
         {"TuningStep", "TuningStepEnabled", "TuningStepSnapEnabled"},
         {"WfmHighCutFrequency"},
         {}},
        {"one antenna",
         [](ProfilesModel&, auto& c) { c.SetHasMultipleAntennas(false); },
         {"SelectedAntenna"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        // Each case gets its own host, because settings already in place are not sent again and
        // would look like skipped ones after the first case.
        Host host;
        host.primary.SetDevices(host_.primary.Devices());
        host.primary.SetSelectedDeviceIndex(1);
        host.primary.SetHasMultipleAntennas(true);
        host.primary.SetStarted(true);
        ProfilesModel record = FullProfile();
        // The change may call setters on the receiver itself, so the log is cleared after it and
        // before the apply.
        c.change(record, host.primary);
        host.primary.setterCalls.clear();
        ProfilesViewModel model;
        model.SetModuleController(&host.moduleController);
        EXPECT_TRUE(model.SetParameters(record)) << c.what;
        const auto& calls = host.primary.setterCalls;
        for (const auto& name : c.absent) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), name), 0) << c.what << ": " << name;
        }
        for (const auto& name : c.present) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), name), 1) << c.what << ": " << name;
        }
        EXPECT_EQ(host.primary.bandRequests, c.bandRequests) << c.what;
        // Detaches the model from this turn's host before both go out of scope.
        model.SetModuleController(nullptr);
    }
}

TEST_F(ProfilesViewModelTest, DiversityFollowsTheDeviceSupport) {
    ProfilesModel record = FullProfile();
    record.SetDiversity(true);
    // Diversity is on before the apply and the profile asks for it, so finding it off afterwards
    // shows that missing device support overrides the profile and actively switches it off.
    host_.primary.SetDiversityEnabled(true);
    host_.primary.SetSupportsDiversity(false);
    Model().SetParameters(record);
    EXPECT_FALSE(host_.primary.DiversityEnabled());

    host_.primary.SetSupportsDiversity(true);
    host_.primary.setterCalls.clear();
    Model().SetParameters(record);
    EXPECT_TRUE(host_.primary.DiversityEnabled());
    // Diversity has to be sent ahead of the other device settings, the sample rate included.
    EXPECT_EQ(host_.primary.setterCalls.front(), "DiversityEnabled");
}

TEST_F(ProfilesViewModelTest, AVirtualReceiverProfileSplitsDeviceAndReceiverSettings) {
    controllers_test::StubRadioDeviceController vrx(DeviceIdentifier::Primary, VrxIdentifier::Zero);
    const std::string vrxName = vrx.DisplayName();
    // The profile's source text is the key of this lookup: the receiver is registered under its
    // display name and the record carries the same name.
    host_.moduleController.RegisterSource(vrxName, &vrx);
    ProfilesModel record = FullProfile();
    record.SetSource(vrxName);

    host_.primary.setterCalls.clear();
    EXPECT_TRUE(Model().SetParameters(record));
    // Both logs are compared in full, so a setting sent to the wrong receiver fails one of the two
    // lines.
    EXPECT_EQ(host_.primary.setterCalls, kDeviceCalls);
    EXPECT_EQ(vrx.setterCalls, kReceiverCalls);

    // The receiver has gone: everything goes to the device's main receiver.
    host_.moduleController.UnregisterSource(vrxName);
    // This host has no receiver registered under the profile's source name, and its main receiver
    // does not hold the profile's values yet, so both full lists can be expected. Without several
    // antennas SelectedAntenna would be missing.
    Host fresh;
    fresh.primary.SetStarted(true);
    fresh.primary.SetHasMultipleAntennas(true);
    fresh.primary.setterCalls.clear();
    ProfilesViewModel model;
    model.SetModuleController(&fresh.moduleController);
    EXPECT_TRUE(model.SetParameters(record));
    EXPECT_EQ(fresh.primary.setterCalls, Concat(kDeviceCalls, kReceiverCalls));
    model.SetModuleController(nullptr);
}

TEST_F(ProfilesViewModelTest, CaptureTakesTheSelectedEntryAndTheReceiversSettings) {
    host_.primary.SetDeviceCenterFrequency(100000000);
    host_.primary.SetDeviceTunedFrequency(100200000);
    host_.primary.SetDeviceSampleRate(2000000);
    host_.primary.SetAvailableAntennas({"A", "B"});
    host_.primary.SetSelectedAntenna(1);
    host_.primary.SetDemodulator(Demodulator::WFM);
    // An enabled band frame is what makes the captured profile a band profile, with the frame's
    // label as its band label.
    host_.primary.SetDisplayBandFrameEnabled(true);
    host_.primary.SetDisplayBandFrameLabel(std::string("FM"));
    host_.primary.setterCalls.clear();
    const auto record = Model().CollectHardwareInfo(PrimarySourceName);
    // Capturing must only read: a single setter call would change the receiver the user is
    // listening to.
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    EXPECT_EQ(record->DisplayName(), settings_json::Text("IQ File"));
    EXPECT_EQ(record->Id(), settings_json::Text("file"));
    EXPECT_EQ(record->Type(), DeviceType::IqDevice);
    EXPECT_EQ(record->Source(), settings_json::Text(PrimarySourceName));
    EXPECT_EQ(record->VFOFrequency(), 100200000u);
    // The antenna is stored by name as well: index 1 in the list A, B gives "B".
    EXPECT_EQ(record->AntennaName(), settings_json::Text("B"));
    EXPECT_EQ(record->Demodulator(), Demodulator::WFM);
    EXPECT_TRUE(record->Band());
    EXPECT_EQ(record->BandLabel(), settings_json::Text("FM"));
    // The captured record leads back to the entry it was taken from, which applying it later
    // depends on.
    EXPECT_EQ(Model().RequiredDeviceIndex(*record), 1);

    // Unknown source: a new record.
    EXPECT_EQ(*Model().CollectHardwareInfo("Secondary SP"), ProfilesModel());
}

TEST_F(ProfilesViewModelTest, SummaryTexts) {
    ProfilesModel band;
    band.SetId(std::string("file"));
    band.SetType(DeviceType::IqDevice);
    band.SetBand(true);
    band.SetBandLabel(std::string("40m"));
    band.SetVFOFrequency(7100000);
    band.SetDemodulator(Demodulator::LSB);
    band.SetFilterBandwidth(2700);
    band.SetAgcEnabled(true);
    band.SetAgcRefLevel(-30.0f);
    band.SetSquelchEnabled(true);
    band.SetSquelchThreshold(12.5f);
    // A band profile shows its label in place of the sample rate and centre lines. The C locale
    // keeps 7100000 free of group separators, so the whole text can be compared.
    EXPECT_EQ(ProfilesViewModel::GenerateSummary(&band, QLocale::c()).toStdString(),
              "Device Profile Summary\n\nDevice Id: file\nDevice Type: IqDevice\nSource: Primary SP\n"
              "Band Framed: 40m\nVFO Frequency: 7100000 Hz\n\nDemodulator: LSB\nFilter Bandwidth: 2700 Hz\n"
              "AGC Ref Level: -30 dB\nSquelch Threshold: 12.5 dBm\n");

    ProfilesModel plain;
    // The summary has no name for this type and prints the number 9 instead.
    plain.SetType(static_cast<DeviceType>(9));
    plain.SetSampleRate(2000000);
    plain.SetLOFrequency(100000000);
    plain.SetVFOFrequency(100200000);
    plain.SetMultipleAntennaSupport(true);
    plain.SetAntennaName(std::string("Antenna B"));
    plain.SetDiversity(true);
    plain.SetFilterBandwidth(200000);
    // AGC and squelch are off here, so their lines are missing, and so is the step line until a
    // step is set and enabled. The demodulator was never set and appears as AM, the default.
    EXPECT_EQ(ProfilesViewModel::GenerateSummary(&plain, QLocale::c()).toStdString(),
              "Device Profile Summary\n\nDevice Id: \nDevice Type: 9\nSource: Primary SP\nDiversity enabled\n"
              "Sample Rate: 2000000 Hz\nCenter Frequency: 100000000 Hz\nVFO Frequency: 100200000 Hz\n"
              "Antenna: Antenna B\n\nDemodulator: AM\nFilter Bandwidth: 200000 Hz\n");

    plain.SetTuningStep(12.5);
    plain.SetTuningStepEnabled(true);
    plain.SetTuningStepSnapEnabled(true);
    // German shows the locale at work: 12.5 becomes 12,5, while 200000 still gets no group
    // separators.
    const auto stepped = ProfilesViewModel::GenerateSummary(&plain, QLocale(QLocale::German)).toStdString();
    EXPECT_NE(stepped.find("Filter Bandwidth: 200000 Hz\nStep Size: 12,5 Hz (snapped)\n"), std::string::npos)
        << stepped;
    EXPECT_EQ(ProfilesViewModel::GenerateSummary(nullptr).toStdString(), "");
}

TEST_F(ProfilesViewModelTest, AStoppedDeviceIsStartedAndTheProfileAppliedOnceItRuns) {
    std::vector<int32_t> requests;
    host_.moduleController.OnRequestChangeDevice().Subscribe(
        [&](int32_t index) { requests.push_back(index); });
    host_.primary.SetStarted(false);
    host_.primary.SetSelectedDeviceIndex(0);
    std::vector<bool> outcomes;
    auto record = std::make_shared<ProfilesModel>(FullProfile());
    // The direct route refuses a stopped device. ApplyProfileSettings, called next, is the one
    // that asks for a start and waits.
    EXPECT_FALSE(Model().SetParameters(*record));

    host_.primary.setterCalls.clear();
    // True means only that the request was accepted. The callback tells later whether the profile
    // was applied, so the outcomes stay empty for now.
    EXPECT_TRUE(Model().ApplyProfileSettings(record, [&](bool applied) { outcomes.push_back(applied); }));
    EXPECT_EQ(requests, std::vector<int32_t>{1});
    EXPECT_TRUE(Model().ApplyPending());
    EXPECT_TRUE(outcomes.empty());

    // The host starts the profile's entry.
    host_.primary.SetSelectedDeviceIndex(1);
    // Selecting the right entry is not enough; the apply also waits until the device runs.
    EXPECT_TRUE(outcomes.empty());
    host_.primary.SetStarted(true);
    // Not inside the announcement: the start restores the receiver's state after it.
    EXPECT_TRUE(outcomes.empty());
    // Runs the apply that was queued when the start was announced. Exactly one outcome is then
    // expected, and nothing is left pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_FALSE(Model().ApplyPending());
    EXPECT_EQ(host_.primary.DeviceTunedFrequency(), 100200000u);

    // Another device running: nothing goes to it; the profile's entry never starts here.
    host_.primary.SetSelectedDeviceIndex(0);
    // A short wait for the part that is meant to run out, so the test does not sit through the
    // normal one.
    Model().SetApplyTimeoutMs(200);
    host_.primary.setterCalls.clear();
    outcomes.clear();
    EXPECT_TRUE(Model().ApplyProfileSettings(record, [&](bool applied) { outcomes.push_back(applied); }));
    // The running device is not the profile's, so receiver settings must not reach it; Demodulator
    // stands for them here.
    EXPECT_TRUE(host_.primary.setterCalls.empty() ||
                std::find(host_.primary.setterCalls.begin(), host_.primary.setterCalls.end(),
                          "Demodulator") == host_.primary.setterCalls.end());
    // The model's timeout needs a running event loop, so the condition processes events on every
    // check. The 30 seconds are only an upper limit for a slow machine.
    ASSERT_TRUE(veltrix::testing::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !outcomes.empty();
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // One report in total: the successful apply above added none, and the one that ran out added
    // its own, naming the profile.
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("\"Morning\" was not applied"), std::string::npos) << problems_[0];

    // A profile of a device that is not listed: nothing at all.
    record->SetDisplayName(std::string("Gone"));
    requests.clear();
    // With no matching entry there is nothing to wait for, so the refusal comes back at once and
    // no device change is requested.
    EXPECT_FALSE(Model().ApplyProfileSettings(record));
    EXPECT_TRUE(requests.empty());
}

TEST_F(ProfilesViewModelTest, AddingThenNamingSavesAndReloads) {
    StoreProfiles({FullProfile()});
    EXPECT_EQ(Model().Profiles().size(), 1u);
    // Captures the selected device as a new last entry, selects it and opens the name edit with an
    // empty field. The profile counts as new until the edit ends with a usable name.
    Model().AddProfile();
    EXPECT_EQ(Model().SelectedProfileIndex(), 1);
    EXPECT_TRUE(Model().NameEditEnabled());
    EXPECT_EQ(Model().NameField(), "");
    EXPECT_NE(Model().ProfileSummary().indexOf("Device Id: file"), -1);
    Model().SetNameField("Evening");
    Model().EndNameEdit("Evening");
    EXPECT_FALSE(Model().NameEditEnabled());
    ASSERT_EQ(Model().Profiles().size(), 2u);
    EXPECT_EQ(Model().SelectedProfileIndex(), 1);
    EXPECT_EQ(Model().ProfileNames(), (QStringList{"Morning", "Evening"}));
    // Ending the edit with a valid name is what writes the file; no separate save is called.
    EXPECT_NE(ReadAll(File()).find("\"Evening\""), std::string::npos);
    // The selection is kept in the host's settings under this key, apart from profiles.json.
    EXPECT_EQ(host_.moduleController.Get("Profiles.LastSelectedIndex", int32_t{0}), 1);
    EXPECT_EQ(host_.moduleController.GetModuleByName("Profiles"), &Model());
}

// The fault mended: ending a rename with an empty or taken name deleted the profile.
TEST_F(ProfilesViewModelTest, AnEmptyOrTakenNameRevertsARenameAndDropsOnlyANewProfile) {
    ProfilesModel second = FullProfile();
    second.SetName(std::string("Evening"));
    StoreProfiles({FullProfile(), second});
    const std::string before = ReadAll(File());

    const char* const slips[] = {"", "Evening"};
    for (const char* slip : slips) {
        // Selected afresh in each turn, because adding and dropping a profile further down moves
        // the selection.
        Model().SetSelectedProfileIndex(0);
        Model().BeginNameEdit();
        Model().SetNameField(slip);
        Model().EndNameEdit(slip);
        EXPECT_FALSE(Model().NameEditEnabled());
        EXPECT_EQ(Model().ProfileNames(), (QStringList{"Morning", "Evening"})) << slip;
        // Comparing bytes shows that the reverted rename left the file exactly as it was, not
        // merely with the same names.
        EXPECT_EQ(ReadAll(File()), before) << slip;

        // The same slip on a profile just added has no earlier name to return to, so the whole
        // entry goes and the list is back to two.
        Model().AddProfile();
        Model().EndNameEdit(slip);
        EXPECT_EQ(Model().ProfileNames(), (QStringList{"Morning", "Evening"})) << slip;
        EXPECT_EQ(ReadAll(File()), before) << slip;
    }
    // A rejected name is handled quietly and is not reported as a problem.
    EXPECT_TRUE(problems_.empty());
}

TEST_F(ProfilesViewModelTest, ACaptureDroppedForWantOfANameTakesItsSummaryWithIt) {
    Model().AddProfile();
    ASSERT_NE(Model().ProfileSummary().indexOf("Device Profile Summary"), -1);
    Model().EndNameEdit("");
    EXPECT_TRUE(Model().ProfileNames().isEmpty());
    EXPECT_FALSE(Model().ProfileSelected());
    EXPECT_EQ(Model().ProfileSummary(), "");
    EXPECT_EQ(Model().NameField(), "");

    // Deleting the only stored profile leaves nothing described either.
    StoreProfiles({FullProfile()});
    // The present model loaded its list before the file was written, so it is discarded and the
    // next Model() reads the stored profile.
    model_.reset();
    Model().SetSelectedProfileIndex(0);
    ASSERT_NE(Model().ProfileSummary(), "");
    Model().DeleteProfile();
    EXPECT_EQ(Model().ProfileSummary(), "");
    EXPECT_EQ(Model().NameField(), "");
}

TEST_F(ProfilesViewModelTest, AProfileOfARecordingStartsItsOwnFileAndAsksOnlyWhenTheFileIsGone) {
    const auto recording = dir_.Path() / "Veltrix_IQ_20250301_100000_100000000HZ.wav";
    std::ofstream(recording) << "RIFF";
    // The listed entry holds another recording than the profile does, so the test can tell which
    // of the two paths is handed to the receiver.
    AvailableDeviceModel file = Entry("IQ File", "other.wav", 1);
    file.SetType(std::string("FILE"));
    host_.primary.SetDevices({Entry("RSP", "rsp-1", 1), file});
    // Applying to a stopped device takes the route that starts it, and the recording has to be
    // preset for that start.
    host_.primary.SetStarted(false);
    ProfilesModel profile = FullProfile();
    profile.SetId(recording.string());
    StoreProfiles({profile});
    Model().SetSelectedProfileIndex(0);
    Model().ApplyProfile();
    EXPECT_EQ(host_.primary.presetFiles, std::vector<std::string>{recording.string()});

    std::filesystem::remove(recording);
    Model().ApplyProfile();
    // The list still holds only the first apply's path: a missing recording is not preset.
    EXPECT_EQ(host_.primary.presetFiles.size(), 1u) << "a file that is gone is asked for";

    // A hardware profile names no file.
    ProfilesModel rsp = FullProfile();
    rsp.SetDisplayName(std::string("RSP"));
    // The id is a path that exists, so an existing path alone must not turn a hardware profile
    // into one that presets a file.
    rsp.SetId(dir_.Path().string());
    EXPECT_TRUE(Model().ApplyProfileSettings(std::make_shared<ProfilesModel>(rsp)));
    EXPECT_EQ(host_.primary.presetFiles.size(), 1u);
}

TEST_F(ProfilesViewModelTest, DeletingKeepsTheRowOrTakesTheLastAndSaves) {
    ProfilesModel a = FullProfile(), b = FullProfile(), c = FullProfile();
    a.SetName(std::string("a"));
    b.SetName(std::string("b"));
    c.SetName(std::string("c"));
    StoreProfiles({a, b, c});
    Model().SetSelectedProfileIndex(2);
    Model().DeleteProfile();
    // Removing the last row, index 2 of three, moves the selection to the new last row, 1, and the
    // name field follows it to "b".
    EXPECT_EQ(Model().SelectedProfileIndex(), 1);
    EXPECT_EQ(Model().NameField(), "b");
    Model().SetSelectedProfileIndex(0);
    Model().DeleteProfile();
    // Deleting row 0 of a and b leaves b, which has moved up to row 0.
    EXPECT_EQ(Model().ProfileNames(), QStringList{"b"});
    EXPECT_EQ(JsonProfileModel::FromJson(ReadAll(File()))->StoredProfiles.size(), 1u);
    Model().DeleteProfile();
    // An empty list has no selection, shown as -1.
    EXPECT_EQ(Model().SelectedProfileIndex(), -1);
    EXPECT_FALSE(Model().ProfileSelected());
}

TEST_F(ProfilesViewModelTest, AnUnreadableFileIsKeptAsideAndTheNextAddWritesAFileOthersRead) {
    // The comma after the only entry breaks the reading rules, although everything before it could
    // be read.
    const std::string damaged = R"({"Version": 7, "StoredProfiles": [{"Name": "x"},]})";
    WriteFile(damaged);
    EXPECT_TRUE(Model().Profiles().empty());
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("could not be read"), std::string::npos) << problems_[0];
    std::vector<std::filesystem::path> aside;
    // The name set aside contains a date the test cannot know, so the folder is searched by the
    // fixed beginning of the name.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (entry.path().filename().string().rfind("profiles.json.unreadable-", 0) == 0) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    // The report has to name the file that was kept, or the user could not find the old profiles.
    EXPECT_NE(problems_[0].find(aside[0].filename().string()), std::string::npos);
    EXPECT_EQ(ReadAll(aside[0]), damaged);
    EXPECT_FALSE(std::filesystem::exists(File()));

    Model().AddProfile();
    Model().EndNameEdit("Morning");
    // A reader outside the C++ code checks the new file, so an error shared by writer and reader
    // cannot pass. It needs python3 on the machine, and the script gets the file and the name it
    // should find.
    const auto python = veltrix::testing::RunProgram(
        "python3",
        {(std::filesystem::path(VELTRIX_MODULE_TESTS) / "check_profiles_json.py").string(), File().string(),
         "Morning"},
        std::chrono::minutes(1));
    // The exit code means something only if the program ended within its minute.
    ASSERT_TRUE(python.finished);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    // Saving the new list must not touch the copy kept aside.
    EXPECT_EQ(ReadAll(aside[0]), damaged);
}

TEST_F(ProfilesViewModelTest, AFailedSaveIsReportedAndKeepsTheListAndTheOldFile) {
    StoreProfiles({FullProfile()});
    const std::string before = ReadAll(File());
    Model().SetSelectedProfileIndex(0);
    Model().BeginNameEdit();
    Model().SetNameField("Night");

    // Write permission is taken from the folder, not from the file, so no new file can be created
    // in it and none replaced. Read and execute stay for everyone, so the ordinary user can still
    // reach the file.
    std::filesystem::permissions(
        dir_.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Root writes into any folder: the save runs as an ordinary user for the moment.
    const bool dropped = ::geteuid() == 0 && ::seteuid(65534) == 0;
    Model().EndNameEdit("Night");
    if (dropped) {
        // The user has to be restored before the next line, since only the folder's owner or root
        // may change its permissions. This works because seteuid leaves the real user id as it
        // was.
        ASSERT_EQ(::seteuid(0), 0);
    }
    // Gives write permission back, which removing the temporary folder's contents needs.
    std::filesystem::permissions(dir_.Path(), std::filesystem::perms::owner_all);

    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("could not be saved"), std::string::npos) << problems_[0];
    // The new name stays in the list although the save failed, while the file keeps its old bytes,
    // so memory and disk differ from here on.
    EXPECT_EQ(Model().ProfileNames(), QStringList{"Night"});
    EXPECT_EQ(ReadAll(File()), before);
}

}  // namespace profiles_view_model_test
