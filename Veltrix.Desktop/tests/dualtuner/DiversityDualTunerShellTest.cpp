// The diversity pane in the whole program over the test build of the engine, whose simulated
// TolvanE receives AM stations (1 kHz tone) on both tuners, tuner B 60 degrees behind tuner A at
// the same level. The combining is set on the pane as a user does and is heard in the sound: the
// pad's point at 240 degrees cancels the station that the point at 60 brings into line, on the
// centre frequency and 200 kHz off it, and amplitude 0 (tuner A alone) halves the sound.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "App.h"
#include "Veltrix.Module/IModule.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"

namespace diversity_dual_tuner_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr uint64_t kStationHz = 100300000;
constexpr uint64_t kOffCentreStationHz = 100500000;
// The sound card's -1 dBFS ceiling on the scale of ToneLevelDb: a sine of amplitude 0.891 reads
// 20 log10(0.891) - 3.01 dB.
constexpr double kCeilingDb = -4.0;

bool Shown(ShellHarness& shell, const char* name) {
    QQuickItem* item = shell.Item(name);
    return item && item->isVisible();
}

// The point of the pad for an amplitude and a phase, in its window.
QPoint PadPoint(ShellHarness& shell, double amplitude, double phaseDegrees) {
    QQuickItem& pad = shell.Required("Diversity");
    const double r = std::min(pad.width(), pad.height()) / 2;
    const double theta = (phaseDegrees - 90) * std::numbers::pi / 180;
    return pad
        .mapToScene(QPointF(pad.width() / 2 + amplitude * r / 2 * std::cos(theta),
                            pad.height() / 2 + amplitude * r / 2 * std::sin(theta)))
        .toPoint();
}

// The tone's level in what has played from 2.5 s after `after` frames on (the sound lags the
// setting by more than a second), once 0.4 s of sound has come; none before. The simulated front
// end streams slower than the two-tuner rate the program asks of it, so the sound comes in bursts
// of about 0.1 s with silence between them (the sound card running dry): only the bursts are
// measured, each on its own, their powers averaged by length.
std::optional<double> ToneAfter(size_t after, size_t& frames) {
    const auto path = ShellHarness::Home().AlsaWavPath(0);
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    try {
        const auto wav = ShellHarness::Home().ReadAlsaWav(0);
        const auto left = wav.Channel(0);
        frames = left.size();
        const size_t rate = wav.sampleRate;
        const size_t skip = rate * 5 / 2;
        if (rate == 0 || left.size() < after + skip) {
            return std::nullopt;
        }
        // A burst ends where 5 ms of exact zeros begin; bursts shorter than 40 ms are left out.
        const size_t gap = rate / 200;
        const size_t shortest = rate / 25;
        double power = 0.0;
        size_t measured = 0;
        size_t start = after + skip;
        size_t zeros = 0;
        for (size_t k = start; k <= left.size(); ++k) {
            const bool end = k == left.size();
            zeros = !end && left[k] == 0.0f ? zeros + 1 : 0;
            if (end || zeros == gap) {
                const size_t stop = end ? k : k + 1 - gap;
                if (stop > start && stop - start >= shortest) {
                    const std::span<const float> burst(left.data() + start, stop - start);
                    const double amplitude = veltrix::testing::ToneAmplitude(burst, rate, 1000);
                    power += amplitude * amplitude * static_cast<double>(burst.size());
                    measured += burst.size();
                }
            }
            if (zeros >= gap) {
                start = k + 1;
            }
        }
        if (measured < rate * 2 / 5) {
            return std::nullopt;
        }
        // On the scale of ToneLevelDb: a sine of amplitude A reads 20 log10(A) - 3.01 dB.
        return 10.0 * std::log10(std::max(power / static_cast<double>(measured), 1e-30) / 2.0);
    } catch (const std::exception&) {
        return std::nullopt;  // the header being written
    }
}

