// The "Aux SP" pane in the whole program over the real engine: a generated recording with a USB
// station carrying a 1 kHz tone plays at its own pace, the receiver listens to it in USB, and the
// pane is used as the user uses it; its rows and the sound are measured.
#include <gtest/gtest.h>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Spectrum.h"
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix.AuxSpectrum/Views/AuxSpectrumView.h"
#include "Veltrix.Module/IModule.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WavFiles.h"

namespace aux_spectrum_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr double kTone = 1000;
// The receiver's channel is the recording's rate halved while it stays above 24 kHz: 1.5 MS/s
// gives 46.875 kHz (2 MS/s would give 31.25 kHz, whose zoom step 8 shows only +-986 Hz).
constexpr uint32_t kRecordingRate = 1500000;
constexpr double kChannelRate = 46875;

// 1.5 MS/s around 7.1 MHz: a USB station at the centre whose 1 kHz tone lies 1 kHz above it.
std::filesystem::path MakeUsbRecording(const std::filesystem::path& folder, double seconds) {
    auto path = folder / "Veltrix_IQ_20240315_120000_7100000HZ.wav";
    veltrix::testing::SignalGenerator generator(kRecordingRate);
    generator.AddUsb(0, 0.3, kTone);
    generator.AddNoise(-85);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = kRecordingRate;
    options.format = veltrix::testing::WavSampleFormat::S16;
    options.centreFrequencyHz = 7100000;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    for (size_t left = static_cast<size_t>(seconds * kRecordingRate); left > 0;) {
        const size_t block = std::min<size_t>(left, 1 << 18);
        writer.Write(generator.GenerateComplexT(block));
        left -= block;
    }
    writer.Close();
    return path;
}

// The tone's level in the last second played, or none while less has played.
std::optional<double> ToneNow() {
    uint32_t rate = 0;
    const auto sound = shell_steps::LastSound(1.0, rate, 0);
    if (sound.empty()) {
        return std::nullopt;
    }
    return veltrix::testing::ToneLevelDb(sound, rate, kTone);
}

// The tone's level in a second of sound played wholly after the call. The first second in which
// the tone is heard at all may still reach back to before the sound began and read far low (-59
// and -48 dB against a steady -26 dB in two runs). None when the sound stops.
std::optional<double> SettledTone() {
    uint32_t rate = 0;
    const auto played = [&rate] {
        if (!std::filesystem::exists(ShellHarness::Home().AlsaWavPath(0))) {
            return size_t{0};
        }
        const auto wav = ShellHarness::Home().ReadAlsaWav(0);
        rate = wav.sampleRate;
        return wav.Channel(0).size();
    };
    const size_t from = played();
    // A second and a tenth: LastSound's second begins after the call.
    if (rate == 0 || !ShellHarness::WaitFor([&] { return played() >= from + rate * 11 / 10; }, kWaitMs)) {
        return std::nullopt;
    }
    return ToneNow();
}

// Waits until the tone's level meets the test; the last level seen goes to `level`.
bool ToneBecomes(const std::function<bool(double)>& test, double& level) {
    return ShellHarness::WaitFor(
        [&] {
            const auto now = ToneNow();
            if (now) {
                level = *now;
            }
            return now && test(*now);
        },
        20000);
}

// The middle of the row's highest run of bytes: a tone whose level reaches the top of the range is
// a flat run many bins wide, and its first byte lies well left of the tone.
double PeakMiddle(std::span<const uint8_t> row) {
    if (row.empty()) {
        return -1;
    }
    const auto top = std::max_element(row.begin(), row.end());
    auto last = top;
    while (last + 1 != row.end() && *(last + 1) == *top) {
        ++last;
    }
    return static_cast<double>((top - row.begin()) + (last - row.begin())) / 2.0;
}

// The byte of a row of `bytes` (spread over the spectrum's width) under the axis column of a
// frequency.
double ByteOfColumn(Spectrum& spectrum, size_t bytes, double hz) {
    return spectrum.View().GetPlotXFromFrequency(static_cast<int64_t>(hz)) * static_cast<double>(bytes) /
           spectrum.width();
}

