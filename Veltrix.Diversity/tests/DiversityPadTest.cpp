/*
 * Checks the polar pad in two layers. The geometry tests call the pure functions with tables of
 * positions and expected values, with no window involved. The item tests put a real pad in a shown
 * window, send it mouse events and either read back the reports it emits or inspect the pixels it
 * draws. The fixture feeds each report back into the pad as its shown value, so what a step
 * reports depends on the steps before it.
 */
#include "Veltrix.Diversity/CustomControls/Diversity.h"

#include <gtest/gtest.h>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Diversity/CustomControls/DiversityGeometry.h"

namespace diversity_pad_test {

using namespace diversity_pad;

TEST(DiversityPadGeometry, StepsGiveTheirDecimalsAndEveryOtherStepNone) {
    EXPECT_EQ(StepSizeToPrecision(0.0001f), 4);
    EXPECT_EQ(StepSizeToPrecision(0.001f), 3);
    EXPECT_EQ(StepSizeToPrecision(0.01f), 2);
    EXPECT_EQ(StepSizeToPrecision(0.1f), 1);
    // The first of these is the "Disabled" step; 0.2f is a plausible step that is not in the list,
    // and a NaN equals none of them.
    for (float other : {0.00001f, 0.0f, 1.0f, 0.2f, std::nanf("")}) {
        EXPECT_EQ(StepSizeToPrecision(other), 0) << other;
    }
}

// An empty optional means the value must not be reported at all, which differs from reporting the
// value already shown.
struct PointerCase {
    const char* what;
    ValueInput in;
    std::optional<float> amplitude;
    std::optional<float> phase;
};

// The default size puts the centre at (100, 100), the outer ring 100 away and the inner ring 50
// away, so the amplitude is the distance divided by 50.
ValueInput At(double x, double y, double w = 200, double h = 200) {
    ValueInput in;
    in.x = x;
    in.y = y;
    in.width = w;
    in.height = h;
    // Shown values that none of the cases proposes, so every computed value is reported.
    in.amplitude = 0.5f;
    in.phase = 45.0f;
    return in;
}

// Works on a copy, so each case adjusts its own input. The plain function pointer accepts only
// lambdas without captures.
ValueInput With(ValueInput in, void (*change)(ValueInput&)) {
    change(in);
    return in;
}

// Two cases traced: (30, 100) lies 70 left of the centre, so the amplitude is 70 / 50 = 1.4, and
// atan2 gives 180°, plus 90 is 270. The corner (0, 0) is about 141.4 away, beyond the ring of 100,
// so 2.83 is capped to 2 and the phase stays at the shown 45, hence no report. The pointer just
// left of up comes to 359.96°, which one decimal rounds to 360.
TEST(DiversityPadGeometry, PointerGivesAmplitudeAndPhaseAsThePolarPadReadsThem) {
    const PointerCase cases[] = {
        {"right of centre, inner ring", At(150, 100), 1.0f, 90.0f},
        {"top of the outer ring", At(100, 0), 2.0f, 0.0f},
        {"left, inside", At(30, 100), 1.4f, 270.0f},
        {"below, inner ring", At(100, 150), 1.0f, 180.0f},
        {"corner, outside the ring: capped, phase kept", At(0, 0), 2.0f, std::nullopt},
        {"exact centre", At(100, 100), 0.0f, 135.0f},
        {"just left of up, one decimal: 360 not 0",
         With(At(100 - 90 * std::tan(0.04 * M_PI / 180), 10), [](ValueInput& in) { in.phaseDecimals = 1; }),
         1.8f, 360.0f},
        {"just left of up, two decimals",
         With(At(100 - 90 * std::tan(0.04 * M_PI / 180), 10), [](ValueInput& in) { in.phaseDecimals = 2; }),
         1.8f, 359.96f},
        {"two decimals round half to even (0.125 -> 0.12)",
         With(At(106.25, 100), [](ValueInput& in) { in.amplitudeDecimals = 2; }), 0.12f, 90.0f},
        {"two decimals round half to even (0.375 -> 0.38)",
         With(At(118.75, 100), [](ValueInput& in) { in.amplitudeDecimals = 2; }), 0.38f, 90.0f},
        {"non-square: the ring is the smaller half", At(200, 100, 300, 200), 1.0f, 90.0f},
        {"non-square: beyond the smaller half is outside", At(260, 100, 300, 200), 2.0f, std::nullopt},
        {"amplitude lock", With(At(150, 100), [](ValueInput& in) { in.lockAmplitude = true; }), std::nullopt,
         90.0f},
        {"phase lock", With(At(150, 100), [](ValueInput& in) { in.lockPhase = true; }), 1.0f, std::nullopt},
        {"both locks", With(At(150, 100), [](ValueInput& in) { in.lockAmplitude = in.lockPhase = true; }),
         std::nullopt, std::nullopt},
        {"unchanged values are not reported",
         With(At(150, 100),
              [](ValueInput& in) {
                  // Exactly what (150, 100) computes, so neither value differs from the one shown.
                  in.amplitude = 1;
                  in.phase = 90;
              }),
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ReportedValues out = CalculateValues(c.in);
        // Asserted, not merely expected: the dereferences below are valid only when both sides
        // agree on presence.
        ASSERT_EQ(out.amplitude.has_value(), c.amplitude.has_value()) << c.what;
        ASSERT_EQ(out.phase.has_value(), c.phase.has_value()) << c.what;
        if (c.amplitude) {
            EXPECT_NEAR(*out.amplitude, *c.amplitude, 1e-5) << c.what;
        }
        if (c.phase) {
            EXPECT_NEAR(*out.phase, *c.phase, 1e-4) << c.what;
        }
    }
}

// Phase 90 becomes angle 0 after the quarter-turn shift, so amplitude 1 ends 50 to the right, at
// (150, 100). Amplitude 5 is cut to 2 and ends 100 to the left, at (0, 100). Amplitude 0 stays at
// the centre whatever the phase.
TEST(DiversityPadGeometry, TipFollowsPhaseClockwiseFromUpAndStopsAtTheOuterRing) {
    const struct {
        float amplitude, phase;
        double x, y;
    } cases[] = {{1, 90, 150, 100}, {1, 0, 100, 50}, {2, 180, 100, 200}, {5, 270, 0, 100}, {0, 33, 100, 100}};
    for (const auto& c : cases) {
        const Point tip = Tip(200, 200, c.amplitude, c.phase);
        EXPECT_NEAR(tip.x, c.x, 1e-9) << c.amplitude << "@" << c.phase;
        EXPECT_NEAR(tip.y, c.y, 1e-9) << c.amplitude << "@" << c.phase;
    }
}

// A 200 x 200 pad at the left of a wider black window, whose reports come back as its values,
// as the pane does.
class DiversityPadItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setColor(Qt::black);
        window_.resize(300, 200);
        pad_ = new Diversity(window_.contentItem());
        pad_->setSize(QSizeF(200, 200));
        // The value is written back because the pad compares its next computation with what it
        // shows; without this, an unchanged amplitude would be reported again on every move.
        QObject::connect(pad_, &Diversity::OnAmplitudeChanged, pad_, [this](float v) {
            reports_.push_back("A" + Text(v));
            pad_->SetDiversityAmplitude(v);
        });
        QObject::connect(pad_, &Diversity::OnPhaseChanged, pad_, [this](float v) {
            reports_.push_back("P" + Text(v));
            pad_->SetDiversityPhase(v);
        });
        window_.show();
        // Mouse events and window grabs below depend on the window really being on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // Tenths as a whole number, so reports compare as text without float noise: 1.4 becomes "14"
    // and 270 becomes "2700".
    static std::string Text(float v) { return std::to_string(static_cast<int>(std::lround(v * 10))); }

    // Returns the reports so far and leaves the list empty, so each expectation covers only the
    // events since the last call.
    std::vector<std::string> Take() { return std::exchange(reports_, {}); }

    QQuickWindow window_;
    Diversity* pad_ = nullptr;
    std::vector<std::string> reports_;
};

using Reports = std::vector<std::string>;

// The expected lists follow from the values shown at each step. The first press, 50 right of the
// centre, gives amplitude 1 and phase 90; the drag to 50 below keeps the distance, so only the
// phase is reported.
TEST_F(DiversityPadItemTest, PressesAndDragsReportAmplitudeBeforePhaseAndRightButtonFollows) {
    QTest::mousePress(&window_, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(Take(), (Reports{"A10", "P900"}));
    QTest::mouseMove(&window_, QPoint(100, 150));
    EXPECT_EQ(Take(), (Reports{"P1800"})) << "a drag: the amplitude is unchanged";
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(&window_, QPoint(30, 100));
    EXPECT_TRUE(Take().empty()) << "a plain move only records the pointer";

    // The pad still shows amplitude 1 and phase 180 from the drag, so only the phase changes.
    QTest::mouseClick(&window_, Qt::RightButton, {}, QPoint(150, 100));
    EXPECT_TRUE(pad_->FollowMode());
    EXPECT_EQ(Take(), (Reports{"P900"})) << "the right press computes too";
    // No button is held for these moves. The first keeps the distance at 50 and turns to 0°; the
    // second goes out to 70, so both values change, amplitude first.
    QTest::mouseMove(&window_, QPoint(100, 50));
    QTest::mouseMove(&window_, QPoint(30, 100));
    EXPECT_EQ(Take(), (Reports{"P0", "A14", "P2700"}));
    QTest::mouseClick(&window_, Qt::RightButton, {}, QPoint(100, 150));
    EXPECT_FALSE(pad_->FollowMode());
    // Discards what the second right press computed; only the silence of the following move
    // matters.
    Take();
    QTest::mouseMove(&window_, QPoint(150, 100));
    EXPECT_TRUE(Take().empty());
}

TEST_F(DiversityPadItemTest, LeavingDuringADragEndsItAndLocksSilenceTheirValue) {
    QTest::mousePress(&window_, Qt::LeftButton, {}, QPoint(150, 100));
    Take();
    // x = 250 is past the pad's 200 but still inside the 300 wide window. The next move comes back
    // over the pad with the button still down.
    QTest::mouseMove(&window_, QPoint(250, 100));
    QTest::mouseMove(&window_, QPoint(100, 150));
    EXPECT_TRUE(Take().empty()) << "the drag ended where the pointer left the pad";
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, QPoint(100, 150));

    pad_->SetDiversityLockPhase(true);
    // 70 above the centre gives amplitude 1.4 and phase 0; the phase differs from the shown 90 but
    // is locked.
    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(Take(), (Reports{"A14"}));
    pad_->SetDiversityLockAmplitude(true);
    QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_TRUE(Take().empty());
}

// Compares each channel on its own; a tolerance of 0 demands the exact colour.
bool Near(QRgb pixel, int r, int g, int b, int tolerance) {
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// A loose test, so that marker pixels blended with the dark background still count.
bool Reddish(QRgb pixel) {
    return qRed(pixel) > 120 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Amplitude 1 at phase 90 puts the tip at (150, 100), and every coordinate below is measured from
// there.
TEST_F(DiversityPadItemTest, VectorEndsAtTheInnerRingAndTheHoverMarkerRingsItsTip) {
    pad_->SetDiversityAmplitude(1);
    pad_->SetDiversityPhase(90);
    QTest::mouseMove(&window_, QPoint(250, 190));  // off the pad: no marker
    QImage image = window_.grabWindow();
    ASSERT_FALSE(image.isNull());
    // The level vector runs from the centre to x = 150 on one pixel row.
    int row = -1;
    // y = 100 is the boundary between two pixel rows, so the line may land on either; the row
    // found is used for the later checks.
    for (int y : {99, 100}) {
        if (Near(image.pixel(125, y), 245, 245, 245, 3)) {
            row = y;
        }
    }
    ASSERT_GE(row, 0) << std::hex << image.pixel(125, 99) << " " << image.pixel(125, 100);
    int end = 0;
    // Keeps the last matching column, which is where the line ends. The scan starts clear of the
    // centre, and the limits leave a few pixels for how the end is drawn.
    for (int x = 110; x < 200; ++x) {
        if (Near(image.pixel(x, row), 245, 245, 245, 3)) {
            end = x;
        }
    }
    EXPECT_GE(end, 148);
    EXPECT_LE(end, 151);
    // With the pointer off the pad, no marker may show beyond the tip.
    for (int x = 155; x < 200; x += 5) {
        EXPECT_FALSE(Reddish(image.pixel(x, row))) << x;
    }

    QTest::mouseMove(&window_, QPoint(40, 170));  // over the pad: the marker shows
    image = window_.grabWindow();
    // A ring of radius 5 around the tip (150, 100): red on it, not at the tip, not beyond it.
    const auto redNear = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (Reddish(image.pixel(x + dx, y + dy))) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(redNear(155, 100));
    EXPECT_TRUE(redNear(150, 95));
    EXPECT_TRUE(redNear(150, 105));
    EXPECT_TRUE(redNear(145, 100));
    EXPECT_FALSE(Reddish(image.pixel(150, row)));
    EXPECT_FALSE(redNear(160, 100));
    EXPECT_FALSE(redNear(150, 110));
}

TEST_F(DiversityPadItemTest, AnEmptyPadDrawsNothing) {
    pad_->SetDiversityAmplitude(1);
    // Zero width makes the outer radius min(0, 100) = 0, so there is no ring to draw.
    pad_->setSize(QSizeF(0, 200));
    const QImage image = window_.grabWindow();
    // Places a full-size pad would cover: its centre, the tip of this vector and the top of its
    // outer ring. They must show the untouched black window.
    for (QPoint p : {QPoint(100, 100), QPoint(150, 100), QPoint(100, 0)}) {
        EXPECT_TRUE(Near(image.pixel(p), 0, 0, 0, 0)) << p.x() << "," << p.y();
    }
}

}  // namespace diversity_pad_test
