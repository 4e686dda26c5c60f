// The receiver pane's view on the real engine: a recording chosen in the pane's own picker plays,
// its carriers show on the spectrum and the waterfall, and a click tunes to the other carrier.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Digits.h"
#include "DigitsLayout.h"
#include "Spectrum.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "testing/PaneHarness.h"
#include "testing/SceneTexts.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WarningsKept.h"
#include "testing/WavFiles.h"

namespace {

using veltrix::testing::PaneHarness;

constexpr double kRate = 2'000'000;
constexpr uint32_t kCentre = 100'000'000;
constexpr int kSeconds = 20;
constexpr uint32_t kAudioRate = 48000;

// AM carriers at +100 kHz (1 kHz tone) and -150 kHz (2 kHz tone, 10 dB weaker) over a little noise.
std::filesystem::path WriteRecording(const std::filesystem::path& path) {
    veltrix::testing::SignalGenerator generator(kRate);
    generator.AddAm(100'000, 0.3, 1000, 0.6);
    generator.AddAm(-150'000, 0.3 / std::sqrt(10.0), 2000, 0.6);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    options.centreFrequencyHz = kCentre;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(static_cast<size_t>(kRate / 10));
    for (int i = 0; i < kSeconds * 10; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

class MainRadioViewEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_.emplace();
        home_->RouteAlsaToPacedWavFile({.sampleRate = kAudioRate, .channels = 2});
        recording_ = WriteRecording(home_->File("two-carriers.wav"));
    }
    static void TearDownTestSuite() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        home_.reset();
    }

    void StartThroughThePicker() { harness_->PlayThroughThePicker(recording_.string()); }
    // The recording through the path: the picker's own road is the pane view's test's.
    void StartThroughThePath(const std::filesystem::path& recording = recording_) {
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Pane().RefreshDevicesComplete(); }));
        harness_->Pane().SetRepeatEnabled(true);
        harness_->Path().SetIQFilename(recording.string());
        harness_->Path().Start(harness_->FileDeviceIndex());
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Path().Started(); }))
            << harness_->Pane().IQFilename().toStdString();
    }

    // The side bar scrolled so that the named element of it is in the window.
    void BringIntoView(const char* name) {
        QQuickItem* item = harness_->Item(name);
        ASSERT_NE(item, nullptr) << name;
        QQuickItem* scroller = harness_->Item("renderingParamsPanelScrollViewer");
        ASSERT_NE(scroller, nullptr);
        QQuickItem* flickable = scroller->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return item->isVisible() && item->height() > 0; })) << name;
        const QRectF inContent = item->mapRectToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                                     QRectF(0, 0, item->width(), item->height()));
        const double viewHeight = flickable->height();
        double y = flickable->property("contentY").toDouble();
        if (inContent.top() < y || inContent.bottom() > y + viewHeight) {
            y = std::max(0.0, inContent.bottom() - viewHeight + 20);
            flickable->setProperty("contentY", y);
        }
        QCoreApplication::processEvents();
    }

    // How far the tone stands above the other tones of the two carriers and their neighbours (the
    // least margin) in the audio that plays on a stream of the route (one per receiver) from its
    // frame `from` on, after half a second to settle; nullopt when the stream's file started again.
    std::optional<double> ToneMarginDb(size_t from, double toneHz, int stream = 0) {
        const size_t settle = kAudioRate / 2, listen = kAudioRate;
        const auto played = [&] { return home_->ReadAlsaWav(stream).frames >= from + settle + listen; };
        if (!PaneHarness::WaitFor(played)) {
            return std::nullopt;
        }
        const auto wav = home_->ReadAlsaWav(stream);
        if (wav.frames < from + settle + listen) {
            return std::nullopt;
        }
        const auto channel = wav.Channel(0);
        const std::span<const float> audio(channel.data() + from + settle, listen);
        const double tone = veltrix::testing::ToneLevelDb(audio, kAudioRate, toneHz);
        double margin = std::numeric_limits<double>::infinity();
        for (double other : {500.0, 1000.0, 1500.0, 2000.0, 3000.0, 4000.0}) {
            if (other != toneHz) {
                margin = std::min(margin, tone - veltrix::testing::ToneLevelDb(audio, kAudioRate, other));
            }
        }
        return margin;
    }
    // The tone alone in a second of audio that began after frame `from`, listened to a second at a
    // time: a change reaches the sound card only behind the audio already queued for it (more of it
    // on a loaded machine), and the receiver's level control takes a moment to settle after it.
    void ExpectToneHeardAfter(size_t from, double toneHz) {
        std::optional<double> margin;
        const bool heard = PaneHarness::WaitFor([&] {
            margin = ToneMarginDb(std::max(from, home_->ReadAlsaWav().frames), toneHz);
            return margin && *margin >= 30;
        });
        EXPECT_TRUE(heard) << toneHz << " Hz: "
                           << (margin ? std::to_string(*margin) + " dB above the other tones" : "no audio");
    }

    Spectrum& TheSpectrum() { return *harness_->View().SpectrumControl(); }

    // The window column of a frequency on the spectrum.
    double XOf(int64_t frequency) {
        const QRectF rect = harness_->SceneRect("Spectrum");
        return rect.left() + TheSpectrum().View().GetPlotXFromFrequency(frequency);
    }

    // The column of the trace's highest point inside the spectrum: the trace is the one violet
    // thing there (texts are grey or white, the meter green, the tuning line red).
    static std::optional<int> HighestTraceColumn(const QImage& image, const QRectF& rect) {
        std::optional<int> best;
        int bestY = static_cast<int>(rect.bottom());
        for (int x = static_cast<int>(rect.left()) + 2; x < static_cast<int>(rect.right()) - 2; ++x) {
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

    static int Luminance(const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() + c.green() + c.blue();
    }
    // The line of the waterfall at y is at its brightest at x (within a column either way).
    static bool BrightestAt(const QImage& image, int y, const QRectF& fall, double x) {
        int brightest = 0;
        for (int column = static_cast<int>(fall.left()); column < static_cast<int>(fall.right()); ++column) {
            brightest = std::max(brightest, Luminance(image, column, y));
        }
        int there = 0;
        for (int column = static_cast<int>(x) - 1; column <= static_cast<int>(x) + 1; ++column) {
            there = std::max(there, Luminance(image, column, y));
        }
        return brightest > 300 && there == brightest;
    }
    // Rows of level 0 through the view model, as the engine hands them over.
    void FeedDarkRows(int count) {
        const std::vector<uint8_t> row(static_cast<size_t>(harness_->Pane().MainDisplayWidth()), 0);
        for (int i = 0; i < count; ++i) {
            harness_->Pane().OnMainDisplayFftReady(row);
            // One line per drawn frame: let each row reach the screen.
            QTest::qWait(30);
        }
    }

    static inline std::optional<veltrix::testing::TempHome> home_;
    static inline std::filesystem::path recording_;
    std::optional<PaneHarness> harness_;
};

TEST_F(MainRadioViewEngineTest, ARecordingChosenInThePickerShowsItsCarriersAndAClickTunesToTheOther) {
    harness_.emplace(QSize(1400, 800));
    ASSERT_GE(harness_->FileDeviceIndex(), 0);
    StartThroughThePicker();
    MainRadioViewModel& pane = harness_->Pane();
    EXPECT_TRUE(harness_->Item("StopIcon")->isVisible());
    EXPECT_FALSE(harness_->Item("PlayIcon")->isVisible());
    EXPECT_FALSE(harness_->Item("DeviceList")->isEnabled());
    EXPECT_FALSE(harness_->Item("RefreshDeviceListButton")->isEnabled());

    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetStepSizeIndex(MainRadioViewModel::StepSizeToIndex(50'000));
    pane.SetTuningStepEnabled(true);
    pane.SetTuningStepSnapEnabled(true);

    // The trace's top sits on the stronger carrier.
    const double carrierX = XOf(kCentre + 100'000);
    const bool peakShown = PaneHarness::WaitFor([&] {
        const auto column = HighestTraceColumn(harness_->Grab(), harness_->SceneRect("Spectrum"));
        return column && std::abs(*column - carrierX) <= 2;
    });
    ASSERT_TRUE(peakShown) << "carrier expected at x " << carrierX;

    // A click on the weaker carrier tunes there, snapped to the step.
    const QRectF spectrum = harness_->SceneRect("Spectrum");
    harness_->ClickAt({XOf(kCentre - 150'000), spectrum.center().y() + 40});
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == 99'850'000u; }))
        << pane.DeviceTunedFrequency();

    // What plays after the click is the weaker carrier's 2 kHz tone.
    ExpectToneHeardAfter(home_->ReadAlsaWav().frames, 2000);

    // Level-axis drags step the top level by exactly one dB each, and not past 0 dB.
    harness_->Path().UpdateDisplayTopLevel(-20);
    harness_->View().AxisPositionChanged(true, true);
    harness_->View().AxisPositionChanged(true, true);
    EXPECT_EQ(harness_->Path().DisplayTopLevel(), -18);
    harness_->Path().UpdateDisplayTopLevel(0);
    harness_->View().AxisPositionChanged(true, true);
    EXPECT_EQ(harness_->Path().DisplayTopLevel(), 0);

    // A narrower window: the engine's rows take the waterfall's new width.
    harness_->Resize({1000, 800});
    ASSERT_TRUE(PaneHarness::WaitFor(
        [&] { return pane.MainDisplayWidth() == harness_->Item("Waterfall")->width(); }));
    const double narrowX = XOf(kCentre + 100'000);
    EXPECT_LT(narrowX, carrierX);
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        const auto column = HighestTraceColumn(harness_->Grab(), harness_->SceneRect("Spectrum"));
        return column && std::abs(*column - narrowX) <= 2;
    })) << "carrier expected at x "
        << narrowX;

    // The waterfall's newest line is brightest at the carrier.
    const QRectF fall = harness_->SceneRect("Waterfall");
    const int top = static_cast<int>(fall.top()) + 1;
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return BrightestAt(harness_->Grab(), top, fall, narrowX); }))
        << "the waterfall is not drawn in its place";

    // Stopped, ten rows handed over by hand move the lines ten lines down.
    pane.StartButtonCommand()->execute();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return !pane.Started(); }));
    QTest::qWait(200);
    QCoreApplication::processEvents();
    const QImage before = harness_->Grab();
    ASSERT_TRUE(BrightestAt(before, top, fall, narrowX));
    FeedDarkRows(10);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return BrightestAt(harness_->Grab(), top + 10, fall, narrowX); }));
    const QImage after = harness_->Grab();
    EXPECT_LT(Luminance(after, static_cast<int>(narrowX), top),
              Luminance(before, static_cast<int>(narrowX), top));

    // Hidden and shown again (spectrum only, waterfall only, both), the waterfall draws in its
    // own place, not at the window's origin.
    for (int step = 0; step < 3; ++step) {
        pane.ToggleSpectrumVisibilityCommand()->execute();
        QCoreApplication::processEvents();
        QTest::qWait(50);
    }
    ASSERT_TRUE(pane.WaterfallIsVisible() && pane.SpectrumIsVisible());
    FeedDarkRows(3);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return BrightestAt(harness_->Grab(), top + 13, fall, narrowX); }));
}

