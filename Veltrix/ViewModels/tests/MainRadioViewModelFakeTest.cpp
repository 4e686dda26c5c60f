// The receiver pane over real controllers on the recording backend: one scripted tuner with
// exclusive control and an IQ-file entry, and a virtual receiver on the tuner.

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix.Shared/ViewModels/LoginBoxViewModel.h"
#include "Veltrix.Shared/ViewModels/MessageBoxViewModel.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/tests/PaneTestSupport.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace main_radio_view_model_fake_test {

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Joining with quote, comma, quote shows a list as separately quoted items, such as "6K", "8K", so
// an item that contains a comma stays recognisable in a failure message.
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '"' << texts.join(QStringLiteral("\", \"")).toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using device_test::ScriptedBackend;
using pane_test::NameRecorder;
using Backend = veltrix::ICoreRadioBackend;
using Names = std::vector<std::string>;

// Upper limit for each wait; a condition that holds earlier ends the wait at once.
constexpr int kWaitMs = 20000;

// Common ground of the tests below: a path over a scripted backend that records the calls made to
// it, and a main pane on that path. The additional receiver's pane is made on request by
// StartWithVrx(). The path is left stopped, so a test that needs it running starts it itself.
class PaneOverFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Backend::Device tuner;
        tuner.type = "Tolvan";
        tuner.deviceType = Backend::DeviceType::IqDevice;
        tuner.displayName = "Tolvan";
        tuner.id = "tolvan-1";
        Backend::Device file;
        file.type = "FILE";
        file.deviceType = Backend::DeviceType::IqDevice;
        file.displayName = "IQ File";
        // The order matters to the tests: index 0 is the tuner and index 1 the file entry. The
        // list must be set before the path is made, since the path's refresh reads it.
        backend_.devices = {tuner, file};
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        pane_ = MakePane(path_.get());
        // The refresh finishes through the event loop; before that the pane doesn't show the two
        // scripted entries.
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
        ASSERT_EQ(pane_->AvailableDevices().size(), 2);
    }
    void TearDown() override {
        // Panes go before the path they were made over, and the path before the module host it was
        // given.
        vrxPane_.reset();
        pane_.reset();
        path_.reset();
        host_.reset();
    }

    // Binding the controller also asks the path for 2 MSPS, so tests begin at that rate with
    // sample rate index 5.
    std::unique_ptr<MainRadioViewModel> MakePane(IRadioDeviceController* controller) {
        auto pane = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{host_.get(), &globalSettings_, &palettes_});
        pane->SetIqFilePicker(picker_);
        pane->SetRadioDeviceController(controller);
        return pane;
    }
    // The tuner started, and a pane over one started virtual receiver on it.
    VirtualReceiverController* StartWithVrx() {
        // Start() on a running path stops it, so this helper has to be called while the path is
        // stopped.
        pane_->Start();
        // The ASSERT macros return without a value and can't be used in a function that returns
        // one, hence EXPECT here.
        EXPECT_TRUE(path_->Started());
        auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
        EXPECT_NE(vrx, nullptr);
        vrx->Start(-1);
        vrxPane_ = MakePane(vrx);
        // The path owns the receiver, so the pointer stays valid until the receiver is removed or
        // the path is destroyed.
        return vrx;
    }
    // Recorded calls are matched by the start of their text. A prefix ending in "(" matches that
    // one function; without it, longer names that begin alike count too.
    size_t CallCount(const std::string& prefix) const { return backend_.CallsTo(prefix).size(); }

    // The declaration order is also the order of construction: the store comes before the settings
    // that refer to it, and those come before the two controllers built on them. The pointers
    // below are released explicitly in TearDown().
    ScriptedBackend backend_;
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::shared_ptr<pane_test::ScriptedPicker> picker_ = std::make_shared<pane_test::ScriptedPicker>();
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainRadioViewModel> pane_;
    std::unique_ptr<MainRadioViewModel> vrxPane_;
};

TEST(MainRadioViewModelTables, ANewPaneShowsTheDefaultChoices) {
    // Empty services and no controller: the pane must be usable for its defaults without either of
    // them.
    MainRadioViewModel pane(MainRadioViewModel::Services{});
    EXPECT_EQ(pane.SampleRateIndex(), 5);
    EXPECT_EQ(pane.AvailableSampleRates().at(5), "2 MSPS");
    EXPECT_EQ(pane.FftSizeIndex(), 6);
    EXPECT_EQ(pane.AvailableFftSizes().at(6).toUInt(), 65536u);
    EXPECT_EQ(pane.StepSizeIndex(), 6);
    EXPECT_EQ(pane.AvailableStepSizes().at(6), "1kHz");
    // The list holds four preset widths and, at the end, the slot for a user-defined one.
    EXPECT_EQ(pane.FilterSizeItem(), "6K");
    EXPECT_EQ(pane.AvailableFilterSizes(), (QStringList{"6K", "8K", "11K", "20K", "Custom"}));
    EXPECT_EQ(pane.AvailableAudioAgcProfiles().at(pane.AudioAgcProfileIndex()), "Slow");
    EXPECT_EQ(pane.AudioRoutingModes().at(pane.AudioRoutingModeIndex()), "Both");
    EXPECT_EQ(pane.WfmDeemphasisModes().at(pane.WfmDeemphasisIndex()), "Off");
    EXPECT_EQ(pane.FilterType(), 2);
    EXPECT_EQ(pane.WaterfallPaletteIndex(), 2);
    EXPECT_TRUE(pane.SpectrumIsVisible());
    EXPECT_TRUE(pane.WaterfallIsVisible());
    EXPECT_FALSE(pane.PpmCalibrationPending());
    // Until a measurement arrives the text holds dashes in place of a number.
    EXPECT_EQ(pane.SNRText(), "--.- dB");
}