// The rows the pane's model hands on: the last one's length and the column of its maximum.
class RowWatch {
public:
    explicit RowWatch(AuxSpectrumViewModel& model) : model_(model) {
        token_ = model.OnAuxFftAvailable().Subscribe([this](std::span<const uint8_t> row) {
            std::lock_guard lock(mutex_);
            size_ = row.size();
            peak_ = PeakMiddle(row);
            ++count_;
        });
    }
    ~RowWatch() { model_.OnAuxFftAvailable().Unsubscribe(token_); }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return size_;
    }
    double Peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    uint64_t Count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    AuxSpectrumViewModel& model_;
    uint64_t token_ = 0;
    mutable std::mutex mutex_;
    size_t size_ = 0;
    double peak_ = -1;
    uint64_t count_ = 0;
};

// The audio the module controller fans out to the modules, for one receiver: a module of its own,
// registered for the test, that keeps the last second of the left channel.
class FanOutListener : public IModule {
public:
    FanOutListener(IRadioDeviceController& source) : source_(source) {
        source_.SetAudioCallbackReferences(source_.AudioCallbackReferences() + 1);
        ModuleControllerSingleton::Instance().Register(this);
    }
    ~FanOutListener() override {
        ModuleControllerSingleton::Instance().Unregister(this);
        source_.SetAudioCallbackReferences(source_.AudioCallbackReferences() - 1);
    }
    // The tone's level in the last second the modules were given, or none while less has come.
    std::optional<double> ToneNow(double hz) const {
        if (left_.size() < kRate) {
            return std::nullopt;
        }
        std::vector<float> second(left_.begin(), left_.end());
        return veltrix::testing::ToneLevelDb(second, kRate, hz);
    }
    uint64_t Blocks() const { return blocks_; }

    void OnReceiverAudioAvailable(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                  std::span<const float> samples, bool) override {
        if (deviceId != source_.DeviceId() || vrxId != source_.VrxId()) {
            return;
        }
        // Interleaved left and right.
        for (size_t i = 0; i < samples.size(); i += 2) {
            left_.push_back(samples[i]);
        }
        while (left_.size() > kRate) {
            left_.pop_front();
        }
        ++blocks_;
    }
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return "AuxSpectrumTestListener"; }

private:
    static constexpr size_t kRate = 48000;
    IRadioDeviceController& source_;
    std::deque<float> left_;
    uint64_t blocks_ = 0;
};

// Pointer input on the spectrum in its own coordinates, with the buttons held while moving.
class Pointer {
public:
    explicit Pointer(Spectrum& spectrum) : spectrum_(spectrum), window_(*spectrum.window()) {}
    QPoint At(double x, double y) const { return spectrum_.mapToScene(QPointF(x, y)).toPoint(); }
    void Press(double x, double y, Qt::MouseButton button) {
        button_ = button;
        QTest::mousePress(&window_, button, {}, At(x, y));
    }
    void Move(double x, double y) {
        const QPoint p = At(x, y);
        QMouseEvent move(QEvent::MouseMove, p, window_.mapToGlobal(p), Qt::NoButton, button_, {});
        QGuiApplication::sendEvent(&window_, &move);
    }
    void Release(double x, double y) { QTest::mouseRelease(&window_, button_, {}, At(x, y)); }
    void Click(double x, double y, Qt::MouseButton button) {
        Press(x, y, button);
        Release(x, y);
    }

private:
    Spectrum& spectrum_;
    QQuickWindow& window_;
    Qt::MouseButton button_ = Qt::LeftButton;
};