TEST_F(MainRadioViewEngineTest, ViewsDestroyedOrGivenAnotherViewModelWhileRowsFlowLeaveNothingBehind) {
    harness_.emplace(QSize(900, 600));
    StartThroughThePicker();
    std::atomic<int> rows{0};
    const auto token =
        harness_->Path().OnMainFftAvailable().Subscribe([&](std::span<const uint8_t>) { ++rows; });
    const auto rowsFlow = [&] {
        ASSERT_TRUE(harness_->Path().Started());
        const int seen = rows;
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return rows >= seen + 2; })) << "no rows";
    };
    for (int i = 0; i < 50; ++i) {
        rowsFlow();
        ASSERT_FALSE(HasFatalFailure()) << "at pane " << i;
        harness_->RebuildView();
    }
    rowsFlow();
    ASSERT_FALSE(HasFatalFailure());
    // A new data context while rows flow: the old view model is left.
    auto* view = &harness_->View();
    view->setViewModel(nullptr);
    view->setViewModel(&harness_->Pane());
    rowsFlow();
    harness_->Path().OnMainFftAvailable().Unsubscribe(token);
}

// At 25 and 60 rows a second the pane receives the set rows for each second of the recording that
// plays (counted against the audio played, not the wall clock, which a loaded machine stretches),
// and the waterfall draws every one of them, however seldom frames come (software drawing under
// the sanitizers is slow): rows that arrive between two frames each get their line, up to the
// second's worth it keeps (a renderer stalled longer on a loaded machine has the oldest give way,
// and those are counted as dropped). The recording
// is paced by the sound card, so the receiver's input is often full and its delivery waits: the
// display's rows must not wait with it.
TEST_F(MainRadioViewEngineTest, TheWaterfallDrawsEveryRowTheEngineHandsIt) {
    harness_.emplace(QSize(1200, 700));
    const auto played = [&] { return home_->ReadAlsaWav().frames; };
    // Counted from before the start, so that no row reaches the view uncounted.
    // (Shared, as the subscription may outlive this body when an assertion ends it early.)
    const auto count = std::make_shared<std::atomic<uint64_t>>(0);
    const auto token =
        harness_->Path().OnMainFftAvailable().Subscribe([count](std::span<const uint8_t>) { ++*count; });
    std::atomic<uint64_t>& received = *count;
    const uint64_t drawnBefore = harness_->View().WaterfallRowsDrawn();
    const uint64_t droppedBefore = harness_->View().WaterfallRowsDropped();
    StartThroughThePath();
    ASSERT_FALSE(HasFatalFailure());
    // The rate changes while playing: the frames start afresh with the next input.
    for (const int perSecond : {25, 60}) {
        SCOPED_TRACE(::testing::Message() << perSecond << " rows/s");
        harness_->Pane().SetDisplayFftRate(perSecond);
        const size_t settle = played() + kAudioRate / 2;
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return played() >= settle; })) << "no audio";
        const uint64_t rowsBefore = received;
        const size_t from = played();
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return played() >= from + 3 * kAudioRate; }));
        const size_t to = played();
        const uint64_t rows = received - rowsBefore;
        const double seconds = static_cast<double>(to - from) / kAudioRate;
        // Under ThreadSanitizer the display worker cannot keep real time: it drops its backlog
        // as designed, and only the drawing of what it hands over is checked there.
        if (veltrix::testing::kTimeoutScale == 1) {
            EXPECT_NEAR(static_cast<double>(rows) / seconds, perSecond, 0.1 * perSecond)
                << rows << " rows in " << seconds << " s of audio";
        }
        std::cout << perSecond << " rows/s set: " << rows << " rows in " << seconds << " s of audio\n";
    }
    // Stopped, the rows still pending are drawn with the next frame. The display may hand over a
    // last row or two after the path reports the stop, so both counts are taken together, with
    // the count still subscribed (the view gets each row before it).
    harness_->Path().Stop();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return !harness_->Path().Started(); }));
    const auto drawn = [&] { return harness_->View().WaterfallRowsDrawn() - drawnBefore; };
    const auto dropped = [&] { return harness_->View().WaterfallRowsDropped() - droppedBefore; };
    // (Rows pending when the count starts, a few at 60 a second between slow software frames, are
    // drawn into it.)
    PaneHarness::WaitFor([&] { return drawn() + dropped() + 3 >= received; }, 10000);
    const uint64_t drew = drawn();
    const uint64_t lost = dropped();
    const uint64_t rows = received;
    harness_->Path().OnMainFftAvailable().Unsubscribe(token);
    std::cout << "drawn " << drew << " and dropped " << lost << " of " << rows << " rows\n";
    EXPECT_NEAR(static_cast<double>(drew + lost), static_cast<double>(rows), 3.0);
    EXPECT_GT(drew, 0u);
}

}  // namespace