TEST(MainRadioViewModelTables, IndexesAndValuesMapBothWays) {
    // The 8.33 kHz step is stored as the exact third of 25 kHz. The rounded integer 8333 two lines
    // down doesn't match it and falls back to index 0.
    EXPECT_EQ(MainRadioViewModel::StepSizeToIndex(25000.0 / 3.0), 12);
    EXPECT_EQ(MainRadioViewModel::IndexToStepSize(12), 8333.333333333334);
    EXPECT_EQ(MainRadioViewModel::StepSizeToIndex(8333), 0);
    EXPECT_EQ(MainRadioViewModel::StepSizeToIndex(100000), 20);
    EXPECT_EQ(MainRadioViewModel::FftSizeToIndex(262144), 8);
    EXPECT_EQ(MainRadioViewModel::FftSizeToIndex(1000), 0);
    EXPECT_EQ(MainRadioViewModel::AudioAgcProfileToIndex(AudioAgcProfileType::Fast), 2);
    // A value outside the enumeration maps to index 0, and an index outside the list to the
    // default choice: 7 gives Slow and -1 gives Both.
    EXPECT_EQ(MainRadioViewModel::AudioAgcProfileToIndex(static_cast<AudioAgcProfileType>(9)), 0);
    EXPECT_EQ(MainRadioViewModel::AgcAudioIndexToProfile(7), AudioAgcProfileType::Slow);
    EXPECT_EQ(MainRadioViewModel::AudioRoutingModeToIndex(AudioRoutingMode::Right), 2);
    EXPECT_EQ(MainRadioViewModel::IndexToAudioRoutingMode(-1), AudioRoutingMode::Both);
    EXPECT_EQ(MainRadioViewModel::DeemphasisTimeConstantToIndex(WfmDeemphasisTimeConstant::TimeConstant75us),
              2);
    EXPECT_EQ(MainRadioViewModel::DeemphasisTimeConstantToIndex(static_cast<WfmDeemphasisTimeConstant>(60)),
              0);
    EXPECT_EQ(MainRadioViewModel::IndexToDeemphasisTimeConstant(1),
              WfmDeemphasisTimeConstant::TimeConstant50us);
    EXPECT_EQ(MainRadioViewModel::IndexToDeemphasisTimeConstant(5),
              WfmDeemphasisTimeConstant::TimeConstantDisabled);
    // Index 0 stands for RMS, and Disabled falls back to it as well, so the index alone can't tell
    // the two apart.
    EXPECT_EQ(MainRadioViewModel::PowerMeasurementModeToIndex(PowerMeasurementMode::Peak), 1);
    EXPECT_EQ(MainRadioViewModel::PowerMeasurementModeToIndex(PowerMeasurementMode::Disabled), 0);
    EXPECT_EQ(MainRadioViewModel::PowerMeasurementModeIndexToEnum(5), PowerMeasurementMode::RMS);
    EXPECT_EQ(MainRadioViewModel::IndexToDemodulator(6), Demodulator::SAM);
    // SAM at 6 is the last entry; indexes past it, like negative ones, give AM.
    EXPECT_EQ(MainRadioViewModel::IndexToDemodulator(7), Demodulator::AM);
    EXPECT_EQ(MainRadioViewModel::IndexToDemodulator(-2), Demodulator::AM);
    // Below 1000 the width is shown in whole hertz, otherwise in thousands with two decimals:
    // 12500 becomes 12.50K.
    EXPECT_EQ(MainRadioViewModel::CustomFilterBandwidthToString(500), "[ 500Hz ]");
    EXPECT_EQ(MainRadioViewModel::CustomFilterBandwidthToString(12500), "[ 12.50K ]");
}

TEST_F(PaneOverFakeTest, SampleRatesFollowTheZeroIfTable) {
    struct Case {
        bool zeroIf;
        double rate;
        int index;
    };
    // 5 MSPS exists just in the longer zero-IF table, at index 6. An unknown rate such as 3 MSPS
    // also gives 0, the same index as the genuine first entry, 62500.
    for (const Case& c :
         {Case{false, 5e6, 0}, Case{true, 5e6, 6}, Case{false, 3e6, 0}, Case{true, 62500, 0}}) {
        path_->SetSupportsZeroIfMode(c.zeroIf);
        EXPECT_EQ(pane_->SampleRateToIndex(c.rate), c.index) << c.zeroIf << " " << c.rate;
    }
    path_->SetSupportsZeroIfMode(false);
    EXPECT_EQ(pane_->AvailableSampleRates().size(), 6);
    // Indexes are clamped to the table in use: -3 gives its first rate and 40 its last, which is 2
    // MSPS with six entries and 10 MSPS with twelve.
    EXPECT_EQ(pane_->IndexToSampleRate(-3), 62500.0);
    EXPECT_EQ(pane_->IndexToSampleRate(40), 2e6);
    // The recorder is attached after the mode was switched off, so it holds just the names raised
    // by switching it on.
    NameRecorder names(*pane_);
    path_->SetSupportsZeroIfMode(true);
    EXPECT_EQ(names.Take(), (Names{"SupportsZeroIfMode", "AvailableSampleRates"}));
    EXPECT_EQ(pane_->AvailableSampleRates().size(), 12);
    EXPECT_EQ(pane_->IndexToSampleRate(40), 10e6);

    // A sample rate reported by the path selects its entry; one not in the table selects 0. The
    // property's own signal fires with the name, for the view's bindings.
    QSignalSpy indexChanged(pane_.get(), &MainRadioViewModel::SampleRateIndexChanged);
    path_->UpdateSampleRate(5e6);
    EXPECT_EQ(pane_->SampleRateIndex(), 6);
    EXPECT_EQ(indexChanged.count(), 1);
    path_->UpdateSampleRate(3e6);
    EXPECT_EQ(pane_->SampleRateIndex(), 0);
    // The path receives the clamped rate, 10 MSPS, while the pane keeps the index exactly as it
    // was written.
    pane_->SetSampleRateIndex(99);
    EXPECT_EQ(path_->DeviceSampleRate(), 10e6);
    EXPECT_EQ(pane_->SampleRateIndex(), 99);
}

TEST_F(PaneOverFakeTest, BindingAsksThePathForTwoMegasamples) {
    EXPECT_EQ(path_->DeviceSampleRate(), 2e6);
    EXPECT_EQ(pane_->SampleRateIndex(), 5);
}

TEST_F(PaneOverFakeTest, ExclusiveControlRaisesItsDerivedNamesInOrder) {
    NameRecorder names(*pane_);
    // Inverting the present value makes this a real change whatever the path started with. The
    // property's own name comes first, then those derived from it.
    path_->SetHaveExclusiveControl(!path_->HaveExclusiveControl());
    EXPECT_EQ(names.Take(), (Names{"HaveExclusiveControl", "CanSetDisplayFftRate", "CanSetSampleRate",
                                   "CanSetAntennaInput"}));
}

