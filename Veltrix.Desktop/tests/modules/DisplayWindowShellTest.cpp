// The whole program over the real engine: the spectrum and the waterfall draw each carrier of a
// generated recording in the column their frequency axis gives for its frequency, at the first start
// of a fresh home, after a restart with a stored zoom and tuning off the centre, and after a second
// recording is opened while zoomed; a click on a carrier tunes to it.
#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Spectrum.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "testing/ShellHarness.h"
#include "testing/TempHome.h"

// Named, so that in the unity build this file's helpers stay apart from those of the test
// program's other sources.
namespace display_window_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr int kRate = 2'000'000;
constexpr int64_t kFirstCentre = 100'000'000;
constexpr int64_t kSecondCentre = 145'000'000;
// Where a carrier is drawn may differ from the axis by this much (the engine's bins, a pixel's
// rounding either way).
constexpr double kColumnTolerance = 2.0;

// The column of the spectrum trace's highest point in [from, to) of the window's grab: the trace is
// the one violet thing there (texts are grey or white, the tuning line red).
std::optional<int> TracePeakColumn(const QImage& image, const QRectF& rect, int from, int to) {
    std::optional<int> best;
    int bestY = static_cast<int>(rect.bottom()) - 40;
    for (int x = std::max(from, static_cast<int>(rect.left()) + 1);
         x < std::min(to, static_cast<int>(rect.right()) - 1); ++x) {
        for (int y = static_cast<int>(rect.top()); y < bestY; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.blue() - c.red() > 40 && c.blue() - c.green() > 40) {
                bestY = y;
                best = x;
                break;
            }
        }
    }
    return best;
}

int Luminance(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() + c.green() + c.blue();
}

// The brightest column of the waterfall's newest lines in [from, to).
std::optional<int> WaterfallPeakColumn(const QImage& image, const QRectF& rect, int from, int to) {
    std::optional<int> best;
    int brightest = 0;
    for (int x = std::max(from, static_cast<int>(rect.left()) + 1);
         x < std::min(to, static_cast<int>(rect.right()) - 1); ++x) {
        int sum = 0;
        for (int y = static_cast<int>(rect.top()) + 2; y < static_cast<int>(rect.top()) + 12; ++y) {
            sum += Luminance(image, x, y);
        }
        if (sum > brightest) {
            brightest = sum;
            best = x;
        }
    }
    return best;
}

class DisplayWindowInTheProgram : public ::testing::Test {
protected:
    // The main pane's own displays (the spectrum panes have controls of the same names).
    MainRadioView& ThePaneView() {
        auto* view = qobject_cast<MainRadioView*>(shell_->Item("MainRadioView"));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    Spectrum& TheSpectrum() { return *ThePaneView().SpectrumControl(); }
    QRectF RectOf(const char* name) {
        auto* item = ThePaneView().findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // The window column the spectrum's axis gives for a frequency.
    double AxisColumn(int64_t frequency) {
        return RectOf("Spectrum").left() + TheSpectrum().View().GetPlotXFromFrequency(frequency);
    }

    // Each carrier of the list that the axis places inside the spectrum is drawn, on the spectrum
    // and on the waterfall, within the tolerance of its axis column; checked on fresh grabs until it
    // holds (rows made before a change of window are still on their way) or the time-out.
    void ExpectCarriersWhereTheAxisPutsThem(const std::vector<int64_t>& carriers, const char* when) {
        std::string last;
        const bool held = ShellHarness::WaitFor(
            [&] {
                const QImage image = shell_->Grab();
                const QRectF spectrum = RectOf("Spectrum");
                const QRectF fall = RectOf("Waterfall");
                std::ostringstream report;
                bool all = true;
                int seen = 0;
                for (const int64_t carrier : carriers) {
                    const double x = AxisColumn(carrier);
                    if (x < spectrum.left() + 10 || x > spectrum.right() - 10) {
                        continue;
                    }
                    ++seen;
                    // Around the carrier, wide enough to find it a good way off its place.
                    const int from = static_cast<int>(x) - 60, to = static_cast<int>(x) + 61;
                    const auto traced = TracePeakColumn(image, spectrum, from, to);
                    const auto fallen = WaterfallPeakColumn(image, fall, from, to);
                    report << carrier << " Hz: axis " << x << ", trace " << (traced ? *traced : -1)
                           << ", waterfall " << (fallen ? *fallen : -1) << "; ";
                    all = all && traced && std::abs(*traced - x) <= kColumnTolerance && fallen &&
                          std::abs(*fallen - x) <= kColumnTolerance;
                }
                last = report.str();
                return all && seen > 0;
            },
            kWaitMs);
        EXPECT_TRUE(held) << when << ": " << last << "window " << TheSpectrum().View().GetLowestFrequency()
                          << " to " << TheSpectrum().View().GetHighestFrequency();
        RecordProperty(std::string("Columns") + when, last);
        std::cout << "columns " << when << ": " << last << std::endl;
    }

    // Answers the program's visible file dialog with a path typed after Ctrl+L.
    void AnswerTheFileDialog(const std::string& path) {
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(*shell_) != nullptr; },
                                          kWaitMs));
        QQuickWindow* window = &shell_->MainWindow();
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        for (const char c : path) {
            QTest::keyClick(window, c);
        }
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return shell_steps::VisibleFileDialog(*shell_) == nullptr; },
                                          kWaitMs));
    }

    std::optional<ShellHarness> shell_;
};