namespace {

using veltrix::testing::PaneHarness;

class MainRadioViewLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_.emplace();
        home_->RouteAlsaToNull();
    }
    static void TearDownTestSuite() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        home_.reset();
    }
    static inline std::optional<veltrix::testing::TempHome> home_;
};

TEST_F(MainRadioViewLayoutTest, TheOverlayFollowsTheMeasurementChoiceAndTheDisplayWidth) {
    PaneHarness harness(QSize(1400, 800));
    MainRadioViewModel& pane = harness.Pane();
    pane.SetSidebarIsVisible(false);
    struct Shown {
        bool bar, texts, overlay;
    };
    const Shown byIndex[] = {
        {true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
    for (const int width : {619, 620, 800}) {
        harness.Resize({width, 800});
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.MainDisplayWidth() == width; })) << width;
        for (uint index = 0; index < 4; ++index) {
            pane.SetMeasurementDisplayIndex(index);
            QCoreApplication::processEvents();
            const bool wide = width >= 620;
            const Shown want = wide ? byIndex[index] : Shown{false, false, false};
            // The bar is the inner "PowerMeasurement"; the overlay the outer one of that name.
            QQuickItem* overlay = harness.Item("PowerMeasurement");
            QQuickItem* bar = overlay->findChild<QQuickItem*>("PowerMeasurement");
            EXPECT_EQ(overlay->isVisible(), want.overlay) << width << " px, index " << index;
            EXPECT_EQ(bar->isVisible(), want.bar) << width << " px, index " << index;
            EXPECT_EQ(harness.Item("MeasurementTexts")->isVisible(), want.texts)
                << width << " px, index " << index;
        }
    }

    harness.Resize({1400, 800});
    QCoreApplication::processEvents();
    const QRectF area = harness.SceneRect("CenterPanelGrid");
    EXPECT_NEAR(harness.SceneRect("Digits").right(), area.right() - 20 - 25, 0.5);
    pane.SetDigitsSwapped(true);
    QCoreApplication::processEvents();
    EXPECT_NEAR(harness.SceneRect("Digits").left(), area.left() + 20 + 25, 0.5) << "25 px from the left edge";
    EXPECT_NEAR(harness.SceneRect("PowerMeasurementPlace").right(), area.right() - 20 - 25, 0.5);
    pane.SetDigitsSwapped(false);
}

TEST_F(MainRadioViewLayoutTest, CentreDragsWithinOneIntervalApplyOnceWithTheLastValueAndZeroNever) {
    PaneHarness harness(QSize(900, 600));
    MainRadioView& view = harness.View();
    std::vector<quint64> applied;
    QObject::connect(&view, &MainRadioView::centerFrequencyDragged, [&](quint64 f) { applied.push_back(f); });
    for (int i = 1; i <= 10; ++i) {
        view.CenterFrequencyChanged(100'000'000 + i * 1000);
    }
    EXPECT_TRUE(view.CenterFrequencyTimer().isActive());
    view.CenterFrequencyTimerTick();
    EXPECT_EQ(applied, std::vector<quint64>{100'010'000});
    EXPECT_FALSE(view.CenterFrequencyTimer().isActive());

    view.CenterFrequencyChanged(99'000'000);
    view.CenterFrequencyChanged(0);
    view.CenterFrequencyTimerTick();
    view.CenterFrequencyTimerTick();
    EXPECT_EQ(applied.size(), 1u) << "a drag ending at 0 Hz is nothing pending";
}

