/*
 * Checks the progress bar at two levels. The geometry tests call the free functions and
 * PointerInput with plain numbers, so sizes, rounding and the press-move-release rules are tested
 * without a window. The item tests put a real bar into a shown 400 x 50 window, compare grabbed
 * pixels and count the positionPicked signals that mouse clicks cause. Both levels use the same
 * bar size, so the numbers of one explain the other.
 */
#include "Veltrix.IqPlayback/CustomControls/IqFileProgress.h"

#include <gtest/gtest.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace iq_file_progress_test {

using namespace iq_file_progress;

void ExpectRect(const RoundedRect& r, QRectF rect, double rx, double ry) {
    EXPECT_DOUBLE_EQ(r.rect.x(), rect.x());
    EXPECT_DOUBLE_EQ(r.rect.y(), rect.y());
    EXPECT_DOUBLE_EQ(r.rect.width(), rect.width());
    EXPECT_DOUBLE_EQ(r.rect.height(), rect.height());
    EXPECT_DOUBLE_EQ(r.radiusX, rx);
    EXPECT_DOUBLE_EQ(r.radiusY, ry);
}

// On a bar 50 high the track starts at -3.5 and is one pixel wider than the bar; the fill lies one
// pixel inside it at top and bottom. The x radius is 5 but at most half the width: a bar 4 wide
// has a track 5 wide with a radius of 2.5. At 25 of 100 s the fill is 400 * 25 / 100 = 100 wide.
TEST(IqFileProgressGeometry, TrackFillAndBandFollowTheSizeAndThePlayedShare) {
    ExpectRect(Track(400, 50), QRectF(0, -3.5, 401, 21), 5, 5);
    ExpectRect(Track(4, 50), QRectF(0, -3.5, 5, 21), 2.5, 5);
    ExpectRect(*Fill(400, 50, 100, 25, false, 0), QRectF(0, -2.5, 100, 19), 5, 5);
    ExpectRect(*Fill(400, 50, 100, 1, false, 0), QRectF(0, -2.5, 4, 19), 2, 5);
    EXPECT_FALSE(Fill(400, 50, 100, 0, false, 0)) << "position 0: only the track";
    EXPECT_DOUBLE_EQ(Fill(400, 50, 0, 5, false, 0)->rect.width(), 400) << "no total fills the bar";
    EXPECT_DOUBLE_EQ(Fill(400, 50, 100, 150, false, 0)->rect.width(), 400) << "clamped to the bar";
    EXPECT_DOUBLE_EQ(Fill(400, 50, 100, 25, true, 321)->rect.width(), 321) << "a drag shows the pointer";
    const Band band = PointerBand(50);
    EXPECT_DOUBLE_EQ(band.top, -2.5);
    EXPECT_DOUBLE_EQ(band.bottom, 17.5);
    // Seconds are cut, not rounded: 399 * 100 / 400 = 99.75 gives 99. A width of 0 gives 0 instead
    // of a division by zero.
    EXPECT_EQ(PositionToSeconds(200, 400, 100), 50u);
    EXPECT_EQ(PositionToSeconds(399, 400, 100), 99u);
    EXPECT_EQ(PositionToSeconds(10, 0, 100), 0u);
}

// One pointer step on a 400 x 50 bar of a 100 s file and the seek it makes.
struct Step {
    enum Kind { Press, Move, Release } kind;
    // Unused for Release, which takes no position and repeats the last accepted one.
    double x = 0;
    double y = 0;
    std::optional<uint32_t> seek;
};

