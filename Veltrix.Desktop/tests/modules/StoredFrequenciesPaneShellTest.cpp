// The Frequencies pane in the whole program over the real engine, used with the pointer and the
// keys only: an FM recording plays, the star stores the channel the receiver hears, a memory file
// comes in through the pane's own picker, and a double click on its row tunes the receiver there.
#include <gtest/gtest.h>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalMeasure.h"

namespace stored_frequencies_pane_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

// 45 s at 1 MS/s around 100 MHz (long enough for every step, short to make): a station at +400 kHz
// with a 1 kHz tone, one 20 dB weaker at -300 kHz with a 3 kHz tone.
std::filesystem::path MakeRecording(const std::filesystem::path& folder) {
    const auto path = folder / "Veltrix_IQ_20240315_120000_100000000HZ.wav";
    QProcess maker;
    maker.start(QStringLiteral(VELTRIX_MAKE_IQ_RECORDING),
                {QString::fromStdString(path.string()), "100000000", "1000000", "45", "400000:1000:0",
                 "-300000:3000:-20"});
    if (!maker.waitForFinished(600000) || maker.exitCode() != 0) {
        throw std::runtime_error("the recording could not be made: " +
                                 maker.readAllStandardError().toStdString());
    }
    return path;
}

// The last second played holds `tone` this many dB above `other`; very low while nothing played.
double Margin(double tone, double other) {
    uint32_t rate = 0;
    const auto sound = shell_steps::LastSound(1.0, rate);
    if (sound.empty()) {
        return -1000.0;
    }
    return veltrix::testing::ToneLevelDb(sound, rate, tone) -
           veltrix::testing::ToneLevelDb(sound, rate, other);
}

QPoint CentreOf(QQuickItem& item) {
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

TEST(FrequenciesPaneInTheProgram, StarStoresImportComesThroughThePickerAndADoubleClickTunes) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1400, 1300);
    ShellHarness shell(options);
    const auto recording = MakeRecording(ShellHarness::Home().Path());
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* primary = pane->Controller();
    ASSERT_NE(primary, nullptr);
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Required("StoreSplitButton").isEnabled(); }, kWaitMs));

    // Listening to the +400 kHz station, the star stores it and the grid shows it.
    primary->SetDemodulator(Demodulator::WFM);
    primary->SetDeviceTunedFrequency(100400000);
    shell.Click("StoreCurrentFrequencyButton");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            QQuickItem* cell = shell.Item("Cell_0_0");
            return cell && cell->property("display").toString() == "100400000";
        },
        kWaitMs));

    // A memory file with the other station, chosen in the pane's picker with the keys.
    const auto mvb = ShellHarness::Home().File("stations.mvb");
    {
        std::ofstream out(mvb);
        out << "Frequency,Scan,Mode,Description,UTC,SubMode,Bandwidth,Port,Threshold\n"
               "99700000,N,FM,Station two,00:00,,150K,AntA,0\n";
    }
    shell.Click("ImportMorvaneButton");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(shell) != nullptr; }, kWaitMs));
    QQuickWindow* window = &shell.MainWindow();
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    for (const char c : mvb.string()) {
        QTest::keyClick(window, c);
    }
    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem* imported = nullptr;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            imported = shell.Item("Cell_1_0");
            return imported && imported->isVisible() &&
                   imported->property("display").toString() == "99700000";
        },
        kWaitMs));
    EXPECT_EQ(shell.Required("Cell_1_1").property("display").toString(), "Station two");

    // Two presses on its row: the first selects it, the second tunes, and the 3 kHz tone takes over.
    QTest::mouseDClick(window, Qt::LeftButton, {}, CentreOf(*imported));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return primary->DeviceTunedFrequency() == 99700000u; }, kWaitMs));
    double margin = -1000;
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return (margin = Margin(3000, 1000)) >= 20.0; }, 30000))
        << "3 kHz over 1 kHz: " << margin << " dB";
    ::testing::Test::RecordProperty("pane_tuned_3k_over_1k_db", std::to_string(margin));
    std::printf("after the double click on the 99.7 MHz row: 3 kHz %.1f dB over 1 kHz\n", margin);
    EXPECT_TRUE(shell.Quit());
}

}  // namespace stored_frequencies_pane_shell_test