// Before anything is opened the axis runs from -1 to 1 MHz about 0 Hz: a click left of 0 Hz, as
// a step below it, tunes 0 Hz, never the wrapped frequency of 18 EHz that was then stored.
TEST_F(MainRadioViewLayoutTest, AClickOrStepBelowZeroHertzTunesZero) {
    PaneHarness harness(QSize(900, 600));
    MainRadioViewModel& pane = harness.Pane();
    pane.SetDeviceTunedFrequency(200'000);
    const QRectF spectrum = harness.SceneRect("Spectrum");
    harness.ClickAt({spectrum.left() + 0.15 * spectrum.width(), spectrum.center().y()});
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() != 200'000u; }))
        << "the click tuned nothing";
    EXPECT_EQ(pane.DeviceTunedFrequency(), 0u);

    pane.SetDeviceTunedFrequency(1'000);
    harness.View().TunedFrequencyChanged(-99'000);
    EXPECT_EQ(pane.DeviceTunedFrequency(), 0u);
}

// The side bar's and the right tool-bar group's settings on the playing recording.
TEST_F(MainRadioViewEngineTest, SettingsChosenInTheSideBarAndToolBarReachTheEngineAndTheDisplays) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDeviceTunedFrequency(kCentre + 100'000);
    ASSERT_EQ(pane.DeviceTunedFrequency(), kCentre + 100'000);

    // "AM" chosen in the side bar's Mode list: the stronger carrier's 1 kHz tone plays.
    QQuickItem* modeList = harness_->Item("ModeList");
    ASSERT_NE(modeList, nullptr);
    const int am = MainRadioViewModel::DemodulatorToIndex(Demodulator::AM);
    ASSERT_EQ(modeList->property("model").toStringList().at(am), "AM");
    ASSERT_TRUE(QMetaObject::invokeMethod(modeList, "activated", Q_ARG(int, am)));
    EXPECT_EQ(pane.Demodulator(), static_cast<int>(Demodulator::AM));
    EXPECT_EQ(modeList->property("currentIndex").toInt(), am);
    ExpectToneHeardAfter(home_->ReadAlsaWav().frames, 1000);

    // Zoom In twice: the text reads 13.3%, and the engine's zoomed rows put the carrier where the
    // spectrum's own axis has 100.1 MHz.
    harness_->Click("ZoomInButton");
    harness_->Click("ZoomInButton");
    ASSERT_TRUE(PaneHarness::WaitFor(
        [&] { return harness_->Item("ZoomPercentageText")->property("text").toString() == "13.3%"; }));
    const double carrierX = XOf(kCentre + 100'000);
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        const auto column = HighestTraceColumn(harness_->Grab(), harness_->SceneRect("Spectrum"));
        return column && std::abs(*column - carrierX) <= 2;
    })) << "carrier expected at x "
        << carrierX;

    // A palette chosen in the side bar: the carrier's line in the waterfall takes the new
    // palette's colour for the level it had.
    models_test::InMemorySettingsStore store;
    GlobalSettingsProvider settings(store);
    ColourPaletteController palettes(settings);
    QQuickItem* paletteList = harness_->Item("WaterfallPaletteList");
    ASSERT_NE(paletteList, nullptr);
    const int before = pane.WaterfallPaletteIndex();
    const int after = before == 0 ? 1 : 0;
    const auto& oldTable = palettes.WaterfallPalettes().At(static_cast<size_t>(before)).second;
    const auto& newTable = palettes.WaterfallPalettes().At(static_cast<size_t>(after)).second;
    const QRectF waterfall = harness_->SceneRect("Waterfall");
    const QPoint probe(static_cast<int>(carrierX),
                       static_cast<int>(waterfall.top() + waterfall.height() / 3));
    auto distance = [](QColor c, uint32_t entry) {
        return std::abs(c.red() - static_cast<int>(entry & 0xff)) +
               std::abs(c.green() - static_cast<int>((entry >> 8) & 0xff)) +
               std::abs(c.blue() - static_cast<int>((entry >> 16) & 0xff));
    };
    auto nearestLevel = [&](QColor c, const auto& table) {
        int best = 0;
        for (int level = 1; level < 256; ++level) {
            if (distance(c, table[static_cast<size_t>(level)]) <
                distance(c, table[static_cast<size_t>(best)])) {
                best = level;
            }
        }
        return best;
    };
    const QColor oldColour = harness_->Grab().pixelColor(probe);
    const int level = nearestLevel(oldColour, oldTable);
    ASSERT_LE(distance(oldColour, oldTable[static_cast<size_t>(level)]), 12) << "not a palette colour";
    ASSERT_TRUE(QMetaObject::invokeMethod(paletteList, "activated", Q_ARG(int, after)));
    EXPECT_EQ(pane.WaterfallPaletteIndex(), after);
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        // Fresh rows at the probe: the same carrier's level, within the noise's few steps.
        const QColor now = harness_->Grab().pixelColor(probe);
        const int newLevel = nearestLevel(now, newTable);
        return distance(now, newTable[static_cast<size_t>(newLevel)]) <= 12 &&
               std::abs(newLevel - level) <= 8;
    })) << "level "
        << level;

    // "Swap Digits" mirrors the overlay: the frequency digits change sides.
    const QRectF overlay = harness_->SceneRect("OverlayCanvas");
    const bool digitsRight = harness_->SceneRect("Digits").center().x() > overlay.center().x();
    QQuickItem* swap = harness_->Item("SwapDigitsSwitch");
    ASSERT_NE(swap, nullptr);
    swap->setProperty("checked", true);
    ASSERT_TRUE(QMetaObject::invokeMethod(swap, "toggled"));
    EXPECT_TRUE(pane.DigitsSwapped());
    ASSERT_TRUE(PaneHarness::WaitFor(
        [&] { return (harness_->SceneRect("Digits").center().x() > overlay.center().x()) != digitsRight; }));
}

// The keys clicked on the side bar's "KeyPad" tab: the read-out shows the number typed, and Enter
// tunes the receiver to it, whose carrier's tone then plays.
// The overlay, axis and side-bar texts of a playing pane, S-meter and measurement shown, in a pane
// as narrow as an 800 by 600 window gives it and wider: none covers another.
TEST_F(MainRadioViewEngineTest, WhilePlayingNoTwoTextsOfThePaneCoverEachOtherAtAnyWidth) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetMeasurementDisplayIndex(0);
    const struct {
        QSize size;
        bool sideBar;
    } cases[] = {{{640, 480}, false}, {{1000, 600}, true}, {{1400, 800}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        pane.SetSidebarIsVisible(c.sideBar);
        harness_->Resize(c.size);
        ASSERT_TRUE(PaneHarness::WaitFor([&] {
            return pane.SMeterIsVisible() && harness_->Item("SNRText")->isVisible();
        })) << "display "
            << pane.MainDisplayWidth() << " px";
        std::vector<std::string> overlaps;
        const bool clear = PaneHarness::WaitFor(
            [&] {
                overlaps = veltrix::testing::TextOverlaps(&harness_->Window());
                return overlaps.empty();
            },
            3000);
        EXPECT_TRUE(clear) << ::testing::PrintToString(overlaps);
    }
}