// The expected values fit coordinates cut to whole pixels before they are tested: y 17.9 counts as
// 17 and lies in the band that ends at 17.5, while 18 is outside; x 0.9 counts as 0 and is
// refused, while 1 is taken. A move to 150 seeks to 150 * 100 / 400 = 37.5, cut to 37.
TEST(IqFileProgressGeometry, PointerSeeksOnlyToPositionsThisPressAccepted) {
    const std::vector<std::vector<Step>> cases = {
        {{Step::Press, 200.9, 10, 50}, {Step::Release, 0, 0, 50}},
        {{Step::Press, 200, 20, std::nullopt}, {Step::Move, 150, 10, 37}, {Step::Release, 0, 0, 37}},
        {{Step::Press, 399.9, 17.9, 99}, {Step::Move, 400, 10, std::nullopt}, {Step::Release, 0, 0, 99}},
        {{Step::Press, 100, -2.9, 25},
         {Step::Move, 1, 10, 0},
         {Step::Move, 0.9, 10, std::nullopt},
         {Step::Release, 0, 0, 0}},
        // A press that accepted nothing (on the clocks under the bar) seeks nowhere on release:
        // neither to 0 before any position nor to the one an earlier press accepted.
        {{Step::Press, 200, 40, std::nullopt}, {Step::Release, 0, 0, std::nullopt}},
        {{Step::Press, 200, 10, 50},
         {Step::Release, 0, 0, 50},
         {Step::Press, 0.7, 10, std::nullopt},
         {Step::Release, 0, 0, std::nullopt},
         {Step::Press, 300, 18, std::nullopt},
         {Step::Release, 0, 0, std::nullopt}},
        // Hovering without a press seeks nowhere.
        {{Step::Move, 200, 10, std::nullopt}, {Step::Release, 0, 0, std::nullopt}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // New for each case but shared by its steps, so a position kept from an earlier press
        // would show up.
        PointerInput input;
        input.SetLayout(400, PointerBand(50));
        for (size_t j = 0; j < cases[i].size(); ++j) {
            const Step& step = cases[i][j];
            const auto seek = step.kind == Step::Press  ? input.Press(step.x, step.y, 100)
                              : step.kind == Step::Move ? input.Move(step.x, step.y, 100)
                                                        : input.Release(100);
            EXPECT_EQ(seek, step.seek) << "case " << i << " step " << j;
        }
        EXPECT_FALSE(input.Dragging());
    }
}

class IqFileProgressItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.setColor(Qt::black);
        view_.resize(400, 50);
        bar_ = new IqFileProgress(view_.contentItem());
        bar_->setSize(QSizeF(400, 50));
        view_.show();
        // A fatal failure here skips the test body, so no test grabs or clicks a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QQuickWindow view_;
    IqFileProgress* bar_ = nullptr;
};

// Allows each colour channel to be off by 2, for rounding while drawing; alpha is not compared.
bool Near(QRgb pixel, QRgb expected) {
    return std::abs(qRed(pixel) - qRed(expected)) <= 2 && std::abs(qGreen(pixel) - qGreen(expected)) <= 2 &&
           std::abs(qBlue(pixel) - qBlue(expected)) <= 2;
}

TEST_F(IqFileProgressItemTest, QuarterPlayedShowsTheFillOverTheFirstQuarterOfTheTrack) {
    bar_->SetTotalTimeSeconds(100);
    bar_->SetCurrentTimeSeconds(25);
    const QImage image = view_.grabWindow();
    ASSERT_FALSE(image.isNull());
    // Inside the fill (0..100 x -2.5..16.5) and the track beyond it (100..401 x -3.5..17.5), clear
    // of the rounded ends; nothing below the track.
    for (QPoint p : {QPoint(10, 2), QPoint(50, 8), QPoint(90, 14)}) {
        EXPECT_TRUE(Near(image.pixel(p), 0xFF0078D7))
            << p.x() << "," << p.y() << " " << std::hex << image.pixel(p);
    }
    for (QPoint p : {QPoint(105, 8), QPoint(250, 2), QPoint(390, 15)}) {
        EXPECT_TRUE(Near(image.pixel(p), IqFileProgress::TrackColour))
            << p.x() << "," << p.y() << " " << std::hex << image.pixel(p);
    }
    for (QPoint p : {QPoint(50, 25), QPoint(300, 45)}) {
        EXPECT_TRUE(Near(image.pixel(p), 0xFF000000)) << p.x() << "," << p.y();
    }
    // A new total starts the drawn position again; the same total keeps it.
    bar_->SetTotalTimeSeconds(100);
    EXPECT_EQ(bar_->CurrentTimeSeconds(), 25u);
    bar_->SetTotalTimeSeconds(200);
    EXPECT_EQ(bar_->CurrentTimeSeconds(), 0u);
    // At position 0 there is no fill, so the pixel that showed it before now shows the track.
    EXPECT_TRUE(Near(view_.grabWindow().pixel(50, 8), IqFileProgress::TrackColour));
}

TEST_F(IqFileProgressItemTest, ClickOnTheBarSeeksAndAClickUnderItDoesNot) {
    bar_->SetTotalTimeSeconds(100);
    bar_->SetCurrentTimeSeconds(10);
    (void)view_.grabWindow();
    QSignalSpy seeks(bar_, &IqFileProgress::positionPicked);
    // x 300 of 400 is 75 of 100 s; the release repeats the press, so one click gives two signals.
    QTest::mouseClick(&view_, Qt::LeftButton, {}, QPoint(300, 8));
    ASSERT_EQ(seeks.size(), 2) << "press and release";
    EXPECT_EQ(seeks[0][0].toUInt(), 75u);
    EXPECT_EQ(seeks[1][0].toUInt(), 75u);
    QTest::mouseClick(&view_, Qt::RightButton, {}, QPoint(100, 8));
    ASSERT_EQ(seeks.size(), 4) << "any button";
    EXPECT_EQ(seeks[3][0].toUInt(), 25u);
    QTest::mouseClick(&view_, Qt::LeftButton, {}, QPoint(200, 35));
    EXPECT_EQ(seeks.size(), 4) << "under the band: no seek, not even on release";
}

}  // namespace iq_file_progress_test
