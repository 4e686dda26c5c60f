// The "Audio SP" pane: its model over the router with stand-in sources, its view in a window of
// its own, and the widths a real device path hands to the engine.
#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Spectrum.h"
#include "Veltrix.AudioSpectrum/ViewModels/AudioSpectrumViewModel.h"
#include "Veltrix.AudioSpectrum/tests/SpectrumPaneTestSupport.h"

// Declared by hand so that KeepTypes can take their addresses. They have to stay outside the
// namespace below, because a declaration inside it would name different functions.
void qml_register_types_Veltrix_AudioSpectrum();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Shared_Controls();

namespace audio_spectrum_test {

using namespace spectrum_pane_test;
using module_pane_host::Announcements;

const QString kView = QStringLiteral("qrc:/qt/qml/Veltrix/AudioSpectrum/Views/AudioSpectrumView.qml");

// Refers to the three registration functions so that a static link keeps the code defining them;
// without it the view's QML types could be missing at run time. Call it before the first pane
// window is made, as the fixture and the window tests below do.
void KeepTypes() {
    using Registration = void (*)();
    // Volatile makes the compiler really store the addresses. In a plain unused array they could
    // be optimised away, and the references with them.
    static volatile Registration keep[] = {&qml_register_types_Veltrix_AudioSpectrum,
                                           &qml_register_types_Veltrix_Themes,
                                           &qml_register_types_Veltrix_Shared_Controls};
    (void)keep;
}

// The host's primary controller exists but is not registered with the router, so both stages have
// no source: first no router at all, then a router with nothing selected.
TEST(AudioSpectrumViewModel, WithoutASourceEverythingReadsEmptyAndNothingIsSent) {
    module_pane_host::Host host;
    AudioSpectrumViewModel model;
    EXPECT_EQ(model.SpectrumGradientKey(), "Default") << "before the host";
    model.SetModuleController(&host.moduleController);
    EXPECT_EQ(model.SpectrumGradientKey(), "Default");
    EXPECT_FALSE(model.FrequencyTicks());
    EXPECT_FALSE(model.Started());
    EXPECT_EQ(model.FilterBandwidth(), 0);
    EXPECT_EQ(model.SourceDisplayName(), "");
    // The centre is half the rate, so the default axis runs from 0 to 24000.
    EXPECT_EQ(model.AudioSampleRate(), 24000.0);
    EXPECT_EQ(model.DisplayCenterFrequency(), 12000);
    // Both values differ from the defaults just read, so it is the missing source that has to stop
    // them, not the comparison with the current value.
    model.SetAudioDisplayWidth(602);
    model.SetFilterBandwidth(5000);
    EXPECT_TRUE(host.primary.setterCalls.empty());
}

TEST(AudioSpectrumViewModel, ReadsThroughTheSelectedSourceAndWritesOnlyWhatDiffers) {
    Sources sources;
    auto& primary = sources.host.primary;
    primary.SetSpectrumGradientKey(std::string("Blue"));
    primary.SetFrequencyTicks(true);
    primary.SetStarted(true);
    primary.SetFilterBandwidth(12000);
    AudioSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    EXPECT_EQ(model.SpectrumGradientKey(), "Blue");
    EXPECT_TRUE(model.FrequencyTicks());
    EXPECT_TRUE(model.Started());
    EXPECT_EQ(model.FilterBandwidth(), 12000);
    EXPECT_EQ(model.SourceDisplayName(), "Primary SP");

    // Empties the log, so that what the set-up above recorded cannot hide or fake a write by the
    // model.
    primary.setterCalls.clear();
    // Neither write may reach the source: 12000 is the bandwidth it already holds, and a display
    // width of 0 is to be dropped as well.
    model.SetFilterBandwidth(12000);
    model.SetAudioDisplayWidth(0);
    EXPECT_TRUE(primary.setterCalls.empty());
    model.SetFilterBandwidth(8000);
    model.SetAudioDisplayWidth(602);
    // The comparison covers order and count too, so a repeated or extra write fails here.
    EXPECT_EQ(primary.setterCalls, (std::vector<std::string>{"FilterBandwidth", "AudioDisplayWidth"}));
    EXPECT_EQ(primary.AudioDisplayWidth(), 602.0);
}

TEST(AudioSpectrumViewModel, RelaysTheSelectedSourcesNonEmptyRowsWithoutCopying) {
    Sources sources;
    AudioSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    // The address of the row's first byte is enough to tell a relayed row from a copied one.
    std::vector<const uint8_t*> seen;
    const auto token = model.OnAudioFftAvailable().Subscribe(
        [&](std::span<const uint8_t> row) { seen.push_back(row.data()); });
    const std::vector<uint8_t> row(301, 7);
    // Four rows go in and one may come out. The others are an empty row, a row from the receiver
    // that is not selected, and a multiplex row, which belongs to another pane.
    sources.host.router.AudioSpectrumBinsReady(&sources.host.primary, row);
    sources.host.router.AudioSpectrumBinsReady(&sources.host.primary, {});
    sources.host.router.AudioSpectrumBinsReady(&sources.vrx, row);
    sources.host.router.MpxSpectrumBinsReady(&sources.host.primary, row);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], row.data());
    // The callback holds a reference to a local vector that is destroyed before the model, so the
    // subscription ends first.
    model.OnAudioFftAvailable().Unsubscribe(token);
}