TEST(AuxSpectrumInTheProgram, ShowsTheChannelAtTheRightBinAndEditsLevelsEdgesAndNotches) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeUsbRecording(ShellHarness::Home().Path(), 30);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    path->SetRepeatEnabled(true);
    pane->SetDemodulatorIndex(MainRadioViewModel::DemodulatorToIndex(::Demodulator::USB));
    pane->setProperty("DeviceTunedFrequency", QVariant::fromValue<quint64>(7100000));

    shell.ShowPane("AuxSP");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("AuxSpectrum") && shell.Required("AuxSpectrum").isVisible(); }, kWaitMs));
    auto* spectrum = qobject_cast<Spectrum*>(shell.Item("AuxSpectrum"));
    ASSERT_NE(spectrum, nullptr);
    auto* model = qobject_cast<AuxSpectrumViewModel*>(
        shell.Required("AuxSpectrumView").property("viewModel").value<QObject*>());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return model->Started() && model->SupportsAuxDisplayFft(); }, kWaitMs));
    EXPECT_FALSE(shell.Required("AuxDarkening").isVisible());
    EXPECT_TRUE(shell.Required("DisplaySettingsButton").isEnabled());
    ASSERT_EQ(model->Demodulator(), static_cast<int>(::Demodulator::USB));

    // A spectrum 300.6 px wide asks the engine for rows of 301 bins; the tone peaks at its column.
    RowWatch rows(*model);
    const double fullWidth = spectrum->width();
    spectrum->setWidth(300.6);
    EXPECT_EQ(model->AuxDisplayWidth(), 300.6);
    EXPECT_EQ(path->AuxDisplayWidth(), 300.6);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return rows.Size() == 301; }, kWaitMs))
        << "rows of " << rows.Size();
    // The levels keep the tone below the top of the range, so the row's maximum is the tone's own
    // bins and not a clipped run around them.
    model->SetAuxDisplayTopLevel(0);
    model->SetAuxDisplayBottomLevel(-140);
    const auto zoomTo = [&](int zoom) {
        while (model->AuxDisplayViewZoom() < zoom) {
            shell.Click("ZoomInButton");
        }
        while (model->AuxDisplayViewZoom() > zoom) {
            shell.Click("ZoomOutButton");
        }
    };
    // The column of the maximum in a row that left the engine after what was changed before.
    const auto settledPeak = [&] {
        const uint64_t seen = rows.Count();
        EXPECT_TRUE(ShellHarness::WaitFor([&] { return rows.Count() >= seen + 10; }, 20000));
        return rows.Peak();
    };
    // Bytes show whole bins, so the maximum lies within a bin (and a column) of the tone's axis
    // column; zoomed in, a bin spans several columns. Step 8's window is +-1479 Hz of the
    // 46.875 kHz channel (10^1.2 zoom), so it holds the tone; tuned 500 Hz up, the same step shows
    // it at +500 Hz.
    ASSERT_EQ(model->DemodSampleRate(), kChannelRate);
    struct Look {
        int zoom;
        uint64_t tunedHz;
        double toneHz;
    };
    for (const Look look : {Look{0, 7100000, kTone}, Look{7, 7100000, kTone}, Look{8, 7100000, kTone},
                            Look{8, 7100500, kTone - 500}}) {
        SCOPED_TRACE("zoom " + std::to_string(look.zoom) + ", tone at " + std::to_string(look.toneHz));
        pane->setProperty("DeviceTunedFrequency", QVariant::fromValue<quint64>(look.tunedHz));
        ASSERT_EQ(path->DeviceTunedFrequency(), look.tunedHz);
        zoomTo(look.zoom);
        ASSERT_EQ(model->AuxDisplayViewZoom(), look.zoom);
        EXPECT_EQ(static_cast<int>(path->AuxDisplayViewZoom()), look.zoom);
        const double expected = ByteOfColumn(*spectrum, rows.Size(), look.toneHz);
        const double columnsPerBin = 301 * std::pow(10.0, 0.15 * look.zoom) / path->AuxDisplayFftSize();
        const double peak = settledPeak();
        EXPECT_NEAR(peak, expected, columnsPerBin + 1.0)
            << "span " << spectrum->View().GetPlotFrequencySpanScaled() << " of " << model->DemodSampleRate();
        ::testing::Test::RecordProperty("peak_column_zoom_" + std::to_string(look.zoom) + "_tone_" +
                                            std::to_string(static_cast<int>(look.toneHz)),
                                        std::to_string(peak) + " of " + std::to_string(expected));
    }
    pane->setProperty("DeviceTunedFrequency", QVariant::fromValue<quint64>(7100000));
    zoomTo(7);
    EXPECT_EQ(shell.Text("ZoomPercentageText"), "46.7%");
    // The channel before the selection filter, zoomed alike, shows the tone on the same column.
    shell.Click("TogglePrefilterButton");
    ASSERT_TRUE(path->AuxDisplayPrefilterEnable());
    const double prefiltered = settledPeak();
    EXPECT_NEAR(prefiltered, ByteOfColumn(*spectrum, rows.Size(), kTone),
                301 * std::pow(10.0, 0.15 * 7) / path->AuxDisplayFftSize() + 1.0);
    ::testing::Test::RecordProperty("peak_column_zoom_7_prefilter", std::to_string(prefiltered));
    shell.Click("TogglePrefilterButton");
    ASSERT_FALSE(path->AuxDisplayPrefilterEnable());
    spectrum->setWidth(fullWidth);

    // Level-axis drags step once a move, within the ranges the source keeps.
    Pointer pointer(*spectrum);
    const double midY = spectrum->View().PlotBottom() / 2;
    model->SetAuxDisplayTopLevel(-2);
    ASSERT_EQ(path->AuxDisplayTopLevel(), -2);
    std::vector<int> tops;
    pointer.Press(5, midY, Qt::LeftButton);
    for (int i = 1; i <= 3; ++i) {
        pointer.Move(5, midY + 5 * i);
        tops.push_back(path->AuxDisplayTopLevel());
    }
    pointer.Release(5, midY + 15);
    EXPECT_EQ(tops, (std::vector<int>{-1, 0, 0}));
    model->SetAuxDisplayBottomLevel(-158);
    std::vector<int> bottoms;
    pointer.Press(5, midY, Qt::RightButton);
    for (int i = 1; i <= 3; ++i) {
        pointer.Move(5, midY - 5 * i);
        bottoms.push_back(path->AuxDisplayBottomLevel());
    }
    pointer.Release(5, midY - 15);
    EXPECT_EQ(bottoms, (std::vector<int>{-159, -160, -160}));
    model->SetAuxDisplayTopLevel(-20);
    model->SetAuxDisplayBottomLevel(-140);

    double before = 0, level = 0;
    ASSERT_TRUE(ToneBecomes([](double db) { return db > -60; }, before)) << "no tone: " << before;
    before = SettledTone().value_or(-999);
    ASSERT_GT(before, -60) << "the sound stopped";
    // The same tone in the audio the modules are given.
    FanOutListener fanOut(*path);
    double fannedBefore = 0, fanned = 0;
    const auto fannedBecomes = [&](const std::function<bool(double)>& test) {
        return ShellHarness::WaitFor(
            [&] {
                const auto now = fanOut.ToneNow(kTone);
                if (now) {
                    fanned = *now;
                }
                return now && test(*now);
            },
            20000);
    };
    ASSERT_TRUE(fannedBecomes([](double db) { return db > -60; }))
        << "no tone in the modules' audio: " << fanned << " after " << fanOut.Blocks() << " blocks";
    fannedBefore = fanned;

    // In notch mode, a click on the tone (zoom 7, a few Hz a pixel) puts a 100 Hz notch on it.
    shell.Click("ToggleNotchEdit");
    ASSERT_TRUE(model->AuxDisplayNotchEditEnable());
    const double toneX = spectrum->View().GetPlotXFromFrequency(static_cast<int64_t>(kTone));
    pointer.Click(toneX, midY, Qt::LeftButton);
    auto notches = model->ActiveNotches();
    ASSERT_EQ(notches.size(), 1u) << "clicked at " << toneX << " of " << spectrum->width();
    const auto [id, notch] = *notches.begin();
    EXPECT_NEAR(static_cast<double>(notch.first), kTone, 30.0);
    EXPECT_EQ(notch.second, 100u);
    EXPECT_EQ(model->SelectedNotch(), static_cast<int>(id));
    EXPECT_TRUE(ToneBecomes([&](double db) { return db <= before - 20; }, level))
        << "tone " << before << " dB, with the notch " << level << " dB";
    ::testing::Test::RecordProperty("tone_levels_played_db",
                                    std::to_string(before) + " then " + std::to_string(level));
    ::testing::Test::RecordProperty("tone_drop_with_notch_db", std::to_string(before - level));
    EXPECT_TRUE(fannedBecomes([&](double db) { return db <= fannedBefore - 20; }))
        << "in the modules' audio: tone " << fannedBefore << " dB, with the notch " << fanned << " dB";
    ::testing::Test::RecordProperty("tone_levels_in_module_audio_db",
                                    std::to_string(fannedBefore) + " then " + std::to_string(fanned));
    ::testing::Test::RecordProperty("tone_drop_with_notch_in_module_audio_db",
                                    std::to_string(fannedBefore - fanned));
    // A right click on it takes it away and the tone comes back.
    const double notchX = spectrum->View().GetPlotXFromFrequency(notch.first);
    pointer.Click(notchX, midY, Qt::RightButton);
    EXPECT_TRUE(model->ActiveNotches().empty())
        << "right click at " << notchX << " of " << spectrum->width() << "; the spectrum shows "
        << spectrum->plotActiveNotches().size() << " notches, selected " << model->SelectedNotch() << " of "
        << id;
    EXPECT_TRUE(ToneBecomes([&](double db) { return db >= before - 3; }, level)) << level;
    EXPECT_TRUE(fannedBecomes([&](double db) { return db >= fannedBefore - 3; })) << fanned;
    shell.Click("ToggleNotchEdit");
    ASSERT_FALSE(model->AuxDisplayNotchEditEnable());

    // The upper edge dragged below the tone narrows the receiver, and the tone goes.
    while (model->AuxDisplayViewZoom() > 0) {
        shell.Click("ZoomOutButton");
    }
    const int64_t upper = model->SelectionFilterUpper();
    ASSERT_GT(upper, 1500) << "USB's upper edge";
    const double fromX = spectrum->View().GetPlotXFromFrequency(upper);
    const double toX = spectrum->View().GetPlotXFromFrequency(600);
    pointer.Press(fromX, midY, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i) {
        pointer.Move(fromX + (toX - fromX) * i / 10, midY);
    }
    pointer.Release(toX, midY);
    EXPECT_LT(model->SelectionFilterUpper(), 1000);
    EXPECT_LT(path->FilterBandwidth(), 1000u);
    EXPECT_TRUE(ToneBecomes([&](double db) { return db <= before - 20; }, level))
        << "tone " << before << " dB, above the edge " << level << " dB";
    ::testing::Test::RecordProperty("tone_drop_above_upper_edge_db", std::to_string(before - level));

    // A slider moved in the open display pop-up fades its border until the fade timer's tick
    // (called here by hand) brings it back; a press outside closes the pop-up and releases its
    // button.
    auto* view = qobject_cast<AuxSpectrumView*>(&shell.Required("AuxSpectrumView"));
    ASSERT_NE(view, nullptr);
    QQuickWindow& paneWindow = shell.WindowOf("AuxSpectrumView");
    shell.Click("DisplaySettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("AuxTopLevelSlider") && shell.Required("AuxTopLevelSlider").isVisible(); },
        kWaitMs));
    EXPECT_TRUE(shell.Required("DisplaySettingsButton").property("checked").toBool());
    const int topBefore = path->AuxDisplayTopLevel();
    // The lowest opacity the border shows while the slider moves: a loaded machine may let the
    // fade timer run out before the drag is over, and its tick then restores the border itself.
    QQuickItem& border = shell.Required("DisplaySettingsPopupBorder");
    double faded = border.opacity();
    const auto fadeWatch = QObject::connect(&border, &QQuickItem::opacityChanged,
                                            [&] { faded = std::min(faded, border.opacity()); });
    shell.Drag(paneWindow, shell.At("AuxTopLevelSlider", 0.3, 0.5), shell.At("AuxTopLevelSlider", 0.7, 0.5));
    QObject::disconnect(fadeWatch);
    EXPECT_NE(path->AuxDisplayTopLevel(), topBefore) << "the slider did not reach the receiver";
    EXPECT_EQ(faded, 0.5);
    if (view->FadeTimer().isActive()) {
        view->Timer_Tick();
    }
    EXPECT_FALSE(view->FadeTimer().isActive());
    EXPECT_EQ(border.opacity(), 0.85);
    // A point of the waterfall that the open pop-up leaves uncovered (how far the pop-up reaches
    // depends on its rows' heights).
    const QRectF covered = border.mapRectToScene(QRectF(0, 0, border.width(), border.height()));
    std::optional<QPoint> outside;
    for (const double xShare : {0.5, 0.95, 0.05}) {
        for (const double yShare : {0.8, 0.95}) {
            const QPoint point = shell.At("AuxWaterfall", xShare, yShare);
            if (!outside && !covered.adjusted(-2, -2, 2, 2).contains(point)) {
                outside = point;
            }
        }
    }
    ASSERT_TRUE(outside.has_value()) << "the pop-up covers the whole waterfall";
    shell.ClickAt(paneWindow, *outside);
    // Closed, the pop-up's content leaves the window's tree.
    EXPECT_TRUE(ShellHarness::WaitFor(
        [&] { return !shell.Item("AuxTopLevelSlider") || !shell.Required("AuxTopLevelSlider").isVisible(); },
        kWaitMs));
    EXPECT_FALSE(shell.Required("DisplaySettingsButton").property("checked").toBool());

    // The splitter dragged 60 px down: the controller keeps the spectrum's new height (a stored 0,
    // as before any drag, shares the work area between the two).
    const double heightBefore = shell.Required("AuxSpectrum").height();
    const QPoint splitter = shell.At("AuxSpectrumSplitter");
    shell.Drag(paneWindow, splitter, splitter + QPoint(0, 60));
    EXPECT_NEAR(path->AuxDisplaySpectrumViewHeight(), heightBefore + 60, 2);
    EXPECT_NEAR(shell.Required("AuxSpectrum").height(), path->AuxDisplaySpectrumViewHeight(), 0.5);

    // Stopped, the pane darkens without a word and its tool bar refuses input. The veil is #111111
    // over 80 % of what lies under it: the tool bar keeps a fifth of its brightness while playing,
    // on top of the veil's own. The waterfall's rows moved on between the two grabs, so it is
    // allowed a third; unveiled it would keep all of it.
    const auto brightness = [&](const QImage& image, const char* where) {
        const QRect box =
            shell.Required(where)
                .mapRectToScene(QRectF(0, 0, shell.Required(where).width(), shell.Required(where).height()))
                .toRect()
                .adjusted(2, 2, -2, -2);
        double sum = 0;
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); y += 3) {
            for (int x = box.left(); x <= box.right(); x += 3) {
                const QColor c = image.pixelColor(x, y);
                sum += std::max({c.red(), c.green(), c.blue()});
                ++count;
            }
        }
        return count > 0 ? sum / count : -1.0;
    };
    const QImage playing = shell.Grab(&paneWindow);
    shell.ClickWhenEnabled("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !model->Started(); }, kWaitMs));
    EXPECT_TRUE(shell.Required("AuxDarkening").isVisible());
    EXPECT_FALSE(shell.Required("AuxUnavailableText").isVisible());
    for (const char* tool : {"DisplaySettingsButton", "NoiseBlankerSettingsButton", "TogglePrefilterButton",
                             "ToggleAsymFilter", "ToggleNotchEdit", "ZoomInButton", "ZoomOutButton"}) {
        EXPECT_FALSE(shell.Required(tool).isEnabled()) << tool;
    }
    const QImage stopped = shell.Grab(&paneWindow);
    for (const auto& [where, kept] : {std::pair{"AuxToolBar", 0.2}, std::pair{"AuxWaterfall", 1.0 / 3}}) {
        const double playingBrightness = brightness(playing, where);
        const double after = brightness(stopped, where);
        EXPECT_LE(after, 0x11 * 0.8 + playingBrightness * kept + 3)
            << where << ": " << playingBrightness << " playing";
        ::testing::Test::RecordProperty(std::string("brightness_") + where,
                                        std::to_string(playingBrightness) + " then " + std::to_string(after));
    }
}

}  // namespace aux_spectrum_shell_test

