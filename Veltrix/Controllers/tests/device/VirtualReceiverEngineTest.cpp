// Virtual receivers on the real engine with an IQ recording of two AM stations around 100 MHz.

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace virtual_receiver_engine_test {

namespace {

using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::QtUiDispatcher;

// Upper limit in milliseconds for a single wait. A wait ends as soon as its condition holds, so a
// generous limit costs time only when a test fails.
constexpr int kWaitMs = 60000;
// Together with the sample rate this puts the band at 99 to 101 MHz; the limits expected in the
// tests below follow from it.
constexpr uint64_t kCentreHz = 100'000'000;
constexpr double kSampleRate = 2'000'000;
constexpr double kAudioRate = 48'000;

// Two seconds, played in a loop: +100 kHz carries 1 kHz, -150 kHz carries 2 kHz.
std::filesystem::path WriteTwoStations(const std::filesystem::path& path) {
    veltrix::testing::SignalGenerator generator(kSampleRate);
    generator.AddAm(100'000.0, 0.3, 1000.0, 0.8);
    generator.AddAm(-150'000.0, 0.1, 2000.0, 0.8);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kSampleRate);
    options.centreFrequencyHz = static_cast<uint32_t>(kCentreHz);
    veltrix::testing::IqWavWriter writer(path.string(), options);
    // 200,000 samples at 2 MHz are 0.1 s, so twenty blocks make the two seconds. The carrier
    // offsets and tones all complete whole cycles in that time, so they do not jump in phase where
    // the loop joins.
    std::vector<complex_t> block(200'000);
    for (int i = 0; i < 20; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

// Keeps the left channel of each receiver's audio, keyed by the receiver's identifiers.
class ReceiverAudioProbe : public IModule {
public:
    using Key = std::pair<DeviceIdentifier, VrxIdentifier>;
    void OnReceiverAudioAvailable(DeviceIdentifier device, VrxIdentifier vrx, std::span<const float> samples,
                                  bool) override {
        auto& left = audio[{device, vrx}];
        // Samples come as left and right in turn, hence the step of two. Testing i + 1 drops an
        // unpaired last sample and copes with an empty span, where size() - 1 would wrap round.
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            left.push_back(samples[i]);
        }
    }
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return "Receiver audio probe"; }

    // Grows for as long as the probe is registered; nothing trims it, so a reader takes the part
    // it needs from the end.
    std::map<Key, std::vector<float>> audio;
};

// Row counts and widths of one row source, written on engine threads.
struct RowTally {
    void Add(size_t width) {
        std::lock_guard lock(mutex);
        ++rows;
        widths.push_back(width);
    }
    int Rows() {
        std::lock_guard lock(mutex);
        return rows;
    }
    // Hands over the widths and leaves the list empty in one locked step, so no row is lost or
    // seen twice. The row count is left alone, which keeps targets taken from Rows() valid.
    std::vector<size_t> TakeWidths() {
        std::lock_guard lock(mutex);
        return std::exchange(widths, {});
    }
    std::mutex mutex;
    int rows = 0;
    std::vector<size_t> widths;
};

// Each test gets its own engine, module host and device path, already playing the recording in AM,
// while the recording and the temporary home are shared by the suite. Rows arriving from the
// engine are only tallied; the tests wait on the tallies to learn that data is flowing.
class VirtualReceiverEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_.emplace();
        // Paced: a recording repeated unpaced into the sound card's file would grow it by
        // hundreds of megabytes a second for as long as a slow run takes.
        home_->RouteAlsaToPacedWavFile();
        // The recording is written inside the temporary home, so the home has to exist first. It
        // is made once, because the tests only read it.
        recording_ = WriteTwoStations(home_->File("two-stations-vrx.wav"));
    }
    static void TearDownTestSuite() { home_.reset(); }

    void SetUp() override {
        backend_ = std::make_unique<CoreRadioNativeBackendImpl>(QtUiDispatcher::Factory());
        // A fatal failure in SetUp skips the test body, but TearDown still runs; it copes because
        // resetting an empty pointer does nothing.
        ASSERT_TRUE(backend_->Start());
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(*backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        // Main rows are taken from the path itself, while auxiliary and audio rows come through
        // the router, which passes on those of the selected receiver. So after a change of source
        // the last two tallies count another receiver's rows. Subscribing before Start means that
        // no early row is missed.
        path_->OnMainFftAvailable().Subscribe(
            [this](std::span<const uint8_t> bins) { mainRows_.Add(bins.size()); });
        router_.OnAuxFftAvailable().Subscribe(
            [this](std::span<const uint8_t> bins) { auxRows_.Add(bins.size()); });
        router_.OnAudioFftAvailable().Subscribe(
            [this](std::span<const uint8_t> bins) { audioRows_.Add(bins.size()); });
        path_->RefreshDeviceList();
        // The refresh finishes later than the call. The wait keeps the Qt event loop running, so
        // work posted to this thread can be delivered meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
        const auto devices = path_->Devices();
        // Start takes a position in the device list, so the entry is searched for and its distance
        // from the beginning is passed: a FILE entry in third place gives 2. The type is optional,
        // and an entry without one does not match.
        const auto file = std::find_if(devices.begin(), devices.end(), [](const auto& d) {
            return d.Type() == std::optional<std::string>("FILE");
        });
        ASSERT_NE(file, devices.end());
        path_->SetMainDisplayWidth(250);
        path_->SetIQFilename(recording_.string());
        path_->Start(static_cast<int32_t>(file - devices.begin()));
        ASSERT_TRUE(path_->Started());
        // The recording lasts two seconds, and the audio test alone collects two and a half, so it
        // has to start over.
        path_->SetRepeatEnabled(true);
        path_->SetDemodulator(::Demodulator::AM);
        path_->SetFilterBandwidth(10'000);
    }
    void TearDown() override {
        // The path borrows both the host and the backend, so it goes first. Leaving this to the
        // members' destructors would not do: the tallies are declared last and would be destroyed
        // while the path could still add rows to them.
        path_.reset();
        host_.reset();
        backend_.reset();
    }

    VirtualReceiverController* AddStartedVrx() {
        // The result is null if no receiver could be added or it is of another type, so callers
        // check it before use.
        auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
        if (vrx) {
            vrx->SetMainDisplayWidth(250);
            vrx->Start(-1);
        }
        return vrx;
    }
    static bool WaitForRows(RowTally& tally, int more) {
        // The target counts from the rows already present: with 12 rows and 5 more wanted, the
        // wait ends at 17. Rows from before the call therefore never satisfy it.
        const int target = tally.Rows() + more;
        return QTest::qWaitFor([&] { return tally.Rows() >= target; }, kWaitMs);
    }

    // Optional, so that the home is set up when the suite starts and not while the program loads
    // its statics.
    static inline std::optional<veltrix::testing::TempHome> home_;
    static inline std::filesystem::path recording_;
    // The order of declaration matters: the settings provider is built on the store, and the AGC
    // profiles and palettes on the provider.
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<CoreRadioNativeBackendImpl> backend_;
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    RowTally mainRows_;
    RowTally auxRows_;
    RowTally audioRows_;
};

TEST_F(VirtualReceiverEngineTest, TheMainReceiverAndAVirtualReceiverEachHearTheirOwnStation) {
    auto* vrx = AddStartedVrx();
    ASSERT_NE(vrx, nullptr);
    ASSERT_TRUE(vrx->ReceiverStarted());
    // 100 kHz above the centre lies the station with the 1 kHz tone; the virtual receiver goes to
    // 99.85 MHz, 150 kHz below the centre, for the one with the 2 kHz tone.
    path_->SetDeviceTunedFrequency(100'100'000);
    vrx->SetDemodulator(::Demodulator::AM);
    vrx->SetFilterBandwidth(10'000);
    vrx->SetDeviceTunedFrequency(99'850'000);
    ASSERT_EQ(vrx->DeviceTunedFrequency(), 99'850'000u);

    ReceiverAudioProbe probe;
    host_->Register(&probe);
    path_->SetAudioCallbackReferences(1);
    vrx->SetAudioCallbackReferences(1);
    // The main receiver's audio carries no virtual receiver identifier; the first virtual receiver
    // added is Zero.
    const ReceiverAudioProbe::Key mainKey{DeviceIdentifier::Primary, VrxIdentifier::None};
    const ReceiverAudioProbe::Key vrxKey{DeviceIdentifier::Primary, VrxIdentifier::Zero};
    // The first second and a half lets each receiver's AGC settle.
    const auto wanted = static_cast<size_t>(2.5 * kAudioRate);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return probe.audio[mainKey].size() >= wanted && probe.audio[vrxKey].size() >= wanted; },
        kWaitMs));
    // Done before the measurements, which look straight into the probe's vectors: another block of
    // audio could make a vector reallocate under the span.
    host_->Unregister(&probe);

    struct Heard {
        ReceiverAudioProbe::Key key;
        double ownHz;
        double otherHz;
    };
    for (const Heard& heard : {Heard{mainKey, 1000.0, 2000.0}, Heard{vrxKey, 2000.0, 1000.0}}) {
        SCOPED_TRACE(heard.ownHz);
        const auto& all = probe.audio[heard.key];
        // Exactly the last second, in which both tones complete whole cycles. The wait above
        // guarantees that the buffer is long enough.
        const std::span<const float> audio(all.data() + all.size() - static_cast<size_t>(kAudioRate),
                                           static_cast<size_t>(kAudioRate));
        veltrix::testing::ToneSnrOptions options;
        options.toneHz = heard.ownHz;
        options.bandLowHz = 100.0;
        // 5 kHz is half of the 10 kHz filter, the highest audio frequency that an AM station can
        // bring through it.
        options.bandHighHz = 5000.0;
        options.harmonics = 0;  // the other station's tone is a harmonic of one of them
        const auto report = veltrix::testing::ToneSnr(audio, kAudioRate, options);
        // Level of the other station's tone relative to the receiver's own; -30 dB is an amplitude
        // ratio of about 0.03. For the main receiver 2 kHz is also the second harmonic of its own
        // tone, so distortion counts against it as well.
        const double crossTalkDb =
            20.0 * std::log10(veltrix::testing::ToneAmplitude(audio, kAudioRate, heard.otherHz) /
                              veltrix::testing::ToneAmplitude(audio, kAudioRate, heard.ownHz));
        // Stored in the test report, so the margin can be followed even while the checks pass.
        RecordProperty("snr_" + std::to_string(static_cast<int>(heard.ownHz)) + "Hz_dB",
                       std::to_string(report.snrDb));
        RecordProperty("crosstalk_" + std::to_string(static_cast<int>(heard.ownHz)) + "Hz_dB",
                       std::to_string(crossTalkDb));
        EXPECT_GE(report.snrDb, 30.0);
        EXPECT_LE(crossTalkDb, -30.0);
    }
}

TEST_F(VirtualReceiverEngineTest, ANewVirtualReceiverStartsAtTheCentreWithItsOwnDefaultsAndStaysInTheBand) {
    // The frequency, RDS setting and volume given to the main receiver differ from those expected
    // of the new one, so a value taken over from it would show.
    path_->SetDeviceTunedFrequency(100'100'000);
    path_->SetRdsDecoderEnable(true);
    path_->SetAudioVolumePercent(60);
    path_->SetAudioMuteEnabled(true);
    auto* vrx = AddStartedVrx();
    ASSERT_NE(vrx, nullptr);
    EXPECT_EQ(vrx->DeviceTunedFrequency(), kCentreHz);
    EXPECT_FALSE(vrx->RdsDecoderEnable());
    EXPECT_EQ(vrx->AudioVolumePercent(), 25u);
    EXPECT_TRUE(vrx->AudioMuteEnabled());
    EXPECT_EQ(vrx->AuxDisplayFftSize(), 1024u);
    EXPECT_EQ(vrx->AuxDisplayFftRate(), 20u);
    EXPECT_EQ(vrx->AuxDisplayTopLevel(), -70);
    EXPECT_EQ(vrx->AuxDisplayBottomLevel(), -150);
    EXPECT_EQ(vrx->Demodulator(), ::Demodulator::AM);
    EXPECT_TRUE(vrx->Started()) << "a virtual receiver reports its device's state";

    vrx->SetFilterBandwidth(10'000);
    // The band starts at 99 MHz and AM needs 5 kHz on either side of the carrier, so the lowest
    // frequency is 99.005 MHz. At the upper end 101 MHz less 5 kHz gives 100.995 MHz.
    vrx->SetDeviceTunedFrequency(98'000'000);
    EXPECT_EQ(vrx->DeviceTunedFrequency(), 99'005'000u);
    vrx->SetDeviceTunedFrequency(102'000'000);
    EXPECT_EQ(vrx->DeviceTunedFrequency(), 100'995'000u);
    // Requests outside the band are cut to its edge; they do not drag the device's centre along.
    EXPECT_EQ(path_->DeviceCenterFrequency(), kCentreHz);
}

TEST_F(VirtualReceiverEngineTest, TheSelectedVirtualReceiverFeedsTheSharedDisplaysAtItsOwnWidths) {
    // Chosen to differ from the 300 and 80 set later, so that a row still made at an old width is
    // noticed.
    path_->SetAuxDisplayWidth(500);
    path_->SetAudioDisplayWidth(400);
    auto* vrx = AddStartedVrx();
    ASSERT_NE(vrx, nullptr);
    // The subscription below refers to this local, and the receiver is removed before the test
    // body ends.
    RowTally vrxRows;
    vrx->OnMainFftAvailable().Subscribe([&](std::span<const uint8_t> bins) { vrxRows.Add(bins.size()); });
    // Shared, not on this frame: the router outlives the test body and still raises the change
    // when the fixture closes the path.
    auto selections = std::make_shared<int>(0);
    router_.SelectedSourceChanged().Subscribe([selections] { ++*selections; });

    vrx->SetIsActiveAudioDisplaySource(true);
    ASSERT_TRUE(vrx->IsActiveAudioDisplaySource());
    // The shared displays keep their widths across a change of source; their panes set them
    // through the router, which hands them to the selected receiver.
    router_.SetAuxDisplayWidth(300);
    router_.SetAudioDisplayWidth(80);
    // Rows already on their way from the main receiver are let through first.
    ASSERT_TRUE(WaitForRows(auxRows_, 5));
    ASSERT_TRUE(WaitForRows(audioRows_, 5));
    // Throws away the widths seen during the change, so that only rows which arrive from here on
    // are checked.
    auxRows_.TakeWidths();
    audioRows_.TakeWidths();
    ASSERT_TRUE(WaitForRows(auxRows_, 10));
    ASSERT_TRUE(WaitForRows(audioRows_, 10));
    for (const size_t width : auxRows_.TakeWidths()) {
        EXPECT_EQ(width, 300u);
    }
    // The engine's audio rows come at half the width asked for, for every receiver alike.
    for (const size_t width : audioRows_.TakeWidths()) {
        EXPECT_EQ(width, 40u);
    }
    // Selecting a source concerns the shared displays only; both receivers keep delivering rows to
    // their own main displays.
    EXPECT_TRUE(WaitForRows(mainRows_, 5));
    EXPECT_TRUE(WaitForRows(vrxRows, 5));

    // Taken just before the removal, so that the rise can only come from it. Removing the selected
    // receiver has to hand the shared displays back to the main one.
    const int before = *selections;
    path_->RemoveVirtualReceiver(vrx);
    EXPECT_EQ(router_.SelectedSourceName(), std::optional<std::string>("Primary SP"));
    EXPECT_GT(*selections, before);
    EXPECT_TRUE(path_->IsActiveAudioDisplaySource());
}

TEST_F(VirtualReceiverEngineTest, ThePoolHoldsNineReceiversAndFreesThemWhileRowsFlow) {
    ASSERT_TRUE(WaitForRows(mainRows_, 3));
    // Borrowed pointers: once a receiver is removed its entry must be replaced or dropped, as both
    // loops below do.
    std::vector<IRadioDeviceController*> added;
    for (int i = 0; i < 9; ++i) {
        added.push_back(path_->AddVirtualReceiver());
        ASSERT_NE(added.back(), nullptr) << i;
    }
    // A full pool is reported by a null result, not by an exception.
    EXPECT_EQ(path_->AddVirtualReceiver(), nullptr);

    // A few of them run, and receivers come and go while the engine delivers rows.
    for (int i = 0; i < 3; ++i) {
        added[static_cast<size_t>(i)]->SetMainDisplayWidth(250);
        added[static_cast<size_t>(i)]->Start(-1);
    }
    ASSERT_TRUE(WaitForRows(mainRows_, 3));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // With the other eight places taken, the place just freed is the only one left, so the new
        // receiver must get the same identifier again.
        path_->RemoveVirtualReceiver(added[1]);
        added[1] = path_->AddVirtualReceiver();
        ASSERT_NE(added[1], nullptr);
        EXPECT_EQ(added[1]->VrxId(), VrxIdentifier::One);
        added[1]->SetMainDisplayWidth(250);
        added[1]->Start(-1);
        ASSERT_TRUE(WaitForRows(mainRows_, 2));
    }
    while (!added.empty()) {
        // Removal goes from the last to the first and includes the three that are still running,
        // without stopping them beforehand.
        path_->RemoveVirtualReceiver(added.back());
        added.pop_back();
    }
    EXPECT_EQ(path_->VirtualReceiverCount(), 0u);
    ASSERT_TRUE(WaitForRows(mainRows_, 2));
}

}  // namespace

}  // namespace virtual_receiver_engine_test