// A virtual receiver never announces "Started": the pane re-reads it when the selection moves.
TEST(AudioSpectrumViewModel, ASelectionChangeAnnouncesTheNameAndStarted) {
    Sources sources;
    AudioSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    // Starts listening after the controller is set, so that names raised while connecting are not
    // recorded.
    Announcements announced(model);
    sources.host.router.SelectSource(sources.vrx.DisplayName());
    EXPECT_EQ(announced.names, (std::vector<std::string>{"SourceDisplayName", "Started"}));
    announced.names.clear();
    // Both sources change the same property. If the deselected one were still relayed, the name
    // would appear twice.
    sources.host.primary.SetFrequencyTicks(true);
    sources.vrx.SetFrequencyTicks(true);
    EXPECT_EQ(announced.names, (std::vector<std::string>{"FrequencyTicks"})) << "only the selected source's";
}

// Opens the real view on a model with two sources. The window uses the model and the model uses
// the router in the sources, which fixes the order: controller before window on the way up, window
// first on the way down.
class AudioSpectrumViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepTypes();
        model_.SetModuleController(&sources_.host.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(kView, &model_, QSize(400, 200));
    }
    void TearDown() override { window_.reset(); }

    Sources sources_;
    AudioSpectrumViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

TEST_F(AudioSpectrumViewTest, TheDarkeningFollowsStartedAndTheSpectrumKeepsItsFixedAxis) {
    auto& w = *window_;
    auto* spectrum = qobject_cast<Spectrum*>(&w.Required("Spectrum"));
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->plotSpan(), 24000.0);
    EXPECT_EQ(spectrum->plotCenterFrequency(), 12000);
    EXPECT_EQ(spectrum->plotBottomLevel(), -80);
    EXPECT_EQ(spectrum->plotTopLevel(), 0);
    EXPECT_TRUE(spectrum->plotPeakHoldEnabled());
    EXPECT_FALSE(spectrum->plotShowFilter());
    EXPECT_EQ(spectrum->plotLabel(), "Primary SP");
    // Going back to false at the end checks that the darkening returns, not just that it can be
    // lifted.
    for (const bool started : {false, true, false}) {
        sources_.host.primary.SetStarted(started);
        EXPECT_EQ(w.Required("AudioSpectrumDarkening").isVisible(), !started) << started;
        EXPECT_FALSE(w.Required("AudioSpectrumMessage").isVisible());
    }
}

