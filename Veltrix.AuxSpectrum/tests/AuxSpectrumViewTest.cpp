// The aux spectrum pane's layout over its real model, the real display router and a stand-in
// main receiver.
#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>

#include <cmath>
#include <memory>

#include "Spectrum.h"
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix.AuxSpectrum/Views/AuxSpectrumView.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"
#include "testing/WarningsKept.h"
#include "testing/WheelInput.h"

void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_AuxSpectrum();

namespace aux_spectrum_view_test {

class AuxSpectrumViewTest : public ::testing::Test {
protected:
    // The order matters: the receiver gets its values and is registered before the model joins the
    // host, and the window comes last, so the view is built over a model that already has a source
    // to read.
    void SetUp() override {
        using Registration = void (*)();
        // The volatile array makes the program refer to the registration functions, which keeps
        // the statically linked QML modules in the test binary. Without them the qrc address and
        // the imports might not resolve.
        static volatile Registration keep[] = {
            &qml_register_types_Veltrix, &qml_register_types_Veltrix_Shared_Controls,
            &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Controls,
            &qml_register_types_Veltrix_AuxSpectrum};
        (void)keep;
        // This default holds for the whole process. It makes expected texts such as "100.0%"
        // independent of the locale of the machine that runs the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        auto& r = host_.primary;
        r.SetDemodSampleRate(48000);
        r.SetAuxDisplayTopLevel(-20);
        r.SetAuxDisplayBottomLevel(-140);
        // The splitter test counts on this starting height: 150 plus a drag of 60 gives the 210 it
        // expects.
        r.SetAuxDisplaySpectrumViewHeight(150);
        r.SetWaterfallPaletteKey(settings_json::Text("Radidavu"));
        r.SetSpectrumGradientKey(settings_json::Text("Default"));
        host_.router.RegisterSource(PrimarySourceName, &host_.primary);
        model_.SetModuleController(&host_.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/AuxSpectrum/Views/AuxSpectrumView.qml"), &model_,
            QSize(700, 500));
    }

    // Runs the pending events after both changes, so that notifications queued by them are
    // delivered before the caller looks at the pane.
    void Set(bool started, bool supported) {
        host_.primary.SetStarted(started);
        host_.primary.SetSupportsAuxDisplayFft(supported);
        QCoreApplication::processEvents();
    }

    // Usable only while window_ holds the pane: the cast's result is dereferenced without a check.
    // The tool bar test gives window_ up and therefore works through its own window.
    AuxSpectrumView& View() { return *qobject_cast<AuxSpectrumView*>(window_->Window().rootObject()); }

    // Members end in reverse order: first the window with its view, then the model, then the host
    // they both lean on. Keep this order when adding members.
    module_pane_host::Host host_;
    AuxSpectrumViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

// Goes through all four combinations. Three of them are dark, but the notice belongs only to
// started and unsupported, and the tools follow the started state alone: in that same case the
// pane is dark while its buttons stay enabled.
TEST_F(AuxSpectrumViewTest, AStoppedOrUnsupportedSourceDarkensThePaneAndItsToolBar) {
    struct Case {
        bool started, supported;
    };
    auto& w = *window_;
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        Set(c.started, c.supported);
        const std::string state = std::to_string(c.started) + std::to_string(c.supported);
        const bool dark = !c.started || !c.supported;
        EXPECT_EQ(w.Required("AuxDarkening").isVisible(), dark) << state;
        EXPECT_EQ(w.Required("AuxUnavailableText").isVisible(), c.started && !c.supported) << state;
        for (const char* tool :
             {"DisplaySettingsButton", "NoiseBlankerSettingsButton", "TogglePrefilterButton",
              "ToggleAsymFilter", "ToggleNotchEdit", "ZoomInButton", "ZoomOutButton"}) {
            EXPECT_EQ(w.Required(tool).isEnabled(), c.started) << state << " " << tool;
        }
        // Probes in the tool bar and in the waterfall: #111111 over 80 % of them.
        const QImage image = w.Window().grabWindow();
        for (const char* where : {"AuxToolBar", "AuxWaterfall"}) {
            const QColor probe = image.pixelColor(w.At(where, 0.3, 0.5));
            const int brightest = std::max({probe.red(), probe.green(), probe.blue()});
            if (dark) {
                // The limit is the worst case, a white pixel under the cover: 17 * 0.8 + 255 * 0.2
                // = 64.6, plus 1 for rounding. A lit pane has no lower limit, since its own
                // colours may be dark as well.
                EXPECT_LE(brightest, 0x11 * 0.8 + 255 * 0.2 + 1) << state << " " << where;
            }
        }
    }
    // The loop ended with a started, supported source, so the text is read here while the notice
    // is hidden.
    EXPECT_EQ(w.Text("AuxUnavailableText"), "Aux view is unavailable");
    // The unavailable notice draws text in the pane's middle; the stopped pane shows none.
    Set(true, false);
    // Both pictures are taken of a dark pane, so the darkening cancels out in the comparison and
    // what differs in the middle is the notice's text.
    const QImage notice = w.Window().grabWindow();
    Set(false, true);
    const QImage stopped = w.Window().grabWindow();
    // Spans the text item from its top left to its bottom right corner, so changes elsewhere, such
    // as the tools going from enabled to disabled, are not counted.
    const QRect middle(w.At("AuxUnavailableText", 0, 0), w.At("AuxUnavailableText", 1, 1));
    int differing = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            differing += notice.pixel(x, y) != stopped.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 20) << "no text drawn for the notice";
}