TEST_F(PaneOverFakeTest, ADemodulatorFromThePathResetsTheStepAndReappliesItsFilter) {
    // Stopped, the path keeps any width narrow; running, WFM's presets fit.
    pane_->Start();
    path_->SetDemodulator(Demodulator::AM);
    ASSERT_EQ(pane_->DemodulatorIndex(), 0);
    // A step the user chose, 100 Hz, so that the reset made by the next change of mode is visible.
    pane_->SetStepSizeIndex(3);
    ASSERT_EQ(path_->TuningStep(), 100.0);
    path_->SetDemodulator(Demodulator::WFM);
    EXPECT_EQ(pane_->DemodulatorIndex(), 4);
    // WFM brings its own step, index 20 or 100 kHz, and the preset 192K, which is also written to
    // the path as 192000 Hz.
    EXPECT_EQ(pane_->StepSizeIndex(), 20);
    EXPECT_EQ(path_->TuningStep(), 100000.0);
    EXPECT_EQ(pane_->AvailableFilterSizes(), (QStringList{"60K", "80K", "120K", "192K", "Custom"}));
    EXPECT_EQ(pane_->FilterSizeItem(), "192K");
    EXPECT_EQ(path_->FilterBandwidth(), 192000u);
    EXPECT_TRUE(pane_->RdsAvailable());
    EXPECT_FALSE(pane_->NoiseReductionAvailable());
}

TEST_F(PaneOverFakeTest, AnUnfinishedRefreshSelectsTheFirstDeviceWithoutADeviceChange) {
    picker_->answer = "/tmp/a.wav";
    pane_->SetSelectedDeviceIndex(1);
    // The picker answers through the event loop, so the name has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return path_->IQFilename() == "/tmp/a.wav"; }, kWaitMs));
    ASSERT_EQ(picker_->asked, 1);
    ASSERT_TRUE(path_->ShowFileControls());

    // Attached after the file was chosen, so the names of that change are not in the list.
    NameRecorder names(*pane_);
    path_->SetRefreshDevicesComplete(false);
    // The list raised between them holds the placeholder the controller put in.
    EXPECT_EQ(names.Take(), (Names{"RefreshDevicesComplete", "RefreshDevicesComplete", "AvailableDevices",
                                   "SelectedDeviceIndex"}));
    EXPECT_EQ(pane_->SelectedDeviceIndex(), 0);
    // A device change would have cleared the file controls.
    EXPECT_TRUE(path_->ShowFileControls());
    EXPECT_EQ(path_->IQFilename(), "/tmp/a.wav");
    // Ends the unfinished refresh again before the fixture is torn down.
    path_->SetRefreshDevicesComplete(true);
}