// A restart with a stored zoom and the receiver stored off the centre: the new view centres the
// window on the receiver, and the engine's rows show that window (the first report of the view was
// made while stopped and dropped). Then, still zoomed and with the window off the centre, a second
// recording on another centre is opened from the menu: the window follows the new centre, and the
// rows with it (the window stored at the start of the open used to come back over it).
TEST_F(DisplayWindowInTheProgram, CarriersStayInTheirAxisColumnsAfterARestartZoomedAndASecondRecording) {
    const veltrix::testing::TempDir dir("veltrix-display-window");
    const std::filesystem::path& folder = dir.Path();
    const auto first = folder / "first.wav";
    const auto second = folder / "second.wav";
    ASSERT_NO_THROW(shell_steps::MakeRecording(
        first, kFirstCentre, kRate, 8, {"am:300000:1000:0", "am:360000:2000:-6", "am:-250000:1500:0"}));
    ASSERT_NO_THROW(shell_steps::MakeRecording(second, kSecondCentre, kRate, 8,
                                               {"am:40000:1000:0", "am:-60000:2000:-6"}));

    ShellHarness::Options options;
    options.windowSize = QSize(1024, 768);
    // As the program stored it: AM, zoom level 6, the receiver 300 kHz above the centre.
    options.settingsText = R"({"application_state": {"Demodulator": 1, "FilterBandwidth": 10000, )"
                           R"("ViewZoom": 6, "ViewOffset": 300000, "DeviceTunedFrequency": 100300000, )"
                           R"("TuningStepEnabled": false}})";
    shell_.emplace(options);
    MainRadioViewModel* pane = shell_->Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->ViewZoom(), 6u);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(*shell_, *pane, first.string()));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return TheSpectrum().plotZoomLevel() == 6; }, kWaitMs))
        << "the display's zoom " << TheSpectrum().plotZoomLevel() << ", the pane's " << pane->ViewZoom();
    EXPECT_EQ(pane->DeviceTunedFrequency(), 100'300'000u);
    ExpectCarriersWhereTheAxisPutsThem({100'300'000, 100'360'000, 99'750'000}, "AfterTheRestart");
    EXPECT_EQ(pane->ViewOffset(), TheSpectrum().View().ViewOffset());

    // "Open IQ File…" among the other actions, answered with the second recording.
    Command* open = nullptr;
    for (const QVariant& item : pane->MainRadioMenuItems()) {
        if (item.toMap().value("header").toString() == QStringLiteral("Open IQ File\u2026")) {
            open = qobject_cast<Command*>(item.toMap().value("command").value<QObject*>());
        }
    }
    ASSERT_NE(open, nullptr);
    open->execute();
    ASSERT_NO_FATAL_FAILURE(AnswerTheFileDialog(second.string()));
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return pane->Started() && pane->Controller()->DeviceCenterFrequency() == kSecondCentre; },
        kWaitMs));
    EXPECT_EQ(TheSpectrum().plotZoomLevel(), 6);
    ExpectCarriersWhereTheAxisPutsThem({145'040'000, 144'940'000}, "AfterTheSecondRecording");
    EXPECT_EQ(pane->ViewOffset(), TheSpectrum().View().ViewOffset());

    pane->StartButtonCommand()->execute();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !pane->Started(); }, kWaitMs));
}

// The first start of a fresh home on a recording centred on 100 MHz: the axis spans 99 to 101 MHz,
// each carrier is drawn in its column, and a click on the 100.3 MHz carrier tunes to 100.3 MHz.
TEST_F(DisplayWindowInTheProgram, AtTheFirstStartOfAFreshHomeACarrierClickedTunesToItsOwnFrequency) {
    const veltrix::testing::TempDir dir("veltrix-display-fresh");
    const std::filesystem::path& folder = dir.Path();
    const auto recording = folder / "fresh.wav";
    ASSERT_NO_THROW(shell_steps::MakeRecording(recording, kFirstCentre, kRate, 8,
                                               {"am:300000:1000:0", "am:-400000:1500:0"}));
    ShellHarness::Options options;
    options.windowSize = QSize(1024, 768);
    shell_.emplace(options);
    if (const auto config = ShellHarness::ConfigFile(); std::filesystem::exists(config)) {
        std::ifstream in(config);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\"application_state\"") != std::string::npos) {
            GTEST_SKIP()
                << "an earlier harness of this process has stored a receiver state: not a fresh home";
        }
    }
    MainRadioViewModel* pane = shell_->Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(*shell_, *pane, recording.string()));
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return TheSpectrum().View().GetLowestFrequency() <= 99'000'010 &&
                   TheSpectrum().View().GetHighestFrequency() >= 100'999'990;
        },
        kWaitMs))
        << TheSpectrum().View().GetLowestFrequency() << " to " << TheSpectrum().View().GetHighestFrequency();
    ExpectCarriersWhereTheAxisPutsThem({100'300'000, 99'600'000}, "AtTheFirstStart");

    const QRectF spectrum = RectOf("Spectrum");
    const QPoint at(static_cast<int>(std::lround(AxisColumn(100'300'000))),
                    static_cast<int>(spectrum.top() + spectrum.height() * 0.6));
    shell_->ClickAt(shell_->MainWindow(), at);
    // The tuning step (100 kHz, snapping, the first start's own) puts the click on the carrier.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane->DeviceTunedFrequency() == 100'300'000u; }, kWaitMs))
        << pane->DeviceTunedFrequency();
    EXPECT_EQ(pane->Controller()->DeviceCenterFrequency(), static_cast<uint64_t>(kFirstCentre));
    ExpectCarriersWhereTheAxisPutsThem({100'300'000, 99'600'000}, "AfterTheClick");

    pane->StartButtonCommand()->execute();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !pane->Started(); }, kWaitMs));
}

}  // namespace display_window_shell_test