// Follows one fade from start to end: closed pop-up, slider moved in the open pop-up, timer tick.
// The opacities and the interval are written out as numbers, so a change to the view's constants
// has to be made here too.
TEST_F(AuxSpectrumViewTest, ASliderMovedInAnOpenPopupFadesItUntilTheTimerTicks) {
    Set(true, true);
    auto& w = *window_;
    QQuickItem& border = w.Required("DisplaySettingsPopupBorder");
    // Closed: a value change fades nothing and starts no timer.
    host_.primary.SetAuxDisplayTopLevel(-30);
    QCoreApplication::processEvents();
    EXPECT_FALSE(View().FadeTimer().isActive());

    w.Click(w.At("DisplaySettingsButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Item("AuxTopLevelSlider")->isVisible(); }, 5000));
    // Kept from before the drag and compared at the end: had the border stood at 0.5 already,
    // finding 0.5 after the drag would prove nothing.
    const double shown = border.opacity();
    QQuickItem& slider = w.Required("AuxTopLevelSlider");
    w.Drag(slider.mapToScene(QPointF(slider.width() * 0.5, slider.height() / 2)).toPoint(),
           slider.mapToScene(QPointF(slider.width() * 0.8, slider.height() / 2)).toPoint());
    EXPECT_GT(host_.primary.AuxDisplayTopLevel(), -30) << "the slider writes whole decibels to the source";
    EXPECT_EQ(border.opacity(), 0.5);
    EXPECT_TRUE(View().FadeTimer().isActive());
    EXPECT_EQ(View().FadeTimer().interval(), 1800);
    // Called directly, so the test need not wait 1800 ms. The tick must both restore the opacity
    // and stop the timer.
    View().Timer_Tick();
    EXPECT_EQ(border.opacity(), 0.85);
    EXPECT_FALSE(View().FadeTimer().isActive());
    EXPECT_NE(shown, 0.5);

    // A press outside closes the pop-up and releases its button.
    w.Click(w.At("AuxWaterfall", 0.5, 0.8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Item("AuxTopLevelSlider")->isVisible(); }, 5000));
    EXPECT_FALSE(w.Required("DisplaySettingsButton").property("checked").toBool());
}

TEST_F(AuxSpectrumViewTest, TheSplitterStoresTheSpectrumsHeightAndBadHeightsStayInsideThePane) {
    Set(true, true);
    auto& w = *window_;
    QQuickItem& spectrum = w.Required("AuxSpectrum");
    QQuickItem& area = w.Required("AuxWorkArea");
    EXPECT_EQ(spectrum.height(), 150);
    // Dragging down by 60 makes the spectrum taller, from 150 to about 210. The tolerance of 2
    // leaves room for pixels lost in the drag, while the shown height must match the stored one to
    // half a pixel.
    w.Drag(w.At("AuxSpectrumSplitter"), w.At("AuxSpectrumSplitter") + QPoint(0, 60));
    EXPECT_NEAR(host_.primary.AuxDisplaySpectrumViewHeight(), 210, 2);
    EXPECT_NEAR(spectrum.height(), host_.primary.AuxDisplaySpectrumViewHeight(), 0.5);

    // A negative height, a huge one and zero. Zero has to stay last, because the check after the
    // loop reads the height it leaves behind.
    for (const double stored : {-5.0, 1e9, 0.0}) {
        host_.primary.SetAuxDisplaySpectrumViewHeight(stored);
        QCoreApplication::processEvents();
        EXPECT_GE(spectrum.height(), 0) << stored;
        EXPECT_LE(spectrum.height() + 6, area.height() + 0.5) << stored;
        EXPECT_GE(w.Required("AuxWaterfall").height(), 0) << stored;
    }
    // Zero stands for an even split of what remains after 6 pixels: an area 406 high would give
    // the spectrum 200.
    EXPECT_NEAR(spectrum.height(), (area.height() - 6) / 2, 1) << "0 shares the area";
}

// Unknown palette and gradient keys must not stop the pane from drawing, which the final grab
// makes it do. An FFT size missing from the list, here 3000, falls back to index 0, shown as
// "1024".
TEST_F(AuxSpectrumViewTest, KeysAndSizesTheTablesLackChangeNothingShown) {
    Set(true, true);
    auto& w = *window_;
    host_.primary.SetWaterfallPaletteKey(settings_json::Text("NoSuchPalette"));
    host_.primary.SetSpectrumGradientKey(settings_json::Text("NoSuchGradient"));
    host_.primary.SetAuxDisplayFftSize(3000);
    QCoreApplication::processEvents();
    EXPECT_EQ(model_.FftSizeIndex(), 0);
    w.Click(w.At("DisplaySettingsButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Item("AuxFftSizeList")->isVisible(); }, 5000));
    EXPECT_EQ(w.Required("AuxFftSizeList").property("currentText").toString(), "1024");
    EXPECT_EQ(w.Required("AuxFftWindowList").property("currentText").toString(), "Sin3");
    (void)w.Window().grabWindow();
}

// Wide, the settings stand at the left and the zoom at the right; narrow, the tools scroll sideways
// and the last of them can be scrolled into view. No width is worked out in a loop on the way.
TEST_F(AuxSpectrumViewTest, TheToolBarKeepsTheZoomAtTheRightAndScrollsSidewaysWhenNarrow) {
    Set(true, true);
    // The loop is reported as a warning of the process, not through the engine.
    veltrix::testing::WarningsKept warnings;
    // A window of its own, made while the warnings are watched: the loop showed as the view was
    // first laid out.
    window_.reset();
    pane_view_window::PaneViewWindow w(
        QStringLiteral("qrc:/qt/qml/Veltrix/AuxSpectrum/Views/AuxSpectrumView.qml"), &model_,
        QSize(700, 500));
    QQuickItem& scroller = w.Required("AuxToolScroller");
    auto* flick = scroller.property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    // The horizontal place of a point on the item in window coordinates: share 0 is its left edge,
    // 1 its right edge. Scrolling is included, so the same item gives another value once the tool
    // bar has moved.
    const auto sceneX = [&](const char* name, double share) {
        QQuickItem& item = w.Required(name);
        return item.mapToScene(QPointF(item.width() * share, 0)).x();
    };
    // Each width comes twice, so the layout is also checked when it grows back from 220 to 700 and
    // shrinks again, not just when first built.
    for (const int width : {700, 220, 700, 220}) {
        SCOPED_TRACE(width);
        w.Window().resize(width, 500);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(scroller.width() - width) < 0.5; }, 5000));
        w.Settle();
        w.Settle();
        const double content = flick->property("contentWidth").toDouble();
        if (width == 700) {
            EXPECT_LE(content, scroller.width());
            EXPECT_LT(sceneX("DisplaySettingsButton", 0), 20);
            // Together with the next check this puts the button's right edge in the last 40 pixels
            // of the window, between 660 and 700 here.
            EXPECT_GT(sceneX("ZoomInButton", 1), width - 40);
            EXPECT_LE(sceneX("ZoomInButton", 1), width);
            EXPECT_LT(sceneX("ZoomPercentageText", 1), sceneX("ZoomInButton", 0));
        } else {
            ASSERT_GT(content, scroller.width());
            // Wheel notches down over the tool bar turn it to its end, and no further.
            for (int notch = 0; notch < 20; ++notch) {
                // One wheel notch is 120 units, and a negative value turns down. Twenty of them
                // are meant to be more than the way to the end, so the check that follows also
                // shows that scrolling stops there.
                veltrix::testing::SendWheel(w.Window(), w.At("AuxToolBar", 0.5, 0.5), -120);
            }
            w.Settle();
            // The furthest scroll position is the content's width less the visible width: content
            // 500 wide in a view of 220 ends at 280.
            EXPECT_NEAR(flick->property("contentX").toDouble(), content - flick->width(), 0.5);
            EXPECT_GT(sceneX("ZoomInButton", 1), width - 40);
            EXPECT_LE(sceneX("ZoomInButton", 1), width);
            EXPECT_LT(sceneX("ToggleNotchEdit", 1), sceneX("ZoomOutButton", 0));
            // And up, back to the start.
            const QPoint at = w.At("AuxToolBar", 0.5, 0.5);
            for (int notch = 0; notch < 20; ++notch) {
                veltrix::testing::SendWheel(w.Window(), at, 120);
            }
            EXPECT_NEAR(flick->property("contentX").toDouble(), 0, 0.5);
        }
    }
    EXPECT_FALSE(warnings.Contains(QStringLiteral("Binding loop")));
}