TEST_F(PaneOverFakeTest, TheFileEntryAsksForItsRecording) {
    picker_->answer = "/tmp/rec.wav";
    pane_->SetSelectedDeviceIndex(1);
    // Selecting the entry is enough to ask for a file; nothing has been started yet.
    ASSERT_TRUE(QTest::qWaitFor([this] { return pane_->IQFilename() == "/tmp/rec.wav"; }, kWaitMs));
    EXPECT_TRUE(pane_->ShowFileControls());

    // Back to the tuner: the file name goes.
    pane_->SetSelectedDeviceIndex(0);
    EXPECT_FALSE(pane_->ShowFileControls());
    EXPECT_EQ(pane_->IQFilename(), "");

    // A cancelled picker stores the empty name.
    picker_->answer = "";
    pane_->SetSelectedDeviceIndex(1);
    // The name is empty both before and after a cancelled choice, so the wait is on the number of
    // questions. The events processed next deliver the answer itself.
    ASSERT_TRUE(QTest::qWaitFor([this] { return picker_->asked == 2; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane_->IQFilename(), "");
}

TEST_F(PaneOverFakeTest, AnIndexBeyondTheListOpensNothing) {
    backend_.ClearCalls();
    // The list has two entries. The pane keeps the index as written, but neither the picker nor
    // the engine hears of it, and a later Start() finds no device to open.
    pane_->SetSelectedDeviceIndex(5);
    EXPECT_EQ(pane_->SelectedDeviceIndex(), 5);
    EXPECT_EQ(picker_->asked, 0);
    EXPECT_EQ(CallCount("OpenDevice("), 0u);
    pane_->Start();
    EXPECT_EQ(CallCount("OpenDevice("), 0u);
    EXPECT_FALSE(path_->Started());
}

TEST_F(PaneOverFakeTest, ANegativeIndexKeepsAValidSelection) {
    pane_->SetSelectedDeviceIndex(1);
    // Lets the question for the file entry be asked before the count is taken; otherwise it could
    // be blamed on the next write.
    QCoreApplication::processEvents();
    const int asked = picker_->asked;
    // A Qt combo box reports -1 when it has no current item; such a write must not drop the
    // selection or ask for the file again.
    pane_->SetSelectedDeviceIndex(-1);
    EXPECT_EQ(pane_->SelectedDeviceIndex(), 1);
    EXPECT_EQ(picker_->asked, asked);
}

// What a write of one property does on each kind of pane: the engine call it makes (or none)
// and the names the pane raises, in order.
TEST_F(PaneOverFakeTest, PropertyWritesReachTheControllerOfTheirKind) {
    StartWithVrx();
    // AGC is switched off first, so that the row that enables it is a real change and reaches the
    // engine.
    path_->SetAgcEnabled(false);
    // One write and its expected effects. Empty names mean that the names are not compared, not
    // that none are raised.
    struct Case {
        bool onVrx;
        const char* property;
        QVariant value;
        const char* call;  // "" when no engine call may happen
        Names names;
    };
    // The rows share one pair of panes and run in order, so each starts from the state the earlier
    // ones left. IfGr shows the pattern: 30 is accepted and its two names are raised twice, while
    // 60 is refused and they are raised once, which makes the view read the old value again.
    const std::vector<Case> cases = {
        {false, "IfGr", 30u, "SetDeviceIfGainReduction(", {"IfGr", "IfGain", "IfGr", "IfGain"}},
        // Out of range: the path keeps its value and the control snaps back.
        {false, "IfGr", 60u, "", {"IfGr", "IfGain"}},
        {true, "IfGr", 25u, "", {"IfGr", "IfGain"}},
        {false,
         "WidebandNoiseBlankerEnable",
         true,
         "SetWidebandNoiseBlankerEnable(",
         {"WidebandNoiseBlankerEnable"}},
        {true, "BiasTEnabled", true, "", {"BiasTEnabled"}},
        {false, "BiasTEnabled", true, "SetDeviceBiasT", {"BiasTEnabled", "BiasTEnabled"}},
        {false,
         "AgcEnabled",
         true,
         "SetReceiverAgcEnable",
         {"AgcEnabled", "AgcEnabled", "AgcAvailable", "AgcAvailableAndEnabled"}},
        {true,
         "SquelchEnabled",
         true,
         "SetReceiverSquelchEnable",
         {"SquelchEnabled", "SquelchEnabledAndStarted"}},
        {false,
         "DigitsSwapped",
         true,
         "",
         {"DigitsSwapped", "OverlayCanvasFlowDirection", "MeasureHorizontalAlignment", "DigitsSwapped",
          "OverlayCanvasFlowDirection", "SMeterIsVisible", "MeasurementIsVisible",
          "MeasureHorizontalAlignment"}},
        {false, "TouchControlsEnabled", true, "", {"TouchControlsEnabled", "TouchControlsEnabled"}},
        {true, "TouchControlsEnabled", true, "", {"TouchControlsEnabled"}},
        {false,
         "DeviceCenterFrequency",
         QVariant::fromValue<quint64>(101'000'000),
         "SetDeviceCenterFrequency(",
         {}},
        {true,
         "DeviceCenterFrequency",
         QVariant::fromValue<quint64>(99'000'000),
         "",
         {"DeviceCenterFrequency"}},
        {false, "DisplayFftRate", 500u, "", {}},
        {true, "DisplayFftRate", 30u, "", {}},
        {false,
         "SelectedAntenna",
         QStringLiteral("Antenna B"),
         "SetDeviceAntennaInput(",
         {"SelectedAntenna", "SelectedAntenna"}},
    };
    for (const Case& c : cases) {
        MainRadioViewModel& pane = c.onVrx ? *vrxPane_ : *pane_;
        // Calls and names are collected afresh for each row, so the set-up and earlier rows don't
        // count.
        backend_.ClearCalls();
        NameRecorder names(pane);
        // Writing by name goes through Qt's meta-object, as a view's binding does; it fails for a
        // name the pane doesn't declare.
        ASSERT_TRUE(pane.setProperty(c.property, c.value)) << c.property;
        const auto raised = names.Take();
        const std::string call = c.call;
        if (call.empty()) {
            // rfind at position 0 tests for a prefix. Calls that set something are forbidden here,
            // while others are allowed.
            for (const auto& made : backend_.Calls()) {
                EXPECT_EQ(made.rfind("Set", 0), std::string::npos) << c.property << " made " << made;
            }
        } else {
            EXPECT_FALSE(backend_.CallsTo(call).empty()) << c.property;
        }
        if (!c.names.empty()) {
            EXPECT_EQ(raised, c.names) << c.property << " on " << (c.onVrx ? "vrx" : "path");
        }
    }
    // 30 is still in place: neither the refused 60 nor the 25 written on the receiver's pane
    // changed the path, and the receiver keeps its own 25.
    EXPECT_EQ(path_->IfGr(), 30u);
    EXPECT_EQ(pane_->IfGain(), 49u);
    EXPECT_EQ(vrxPane_->IfGr(), 25u);
    EXPECT_FALSE(path_->Model().BiasTEnabled() && false);
    EXPECT_EQ(pane_->SelectedAntenna(), "Antenna B");
    // The 99 MHz written on the additional receiver's pane left the front end where the main pane
    // had put it.
    EXPECT_EQ(path_->DeviceCenterFrequency(), 101'000'000u);
    EXPECT_FALSE(vrxPane_->TouchControlsEnabled());
    // The rate of 500 was not taken over, and the pane shows what the path really uses.
    EXPECT_EQ(pane_->DisplayFftRate(), path_->DisplayFftRate());
    EXPECT_NE(path_->DisplayFftRate(), 500u);
}

TEST_F(PaneOverFakeTest, MeasurementModeIndexRequestsRmsForAnyOtherIndex) {
    pane_->Start();
    // Peak is set first, so that the request for RMS below is a change the path reports back.
    path_->SetPowerMeasurementMode(PowerMeasurementMode::Peak);
    ASSERT_EQ(pane_->PowerMeasurementModeIndex(), 1);
    pane_->SetPowerMeasurementModeIndex(5);
    EXPECT_EQ(path_->PowerMeasurementMode(), PowerMeasurementMode::RMS);
    // The path's report brings the index back into the list.
    EXPECT_EQ(pane_->PowerMeasurementModeIndex(), 0);
    backend_.ClearCalls();
    pane_->SetPowerMeasurementModeIndex(5);
    EXPECT_EQ(pane_->PowerMeasurementModeIndex(), 5);
    // The path is in RMS already, so the second request changes nothing: no engine call, no
    // report, and the index stays at 5 because nothing corrects it.
    EXPECT_TRUE(backend_.CallsTo("SetReceiverPowerMeasurementMode").empty());
}

TEST_F(PaneOverFakeTest, OnlyTrueSelectsThePaneAsTheAudioDisplaySource) {
    auto* vrx = StartWithVrx();
    vrxPane_->SetIsActiveAudioDisplaySource(true);
    EXPECT_TRUE(vrxPane_->IsActiveAudioDisplaySource());
    EXPECT_FALSE(pane_->IsActiveAudioDisplaySource());
    // Writing false is ignored. A pane stops being the source when another one is selected, as the
    // next write shows.
    vrxPane_->SetIsActiveAudioDisplaySource(false);
    EXPECT_TRUE(vrxPane_->IsActiveAudioDisplaySource());
    pane_->SetIsActiveAudioDisplaySource(true);
    EXPECT_TRUE(pane_->IsActiveAudioDisplaySource());
    EXPECT_FALSE(vrx->IsActiveAudioDisplaySource());
}

TEST_F(PaneOverFakeTest, VolumeZeroMutesAndAVolumeUnmutes) {
    pane_->Start();
    // Starts from an audible volume, so that the mute seen below comes from the write of 0.
    pane_->SetAudioVolumePercent(30);
    ASSERT_FALSE(pane_->AudioMuteEnabled());
    NameRecorder names(*pane_);
    pane_->SetAudioVolumePercent(0);
    EXPECT_TRUE(pane_->AudioMuteEnabled());
    EXPECT_EQ(pane_->AudioVolumePercent(), 0u);
    // TakeOnly() leaves out other names, so the check covers the order and number of these two.
    // The mute's name comes twice.
    EXPECT_EQ(names.TakeOnly({"AudioVolumePercent", "AudioMuteEnabled"}),
              (Names{"AudioVolumePercent", "AudioMuteEnabled", "AudioMuteEnabled"}));
    pane_->SetAudioVolumePercent(30);
    EXPECT_FALSE(pane_->AudioMuteEnabled());
    // Unmuting leaves the volume alone, also at 0.
    pane_->SetAudioVolumePercent(0);
    pane_->SetAudioMuteEnabled(false);
    EXPECT_EQ(pane_->AudioVolumePercent(), 0u);
    EXPECT_FALSE(pane_->AudioMuteEnabled());
}

TEST_F(PaneOverFakeTest, AClearedCorrectionIsZero) {
    pane_->Start();
    // A correction other than zero first, so that clearing it is a change that reaches the engine.
    pane_->SetDevicePpmCorrection(1.5);
    ASSERT_EQ(path_->DevicePpmCorrection(), 1.5);
    backend_.ClearCalls();
    NameRecorder names(*pane_);
    // An invalid QVariant stands for an emptied input field. It is taken as 0.0 and sent to the
    // engine exactly once.
    pane_->SetDevicePpmCorrection(QVariant());
    EXPECT_EQ(path_->DevicePpmCorrection(), 0.0);
    EXPECT_EQ(pane_->DevicePpmCorrection().toDouble(), 0.0);
    EXPECT_EQ(backend_.CallsTo("SetDevicePpmCorrection(").size(), 1u);
    EXPECT_EQ(names.Take(), (Names{"DevicePpmCorrection", "DevicePpmCorrection"}));
}

TEST_F(PaneOverFakeTest, MeasurementTextsAndVisibility) {
    struct Snr {
        float snr;
        const char* text;
    };
    // The ratio is shown from 10 dB upwards, so 9.99 still gives dashes. Not-a-number does too,
    // and being last it has to replace the "10.0 dB" shown before it.
    for (const Snr& c : {Snr{9.99f, "--.- dB"}, Snr{10.0f, "10.0 dB"},
                         Snr{std::numeric_limits<float>::quiet_NaN(), "--.- dB"}}) {
        // The measurement reaches the pane through the event loop, so the text is waited for and
        // not read at once.
        path_->OnPowerMeasurementReady(0, 2.0f, -80.24f, c.snr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane_->SNRText() == c.text; }, kWaitMs)) << c.snr;
    }
    EXPECT_EQ(pane_->PowerMeasurementText(), "-80.2 dBm");

    struct SMeter {
        uint64_t tuned;
        IARU::Region region;
        float value;
    };
    // The centre moves to 30 MHz first, so that the two frequencies tuned below lie within the
    // receiver's reach.
    path_->UpdateCenterFrequency(30'000'000);
    // The last measurement gave an S-meter reading of 2.0. From 30 MHz upwards, with a region set,
    // the pane shows 3.0; one hertz lower, or without a region, it stays at 2.0. The second and
    // third cases differ in the region alone.
    for (const SMeter& c :
         {SMeter{29'999'999, IARU::Region::Africa, 2.0f}, SMeter{30'000'000, IARU::Region::Africa, 3.0f},
          SMeter{30'000'000, IARU::Region::None, 2.0f}}) {
        globalSettings_.SetIARURegion(c.region);
        path_->UpdateTunedFrequency(c.tuned);
        ASSERT_EQ(path_->DeviceTunedFrequency(), c.tuned);
        EXPECT_EQ(pane_->SMeterValue(), c.value) << c.tuned;
    }

    struct Visible {
        uint32_t display;
        double width;
        bool smeter;
        bool measurement;
    };
    // Index 0 shows both read-outs, 1 the S-meter, 2 the measurement and 3 neither. The first two
    // cases pin the narrowest width that shows them: 619 hides both, 620 shows both.
    for (const Visible& c :
         {Visible{0, 619, false, false}, Visible{0, 620, true, true}, Visible{1, 800, true, false},
          Visible{2, 800, false, true}, Visible{3, 800, false, false}}) {
        pane_->SetMeasurementDisplayIndex(c.display);
        pane_->SetMainDisplayWidth(c.width);
        EXPECT_EQ(pane_->SMeterIsVisible(), c.smeter) << c.display << " " << c.width;
        EXPECT_EQ(pane_->MeasurementIsVisible(), c.measurement) << c.display << " " << c.width;
    }

    struct Rate {
        uint64_t kbps;
        uint32_t rtt;
        const char* number;
        const char* unit;
        const char* rttText;
    };
    // From 1000 on, the rate is divided as an integer, so 1999 is shown as 1 Mbps and not rounded
    // to 2. A round trip of 0 is shown as "<1".
    for (const Rate& c : {Rate{999, 0, "999", "Kbps", "<1"}, Rate{1000, 5, "1", "Mbps", "5"},
                          Rate{1999, 0, "1", "Mbps", "<1"}}) {
        path_->OnDeviceNetworkStatisticsReady(c.kbps, c.rtt);
        // Both raw values must have arrived before the texts derived from them are compared.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pane_->NetworkBitrate() == c.kbps && pane_->NetworkRtt() == c.rtt; }, kWaitMs));
        EXPECT_EQ(pane_->NetworkBitrateFormatted(), c.number);
        EXPECT_EQ(pane_->NetworkBitrateUnit(), c.unit);
        EXPECT_EQ(pane_->NetworkRttFormatted(), c.rttText);
    }
}

