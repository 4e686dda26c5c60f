// The RDS pane's constellation control (geometry and grabbed pixels) and its view over the model:
// the layers for each state of the selected source, the points reaching the control, and
// broadcast texts that must not break the layout.
#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix.AudioSpectrum/tests/SpectrumPaneTestSupport.h"
#include "Veltrix.RdsView/CustomControls/Constellation.h"
#include "Veltrix.RdsView/CustomControls/ConstellationGeometry.h"
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"

// Declared by hand so that SetUp can name them, which keeps both QML modules in a static link.
void qml_register_types_Veltrix_RdsView();
void qml_register_types_Veltrix_Themes();

namespace rds_view_test {

using constellation::Range;
using spectrum_pane_test::Sources;

// Limits instead of an exact colour leave room for a blue that is slightly mixed with what lies
// under it.
bool IsBlue(QRgb p) {
    return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
}

TEST(ConstellationGeometry, QGoesLeftAndIGoesDownFromTheCentre) {
    const auto scales = constellation::ScalesFor(150, 150);
    // One Range is half the control, so 150 pixels give 75 on each side of the centre.
    EXPECT_FLOAT_EQ(scales.x * Range, 75.0f);
    EXPECT_FLOAT_EQ(scales.y * Range, 75.0f);
    // In the second case both values are half of Range, which is 37.5 pixels: x = 75 - 37.5 = 37.5
    // and y = 75 + 37.5 = 112.5.
    const struct {
        float i, q;
        double x, y;
    } cases[] = {{0, 0, 75, 75},
                 {0.5f * Range, 0.5f * Range, 37.5, 112.5},
                 {0, Range, 0, 75},
                 {-Range, -Range, 150, 0}};
    for (const auto& c : cases) {
        const auto corner = constellation::PointCorner(c.i, c.q, scales, 150, 150);
        EXPECT_NEAR(corner.x, c.x, 1e-3) << c.i / Range << "," << c.q / Range;
        EXPECT_NEAR(corner.y, c.y, 1e-3) << c.i / Range << "," << c.q / Range;
    }
    // A larger control spreads the same points wider.
    EXPECT_NEAR(constellation::PointCorner(0, Range, constellation::ScalesFor(300, 150), 300, 150).x, 0,
                1e-3);
}

// The control at (50, 50) in a grey 250 x 250 window, so that what it clips away would show.
class ConstellationGrab : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setColor(QColor(128, 128, 128));
        window_.resize(250, 250);
        // The content item becomes the control's parent and owns it, so control_ is only a pointer
        // for the tests and is not deleted here.
        control_ = new Constellation(window_.contentItem());
        control_->setPosition(QPointF(50, 50));
        control_->setSize(QSizeF(control_->implicitWidth(), control_->implicitHeight()));
        window_.show();
        // A window that is not exposed may have nothing to grab, so the test stops here if it does
        // not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    // Pending events run first, so that a redraw asked for by PointsReady can reach the item
    // before the picture is taken.
    QImage Grab() {
        QCoreApplication::processEvents();
        return window_.grabWindow();
    }
    // Takes the control's own coordinates and adds its position in the window.
    QRgb At(const QImage& image, int x, int y) { return image.pixel(50 + x, 50 + y); }

    QQuickWindow window_;
    Constellation* control_ = nullptr;
};