TEST_F(MainRadioViewEngineTest, KeysClickedOnTheKeyPadTabTuneTheReceiver) {
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    harness_.emplace(QSize(1400, 900));
    StartThroughThePicker();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetSidebarIsVisible(true);
    pane.setProperty("BandsExpanderOpen", true);

    BringIntoView("KeyPadTabButton");
    harness_->Click("KeyPadTabButton");
    QQuickItem* readOut = harness_->Item("KeyPadReadOut");
    ASSERT_NE(readOut, nullptr);
    for (const char* key : {"Key_1", "Key_0", "Key_0", "Key_1", "Key_0", "Key_0"}) {
        BringIntoView(key);
        harness_->Click(key);
    }
    EXPECT_EQ(readOut->property("text").toString(), "100,100");
    BringIntoView("Key_Enter");
    harness_->Click("Key_Enter");
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == kCentre + 100'000u; }))
        << pane.DeviceTunedFrequency();
    EXPECT_EQ(readOut->property("text").toString(), "0");

    ExpectToneHeardAfter(home_->ReadAlsaWav().frames, 1000);
    QLocale::setDefault(previousLocale);
}

// While a recording plays the waterfall's touch buttons answer presses even where they are not
// drawn: a click without motion in the strip along its left or right edge (upper half) steps the
// tuning by one step instead of tuning to the click; a click elsewhere tunes to the click. With the
// touch option on the buttons are drawn and only they answer; stopped, the strips tune like the
// rest. Each case's clicks run from the tuning given; where one click must do nothing, the next one
// shows from where it stepped.
TEST_F(MainRadioViewEngineTest, WhilePlayingTheWaterfallsEdgeStripsStepByOneTuningStep) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetStepSizeIndex(MainRadioViewModel::StepSizeToIndex(50'000));
    pane.SetTuningStepEnabled(true);
    pane.SetTuningStepSnapEnabled(true);

    const QRectF fall = harness_->SceneRect("Waterfall");
    const double upper = fall.top() + fall.height() / 4;
    const QPointF leftStrip(fall.left() + 50, upper);
    const QPointF rightStrip(fall.right() - 50, upper);
    const QPointF weaker(XOf(kCentre - 150'000), upper);
    // The column 50 px in from the left edge, snapped to the step, is where a plain click there goes.
    const auto& axis = TheSpectrum().View();
    const auto leftStripFrequency = static_cast<quint64>(
        std::llround(static_cast<double>(axis.GetPlotFrequencyFromX(50)) / 50'000.0) * 50'000);
    struct Case {
        const char* what;
        bool touchOption;
        bool playing;
        std::vector<QPointF> clicks;
        quint64 tuned;
    };
    const Case cases[] = {
        {"left strip: one step down", false, true, {leftStrip}, 100'050'000},
        {"right strip: one step up", false, true, {rightStrip}, 100'150'000},
        {"elsewhere: to the click", false, true, {weaker}, 99'850'000},
        {"buttons drawn: elsewhere nothing, then the right one steps",
         true,
         true,
         {weaker, rightStrip},
         100'150'000},
        {"stopped: the left strip tunes to the click", false, false, {leftStrip}, leftStripFrequency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (pane.Started() != c.playing) {
            pane.StartButtonCommand()->execute();
            ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.Started() == c.playing; }));
        }
        pane.SetTouchControlsEnabled(c.touchOption);
        pane.SetDeviceTunedFrequency(kCentre + 100'000);
        ASSERT_TRUE(PaneHarness::WaitFor([&] {
            QQuickItem* waterfall = harness_->Item("Waterfall");
            return waterfall->property("plotFrequency").toLongLong() == kCentre + 100'000 &&
                   waterfall->property("plotEnableTouchControls").toBool() == c.playing &&
                   waterfall->property("plotShowTouchControls").toBool() == c.touchOption;
        }));
        for (const QPointF& at : c.clicks) {
            harness_->ClickAt(at);
        }
        EXPECT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == c.tuned; }))
            << pane.DeviceTunedFrequency();
    }
    pane.SetTouchControlsEnabled(false);
}

using veltrix::testing::WarningsKept;

// A pane whose view is in no window cannot open the IQ file picker: a start on the file entry
// asks for it, the picker fails with "Invalid owner" (logged), and the path hears that nothing was
// chosen, so a start from the view back in its window plays through the picker as always.
TEST_F(MainRadioViewEngineTest, APickerWithoutAWindowFailsWithInvalidOwnerAndTheNextStartPlays) {
    harness_.emplace(QSize(900, 600));
    MainRadioView& view = harness_->View();
    QQuickItem* windowContent = view.parentItem();
    view.setParentItem(nullptr);
    ASSERT_EQ(view.window(), nullptr);
    try {
        view.GetTopLevel();
        ADD_FAILURE() << "a window without a window";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid owner");
    }

    WarningsKept warnings;
    ASSERT_TRUE(harness_->Pane().IQFilename().isEmpty());
    harness_->Path().Start(harness_->FileDeviceIndex());
    EXPECT_TRUE(PaneHarness::WaitFor([&] { return !harness_->Path().StartPending(); }))
        << "the path still waits for the picker's answer";
    EXPECT_TRUE(warnings.Contains("Invalid owner"));
    EXPECT_FALSE(harness_->Pane().Started());
    EXPECT_EQ(harness_->OpenFileDialog(), nullptr);

    view.setParentItem(windowContent);
    ASSERT_NE(view.window(), nullptr);
    StartThroughThePicker();
    EXPECT_EQ(harness_->Pane().IQFilename().toStdString(), recording_.string());
}

// One digit cell of the pane's read-out in window coordinates: where its glyph's baseline starts,
// the rows that only the digit inks (below the "Hz" marker for the small digits), and its font.
struct DigitCell {
    int position;
    QPointF baseline;
    QRect rect;
    QFont font;
};