// The receiver's audio as the modules get it: the blocks the receiver made, as the volume made
// them, before the sound card's -1 dBFS ceiling. The volume law lifts the engine's audio by at
// least 70 dB, so a station louder than the scene's would play at the ceiling whatever the
// combined stream's level; these blocks would still show it. Registered with the program's module
// host while it lives.
class ReceiverAudioTap : public IModule {
public:
    ReceiverAudioTap() { ModuleControllerSingleton::Instance().Register(this); }
    ~ReceiverAudioTap() override { ModuleControllerSingleton::Instance().Unregister(this); }
    ReceiverAudioTap(const ReceiverAudioTap&) = delete;
    ReceiverAudioTap& operator=(const ReceiverAudioTap&) = delete;

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float> samples,
                                  bool) override {
        std::vector<float> left;
        for (size_t k = 0; k + 1 < samples.size(); k += 2) {
            left.push_back(samples[k]);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        starts_.push_back(frames_);
        frames_ += left.size();
        blocks_.push_back(std::move(left));
    }
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return "ReceiverAudioTap"; }

    // The tone's level (ToneLevelDb's scale) in 0.5 s of audio from 1 s after what has come so far
    // (the setting has reached the audio by then). A block the program dropped on its way to the
    // modules would break a tone measured across it, so each block is measured on its own and
    // their powers averaged by length.
    double SteadyTone() {
        constexpr size_t kRate = 48000;
        const size_t from = Frames() + kRate;
        const size_t until = from + kRate / 2;
        EXPECT_TRUE(ShellHarness::WaitFor([&] { return Frames() >= until; }, kWaitMs))
            << "the receiver's audio stopped at " << Frames() << " frames";
        std::lock_guard<std::mutex> lock(mutex_);
        double power = 0.0;
        size_t measured = 0;
        for (size_t k = 0; k < blocks_.size(); ++k) {
            if (starts_[k] >= from && starts_[k] < until && !blocks_[k].empty()) {
                const double amplitude = veltrix::testing::ToneAmplitude(blocks_[k], kRate, 1000);
                power += amplitude * amplitude * static_cast<double>(blocks_[k].size());
                measured += blocks_[k].size();
            }
        }
        if (measured == 0) {
            return -999;
        }
        return 10.0 * std::log10(std::max(power / static_cast<double>(measured), 1e-30) / 2.0);
    }

private:
    size_t Frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

    std::mutex mutex_;
    std::vector<std::vector<float>> blocks_;
    std::vector<size_t> starts_;
    size_t frames_ = 0;
};

double SteadyTone() {
    size_t frames = 0;
    (void)ToneAfter(0, frames);
    const size_t from = frames;
    std::optional<double> level;
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return (level = ToneAfter(from, frames)).has_value(); }, kWaitMs))
        << "no sound after " << from << " frames";
    return level.value_or(-999);
}