TEST_F(AudioSpectrumViewTest, RowsReachTheControlAndAnUnknownGradientKeepsTheShownOne) {
    auto& w = *window_;
    sources_.host.primary.SetStarted(true);
    // A half-height row: the trace crosses the plot's middle in the gradient's outline colour.
    const std::vector<uint8_t> row(802, 128);
    // Sends the given number of rows, then reads one vertical line of pixels at x 200, the middle
    // of the 400 pixel window. Leaving out the top 20 and bottom 50 pixels gives y 20 to 149 on an
    // image 200 high.
    const auto column = [&](int rows = 3) {
        for (int i = 0; i < rows; ++i) {
            sources_.host.router.AudioSpectrumBinsReady(&sources_.host.primary, row);
            QCoreApplication::processEvents();
        }
        const QImage image = w.Window().grabWindow();
        std::vector<QRgb> pixels;
        for (int y = 20; y < image.height() - 50; ++y) {
            pixels.push_back(image.pixel(200, y));
        }
        return pixels;
    };
    // No rows are sent here, so this is the empty plot that the next picture must differ from.
    const auto blank = column(0);
    const auto shown = column();
    EXPECT_NE(shown, blank) << "no trace drawn";
    sources_.host.primary.SetSpectrumGradientKey(std::string("No such gradient"));
    EXPECT_EQ(column(), shown) << "the unknown key keeps the gradient";
    const auto names = sources_.host.palettes.SpectrumGradients().Names();
    bool changed = false;
    for (const auto& name : names) {
        if (name != "Default") {
            sources_.host.primary.SetSpectrumGradientKey(name);
            // One differing gradient is enough. Once it is found, the short circuit skips the
            // drawing for the remaining names, though their keys are still set.
            changed = changed || column() != shown;
        }
    }
    EXPECT_TRUE(changed) << "no other gradient changed the trace";
}

// Rows keep coming on the engine's thread while views of the pane come and go: a view that is gone
// takes no more rows, and none is handed to a control already destroyed.
TEST(AudioSpectrumView, ViewsComeAndGoWhileTheEngineSendsRows) {
    KeepTypes();
    Sources sources;
    sources.host.primary.SetStarted(true);
    AudioSpectrumViewModel model;
    model.SetModuleController(&sources.host.moduleController);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread engine([&] {
        std::vector<uint8_t> row(301);
        // The counter wraps from 255 to 0, which does no harm because it just fills the row with
        // changing values.
        for (uint8_t n = 0; !stop.load(); ++n) {
            std::fill(row.begin(), row.end(), n);
            sources.host.router.AudioSpectrumBinsReady(&sources.host.primary, row);
            sent.fetch_add(1);
        }
    });
    for (int i = 0; i < 5; ++i) {
        pane_view_window::PaneViewWindow window(kView, &model, QSize(300, 150));
        // Counted after the window exists, so the wait below ends only when more than 50 further
        // rows were sent during this view's life, or after 20 seconds.
        const int before = sent.load();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent.load() > before + 50; }, 20000));
        (void)window.Window().grabWindow();
    }
    // Checked while the engine thread is still sending, after the last window was destroyed at the
    // end of its loop pass.
    EXPECT_FALSE(model.OnAudioFftAvailable().HasSubscribers()) << "a view gone is still subscribed";
    // The thread uses the locals above by reference, and destroying a std::thread that has not
    // been joined ends the program, so it is stopped and joined before they go.
    stop.store(true);
    engine.join();
}

TEST(AudioSpectrumWidth, AWholePixelMoreAsksTheEngineForTwoBinsMoreAndNothingElse) {
    KeepTypes();
    RealPath path;
    AudioSpectrumViewModel model;
    model.SetModuleController(&path.host.moduleController);
    pane_view_window::PaneViewWindow window(kView, &model, QSize(500, 200));
    // Drops any calls made while the window opened at 500 pixels, leaving the steps' own calls to
    // be compared.
    path.backend.ClearCalls();
    const struct {
        double width;
        std::vector<std::string> calls;
    } steps[] = {
        {300.2, {"SetReceiverAudioFftOutputWidth(1, 7, 602)"}},
        {300.9, {}},
        {400.5, {"SetReceiverAudioFftOutputWidth(1, 7, 802)"}},
    };
    // The steps depend on their order: the empty result for 300.9 holds because 300.2 came just
    // before it.
    for (const auto& step : steps) {
        SetControlWidth(window, step.width);
        EXPECT_EQ(path.backend.CallsTo("SetReceiverAudioFftOutputWidth"), step.calls) << step.width;
        path.backend.ClearCalls();
    }
    EXPECT_TRUE(path.backend.CallsTo("SetReceiverMpxFftOutputWidth").empty());
}

}  // namespace audio_spectrum_test