std::vector<DigitCell> DigitCells(const Digits& digits, QPointF topLeft) {
    const DigitsLayout& layout = digits.Layout();
    const QFont big = digits.BigFont();
    const QFont small = digits.SmallFont();
    QFont marker = small;
    marker.setPixelSize(static_cast<int>(std::lround(digits.markerFontSize())));
    const double markerBottom = QFontMetricsF(marker).height();
    std::vector<DigitCell> cells;
    for (int position = DigitsLayout::StartDigit; position < DigitsLayout::DigitCount; ++position) {
        if (DigitsLayout::IsSeparator(position)) {
            continue;
        }
        const bool isSmall = DigitsLayout::IsSmall(position);
        const QFont& font = isSmall ? small : big;
        const double x = topLeft.x() + layout.Left(position);
        const double glyphTop = isSmall ? layout.bigHeight - 1.05 * layout.smallHeight : 0;
        const double top = topLeft.y() + (isSmall ? std::max(glyphTop, markerBottom) : glyphTop);
        const double bottom = topLeft.y() + layout.bigHeight;
        cells.push_back(
            {position, QPointF(x, topLeft.y() + glyphTop + QFontMetricsF(font).ascent()),
             QRect(QPoint(static_cast<int>(std::ceil(x)), static_cast<int>(std::ceil(top))),
                   QPoint(static_cast<int>(x + layout.Width(position)) - 1, static_cast<int>(bottom) - 1)),
             font});
    }
    return cells;
}

// Which digit the ink in a cell is: of the ten digits drawn in the cell's font at its baseline,
// the one whose strokes the ink covers best, less the share of ink lying where that digit has
// none. -1 when the cell holds no ink.
int ReadDigit(const QImage& image, const DigitCell& cell, const std::function<bool(QColor)>& isInk) {
    int inkPixels = 0;
    for (int y = cell.rect.top(); y <= cell.rect.bottom(); ++y) {
        for (int x = cell.rect.left(); x <= cell.rect.right(); ++x) {
            inkPixels += isInk(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    if (inkPixels < 5) {
        return -1;
    }
    int best = -1;
    double bestScore = -2;
    for (int digit = 0; digit <= 9; ++digit) {
        QImage glyph(cell.rect.size(), QImage::Format_RGB32);
        glyph.fill(Qt::black);
        {
            QPainter painter(&glyph);
            painter.setFont(cell.font);
            painter.setPen(Qt::white);
            painter.drawText(cell.baseline - QPointF(cell.rect.topLeft()), QString::number(digit));
        }
        int strokes = 0, covered = 0, stray = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                const int level = qGray(glyph.pixel(x, y));
                const bool ink = isInk(image.pixelColor(cell.rect.left() + x, cell.rect.top() + y));
                if (level >= 160) {
                    ++strokes;
                    covered += ink ? 1 : 0;
                } else if (level < 20 && ink) {
                    ++stray;
                }
            }
        }
        const double score =
            static_cast<double>(covered) / std::max(strokes, 1) - static_cast<double>(stray) / inkPixels;
        if (score > bestScore) {
            bestScore = score;
            best = digit;
        }
    }
    return best;
}

bool WhiteInk(QColor c) {
    return std::min({c.red(), c.green(), c.blue()}) >= 170;
}
// The grey of leading zeros, drawn opaque.
bool GreyInk(QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) <= 10 &&
           std::abs(c.red() - Digits::DisabledColour.red()) <= 16;
}
bool HoverInk(QColor c) {
    return c.blue() >= 150 && c.red() <= 80 && c.blue() - c.green() >= 50;
}

// The pane's frequency read-out, read back from the screen: each digit cell holds the digit of the
// tuned frequency at its place, leading zeros grey and the rest white; the cell under the pointer
// turns blue, and no other one.
TEST_F(MainRadioViewEngineTest, TheReadOutShowsTheTunedFrequencyDigitByDigitAndLightsTheHoveredCell) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDeviceTunedFrequency(99'850'000);
    auto* digits = qobject_cast<Digits*>(harness_->Item("Digits"));
    ASSERT_NE(digits, nullptr);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return digits->frequency() == 99'850'000; }));
    const std::vector<DigitCell> cells = DigitCells(*digits, harness_->SceneRect("Digits").topLeft());
    ASSERT_EQ(cells.size(), 10u);

    // 0.099.850.000: two grey zeros, then white.
    const std::string shown = "0099850000";
    const auto readOut = [&](const QImage& image, int hovered) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            const bool lead = i < 2;
            const auto ink = cells[i].position == hovered ? HoverInk : lead ? GreyInk : WhiteInk;
            const int digit = ReadDigit(image, cells[i], ink);
            text += digit < 0 ? '?' : static_cast<char>('0' + digit);
        }
        return text;
    };
    std::string read;
    EXPECT_TRUE(PaneHarness::WaitFor([&] {
        read = readOut(harness_->Grab().convertToFormat(QImage::Format_RGB32), 0);
        return read == shown;
    })) << read;

    // The pointer over the "8": that cell alone turns blue, and still reads 8.
    const DigitCell& eight = cells[4];
    ASSERT_EQ(eight.position, 9);
    QTest::mouseMove(&harness_->Window(), eight.rect.center());
    const auto blueCells = [&](const QImage& image) {
        std::vector<int> lit;
        for (const DigitCell& cell : cells) {
            int blue = 0;
            for (int y = cell.rect.top(); y <= cell.rect.bottom(); ++y) {
                for (int x = cell.rect.left(); x <= cell.rect.right(); ++x) {
                    blue += HoverInk(image.pixelColor(x, y)) ? 1 : 0;
                }
            }
            if (blue >= 5) {
                lit.push_back(cell.position);
            }
        }
        return lit;
    };
    std::vector<int> lit;
    EXPECT_TRUE(PaneHarness::WaitFor([&] {
        const QImage image = harness_->Grab().convertToFormat(QImage::Format_RGB32);
        lit = blueCells(image);
        read = readOut(image, eight.position);
        return lit == std::vector<int>{eight.position} && read == shown;
    })) << read
        << ", blue cells " << lit.size();
}