TEST(DiversityOnADualTunerFrontEnd, SwitchedOnInTheDevicePopupThePadAndBoxesSetTheCombining) {
    // Read by the engine library as it loads, with the program: an AM station (1 kHz tone) on the
    // centre and another 200 kHz above it, tuner B receiving both 60 degrees behind tuner A at the
    // same level. The levels are those before the front end's gain reduction, the noise is the
    // converters' own. At the 20 dB of gain reduction set below, the stations reach the
    // converters at -68 dBFS, 10 dB above their step, and at the lowest volume the sum of both
    // tuners plays some 8 dB under the sound card's ceiling, so the sound follows its level.
    setenv("VELTRIX_SIM_TOLVAN",
           "TolvanE,am=100300000:-48:1000:0.5,am=100500000:-48:1000:0.5,b=60:0,noise=-80", 1);
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);

    // The device list is made while the window comes up.
    int tolvan = -1;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            const auto devices = pane->AvailableDevices();
            for (int k = 0; k < devices.size(); ++k) {
                if (devices[k].toMap().value("DisplayName").toString().startsWith("TolvanE S ")) {
                    tolvan = k;
                }
            }
            return tolvan >= 0 && shell.Item("StartStopButton") &&
                   shell.Required("StartStopButton").isEnabled();
        },
        kWaitMs))
        << "the simulated front end is not listed";
    pane->SetSelectedDeviceIndex(tolvan);
    shell.Click("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane->Started(); }, kWaitMs))
        << "the TolvanE did not start";
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    path->SetDeviceCenterFrequency(kStationHz);
    path->SetDeviceTunedFrequency(kStationHz);
    pane->SetDemodulatorIndex(0);
    // Fixed gains, no AGC and no limiter, so that the receiver's audio follows the combined
    // signal's level (the sound does so only below the sound card's ceiling, hence the lowest
    // volume that is not mute). At the 59 dB of gain reduction the front end starts with, the
    // stations would reach the converters below their step (-78 dBFS): nothing but rounding
    // residue, with no phase relation between the tuners.
    path->SetDeviceAgcEnable(false);
    path->SetIfGr(20);
    path->SetAgcEnabled(false);
    path->SetAudioLimitersEnabled(false);
    path->SetAudioVolumePercent(1);
    ReceiverAudioTap tap;
    path->SetAudioCallbackReferences(path->AudioCallbackReferences() + 1);

    shell.ShowPane("Diversity");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityNotEnabledMessage"); }, kWaitMs))
        << "started " << path->Started() << ", supports " << path->SupportsDiversity() << ", veil "
        << Shown(shell, "DiversityVeil") << ", unsupported " << Shown(shell, "DiversityNotSupportedMessage");

    // Diversity on in the receiver pane's Device pop-up: the veil goes and the pad shows.
    shell.Click("DeviceSettingsButton");
    // The switch is usable once the front end is the pane's alone, which a slow machine may show
    // after the switch itself, and it stands still once the pop-up has grown to its content.
    QPoint last;
    int still = 0;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            QQuickItem* item = shell.Item("DiversitySwitch");
            if (!item || !item->isVisible() || !item->isEnabled()) {
                return false;
            }
            const QPoint at = shell.At("DiversitySwitch");
            still = at == last ? still + 1 : 0;
            last = at;
            return still >= 10;
        },
        kWaitMs));
    shell.Click("DiversitySwitch");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->DiversityEnabled(); }, kWaitMs))
        << "the switch, clicked at " << last.x() << "," << last.y() << ", is checked "
        << shell.Item("DiversitySwitch")->property("checked").toBool();
    shell.Click("DeviceSettingsButton");
    shell.ShowPane("Diversity");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !Shown(shell, "DiversityVeil"); }, kWaitMs));
    ASSERT_TRUE(Shown(shell, "Diversity"));

    // Both steps "0.1" from the settings pop-up's lists.
    shell.Click("DiversitySettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityAmplitudeStepList"); }, kWaitMs));
    for (const char* list : {"DiversityAmplitudeStepList", "DiversityPhaseStepList"}) {
        QQuickItem& box = shell.Required(list);
        QMetaObject::invokeMethod(&box, "activated", Q_ARG(int, 4));
    }
    EXPECT_EQ(path->DiversityAmplitudeStep(), 0.1f);
    EXPECT_EQ(path->DiversityPhaseStep(), 0.1f);
    shell.ClickAt(shell.WindowOf("Diversity"), QPoint(5, shell.WindowOf("Diversity").height() - 5));

    QQuickWindow& window = shell.WindowOf("Diversity");
    (void)shell.Grab(&window);
    shell.ClickAt(window, PadPoint(shell, 1, 60));
    EXPECT_NEAR(path->DiversityAmplitude(), 1.0, 0.05);
    EXPECT_NEAR(path->DiversityPhase(), 60.0, 1.0);
    EXPECT_NEAR(shell.Text("DiversityAmplitudeBox").toDouble(), 1.0, 0.05);
    EXPECT_NEAR(shell.Text("DiversityPhaseBox").toDouble(), 60.0, 1.0);
    const double at60 = SteadyTone();
    const double tapAt60 = tap.SteadyTone();
    ::testing::Test::RecordProperty("receiver_audio_tone_at_60_db", std::to_string(tapAt60));
    ::testing::Test::RecordProperty("sound_tone_at_60_db", std::to_string(at60));
    // The loudest setting plays under the ceiling: the levels below are the combining's, not the
    // output limiter's.
    EXPECT_LT(at60, kCeilingDb - 3.0) << "the sound is at the ceiling";

    shell.ClickAt(window, PadPoint(shell, 1, 240));
    EXPECT_NEAR(shell.Text("DiversityAmplitudeBox").toDouble(), 1.0, 0.05);
    EXPECT_NEAR(shell.Text("DiversityPhaseBox").toDouble(), 240.0, 1.0);
    const double at240 = SteadyTone();
    ::testing::Test::RecordProperty("receiver_audio_tone_240_against_60_db",
                                    std::to_string(tap.SteadyTone() - tapAt60));
    ::testing::Test::RecordProperty("tone_240_against_60_db", std::to_string(at240 - at60));
    EXPECT_LE(at240 - at60, -20.0) << "at 60: " << at60 << " dB, at 240: " << at240 << " dB";

    // Amplitude 0 typed in its box: tuner A alone.
    shell.Click("DiversityAmplitudeBox");
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_0);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->DiversityAmplitude() == 0.0f; }, kWaitMs));
    const double alone = SteadyTone();
    ::testing::Test::RecordProperty("tone_tuner_a_alone_against_60_db", std::to_string(alone - at60));
    // The sound halves with the combined stream (the AGC is off), and so does the receiver's audio.
    EXPECT_NEAR(alone - at60, -6.02, 1.5) << "at 60: " << at60 << " dB, tuner A alone: " << alone << " dB";
    const double tapAlone = tap.SteadyTone();
    ::testing::Test::RecordProperty("receiver_audio_tuner_a_alone_against_60_db",
                                    std::to_string(tapAlone - tapAt60));
    EXPECT_NEAR(tapAlone - tapAt60, -6.02, 1.5)
        << "at 60: " << tapAt60 << " dB, tuner A alone: " << tapAlone << " dB";

    // The station 200 kHz above the centre: the same two points.
    path->SetDeviceTunedFrequency(kOffCentreStationHz);
    shell.ClickAt(window, PadPoint(shell, 1, 60));
    EXPECT_NEAR(path->DiversityAmplitude(), 1.0, 0.05);
    const double offAt60 = SteadyTone();
    shell.ClickAt(window, PadPoint(shell, 1, 240));
    EXPECT_NEAR(path->DiversityPhase(), 240.0, 1.0);
    const double offAt240 = SteadyTone();
    ::testing::Test::RecordProperty("off_centre_tone_240_against_60_db", std::to_string(offAt240 - offAt60));
    EXPECT_LE(offAt240 - offAt60, -20.0) << "at 60: " << offAt60 << " dB, at 240: " << offAt240 << " dB";

    // Phase locked: a pad press changes the amplitude only.
    shell.Click("DiversityLockPhaseSwitch");
    ASSERT_TRUE(shell.Required("DiversityLockPhaseSwitch").property("checked").toBool());
    EXPECT_FALSE(shell.Required("DiversityPhaseBox").isEnabled());
    const float phase = path->DiversityPhase();
    shell.ClickAt(window, PadPoint(shell, 1.5, 200));
    EXPECT_NEAR(path->DiversityAmplitude(), 1.5, 0.05);
    EXPECT_EQ(path->DiversityPhase(), phase);
    path->SetAudioCallbackReferences(path->AudioCallbackReferences() - 1);
    EXPECT_TRUE(shell.Quit());
}

}  // namespace diversity_dual_tuner_test
