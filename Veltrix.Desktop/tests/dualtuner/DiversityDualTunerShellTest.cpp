// The diversity pane in the whole program over the test build of the engine, whose simulated
// TolvanE receives one AM station (1 kHz tone) on both tuners, tuner B 60 degrees behind tuner A at
// the same level. The combining is set on the pane as a user does and reaches the device path.
//
// The tone's level is recorded at each setting, not checked: in runs of this simulated front end,
// tuner B's copy of the station lined up with tuner A's in some runs (the two settings half a turn
// apart then differed by 35 dB) and not in others (6 dB), so the sound cannot yet tell a fault of
// the pane from one of the simulation.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "App.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"

namespace diversity_dual_tuner_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr uint64_t kStationHz = 100300000;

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

// The tone's level in the last second of what has played, once a second more has played since
// `after` frames; none before.
std::optional<double> ToneAfter(size_t after, size_t& frames) {
    const auto path = ShellHarness::Home().AlsaWavPath(0);
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    try {
        const auto wav = ShellHarness::Home().ReadAlsaWav(0);
        const auto left = wav.Channel(0);
        frames = left.size();
        if (wav.sampleRate == 0 || left.size() < after + 2 * wav.sampleRate) {
            return std::nullopt;
        }
        const std::span<const float> last(left.data() + left.size() - wav.sampleRate, wav.sampleRate);
        return veltrix::testing::ToneLevelDb(last, wav.sampleRate, 1000);
    } catch (const std::exception&) {
        return std::nullopt;  // the header being written
    }
}

double SteadyTone(ShellHarness& shell) {
    size_t frames = 0;
    (void)ToneAfter(0, frames);
    const size_t from = frames;
    std::optional<double> level;
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return (level = ToneAfter(from, frames)).has_value(); }, kWaitMs))
        << "no sound after " << from << " frames";
    return level.value_or(-999);
}

TEST(DiversityOnADualTunerFrontEnd, SwitchedOnInTheDevicePopupThePadAndBoxesSetTheCombining) {
    // Read by the engine library as it loads, with the program: one AM station (1 kHz tone), tuner
    // B receiving it 60 degrees behind tuner A at the same level.
    setenv("VELTRIX_SIM_TOLVAN", "TolvanE,am=100300000:-30:1000:0.5,b=60:0,noise=-100", 1);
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
    // Fixed gains, so that the sound's level follows the combined signal's.
    path->SetDeviceAgcEnable(false);
    path->SetAgcEnabled(false);

    shell.ShowPane("Diversity");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversityNotEnabledMessage"); }, kWaitMs))
        << "started " << path->Started() << ", supports " << path->SupportsDiversity() << ", veil "
        << Shown(shell, "DiversityVeil") << ", unsupported " << Shown(shell, "DiversityNotSupportedMessage");

    // Diversity on in the receiver pane's Device pop-up: the veil goes and the pad shows.
    shell.Click("DeviceSettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "DiversitySwitch"); }, kWaitMs));
    shell.Click("DiversitySwitch");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->DiversityEnabled(); }, kWaitMs));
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
    const double at60 = SteadyTone(shell);

    shell.ClickAt(window, PadPoint(shell, 1, 240));
    EXPECT_NEAR(shell.Text("DiversityPhaseBox").toDouble(), 240.0, 1.0);
    const double at240 = SteadyTone(shell);
    ::testing::Test::RecordProperty("tone_240_against_60_db", std::to_string(at240 - at60));

    // Amplitude 0 typed in its box: tuner A alone.
    shell.Click("DiversityAmplitudeBox");
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_0);
    QTest::keyClick(&window, Qt::Key_Return);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return path->DiversityAmplitude() == 0.0f; }, kWaitMs));
    const double alone = SteadyTone(shell);
    ::testing::Test::RecordProperty("tone_tuner_a_alone_against_60_db", std::to_string(alone - at60));

    // Phase locked: a pad press changes the amplitude only.
    shell.Click("DiversityLockPhaseSwitch");
    ASSERT_TRUE(shell.Required("DiversityLockPhaseSwitch").property("checked").toBool());
    EXPECT_FALSE(shell.Required("DiversityPhaseBox").isEnabled());
    const float phase = path->DiversityPhase();
    shell.ClickAt(window, PadPoint(shell, 1.5, 200));
    EXPECT_NEAR(path->DiversityAmplitude(), 1.5, 0.05);
    EXPECT_EQ(path->DiversityPhase(), phase);
    EXPECT_TRUE(shell.Quit());
}

}  // namespace diversity_dual_tuner_test