namespace aux_spectrum_shell_test {

// A settings file whose stored display settings the tables lack or the pane cannot lay out: a
// waterfall palette and a spectrum gradient of unknown names, an FFT size of 3000 and a spectrum
// height below zero or far beyond the pane.
class AuxSpectrumBadSettings : public ::testing::TestWithParam<double> {};

std::string BadSettingsText(double spectrumHeight) {
    return std::string(R"({"application_state": {"WaterfallPaletteKey": "NoSuchPalette", )") +
           R"("SpectrumGradientKey": "NoSuchGradient", "AuxDisplayFftSize": 3000, )" +
           R"("AuxDisplaySpectrumViewHeight": )" + std::to_string(spectrumHeight) + "}}";
}

TEST_P(AuxSpectrumBadSettings, TheProgramStartsAndThePaneKeepsWhatItShows) {
    ShellHarness::Options options;
    options.settingsText = BadSettingsText(GetParam());
    options.windowSize = QSize(1600, 1000);
    ShellHarness shell(options);
    const auto recording = MakeUsbRecording(ShellHarness::Home().Path(), 5);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    IRadioDeviceController* path = pane->Controller();
    ASSERT_NE(path, nullptr);
    // The stored values were read, not set aside with the file.
    ASSERT_EQ(path->WaterfallPaletteKey(), std::optional<std::string>("NoSuchPalette"));
    ASSERT_EQ(path->AuxDisplayFftSize(), 3000u);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    path->SetRepeatEnabled(true);

    shell.ShowPane("AuxSP");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("AuxSpectrum") && shell.Required("AuxSpectrum").isVisible(); }, kWaitMs));
    auto* model = qobject_cast<AuxSpectrumViewModel*>(
        shell.Required("AuxSpectrumView").property("viewModel").value<QObject*>());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return model->Started() && model->SupportsAuxDisplayFft(); }, kWaitMs));
    EXPECT_EQ(model->FftSizeIndex(), 0);
    shell.Click("DisplaySettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("AuxFftSizeList") && shell.Required("AuxFftSizeList").isVisible(); }, 5000));
    EXPECT_EQ(shell.Required("AuxFftSizeList").property("currentText").toString(), "1024");
    shell.Click("DisplaySettingsButton");

    // Neither a negative nor an oversized row: both parts lie inside the work area.
    QQuickItem& area = shell.Required("AuxWorkArea");
    QQuickItem& spectrum = shell.Required("AuxSpectrum");
    QQuickItem& waterfall = shell.Required("AuxWaterfall");
    EXPECT_GE(spectrum.height(), 0);
    EXPECT_GE(waterfall.height(), 0);
    EXPECT_LE(spectrum.height() + 6, area.height() + 0.5);
    EXPECT_LE(spectrum.height() + waterfall.height(), area.height() + 0.5);

    // The controls were handed the unknown names and kept the palette they draw with: the
    // channel's rows colour the waterfall.
    EXPECT_EQ(waterfall.property("plotWaterfallPaletteKey").toString(), "NoSuchPalette");
    EXPECT_EQ(spectrum.property("plotSpectrumGradientKey").toString(), "NoSuchGradient");
    if (waterfall.height() >= 20) {
        const QRectF box = waterfall.mapRectToScene(QRectF(0, 0, waterfall.width(), waterfall.height()));
        EXPECT_TRUE(ShellHarness::WaitFor(
            [&] {
                const QImage image = shell.Grab();
                QSet<QRgb> colours;
                for (int y = static_cast<int>(box.top()) + 2; y < static_cast<int>(box.bottom()) - 2;
                     y += 4) {
                    for (int x = static_cast<int>(box.left()) + 2; x < static_cast<int>(box.right()) - 2;
                         x += 4) {
                        colours.insert(image.pixel(x, y));
                    }
                }
                return colours.size() >= 3;
            },
            20000))
            << "the waterfall stays one colour";
    }
}

INSTANTIATE_TEST_SUITE_P(SpectrumHeights, AuxSpectrumBadSettings, ::testing::Values(-5.0, 1e9),
                         [](const ::testing::TestParamInfo<double>& testInfo) {
                             return testInfo.param < 0 ? std::string("Negative") : std::string("Oversized");
                         });

}  // namespace aux_spectrum_shell_test
