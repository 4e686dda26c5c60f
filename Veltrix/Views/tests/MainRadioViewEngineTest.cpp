// The receiver pane's view on the real engine: a recording chosen in the pane's own picker plays,
// its carriers show on the spectrum and the waterfall, and a click tunes to the other carrier.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "Spectrum.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "testing/PaneHarness.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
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

    QObject* FileDialog() {
        for (QObject* child : harness_->View().findChildren<QObject*>()) {
            if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog") &&
                child->property("visible").toBool()) {
                return child;
            }
        }
        return nullptr;
    }

    // Through the pane's own picker: Start, then the file's path typed into the dialog.
    void StartThroughThePicker() {
        harness_->Pane().SetRepeatEnabled(true);
        if (harness_->Pane().SelectedDeviceIndex() != harness_->FileDeviceIndex()) {
            harness_->Pane().SetSelectedDeviceIndex(harness_->FileDeviceIndex());
        } else {
            harness_->Click("StartStopButton");
        }
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return FileDialog() != nullptr; })) << "no file dialog";
        QTest::qWait(0);
        QQuickView& window = harness_->Window();
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        for (const char c : recording_.string()) {
            QTest::keyClick(&window, c);
        }
        QTest::keyClick(&window, Qt::Key_Return);
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return FileDialog() == nullptr; })) << "the dialog stayed";
        if (!harness_->Pane().Started()) {
            ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Pane().IQFilename() == recording_.c_str(); }));
            harness_->Click("StartStopButton");
        }
        ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Pane().Started(); }));
    }

    Spectrum& TheSpectrum() { return *harness_->View().SpectrumControl(); }

    // The window column of a frequency on the spectrum.
    double XOf(int64_t frequency) {
        const QRectF rect = harness_->SceneRect("Spectrum");
        return rect.left() + TheSpectrum().View().GetPlotXFromFrequency(frequency);
    }

    // The column of the trace's highest point inside the spectrum: the first row, from the top,
    // whose pixels differ from the background's at that row's left end.
    static std::optional<int> HighestTraceColumn(const QImage& image, const QRectF& rect) {
        const int left = static_cast<int>(rect.left()) + 60, right = static_cast<int>(rect.right()) - 60;
        for (int y = static_cast<int>(rect.top()) + 100; y < static_cast<int>(rect.bottom()) - 40; ++y) {
            int best = -1, bestLevel = 0;
            for (int x = left; x < right; ++x) {
                const QColor c = image.pixelColor(x, y);
                const int level = c.red() + c.green() + c.blue();
                if (level > bestLevel + 120 && level > 300) {
                    bestLevel = level;
                    best = x;
                }
            }
            if (best >= 0) {
                return best;
            }
        }
        return std::nullopt;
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
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        const auto column = HighestTraceColumn(harness_->Grab(), harness_->SceneRect("Spectrum"));
        return column && std::abs(*column - carrierX) <= 2;
    })) << "carrier expected at x " << carrierX;

    // A click on the weaker carrier tunes there, snapped to the step.
    const QRectF spectrum = harness_->SceneRect("Spectrum");
    harness_->ClickAt({XOf(kCentre - 150'000), spectrum.center().y() + 40});
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == 99'850'000u; }))
        << pane.DeviceTunedFrequency();

    // What plays after the click is the weaker carrier's 2 kHz tone.
    const size_t clickFrames = home_->ReadAlsaWav().frames;
    const size_t settle = kAudioRate / 2, listen = kAudioRate;
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return home_->ReadAlsaWav().frames >= clickFrames + settle + listen; }));
    const auto wav = home_->ReadAlsaWav();
    const auto channel = wav.Channel(0);
    const std::span<const float> audio(channel.data() + clickFrames + settle, listen);
    const double tone = veltrix::testing::ToneLevelDb(audio, kAudioRate, 2000);
    for (double other : {500.0, 1000.0, 1500.0, 3000.0, 4000.0}) {
        EXPECT_GE(tone - veltrix::testing::ToneLevelDb(audio, kAudioRate, other), 30) << other << " Hz";
    }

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
    })) << "carrier expected at x " << narrowX;
}

TEST_F(MainRadioViewEngineTest, ViewsAndViewModelsDestroyedWhileRowsFlowLeaveNothingBehind) {
    harness_.emplace(QSize(900, 600));
    harness_->Pane().SetRepeatEnabled(true);
    harness_->Pane().SetSelectedDeviceIndex(harness_->FileDeviceIndex());
    if (harness_->Pane().IQFilename().isEmpty()) {
        // The picker opened on the change of entry; answer it through the path instead.
        harness_->Path().SetIQFilename(recording_.string());
    }
    QObject* dialog = nullptr;
    for (QObject* child : harness_->View().findChildren<QObject*>()) {
        if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog")) {
            dialog = child;
        }
    }
    if (dialog) {
        QMetaObject::invokeMethod(dialog, "reject");
    }
    harness_->Path().SetIQFilename(recording_.string());
    harness_->Pane().Start();
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return harness_->Path().Started(); }));
    for (int i = 0; i < 50; ++i) {
        harness_->RebuildView();
        QTest::qWait(5);
    }
    // A new data context while rows flow: the old view model is left.
    auto* view = &harness_->View();
    view->setViewModel(nullptr);
    view->setViewModel(&harness_->Pane());
    QTest::qWait(50);
    EXPECT_TRUE(harness_->Path().Started());
}