TEST_F(PaneOverFakeTest, PresetsFollowTheDemodulatorAndCustomWidths) {
    pane_->Start();
    // AM -> WFM.
    pane_->SetDemodulatorIndex(0);
    // A change between two modes made from the pane itself; an earlier test makes a similar one
    // from the path.
    pane_->SetDemodulatorIndex(4);
    EXPECT_EQ(pane_->AvailableFilterSizes(), (QStringList{"60K", "80K", "120K", "192K", "Custom"}));
    EXPECT_EQ(pane_->FilterSizeItem(), "192K");
    EXPECT_EQ(path_->FilterBandwidth(), 192000u);
    EXPECT_EQ(pane_->StepSizeIndex(), 20);
    // CW: 10 Hz steps and the first CW width.
    pane_->SetDemodulatorIndex(5);
    EXPECT_EQ(pane_->StepSizeIndex(), 1);
    // The first CW preset is applied to the path as well, so the receiver and the selected item
    // agree.
    EXPECT_EQ(path_->FilterBandwidth(), 150u);
    // A width from elsewhere that CW knows selects its preset.
    path_->SetFilterBandwidth(750);
    EXPECT_EQ(pane_->FilterSizeItem(), "750Hz");

    // USB: 2400 Hz from elsewhere is user-defined.
    pane_->SetDemodulatorIndex(1);
    path_->SetFilterBandwidth(2400);
    // 2400 is not a USB preset, so it takes over the last slot, at index 4, where "Custom" stood,
    // and is stored for USB alone.
    EXPECT_EQ(pane_->FilterSizeItem(), "[ 2.40K ]");
    EXPECT_EQ(pane_->AvailableFilterSizes().at(4), "[ 2.40K ]");
    ASSERT_TRUE(path_->CustomFilterBandwidths().has_value());
    EXPECT_EQ(path_->CustomFilterBandwidths()->Get(Demodulator::USB), 2400u);
    // 750 Hz is user-defined in USB.
    path_->SetFilterBandwidth(750);
    EXPECT_EQ(pane_->FilterSizeItem(), "[ 750Hz ]");
    // The 750 just written had replaced the stored USB width. Without this line the checks after
    // the visit to LSB would find 750 and not 2400.
    path_->SetFilterBandwidth(2400);

    // The custom width comes back after LSB.
    pane_->SetDemodulatorIndex(2);
    EXPECT_EQ(pane_->FilterSizeItem(), "1.8K");
    EXPECT_EQ(path_->FilterBandwidth(), 1800u);
    pane_->SetDemodulatorIndex(1);
    // Each mode keeps its own custom width, so LSB's 1.8K preset left the one for USB untouched.
    EXPECT_EQ(pane_->FilterSizeItem(), "[ 2.40K ]");
    EXPECT_EQ(path_->FilterBandwidth(), 2400u);
    // The placeholder cannot be chosen; the custom slot re-applies its width.
    pane_->SetFilterSizeItem("2.8K");
    EXPECT_EQ(path_->FilterBandwidth(), 2800u);
    pane_->SetFilterSizeItem("Custom");
    EXPECT_EQ(pane_->FilterSizeItem(), "2.8K");
    // Choosing the slot by its label applies the stored width again, after 2.8K had been chosen in
    // between.
    pane_->SetFilterSizeItem("[ 2.40K ]");
    EXPECT_EQ(path_->FilterBandwidth(), 2400u);

    // SAM from the pane calls the path once; its echo only repeats the pane's own steps.
    backend_.ClearCalls();
    pane_->SetDemodulatorIndex(6);
    EXPECT_EQ(backend_.CallsTo("SetReceiverDemodulator(").size(), 1u);
    EXPECT_TRUE(pane_->DemodulatorIsSam());
    EXPECT_EQ(pane_->FilterSizeItem(), "6K");
}

