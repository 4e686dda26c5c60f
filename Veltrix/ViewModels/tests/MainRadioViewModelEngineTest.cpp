// The receiver pane over the main device path on the real engine, playing IQ recordings.

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "Veltrix.Shared/ViewModels/MessageBoxViewModel.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/tests/PaneTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace main_radio_view_model_engine_test {

namespace {

using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::QtUiDispatcher;

// Upper limit for each wait. qWaitFor returns as soon as its condition holds, so the length costs
// time only when a test fails.
constexpr int kWaitMs = 60000;

// The carrier's offset is relative to the centre: a centre of 10'000'000 with an offset of 50'000
// puts it at 10.05 MHz.
struct Recording {
    double sampleRate;
    uint32_t centreHz;
    double carrierOffsetHz;
};

// Two seconds of one unmodulated carrier over a little noise.
std::filesystem::path WriteCarrier(const std::filesystem::path& path, const Recording& recording) {
    veltrix::testing::SignalGenerator generator(recording.sampleRate);
    generator.AddCarrier(recording.carrierOffsetHz, 0.3);
    generator.AddNoise(-90.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(recording.sampleRate);
    options.centreFrequencyHz = recording.centreHz;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    // One block is a tenth of a second, and twenty of them make the two seconds: at 500'000
    // samples per second, 20 blocks of 50'000.
    std::vector<complex_t> block(static_cast<size_t>(recording.sampleRate / 10));
    for (int i = 0; i < 20; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    // The file is finished before its path is handed out, since callers give it straight to the
    // engine.
    writer.Close();
    return path;
}

// One HOME for the suite: the engine keeps the settings file it found first for the whole process.
class PaneEngineTest : public ::testing::Test {
protected:
    // The home directory has to be in place before the first SetUp() starts an engine.
    static void SetUpTestSuite() {
        home_.emplace();
        home_->RouteAlsaToNull();
    }
    static void TearDownTestSuite() {
        // Objects released with deleteLater() go when their DeferredDelete event is delivered, and
        // no event loop is left running to do that. Both calls come before the home directory is
        // removed, so late destructors still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        home_.reset();
    }

    // Each object is built over the ones before it: the engine, the module host, the device path,
    // then the pane. TearDown() releases them in the opposite direction.
    void SetUp() override {
        backend_ = std::make_unique<CoreRadioNativeBackendImpl>(QtUiDispatcher::Factory());
        ASSERT_TRUE(backend_->Start());
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(*backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        pane_ = MakePane(path_.get());
        pane_->SetMainWindowViewModel(shell_.window.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
        const auto devices = pane_->AvailableDevices();
        // The entry is found by its type and not by a fixed position, because devices attached to
        // the machine may add entries of their own.
        const auto file = std::find_if(devices.begin(), devices.end(), [](const QVariant& entry) {
            return entry.toMap().value("Type").toString() == "FILE";
        });
        // Checked before the iterator is used below; dereferencing end() would be undefined.
        ASSERT_NE(file, devices.end());
        fileIndex_ = static_cast<int>(file - devices.begin());
        EXPECT_EQ(file->toMap().value("DisplayName").toString(), "IQ File");
    }
    void TearDown() override {
        // Delivers calls already queued while the panes and controllers they may refer to still
        // exist.
        QCoreApplication::processEvents();
        vrxPane_.reset();
        pane_.reset();
        // The layout's panes before the receivers and the module host they were made over.
        shell_.window.reset();
        path_.reset();
        host_.reset();
        backend_.reset();
        // Adapters released on an engine thread leave their dispatchers to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
    }

    // The picker is set before the controller, so it is in place for whatever the binding sets
    // off. All panes share one picker, and its count of questions covers them together.
    std::unique_ptr<MainRadioViewModel> MakePane(IRadioDeviceController* controller) {
        auto pane = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{host_.get(), &globalSettings_, &palettes_});
        pane->SetIqFilePicker(picker_);
        pane->SetRadioDeviceController(controller);
        return pane;
    }
    // Chooses the file entry and starts; the picker answers with this path when it is asked,
    // on the change of entry or by the path's own start.
    void PlayFile(const std::filesystem::path& file) {
        // The answer must be set before the selection changes, as that change may already ask for
        // it.
        picker_->answer = QString::fromStdString(file.string());
        pane_->SetSelectedDeviceIndex(fileIndex_);
        // Passes at once if the change of entry asked nothing; otherwise it waits until the answer
        // has reached the pane, so that Start() doesn't overtake it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return picker_->asked == 0 || pane_->IQFilename() == picker_->answer; }, kWaitMs));
        pane_->Start();
        // The wait ends when the start is no longer pending, whether it succeeded or failed, so
        // each caller checks Started() for itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker_->asked > 0 && !path_->StartPending(); }, kWaitMs));
        QCoreApplication::processEvents();
    }

    static inline std::optional<veltrix::testing::TempHome> home_;
    // Members are initialised in the order of declaration and destroyed in reverse. The settings
    // provider refers to the store, and the profile and palette controllers refer to the provider,
    // so this order must be kept.
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    pane_test::Shell shell_;
    std::shared_ptr<pane_test::ScriptedPicker> picker_ = std::make_shared<pane_test::ScriptedPicker>();
    std::unique_ptr<CoreRadioNativeBackendImpl> backend_;
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    std::unique_ptr<MainRadioViewModel> pane_;
    std::unique_ptr<MainRadioViewModel> vrxPane_;
    // Position of the file entry in the pane's device list; -1 until SetUp() has found it.
    int fileIndex_ = -1;
};

TEST_F(PaneEngineTest, ARecordingChosenThroughThePickerPlaysAtItsOwnRate) {
    PlayFile(WriteCarrier(home_->File("half-megasample.wav"), {500'000, 10'000'000, 50'000}));
    ASSERT_TRUE(pane_->Started());
    EXPECT_TRUE(pane_->ShowFileControls());
    // The rate comes from the recording's header, and the index follows it to the matching entry,
    // "500 kSPS" at position 3.
    EXPECT_EQ(pane_->DeviceSampleRate(), 500'000.0);
    EXPECT_EQ(pane_->SampleRateIndex(), 3);
    EXPECT_EQ(pane_->AvailableSampleRates().at(3), "500 kSPS");
    EXPECT_FALSE(shell_.window->OverlayViewModelVisible());
}

TEST_F(PaneEngineTest, AGarbageFileShowsTheOpenFailureOverlay) {
    const auto garbage = home_->File("garbage.wav");
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before PlayFile() opens it.
    std::ofstream(garbage) << std::string(4096, 'x');
    PlayFile(garbage);
    EXPECT_FALSE(pane_->Started());
    ASSERT_TRUE(shell_.window->OverlayViewModelVisible());
    // The cast gives null if another kind of overlay is showing, so the check after it also proves
    // the type.
    auto* message = qobject_cast<MessageBoxViewModel*>(shell_.window->OverlayViewModel());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->MessageBoxTitle(), "Open Failed");
    EXPECT_EQ(message->MessageBoxText().toStdString(),
              "File format is invalid\n" + garbage.string() + ": not a WAV IQ file");
    EXPECT_EQ(message->MessageBoxOkText(), "Dismiss");
}

TEST_F(PaneEngineTest, SamCalibrationMeasuresTheCarrierOffset) {
    // A carrier 2.5 Hz above 10.1 MHz, received at 10.1 MHz, 100 kHz above the recording's
    // centre: the reference is 0.2475 ppm fast.
    PlayFile(WriteCarrier(home_->File("carrier.wav"), {2'000'000, 10'000'000, 100'002.5}));
    ASSERT_TRUE(pane_->Started());
    // The recording lasts two seconds, while settling and calibrating may take longer; repeating
    // keeps the carrier present.
    path_->SetRepeatEnabled(true);
    // Index 6 is SAM, the mode in which calibration is available.
    pane_->SetDemodulatorIndex(6);
    pane_->SetDeviceTunedFrequency(10'100'000);
    ASSERT_EQ(pane_->DeviceTunedFrequency(), 10'100'000u);
    ASSERT_TRUE(pane_->DemodulatorIsSam());

    // The engine smooths its reports over many blocks; a user listens to the carrier for a while
    // before calibrating, so the loop has settled when the button is pressed.
    std::vector<float> reports;
    const auto token = path_->OnSamOffsetAvailable().Subscribe([&](float hz) { reports.push_back(hz); });
    path_->SetReportSamOffsetEnable(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // At least three reports are needed, which also keeps the index size() - 2 valid. Two
            // successive values within 0.005 Hz count as settled; at 10.1 MHz that is about 0.0005
            // ppm, far inside the tolerance checked below.
            return reports.size() >= 3 && std::abs(reports.back() - reports[reports.size() - 2]) < 0.005f;
        },
        kWaitMs));
    // The handler writes to a local vector, so it is removed once the loop has settled.
    path_->OnSamOffsetAvailable().Unsubscribe(token);

    pane_->TriggerPpmCalibrationCommand()->execute();
    ASSERT_TRUE(pane_->PpmCalibrationPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane_->PpmCalibrationPending(); }, kWaitMs));
    const double ppm = pane_->DevicePpmCorrection().toDouble();
    RecordProperty("calibrated_ppm", std::to_string(ppm));
    // 2.5 Hz over 10.1 MHz is 0.2475 ppm, and the correction has the opposite sign. The tolerance
    // of 0.01 ppm is about 0.1 Hz at this frequency.
    EXPECT_NEAR(ppm, -0.2475, 0.01);
    // The test switched the reports on itself; finishing the calibration switches them off again.
    EXPECT_FALSE(path_->ReportSamOffsetEnable());
}

TEST_F(PaneEngineTest, AVirtualReceiverPaneRemovedWhileRowsFlowHearsNothingMore) {
    path_->SetMainDisplayWidth(800);
    PlayFile(WriteCarrier(home_->File("carrier.wav"), {2'000'000, 100'000'000, 100'000}));
    ASSERT_TRUE(pane_->Started());
    path_->SetRepeatEnabled(true);
    auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    vrx->SetMainDisplayWidth(600);
    vrxPane_ = MakePane(vrx);
    // Atomic, so that counting stays correct whichever thread delivers the rows.
    std::atomic<int> rows{0};
    // No token is kept: the event belongs to the pane and goes with it, while the counter outlives
    // both.
    vrxPane_->OnMainFftAvailable().Subscribe([&](std::span<const uint8_t>) { ++rows; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.load() >= 3; }, kWaitMs));

    std::atomic<int> mainRows{0};
    const auto token = pane_->OnMainFftAvailable().Subscribe([&](std::span<const uint8_t>) { ++mainRows; });
    // The pane goes only after rows have been seen arriving, so it is removed in the middle of a
    // live stream.
    vrxPane_.reset();
    // Rows, a settings change and a menu request after the pane went reach nothing of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainRows.load() >= 3; }, kWaitMs));
    // Writing the opposite of the present value guarantees a real change, which the settings then
    // announce.
    globalSettings_.SetShowSidebarDeviceControls(!globalSettings_.ShowSidebarDeviceControls());
    host_->OnRequestAddToMenu().Raise("Recording");
    vrx->SetDemodulator(::Demodulator::NFM);
    // The count is taken after the three changes, so two further rows show that the main pane's
    // stream survived them.
    const int before = mainRows.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainRows.load() >= before + 2; }, kWaitMs));
    pane_->OnMainFftAvailable().Unsubscribe(token);
    path_->RemoveVirtualReceiver(vrx);
}

TEST_F(PaneEngineTest, AddVrxOpensAPaneThatTunesItsOwnReceiverAndClosingItFreesTheReceiver) {
    // The dock factory must be known before AddVrxCommand runs, as the new pane is looked up in it
    // below.
    pane_->SetDockFactory(&shell_.window->DockFactory());
    PlayFile(WriteCarrier(home_->File("carrier.wav"), {2'000'000, 100'000'000, 100'000}));
    ASSERT_TRUE(pane_->Started());
    ASSERT_TRUE(pane_->SupportsMultipleVrxAndStarted());
    path_->SetRepeatEnabled(true);
    pane_->SetDeviceTunedFrequency(100'100'000);

    pane_->AddVrxCommand()->execute();
    auto& factory = shell_.window->DockFactory();
    auto* node = dynamic_cast<ReceiverPaneNode*>(factory.Locate("VRX-MainSP-VRX0"));
    ASSERT_NE(node, nullptr);
    auto* vrxPane = dynamic_cast<MainRadioViewModel*>(node->Binding.get());
    ASSERT_NE(vrxPane, nullptr);
    EXPECT_EQ(vrxPane->Title(), "Primary SP - VRX0");
    auto* vrx = dynamic_cast<VirtualReceiverController*>(vrxPane->Controller());
    ASSERT_NE(vrx, nullptr);
    EXPECT_TRUE(vrx->ReceiverStarted());
    EXPECT_FALSE(vrxPane->IsMainReceiver());

    // The additional pane tunes its own receiver; the main pane keeps its frequency.
    vrxPane->SetDeviceTunedFrequency(99'850'000);
    // Both frequencies lie within the 2 MHz the recording covers around 100 MHz, so the two
    // receivers can be tuned apart without moving the centre.
    EXPECT_EQ(vrx->DeviceTunedFrequency(), 99'850'000u);
    EXPECT_EQ(pane_->DeviceTunedFrequency(), 100'100'000u);
    std::atomic<int> rows{0};
    const auto token = vrxPane->OnMainFftAvailable().Subscribe([&](std::span<const uint8_t>) { ++rows; });
    vrx->SetMainDisplayWidth(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.load() >= 3; }, kWaitMs));
    // The counter is local and the pane is closed next, so the handler is removed first.
    vrxPane->OnMainFftAvailable().Unsubscribe(token);

    // The user closes the tab: the receiver goes, and its identifier is free again.
    shell_.window->LayoutMirror().ClosePane(*node);
    EXPECT_EQ(factory.Locate("VRX-MainSP-VRX0"), nullptr);
    EXPECT_EQ(path_->VirtualReceiverCount(), 0u);
    // Ten requests yield nine receivers, VRX0 to VRX8: the tenth is refused. VRX0 turning up again
    // shows that the closed pane's identifier was reused.
    for (int i = 0; i < 10; ++i) {
        pane_->AddVirtualReceiver();
    }
    EXPECT_EQ(path_->VirtualReceiverCount(), 9u);
    EXPECT_NE(factory.Locate("VRX-MainSP-VRX0"), nullptr);
    EXPECT_NE(factory.Locate("VRX-MainSP-VRX8"), nullptr);
    // Closing the main pane takes the additional receivers and their panes with it.
    pane_->Close();
    EXPECT_EQ(path_->VirtualReceiverCount(), 0u);
    EXPECT_EQ(factory.Locate("VRX-MainSP-VRX8"), nullptr);
}

}  // namespace

}  // namespace main_radio_view_model_engine_test