// Starts one step below the top level, so a single click reaches 15 and the next one must leave it
// there. Receiver, spectrum control and percentage text have to agree at the top, where 15 reads
// "100.0%".
TEST_F(AuxSpectrumViewTest, ZoomButtonsGoRoundThroughTheSpectrum) {
    Set(true, true);
    auto& w = *window_;
    host_.primary.SetAuxDisplayViewZoom(14);
    QCoreApplication::processEvents();
    w.Click(w.At("ZoomInButton"));
    EXPECT_EQ(host_.primary.AuxDisplayViewZoom(), 15u);
    EXPECT_EQ(View().SpectrumControl()->plotZoomLevel(), 15);
    EXPECT_EQ(w.Text("ZoomPercentageText"), "100.0%");
    w.Click(w.At("ZoomInButton"));
    EXPECT_EQ(host_.primary.AuxDisplayViewZoom(), 15u);
    w.Click(w.At("ZoomOutButton"));
    EXPECT_EQ(host_.primary.AuxDisplayViewZoom(), 14u);
}

TEST_F(AuxSpectrumViewTest, TheSourcesNotchesShowOnTheSpectrumAndARightClickRemovesOne) {
    Set(true, true);
    auto& w = *window_;
    Spectrum& spectrum = *View().SpectrumControl();
    int32_t id = 0;
    // The call fills in the id of the new notch, which is also its key in the control's map. No
    // events are run before the checks below, so the notch has to reach the control, and be
    // selected there, during the call itself.
    ASSERT_TRUE(model_.InsertNotch(2000, 100, id));
    ASSERT_EQ(spectrum.plotActiveNotches().size(), 1u);
    EXPECT_EQ(spectrum.plotActiveNotches().at(static_cast<uint32_t>(id)).offset, 2000);
    EXPECT_EQ(spectrum.plotSelectedNotch(), static_cast<uint>(id));
    model_.SetAuxDisplayNotchEditEnable(true);
    // Turns the notch's offset into a place in the spectrum's own coordinates, which mapToScene
    // then converts for the click. Working it out from the control keeps the test independent of
    // width and zoom.
    const double x = spectrum.View().GetPlotXFromFrequency(2000);
    w.Click(spectrum.mapToScene(QPointF(x, spectrum.height() / 3)).toPoint(), Qt::RightButton);
    // The removal has to show on both sides: in the model's list and in the control's copy of it.
    EXPECT_TRUE(model_.ActiveNotches().empty());
    EXPECT_TRUE(spectrum.plotActiveNotches().empty());
}

}  // namespace aux_spectrum_view_test