// The side bar's and the right tool-bar group's settings on the playing recording.
TEST_F(MainRadioViewEngineTest, SettingsChosenInTheSideBarAndToolBarReachTheEngineAndTheDisplays) {
    harness_.emplace(QSize(1400, 800));
    StartThroughThePicker();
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
    const size_t chosenFrames = home_->ReadAlsaWav().frames;
    const size_t settle = kAudioRate / 2, listen = kAudioRate;
    ASSERT_TRUE(
        PaneHarness::WaitFor([&] { return home_->ReadAlsaWav().frames >= chosenFrames + settle + listen; }));
    {
        const auto wav = home_->ReadAlsaWav();
        const auto channel = wav.Channel(0);
        const std::span<const float> audio(channel.data() + chosenFrames + settle, listen);
        const double tone = veltrix::testing::ToneLevelDb(audio, kAudioRate, 1000);
        for (double other : {500.0, 1500.0, 2000.0, 3000.0, 4000.0}) {
            EXPECT_GE(tone - veltrix::testing::ToneLevelDb(audio, kAudioRate, other), 30) << other << " Hz";
        }
    }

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
    })) << "carrier expected at x " << carrierX;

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
    const QPoint probe(static_cast<int>(carrierX), static_cast<int>(waterfall.top() + waterfall.height() / 3));
    auto distance = [](QColor c, uint32_t entry) {
        return std::abs(c.red() - static_cast<int>(entry & 0xff)) +
               std::abs(c.green() - static_cast<int>((entry >> 8) & 0xff)) +
               std::abs(c.blue() - static_cast<int>((entry >> 16) & 0xff));
    };
    auto nearestLevel = [&](QColor c, const auto& table) {
        int best = 0;
        for (int level = 1; level < 256; ++level) {
            if (distance(c, table[static_cast<size_t>(level)]) < distance(c, table[static_cast<size_t>(best)])) {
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
        return distance(now, newTable[static_cast<size_t>(newLevel)]) <= 12 && std::abs(newLevel - level) <= 8;
    })) << "level " << level;

    // "Swap Digits" mirrors the overlay: the frequency digits change sides.
    const QRectF overlay = harness_->SceneRect("OverlayCanvas");
    const bool digitsRight = harness_->SceneRect("Digits").center().x() > overlay.center().x();
    QQuickItem* swap = harness_->Item("SwapDigitsSwitch");
    ASSERT_NE(swap, nullptr);
    swap->setProperty("checked", true);
    ASSERT_TRUE(QMetaObject::invokeMethod(swap, "toggled"));
    EXPECT_TRUE(pane.DigitsSwapped());
    ASSERT_TRUE(PaneHarness::WaitFor([&] {
        return (harness_->SceneRect("Digits").center().x() > overlay.center().x()) != digitsRight;
    }));
}

// The keys clicked on the side bar's "KeyPad" tab: the read-out shows the number typed, and Enter
// tunes the receiver to it, whose carrier's tone then plays.
TEST_F(MainRadioViewEngineTest, KeysClickedOnTheKeyPadTabTuneTheReceiver) {
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    harness_.emplace(QSize(1400, 900));
    StartThroughThePicker();
    MainRadioViewModel& pane = harness_->Pane();
    pane.SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(Demodulator::AM));
    pane.SetSidebarIsVisible(true);
    pane.setProperty("BandsExpanderOpen", true);

    // The side bar scrolled so that the keypad's tab strip and keys are in the window.
    const auto bringIntoView = [&](const char* name) {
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
    };
    bringIntoView("KeyPadTabButton");
    harness_->Click("KeyPadTabButton");
    QQuickItem* readOut = harness_->Item("KeyPadReadOut");
    ASSERT_NE(readOut, nullptr);
    for (const char* key : {"Key_1", "Key_0", "Key_0", "Key_1", "Key_0", "Key_0"}) {
        bringIntoView(key);
        harness_->Click(key);
    }
    EXPECT_EQ(readOut->property("text").toString(), "100,100,000 Hz");
    bringIntoView("Key_Enter");
    harness_->Click("Key_Enter");
    ASSERT_TRUE(PaneHarness::WaitFor([&] { return pane.DeviceTunedFrequency() == kCentre + 100'000u; }))
        << pane.DeviceTunedFrequency();
    EXPECT_EQ(readOut->property("text").toString(), "0 Hz");

    const size_t enteredFrames = home_->ReadAlsaWav().frames;
    const size_t settle = kAudioRate / 2, listen = kAudioRate;
    ASSERT_TRUE(
        PaneHarness::WaitFor([&] { return home_->ReadAlsaWav().frames >= enteredFrames + settle + listen; }));
    const auto wav = home_->ReadAlsaWav();
    const auto channel = wav.Channel(0);
    const std::span<const float> audio(channel.data() + enteredFrames + settle, listen);
    const double tone = veltrix::testing::ToneLevelDb(audio, kAudioRate, 1000);
    for (double other : {500.0, 1500.0, 2000.0, 3000.0, 4000.0}) {
        EXPECT_GE(tone - veltrix::testing::ToneLevelDb(audio, kAudioRate, other), 30) << other << " Hz";
    }
    QLocale::setDefault(previousLocale);
}

}  // namespace
