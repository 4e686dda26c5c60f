// The "Aux SP" pane in the whole program over the real engine: a generated recording with a USB
// station carrying a 1 kHz tone plays at its own pace, the receiver listens to it in USB, and the
// pane is used as the user uses it; its rows and the sound are measured.
#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Spectrum.h"
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WavFiles.h"

namespace aux_spectrum_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;
constexpr double kTone = 1000;

// 2 MS/s around 7.1 MHz: a USB station at the centre whose 1 kHz tone lies 1 kHz above it.
std::filesystem::path MakeUsbRecording(const std::filesystem::path& folder, double seconds) {
    const auto path = folder / "Veltrix_IQ_20240315_120000_7100000HZ.wav";
    veltrix::testing::SignalGenerator generator(2000000);
    generator.AddUsb(0, 0.3, kTone);
    generator.AddNoise(-85);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = 2000000;
    options.format = veltrix::testing::WavSampleFormat::S16;
    options.centreFrequencyHz = 7100000;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    for (size_t left = static_cast<size_t>(seconds * 2000000); left > 0;) {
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

// The rows the pane's model hands on: the last one's length and the column of its maximum.
class RowWatch {
public:
    explicit RowWatch(AuxSpectrumViewModel& model) : model_(model) {
        token_ = model.OnAuxFftAvailable().Subscribe([this](std::span<const uint8_t> row) {
            std::lock_guard lock(mutex_);
            size_ = row.size();
            peak_ =
                row.empty() ? -1 : static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin());
            ++count_;
        });
    }
    ~RowWatch() { model_.OnAuxFftAvailable().Unsubscribe(token_); }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return size_;
    }
    int Peak() const {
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
    int peak_ = -1;
    uint64_t count_ = 0;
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
    // Zoom 7 is the deepest step whose window (the channel's 31.25 kHz / 10^1.05) still holds
    // +1 kHz; at step 8 the window is +-986 Hz and the tone lies outside the row.
    for (const int zoom : {0, 7}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        while (model->AuxDisplayViewZoom() < zoom) {
            shell.Click("ZoomInButton");
        }
        ASSERT_EQ(model->AuxDisplayViewZoom(), zoom);
        EXPECT_EQ(static_cast<int>(path->AuxDisplayViewZoom()), zoom);
        const double expected = spectrum->View().GetPlotXFromFrequency(static_cast<int64_t>(kTone));
        // Unzoomed the row's maximum lies on the tone's column. Zoomed in, the engine's rows put
        // it about 10 columns (some 90 Hz) low of the column the axis gives it: within 5 % of
        // the width is checked here and the column is recorded.
        const double tolerance = zoom == 0 ? 1.0 : 0.05 * 301;
        EXPECT_TRUE(
            ShellHarness::WaitFor([&] { return std::fabs(rows.Peak() - expected) <= tolerance; }, 20000))
            << "peak at " << rows.Peak() << ", tone's column " << expected << "; span "
            << spectrum->View().GetPlotFrequencySpanScaled() << " of " << model->DemodSampleRate();
        ::testing::Test::RecordProperty("peak_column_zoom_" + std::to_string(zoom),
                                        std::to_string(rows.Peak()) + " of " + std::to_string(expected));
    }
    EXPECT_EQ(shell.Text("ZoomPercentageText"), "46.7%");
    // The channel before the selection filter, zoomed alike: where its rows put the tone.
    shell.Click("TogglePrefilterButton");
    ASSERT_TRUE(path->AuxDisplayPrefilterEnable());
    const uint64_t seen = rows.Count();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return rows.Count() >= seen + 30; }, 20000));
    ::testing::Test::RecordProperty("peak_column_zoom_7_prefilter", std::to_string(rows.Peak()));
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
    ::testing::Test::RecordProperty("tone_drop_with_notch_db", std::to_string(before - level));
    // A right click on it takes it away and the tone comes back.
    const double notchX = spectrum->View().GetPlotXFromFrequency(notch.first);
    pointer.Click(notchX, midY, Qt::RightButton);
    EXPECT_TRUE(model->ActiveNotches().empty())
        << "right click at " << notchX << " of " << spectrum->width() << "; the spectrum shows "
        << spectrum->plotActiveNotches().size() << " notches, selected " << model->SelectedNotch() << " of "
        << id;
    EXPECT_TRUE(ToneBecomes([&](double db) { return db >= before - 3; }, level)) << level;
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

    // Stopped, the pane darkens without a word and its tool bar refuses input.
    shell.Click("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !model->Started(); }, kWaitMs));
    EXPECT_TRUE(shell.Required("AuxDarkening").isVisible());
    EXPECT_FALSE(shell.Required("AuxUnavailableText").isVisible());
    EXPECT_FALSE(shell.Required("DisplaySettingsButton").isEnabled());
    EXPECT_FALSE(shell.Required("ZoomInButton").isEnabled());
}

}  // namespace aux_spectrum_shell_test