TEST_F(ConstellationGrab, BlackSquareWithALightCrossAndTheInitialPointsAtTheCentre) {
    EXPECT_EQ(control_->width(), 150);
    EXPECT_EQ(control_->height(), 150);
    const QImage image = Grab();
    EXPECT_EQ(At(image, 10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(At(image, 140, 140), qRgb(0, 0, 0));
    // The squares are painted after the cross, so the centre is blue and not the light colour of
    // the axes.
    EXPECT_TRUE(IsBlue(At(image, 75, 75)));
    // The axes are drawn with a pen half a pixel wide, so the check asks only for something
    // clearly lighter than black.
    EXPECT_GT(qRed(At(image, 75, 20)), 100) << "vertical axis";
    EXPECT_GT(qRed(At(image, 20, 75)), 100) << "horizontal axis";
    EXPECT_EQ(control_->DrawnSquares(), 100u);
}

TEST_F(ConstellationGrab, PointsLandWhereTheScaleSaysAndOutsideOnesAreClipped) {
    const float r = Range;
    // Four (I, Q) pairs. The first two land at (37.5, 112.5) and (0, 75); the third has x = 75 +
    // 112.5 = 187.5 and the fourth y = 187.5, both beyond the 150 pixels of the control.
    const std::vector<float> points{0.5f * r, 0.5f * r, 0, r, 0, -1.5f * r, 1.5f * r, 0};
    control_->PointsReady(points);
    const QImage image = Grab();
    EXPECT_TRUE(IsBlue(At(image, 37, 112))) << std::hex << At(image, 37, 112);
    EXPECT_TRUE(IsBlue(At(image, 0, 75))) << std::hex << At(image, 0, 75);
    EXPECT_FALSE(IsBlue(At(image, 75, 75))) << "the initial points are replaced";
    // Q = -1.5 r lies 37.5 pixels right of the control, I = 1.5 r as far below it.
    for (const QPoint p : {QPoint(50 + 187, 50 + 75), QPoint(50 + 75, 50 + 187)}) {
        // Grey is the window's own colour, so nothing was painted past the control's edges.
        EXPECT_EQ(image.pixel(p), qRgb(128, 128, 128)) << p.x() << "," << p.y();
    }
}

TEST_F(ConstellationGrab, AnEmptyBlockKeepsThePointsAndTheCountFollowsTheBlockLength) {
    std::vector<float> block(800);
    for (size_t i = 0; i < block.size(); i += 2) {
        block[i] = (i % 4 == 0 ? 0.5f : -0.5f) * Range;
    }
    control_->PointsReady(block);
    (void)Grab();
    EXPECT_EQ(control_->PointCount(), 800u);
    EXPECT_EQ(control_->DrawnSquares(), 400u);
    control_->PointsReady({});
    const QImage kept = Grab();
    EXPECT_EQ(control_->PointCount(), 800u);
    EXPECT_TRUE(IsBlue(At(kept, 75, 112)));
    EXPECT_TRUE(IsBlue(At(kept, 75, 37)));
    // A shorter block replaces the longer one completely: 200 floats are 100 squares, with none of
    // the earlier 400 left.
    control_->PointsReady(std::vector<float>(200, 0.0f));
    (void)Grab();
    EXPECT_EQ(control_->PointCount(), 200u);
    EXPECT_EQ(control_->DrawnSquares(), 100u);
}

class RdsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        static volatile Registration keep[] = {&qml_register_types_Veltrix_RdsView,
                                               &qml_register_types_Veltrix_Themes};
        (void)keep;
        // The model is connected before the window is made, so the view loads with a source to
        // read from.
        model_.SetModuleController(&sources_.host.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/RdsView/Views/RdsView.qml"), &model_, QSize(400, 500));
    }
    // The view is subscribed to the model, so the window goes before the model and the sources.
    void TearDown() override { window_.reset(); }
    // The same text fills all three text arguments; the model reads only the one that belongs to
    // the type, and the code only for PiCode.
    void Send(veltrix::RdsUpdateType type, const std::string& text, bool textB = false) {
        sources_.host.router.RdsUpdateReady(&sources_.host.primary, type, 0xD3C2, text, text, text, textB);
    }

    Sources sources_;
    RdsViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

TEST_F(RdsViewTest, LayersShowWhyRdsCannotShowForEachStateOfTheSource) {
    auto& w = *window_;
    auto& primary = sources_.host.primary;
    // Both texts arrive before the source is started; the model keeps them through all the cases,
    // as the last two checks of this test show.
    Send(veltrix::RdsUpdateType::PiCode, "");
    Send(veltrix::RdsUpdateType::Ps, "VELTRIX ");
    // At most one message shows at a time: a stopped source shows neither, and a decoder that is
    // off comes before a demodulator that does not fit, as the "decoder off, NFM" case tells. The
    // values appear only when all three conditions hold.
    const struct {
        const char* name;
        bool started;
        bool decoder;
        ::Demodulator demodulator;
        bool values;
        bool disabled;
        bool unavailable;
    } cases[] = {
        {"stopped", false, true, ::Demodulator::WFM, false, false, false},
        {"decoder off", true, false, ::Demodulator::WFM, false, true, false},
        {"decoder off, NFM", true, false, ::Demodulator::NFM, false, true, false},
        {"NFM", true, true, ::Demodulator::NFM, false, false, true},
        {"WFM", true, true, ::Demodulator::WFM, true, false, false},
    };
    // One window goes through all the cases, so each row also tests the change from the state
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        primary.SetStarted(c.started);
        primary.SetRdsDecoderEnable(c.decoder);
        primary.SetDemodulator(c.demodulator);
        EXPECT_EQ(w.Required("RdsPiText").isVisible(), c.values);
        EXPECT_EQ(w.Required("RdsRadioTextA").isVisible(), c.values);
        EXPECT_EQ(w.Required("RdsDimming").isVisible(), !c.values);
        EXPECT_EQ(w.Required("RdsDecoderDisabledText").isVisible(), c.disabled);
        EXPECT_EQ(w.Required("RdsUnavailableText").isVisible(), c.unavailable);
        // The text box's background: #333333 in the clear, darkened under the dimming layer.
        const QImage image = w.Window().grabWindow();
        const QPoint inBox = w.At("RdsTextBox", 0.95, 0.1);
        const int red = qRed(image.pixel(inBox));
        // 0x33 is 51 and 0x22 is 34, so the dimming layer has to take away more than a third of
        // the brightness.
        if (c.values) {
            EXPECT_EQ(red, 0x33);
        } else {
            EXPECT_LT(red, 0x22);
        }
    }
    EXPECT_EQ(w.Text("RdsPiText"), "54210 (D3C2)");
    EXPECT_EQ(w.Text("RdsPsText"), "VELTRIX ");
}

TEST_F(RdsViewTest, ConstellationBlocksOfTheSelectedSourceReachTheControl) {
    auto* control = qobject_cast<Constellation*>(&window_->Required("RdsConstellation"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->height(), 150);
    EXPECT_GT(control->width(), 150) << "fills the box's width";
    // 512 floats are 256 pairs, and PointCount counts the floats. It is read without running
    // events, so the block must have been copied during the router's call.
    const std::vector<float> block(512, 0.25f * Range);
    sources_.host.router.RdsConstellationPointsReady(&sources_.host.primary, block);
    EXPECT_EQ(control->PointCount(), 512u);
    // The virtual receiver is not the selected source; had its block passed, the count would be
    // 64.
    sources_.host.router.RdsConstellationPointsReady(&sources_.vrx, std::vector<float>(64));
    EXPECT_EQ(control->PointCount(), 512u) << "another source's points do not pass";
}

// A broadcast's texts are shown as they come, on one line each: markup is not interpreted and
// control characters or bytes that are no text do not make a line taller or the pane wider.
TEST_F(RdsViewTest, BroadcastTextsStayPlainSingleLinesWhateverTheyHold) {
    auto& w = *window_;
    auto& primary = sources_.host.primary;
    primary.SetStarted(true);
    primary.SetRdsDecoderEnable(true);
    primary.SetDemodulator(::Demodulator::WFM);
    // An ordinary text gives the height and width that the difficult ones below must not change.
    Send(veltrix::RdsUpdateType::RadioText, "Plain");
    const double boxHeight = w.Required("RdsRadioTextABox").height();
    const double paneWidth = w.Required("RdsTextBox").width();
    // In turn: markup with line breaks and control characters, bytes that are not valid UTF-8, a
    // line of 128 wide letters, and a NUL in the middle. The texts holding a NUL are given their
    // length, since a string made from a plain literal would end at it.
    const std::string texts[] = {
        std::string("<b>bold</b><img src=\"file:///etc/passwd\">\n\r\tline two\x01\x1b[31m"),
        std::string("\xff\xfe\xff\xff\x80\xc0 broken\0", 14),  // ending in a NUL
        std::string(64, 'W') + std::string(64, 'M'),
        std::string("a\0b", 3),
    };
    for (const auto& text : texts) {
        Send(veltrix::RdsUpdateType::Ps, text);
        Send(veltrix::RdsUpdateType::RadioText, text, false);
        // Text B gets the same content, so both radio text lines are put to the test.
        Send(veltrix::RdsUpdateType::RadioText, text, true);
        (void)w.Window().grabWindow();
        for (const char* name : {"RdsRadioTextA", "RdsRadioTextB", "RdsPsText"}) {
            QQuickItem& item = w.Required(name);
            EXPECT_EQ(item.property("lineCount").toInt(), 1) << name;
            EXPECT_EQ(item.property("textFormat").toInt(), 0 /* Text.PlainText */) << name;
        }
        EXPECT_EQ(w.Required("RdsRadioTextABox").height(), boxHeight);
        EXPECT_EQ(w.Required("RdsTextBox").width(), paneWidth);
    }
    // The last text is "a", NUL, "b": all three characters reach the model, as the conversion goes
    // by length and does not stop at the NUL.
    EXPECT_EQ(model_.RadioTextA().size(), 3);
}

}  // namespace rds_view_test