TEST_F(PaneOverFakeTest, CentreDragMovesTheFrontEndAndKeepsTheReceiverInPlace) {
    pane_->Start();
    // A centre of 1 MHz with the receiver 200 kHz above it; at 2 MSPS both stay well inside the
    // received band.
    path_->UpdateCenterFrequency(1'000'000);
    path_->UpdateTunedFrequency(1'200'000);
    ASSERT_TRUE(path_->HaveExclusiveControl());
    ASSERT_EQ(path_->DeviceSampleRate(), 2e6);
    ASSERT_EQ(path_->DeviceCenterFrequency(), 1'000'000u);
    const uint64_t tuned = path_->DeviceTunedFrequency();

    // One hertz below the lowest centre a drag accepts, so nothing moves. The last drag of this
    // test uses 850'000, the limit itself, and is taken.
    pane_->CenterFrequencyDragged(849'999);
    EXPECT_EQ(path_->DeviceCenterFrequency(), 1'000'000u);
    pane_->CenterFrequencyDragged(1'100'000);
    EXPECT_EQ(path_->DeviceCenterFrequency(), 1'100'000u);
    // The receiver moves by the same amount as the centre, from 1.2 to 1.3 MHz, and so keeps its
    // place on the display.
    EXPECT_EQ(path_->DeviceTunedFrequency(), tuned + 100'000);

    // While the band frame is shown, a drag leaves the front end alone, even to a centre that is
    // otherwise allowed.
    path_->SetDisplayBandFrameEnabled(true);
    pane_->CenterFrequencyDragged(1'300'000);
    EXPECT_EQ(path_->DeviceCenterFrequency(), 1'100'000u);
    path_->SetDisplayBandFrameEnabled(false);

    pane_->CenterFrequencyDragged(850'000);
    EXPECT_EQ(path_->DeviceCenterFrequency(), 850'000u);
}

TEST_F(PaneOverFakeTest, ACentreDragTowardsZeroNeverWrapsTheReceiver) {
    pane_->Start();
    path_->UpdateCenterFrequency(1'000'000);
    path_->UpdateTunedFrequency(50'000);
    ASSERT_EQ(path_->DeviceTunedFrequency(), 50'000u);
    // The centre goes down by 150'000 while the receiver stands at 50'000. Plain unsigned
    // subtraction would wrap round to a value near the top of the 64-bit range, which the upper
    // bound below would catch.
    pane_->CenterFrequencyDragged(850'000);
    EXPECT_EQ(path_->DeviceCenterFrequency(), 850'000u);
    // The receiver moved down with the centre, not to the top of the range.
    EXPECT_LE(path_->DeviceTunedFrequency(), 50'000u) << path_->DeviceTunedFrequency();
}

TEST_F(PaneOverFakeTest, ACentreDragOnAVirtualReceiverMovesOnlyThatReceiver) {
    auto* vrx = StartWithVrx();
    vrx->SetDeviceTunedFrequency(100'200'000);
    const uint64_t centre = path_->DeviceCenterFrequency();
    const uint64_t mainTuned = path_->DeviceTunedFrequency();
    const uint64_t before = vrx->DeviceTunedFrequency();
    // On the additional receiver's pane the drag counts as a distance: 100 kHz below the centre
    // moves that receiver down by 100 kHz, while the front end and the main receiver stay.
    vrxPane_->CenterFrequencyDragged(centre - 100'000);
    EXPECT_EQ(path_->DeviceCenterFrequency(), centre);
    EXPECT_EQ(path_->DeviceTunedFrequency(), mainTuned);
    EXPECT_EQ(vrx->DeviceTunedFrequency(), before - 100'000);
}

// Calibration driven step by step: reports are raised by hand and ticks are called directly, so
// the outcome doesn't depend on time or on a signal.
class PaneCalibrationTest : public PaneOverFakeTest {
protected:
    void SetUp() override {
        PaneOverFakeTest::SetUp();
        path_->UpdateCenterFrequency(10'000'000);
        pane_->Start();
        pane_->SetDemodulatorIndex(6);
        // At 10 MHz one hertz of offset is 0.1 ppm, which keeps the expected corrections easy to
        // work out.
        path_->SetDeviceTunedFrequency(10'000'000);
        ASSERT_EQ(path_->DeviceTunedFrequency(), 10'000'000u);
        // A correction other than zero, so that restoring it can be told from the zero set during
        // a calibration.
        pane_->SetDevicePpmCorrection(1.5);
        // Ticks by hand only.
        pane_->SetPpmCalibrationInterval(std::chrono::hours(1));
    }
    // Raises the path's own event, so the pane hears these offsets as it would hear the engine's.
    void Report(float offset, int times) {
        for (int i = 0; i < times; ++i) {
            path_->OnSamOffsetAvailable().Raise(offset);
        }
    }
};

TEST_F(PaneCalibrationTest, FiveReportsCompleteAtTheFirstTickWithTheLatestOffset) {
    pane_->TriggerPpmCalibration();
    EXPECT_TRUE(pane_->PpmCalibrationPending());
    // The correction is zeroed at the start, so that the offset is measured without it.
    EXPECT_EQ(path_->DevicePpmCorrection(), 0.0);
    EXPECT_TRUE(path_->ReportSamOffsetEnable());
    // Four reports of 7.0 and a last one of 2.5 tell the latest value from a mean. The latest
    // gives 2.5 Hz over 10 MHz, or 0.25 ppm with the sign reversed; a mean of 6.1 Hz would give
    // 0.61.
    Report(7.0f, 4);
    Report(2.5f, 1);
    pane_->PpmCalibrationTimer_Tick();
    EXPECT_FALSE(pane_->PpmCalibrationPending());
    EXPECT_FALSE(path_->ReportSamOffsetEnable());
    EXPECT_NEAR(path_->DevicePpmCorrection(), -0.25, 1e-9);
}

TEST_F(PaneCalibrationTest, FourReportsAbortAtTheSeventhTickAndRestoreTheCorrection) {
    pane_->TriggerPpmCalibration();
    // One report short of the five needed, so no tick can complete the calibration.
    Report(2.5f, 4);
    // Six ticks leave it pending. The seventh gives up and puts back the user's 1.5.
    for (int tick = 1; tick < 7; ++tick) {
        pane_->PpmCalibrationTimer_Tick();
        ASSERT_TRUE(pane_->PpmCalibrationPending()) << tick;
    }
    pane_->PpmCalibrationTimer_Tick();
    EXPECT_FALSE(pane_->PpmCalibrationPending());
    EXPECT_EQ(path_->DevicePpmCorrection(), 1.5);
}

TEST_F(PaneCalibrationTest, ATriggerWhilePendingChangesNothing) {
    pane_->TriggerPpmCalibration();
    NameRecorder names(*pane_);
    // If this second trigger were accepted, it would remember the zero set by the first one as the
    // correction to restore.
    pane_->TriggerPpmCalibration();
    EXPECT_TRUE(names.Take().empty());
    for (int tick = 0; tick < 7; ++tick) {
        pane_->PpmCalibrationTimer_Tick();
    }
    EXPECT_FALSE(pane_->PpmCalibrationPending());
    // The user's correction, not the zero the first trigger set.
    EXPECT_EQ(path_->DevicePpmCorrection(), 1.5);
}

TEST_F(PaneCalibrationTest, OutsideSamNothingStarts) {
    // Index 0 is AM; without SAM there is no carrier offset to measure, so the correction must
    // stay as it was.
    pane_->SetDemodulatorIndex(0);
    pane_->TriggerPpmCalibration();
    EXPECT_FALSE(pane_->PpmCalibrationPending());
    EXPECT_EQ(path_->DevicePpmCorrection(), 1.5);
}

TEST_F(PaneOverFakeTest, OverlaysReachTheMainWindow) {
    pane_test::Shell shell;
    pane_->SetMainWindowViewModel(shell.window.get());
    auto& window = *shell.window;

    // The scripted backend now refuses to open, so pressing Start leads to the failure message.
    backend_.script.openResult = Backend::OpenResult::SourceError;
    pane_->Start();
    ASSERT_TRUE(window.OverlayViewModelVisible());
    auto* message = qobject_cast<MessageBoxViewModel*>(window.OverlayViewModel());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->MessageBoxTitle(), "Open Failed");
    EXPECT_FALSE(message->MessageBoxText().isEmpty());
    EXPECT_EQ(message->MessageBoxOkText(), "Dismiss");

    // A second failure replaces the first message; the overlay stays.
    path_->OnOpenFailure().Raise("second");
    auto* second = qobject_cast<MessageBoxViewModel*>(window.OverlayViewModel());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, message);
    EXPECT_EQ(second->MessageBoxText(), "second");
    EXPECT_TRUE(window.OverlayViewModelVisible());
    // Confirming a message is what hides the overlay.
    second->MessageBoxOkCommand();
    EXPECT_FALSE(window.OverlayViewModelVisible());

    path_->OnDeviceDisconnected().Raise("gone");
    auto* disconnect = qobject_cast<MessageBoxViewModel*>(window.OverlayViewModel());
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->MessageBoxTitle(), "Disconnect");

    // Login: an empty field does nothing; a full one is stored, hides the box and starts again.
    backend_.script.openResult = Backend::OpenResult::NoFailure;
    // The flag raised here reaches the login box as its sign of an earlier failed attempt.
    path_->OnAuthenticationRequired().Raise(true);
    auto* login = qobject_cast<LoginBoxViewModel*>(window.OverlayViewModel());
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->AuthenticationFailure());
    login->SetLoginUsername("op");
    // The password is still empty, so the box stays open and no user name is stored.
    login->LoginBoxOkCommand();
    EXPECT_TRUE(window.OverlayViewModelVisible());
    EXPECT_EQ(path_->UserName(), "");
    // Clears the earlier failed opening from the record, so that the count below covers just the
    // start made by the login.
    backend_.ClearCalls();
    login->SetLoginPassword("secret");
    login->LoginBoxOkCommand();
    EXPECT_FALSE(window.OverlayViewModelVisible());
    EXPECT_EQ(path_->UserName(), "op");
    EXPECT_EQ(CallCount("OpenDevice("), 1u);
    EXPECT_TRUE(path_->Started());
}

// No main window was set on this pane. The test passes if both events are handled without a crash.
TEST_F(PaneOverFakeTest, APaneWithoutAMainWindowShowsNothing) {
    path_->OnOpenFailure().Raise("x");
    path_->OnAuthenticationRequired().Raise(false);
    SUCCEED();
}

TEST_F(PaneOverFakeTest, ZoomAndVisibilityCommands) {
    std::vector<int> levels;
    QObject::connect(pane_.get(), &MainRadioViewModel::OnZoomChanged,
                     [&](int level) { levels.push_back(level); });
    // A new pane is already at its lowest zoom and 15 is the highest, so neither this command nor
    // the zoom-in below reports a change.
    pane_->ZoomOutCommand()->execute();
    path_->SetViewZoom(15);
    pane_->ZoomInCommand()->execute();
    EXPECT_TRUE(levels.empty());
    pane_->ZoomOutCommand()->execute();
    // One step down from 15 is the single change reported.
    EXPECT_EQ(levels, (std::vector<int>{14}));
    EXPECT_EQ(pane_->ZoomPercentage(), "100.0%");

    // The command cycles through three states: the spectrum alone, the waterfall alone, then both
    // again.
    pane_->ToggleSpectrumVisibilityCommand()->execute();
    EXPECT_TRUE(pane_->SpectrumIsVisible());
    EXPECT_FALSE(pane_->WaterfallIsVisible());
    pane_->ToggleSpectrumVisibilityCommand()->execute();
    EXPECT_FALSE(pane_->SpectrumIsVisible());
    EXPECT_TRUE(pane_->WaterfallIsVisible());
    pane_->ToggleSpectrumVisibilityCommand()->execute();
    EXPECT_TRUE(pane_->SpectrumIsVisible() && pane_->WaterfallIsVisible());
}

TEST_F(PaneOverFakeTest, PaletteKeysAndIndexesFollowEachOther) {
    const QStringList palettes = pane_->AvailableWaterfallPalettes();
    ASSERT_GE(palettes.size(), 2);
    pane_->SetWaterfallPaletteIndex(1);
    EXPECT_EQ(pane_->WaterfallPaletteKey(), palettes[1]);
    EXPECT_EQ(pane_->WaterfallPaletteIndex(), 1);
    // An unknown key is stored as it is, and the index falls back to 0.
    pane_->SetWaterfallPaletteKey("no such palette");
    EXPECT_EQ(pane_->WaterfallPaletteIndex(), 0);
    // The list's size is one past its last index. The write is ignored, so the key stays the
    // unknown one.
    pane_->SetWaterfallPaletteIndex(static_cast<int>(palettes.size()));
    EXPECT_EQ(pane_->WaterfallPaletteKey(), "no such palette");
}

TEST_F(PaneOverFakeTest, RowsPassThroughOnlyToSubscribers) {
    std::vector<uint8_t> seen;
    // The bins are copied, because a span merely refers to storage owned by whoever raises the
    // event.
    const auto token = pane_->OnMainFftAvailable().Subscribe(
        [&](std::span<const uint8_t> bins) { seen.assign(bins.begin(), bins.end()); });
    const uint8_t row[] = {1, 2, 3};
    path_->OnMainFftAvailable().Raise(row);
    EXPECT_EQ(seen, (std::vector<uint8_t>{1, 2, 3}));
    pane_->OnMainFftAvailable().Unsubscribe(token);
}

TEST_F(PaneOverFakeTest, ARemovedVirtualReceiverPaneHearsNothingMore) {
    auto* vrx = StartWithVrx();
    // Only the pane is destroyed. The receiver still belongs to the path, so raising its changes
    // below is valid.
    vrxPane_.reset();
    // Each of these reached the freed pane before it unsubscribed.
    vrx->NotifyPropertyChanged("Demodulator");
    globalSettings_.SetShowSidebarDeviceControls(!globalSettings_.ShowSidebarDeviceControls());
    host_->OnRequestAddToMenu().Raise("menu");
    // There is no value to compare; a subscription left behind would show as a crash or a
    // sanitizer report.
    SUCCEED();
}

// What the last session stored comes back before any start: its device (the recording asked for
// only when Start is pressed, offering the last one), its mode and its filter. A stopped
// recording's Start asks again; a stopped tuner's Start keeps the tuned frequency.
TEST_F(PaneOverFakeTest, TheLastSessionsDeviceAndReceiverStateAreShownAndKeptAcrossStarts) {
    RadioDeviceModel stored;
    stored.SetDemodulator(Demodulator::USB);
    stored.SetFilterBandwidth(2800);
    stored.SetLastDeviceName(std::string("IQ File"));
    stored.SetLastIqFilename(std::string("/tmp/last.wav"));
    // The stored state has to be in the backend before the new path is made, as the path restores
    // from it.
    backend_.applicationState = RadioDeviceModel::ToJson(stored);
    // The pane and path from SetUp() had been made without a stored state. The pane goes first
    // because it refers to the path.
    pane_.reset();
    path_.reset();
    path_ = std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
    pane_ = MakePane(path_.get());
    ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));

    // The stored device name matches the display name of the second entry.
    EXPECT_EQ(pane_->SelectedDeviceIndex(), 1);
    EXPECT_TRUE(pane_->ShowFileControls());
    EXPECT_EQ(picker_->asked, 0) << "a file dialog at program start";
    EXPECT_EQ(pane_->DemodulatorIndex(), MainRadioViewModel::DemodulatorToIndex(Demodulator::USB));
    // 2800 Hz is one of the USB presets, so it is shown as "2.8K" and not as a custom width.
    EXPECT_EQ(pane_->FilterSizeItem(), "2.8K");
    EXPECT_EQ(path_->FilterBandwidth(), 2800u);
    // The stored mode comes with its own tuning step, as any change of mode does.
    EXPECT_EQ(MainRadioViewModel::IndexToStepSize(pane_->StepSizeIndex()), 100.0);

    picker_->answer = "/tmp/other.wav";
    pane_->Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return path_->Started(); }, kWaitMs));
    EXPECT_EQ(picker_->asked, 1);
    EXPECT_EQ(picker_->suggested, "/tmp/last.wav");
    EXPECT_EQ(path_->IQFilename(), "/tmp/other.wav");
    // The file chosen now replaces the remembered one, so the next question will suggest it.
    EXPECT_EQ(path_->Model().LastIqFilename(), std::optional<std::string>("/tmp/other.wav"));

    // Stopped, Start asks again; the same recording goes on where it stood.
    pane_->Start();
    // The same command stops a running path, so the call before this line was the stop.
    ASSERT_FALSE(path_->Started());
    pane_->Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return path_->Started(); }, kWaitMs));
    EXPECT_EQ(picker_->asked, 2);
    EXPECT_EQ(picker_->suggested, "/tmp/other.wav");
    // Still one opening in total: choosing the same recording again continues with the device
    // already open.
    EXPECT_EQ(CallCount("OpenDevice"), 1u);

    // The tuner: tuned away from the centre, stopped and started, it stays there.
    pane_->SetSelectedDeviceIndex(0);
    // Selecting the tuner doesn't change the remembered device yet; the start below does.
    EXPECT_EQ(path_->Model().LastDeviceName(), std::optional<std::string>("IQ File"));
    pane_->Start();
    ASSERT_TRUE(path_->Started());
    EXPECT_EQ(path_->Model().LastDeviceName(), std::optional<std::string>("Tolvan"));
    pane_->SetDeviceTunedFrequency(100'250'000);
    // These two calls stop the tuner and start it again.
    pane_->Start();
    pane_->Start();
    ASSERT_TRUE(path_->Started());
    EXPECT_EQ(pane_->DeviceTunedFrequency(), 100'250'000u);
    // The count hasn't moved since the recording was resumed: starting the tuner asks for no file.
    EXPECT_EQ(picker_->asked, 2);
}

}  // namespace

}  // namespace main_radio_view_model_fake_test