// An additional receiver's own pane, tuned by a click on its waterfall: its receiver goes to the
// weaker carrier while the main one stays on the stronger, and each receiver's stream on the audio
// route carries its own station's tone.
TEST_F(MainRadioViewEngineTest, AnAdditionalReceiversPaneTunedByAClickOnItsWaterfallPlaysThatStation) {
    using In = PaneHarness::In;
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetDeviceTunedFrequency(kCentre + 100'000);

    MainRadioViewModel& vrxPane = harness_->AddVirtualReceiverPane();
    EXPECT_FALSE(vrxPane.IsMainReceiver());
    vrxPane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    vrxPane.SetStepSizeIndex(MainRadioViewModel::StepSizeToIndex(50'000));
    vrxPane.SetTuningStepEnabled(true);
    vrxPane.SetTuningStepSnapEnabled(true);
    QQuickItem* waterfall = harness_->Item("Waterfall", In::VirtualReceiverPane);
    ASSERT_NE(waterfall, nullptr);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return waterfall->width() > 0 && vrxPane.Started(); }));
    auto* spectrum = qobject_cast<Spectrum*>(harness_->Item("Spectrum", In::VirtualReceiverPane));
    ASSERT_NE(spectrum, nullptr);
    const double x = harness_->SceneRect("Spectrum", In::VirtualReceiverPane).left() +
                     spectrum->View().GetPlotXFromFrequency(kCentre - 150'000);
    harness_->ClickAt({x, harness_->SceneRect("Waterfall", In::VirtualReceiverPane).center().y()},
                      In::VirtualReceiverPane);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return vrxPane.DeviceTunedFrequency() == kCentre - 150'000; }))
        << vrxPane.DeviceTunedFrequency();
    EXPECT_EQ(pane.DeviceTunedFrequency(), kCentre + 100'000);

    // Two streams, one per receiver (the additional one starts muted). Which file each got depends
    // on the order they last opened in: one must come to carry the weaker carrier's 2 kHz alone, the
    // other the stronger carrier's 1 kHz. A stream just opened starts with whatever its first blocks
    // bring (on a loaded machine, gaps the sound card fills with silence), so each is listened to a
    // second at a time until its tone is heard.
    vrxPane.SetAudioMuteEnabled(false);
    ASSERT_FALSE(vrxPane.AudioMuteEnabled());
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return std::filesystem::exists(home_->AlsaWavPath(1)); }));
    const auto heardAlone = [&](int stream, double toneHz) {
        const auto margin = ToneMarginDb(home_->ReadAlsaWav(stream).frames, toneHz, stream);
        return margin && *margin >= 30;
    };
    int vrxStream = -1;
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        for (const int stream : {1, 0}) {
            if (heardAlone(stream, 2000)) {
                vrxStream = stream;
                return true;
            }
        }
        return false;
    })) << "no stream carries the additional receiver's 2 kHz alone";
    EXPECT_TRUE(PaneHarness::WaitFor([&] { return heardAlone(1 - vrxStream, 1000); }))
        << "the main receiver's stream";

    // Its pane closed, the receiver is gone from the path; the main one plays on, unmoved.
    ASSERT_EQ(harness_->Path().VirtualReceiverCount(), 1u);
    harness_->CloseVirtualReceiverPane();
    EXPECT_EQ(harness_->Path().VirtualReceiverCount(), 0u);
    EXPECT_EQ(pane.DeviceTunedFrequency(), kCentre + 100'000);
    const int mainStream = 1 - vrxStream;
    EXPECT_GE(ToneMarginDb(home_->ReadAlsaWav(mainStream).frames, 1000, mainStream).value_or(-1e9), 30)
        << "the main receiver after the other's pane closed";
}

}  // namespace

namespace {

using veltrix::testing::PaneHarness;

// Answers the pane's open file dialog (in the harness's window) with a path, as a person types it.
void AnswerThePicker(PaneHarness& harness, const std::string& path) {
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness.OpenFileDialog() != nullptr; }))
        << "no file dialog";
    QQuickWindow* window = &harness.Window();
    // The keys go to the location field once it has the focus (the list would take them and
    // Return would open the file the dialog offered).
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    const auto field = [&]() -> QQuickItem* {
        QQuickItem* item = window->activeFocusItem();
        return item && item->inherits("QQuickTextInput") ? item : nullptr;
    };
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return field() != nullptr; })) << "no location field";
    for (const char c : path) {
        QTest::keyClick(window, c);
    }
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness.OpenFileDialog() == nullptr; }))
        << "the dialog stayed";
}

// The level of a tone in the main stream's audio from frame `from` on, after half a second to
// settle; nullopt without that much audio.
std::optional<double> ToneLevelAfter(veltrix::testing::TempHome& home, size_t from, double toneHz) {
    const size_t settle = kAudioRate / 2, listen = kAudioRate;
    if (!PaneHarness::WaitFor([&] { return home.ReadAlsaWav().frames >= from + settle + listen; })) {
        return std::nullopt;
    }
    const auto wav = home.ReadAlsaWav();
    const auto channel = wav.Channel(0);
    return veltrix::testing::ToneLevelDb(std::span<const float>(channel.data() + from + settle, listen),
                                         kAudioRate, toneHz);
}

// A frequency typed while zoomed in is tuned even outside the window (the view follows) and one
// beyond the recording's band is refused with a word why; Stop and Start ask for the recording
// again, offering the last one in its folder, and the same recording goes on at the same frequency
// and zoom. "Open IQ File…" asks the same way and plays the one chosen.
TEST_F(MainRadioViewEngineTest, TypedFrequenciesWhileZoomedAndRecordingsAskedForAtEachStart) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePicker();
    MainRadioViewModel& pane = harness_->Pane();
    // The weaker carrier's tone alone, in a second of sound that began after the question (a
    // stream that reopened after a start is read again from its new beginning).
    const auto weakerCarrierHeard = [&] {
        return PaneHarness::WaitFor([&] {
            const auto margin = ToneMarginDb(home_->ReadAlsaWav().frames, 2000);
            return margin && *margin >= 30;
        });
    };
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetDeviceTunedFrequency(kCentre + 100'000);
    for (int i = 0; i < 6; ++i) {
        pane.ZoomInCommand()->execute();
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.ViewZoom() == static_cast<uint>(i + 1); }));
    }
    ASSERT_LT(XOf(kCentre - 150'000), harness_->SceneRect("Spectrum").left()) << "not zoomed";

    // As the digits and the keypad hand over a typed frequency.
    harness_->View().TunedFrequencyChanged(kCentre - 150'000);
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == kCentre - 150'000u; }))
        << pane.DeviceTunedFrequency();
    const QRectF spectrum = harness_->SceneRect("Spectrum");
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        const double x = XOf(kCentre - 150'000);
        return x > spectrum.left() && x < spectrum.right();
    })) << "the view did not follow";
    EXPECT_EQ(pane.ViewZoom(), 6u);
    EXPECT_TRUE(weakerCarrierHeard());

    std::vector<std::string> refusals;
    const auto token = harness_->Path().OnTuningRefused().Subscribe(
        [&](const std::string& text) { refusals.push_back(text); });
    harness_->View().TunedFrequencyChanged(kCentre + 1'500'000);
    EXPECT_EQ(pane.DeviceTunedFrequency(), kCentre - 150'000u);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("101.500000 MHz lies outside"), std::string::npos) << refusals[0];
    harness_->Path().OnTuningRefused().Unsubscribe(token);

    pane.StartButtonCommand()->execute();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return !pane.Started(); }));
    harness_->Click("StartStopButton");
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->OpenFileDialog() != nullptr; }))
        << "Start did not ask for the recording";
    QObject* dialog = harness_->OpenFileDialog();
    EXPECT_EQ(dialog->property("selectedFile").toUrl().toLocalFile().toStdString(), recording_.string());
    EXPECT_EQ(dialog->property("currentFolder").toUrl().toLocalFile().toStdString(),
              recording_.parent_path().string());
    AnswerThePicker(*harness_, recording_.string());
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.Started(); }));
    EXPECT_EQ(pane.DeviceTunedFrequency(), kCentre - 150'000u);
    EXPECT_EQ(pane.ViewZoom(), 6u);
    EXPECT_TRUE(weakerCarrierHeard());

    // Other Actions: "Open IQ File…".
    Command* open = nullptr;
    for (const QVariant& item : pane.MainRadioMenuItems()) {
        if (item.toMap().value("header").toString() == QStringLiteral("Open IQ File\u2026")) {
            open = qobject_cast<Command*>(item.toMap().value("command").value<QObject*>());
        }
    }
    ASSERT_NE(open, nullptr) << "no \"Open IQ File…\" among the other actions";
    // Stopped, it asks with the last recording offered and plays the one chosen.
    pane.StartButtonCommand()->execute();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return !pane.Started(); }));
    open->execute();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->OpenFileDialog() != nullptr; }));
    EXPECT_EQ(harness_->OpenFileDialog()->property("selectedFile").toUrl().toLocalFile().toStdString(),
              recording_.string());
    AnswerThePicker(*harness_, recording_.string());
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.Started(); }));
    EXPECT_EQ(pane.IQFilename().toStdString(), recording_.string());
}

// With notch editing on, a click on a USB carrier's place on the spectrum puts a notch there: the
// carrier's tone falls by at least 20 dB against the sideband's beside it.
TEST_F(MainRadioViewEngineTest, ANotchClickedOntoAToneInUsbTakesTheToneOut) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::USB));
    // The +100 kHz carrier at 1 kHz in the audio, its upper sideband at 2 kHz.
    pane.SetDeviceTunedFrequency(kCentre + 99'000);
    for (int i = 0; i < 15; ++i) {
        pane.ZoomInCommand()->execute();
    }
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.ViewZoom() == 15u; }));
    const auto carrierOverSideband = [&] {
        const size_t from = home_->ReadAlsaWav().frames;
        const auto carrier = ToneLevelAfter(*home_, from, 1000);
        const auto sideband = ToneLevelAfter(*home_, from, 2000);
        return carrier && sideband ? *carrier - *sideband : std::numeric_limits<double>::quiet_NaN();
    };
    const double before = carrierOverSideband();
    ASSERT_FALSE(std::isnan(before)) << "no audio";

    ASSERT_TRUE(harness_->Item("NotchEditButton")->isEnabled());
    harness_->Click("NotchEditButton");
    ASSERT_TRUE(pane.NotchEditEnabled());
    ASSERT_TRUE(TheSpectrum().plotEnableNotchEdit());
    const double x = XOf(kCentre + 100'000);
    ASSERT_GT(x, harness_->SceneRect("Spectrum").left());
    harness_->ClickAt({x, harness_->SceneRect("Spectrum").center().y()});
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Path().ActiveNotches().size() == 1; }))
        << "no notch";
    const auto [id, notch] = *harness_->Path().ActiveNotches().begin();
    EXPECT_NEAR(static_cast<double>(notch.first), 1000.0, 30.0) << "the notch's offset from the tuning";
    EXPECT_EQ(pane.SelectedNotch(), id);
    EXPECT_EQ(TheSpectrum().plotActiveNotches().size(), 1u);

    // Sound made before the notch may still be on its way out: it is listened to a second and a
    // half at a time until the carrier has fallen, as it must within the time-out.
    double after = std::numeric_limits<double>::quiet_NaN();
    PaneHarness::WaitFor([&] {
        after = carrierOverSideband();
        return before - after >= 20.0;
    });
    RecordProperty("CarrierOverSidebandBeforeDb", std::to_string(before));
    RecordProperty("CarrierOverSidebandAfterDb", std::to_string(after));
    EXPECT_GE(before - after, 20.0) << "carrier over sideband " << before << " dB before, " << after
                                    << " after";
    // Left again, the spectrum tunes on a click once more.
    harness_->Click("NotchEditButton");
    EXPECT_FALSE(TheSpectrum().plotEnableNotchEdit());
}

// A session closed as the program closes (its receiver state written to the store) and a new
// program over the same store: before Start the pane offers the stored zoom and FFT rate, and after
// Start the display shows them (the new view's first report of its own unzoomed window, made while
// stopped, must not replace them).
TEST_F(MainRadioViewEngineTest, ZoomAndFftRateComeBackAfterTheProgramIsStartedAgain) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePath();
    uint32_t rate = 0, usualRate = 0;
    {
        MainRadioViewModel& pane = harness_->Pane();
        usualRate = pane.DisplayFftRate();
        pane.SetDeviceTunedFrequency(kCentre + 100'000);
        pane.ZoomInCommand()->execute();
        pane.ZoomInCommand()->execute();
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.ViewZoom() == 2u; }));
        ASSERT_LT(pane.DisplayFftRateMin(), pane.DisplayFftRateMax());
        rate = pane.DisplayFftRate() == pane.DisplayFftRateMin() ? pane.DisplayFftRateMax()
                                                                 : pane.DisplayFftRateMin();
        pane.SetDisplayFftRate(rate);
        ASSERT_EQ(pane.DisplayFftRate(), rate);
        // As Ctrl+Q closes the main pane.
        pane.Close();
    }
    const auto storedZoomOf = [&]() -> std::optional<uint32_t> {
        harness_.reset();
        harness_.emplace(QSize(1400, 800));
        return harness_->Path().Model().ViewZoom();
    };
    ASSERT_EQ(storedZoomOf(), std::optional<uint32_t>(2u)) << "the store lost the zoom";
    MainRadioViewModel& pane = harness_->Pane();
    EXPECT_EQ(pane.ViewZoom(), 2u) << "before Start";

    StartThroughThePath();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return TheSpectrum().plotZoomLevel() == 2; }))
        << "the display's zoom " << TheSpectrum().plotZoomLevel();
    EXPECT_EQ(pane.ViewZoom(), 2u);
    EXPECT_EQ(pane.DeviceTunedFrequency(), kCentre + 100'000u);
    EXPECT_EQ(pane.DisplayFftRate(), rate);
    EXPECT_EQ(harness_->Path().Model().DisplayFftRate(), rate);

    // The suite's later tests start from an unzoomed view at the usual rate.
    pane.SetViewZoom(0);
    pane.SetDisplayFftRate(usualRate);
    pane.Close();
}

}  // namespace
