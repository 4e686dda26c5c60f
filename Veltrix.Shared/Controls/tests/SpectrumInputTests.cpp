#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <vector>

#include "SpectrumWindow.h"

// Pointer, wheel and key input through a real window. The view spans 1000 Hz over 1000 px around
// a centre of 1000 Hz, so the frequency of column x is x + 500 Hz; the receiver is tuned to
// 1300 Hz (column 800) with a 10 Hz filter (columns 795 to 805).
namespace {

class SpectrumInput : public ::testing::Test {
protected:
    SpectrumInput() : w(1000, 400), spectrum(*w.spectrum) {
        spectrum.setPlotSpan(1000);
        spectrum.setPlotCenterFrequency(1000);
        spectrum.setPlotFrequency(1300);
        spectrum.setPlotFilterBandwidth(10);
        spectrum.setPlotStepSize(100);
    }

    void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&w.window(), button, {}, QPoint(x, y));
    }
    void Move(int x, int y) { QTest::mouseMove(&w.window(), QPoint(x, y)); }
    void Release(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(&w.window(), button, {}, QPoint(x, y));
    }
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        Press(x, y, button);
        Release(x, y, button);
    }
    void Wheel(int delta) {
        QWheelEvent event(QPointF(500, 100), QPointF(500, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&spectrum, &event);
    }
    void KeyRelease(Qt::Key key) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&spectrum, &event);
    }

    template <typename T>
    static std::vector<T> Values(const QSignalSpy& spy, int argument = 0) {
        std::vector<T> values;
        for (const QList<QVariant>& call : spy) {
            values.push_back(call.at(argument).value<T>());
        }
        return values;
    }

    SpectrumWindow w;
    Spectrum& spectrum;
};

}  // namespace

TEST_F(SpectrumInput, AClickOutsideTheFilterTunesToThePressedColumnSnappedToTheStep) {
    spectrum.setPlotStepSnapEnabled(true);
    QSignalSpy tuned(&spectrum, &Spectrum::OnFrequencyChanged);
    Click(549, 100);  // 1049 Hz
    Click(550, 100);  // 1050 Hz: the half goes to the even step
    Click(650, 100);  // 1150 Hz
    Click(800, 100);  // inside the filter: no retune
    EXPECT_EQ(Values<qint64>(tuned), (std::vector<qint64>{1000, 1000, 1200}));

    spectrum.setPlotStepSnapEnabled(false);
    Click(549, 100);
    EXPECT_EQ(tuned.last().at(0).value<qint64>(), 1049);
}

TEST_F(SpectrumInput, DragsStepTheFrequencyAndADsbEdgeDragDoublesTheTravel) {
    QSignalSpy tuned(&spectrum, &Spectrum::OnFrequencyChanged);
    Press(800, 100);
    Move(830, 100);
    Move(790, 100);
    Release(790, 100);
    EXPECT_EQ(Values<qint64>(tuned), (std::vector<qint64>{1330, 1290}));

    spectrum.setPlotFilterBandwidth(100);  // columns 750 to 850; the right grab zone is around 860
    QSignalSpy widened(&spectrum, &Spectrum::OnBandwidthChanged);
    Press(860, 100);
    Move(870, 100);
    Move(850, 100);
    Move(800, 100);  // would be -120 Hz: held at the minimum
    Release(800, 100);
    EXPECT_EQ(Values<int>(widened), (std::vector<int>{120, 80, 10}));
    EXPECT_EQ(tuned.count(), 2) << "an edge drag does not tune";
}

TEST_F(SpectrumInput, AnAxisDragStepsOncePerMoveAndACentreDragStopsAtZero) {
    QSignalSpy axis(&spectrum, &Spectrum::OnAxisDragChanged);
    Press(10, 100);
    Move(10, 110);
    Move(10, 105);
    Move(12, 105);  // level counts as down
    Release(12, 105);
    Press(10, 100, Qt::RightButton);
    Move(10, 90);
    Release(10, 90, Qt::RightButton);
    ASSERT_EQ(axis.count(), 4);
    EXPECT_EQ(Values<bool>(axis, 0), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(Values<bool>(axis, 1), (std::vector<bool>{true, true, true, false}));

    spectrum.setPlotSpan(4000);  // 4 Hz per pixel
    QSignalSpy centre(&spectrum, &Spectrum::OnCenterFrequencyChanged);
    Press(500, 380);  // the frequency-axis strip
    Move(450, 380);   // to the left raises the centre
    Move(800, 380);   // 1000 - 1200 Hz: below 0
    EXPECT_EQ(Values<qint64>(centre), (std::vector<qint64>{1200, 0}));
    spectrum.setPlotCenterFrequency(0);
    Move(900, 380);
    Release(900, 380);
    EXPECT_EQ(centre.count(), 2) << "nothing more once the centre is 0";
}

TEST_F(SpectrumInput, NotchEditingInsertsAndRemovesTheNotchThatWasHit) {
    spectrum.setPlotEnableNotchEdit(true);
    QSignalSpy inserted(&spectrum, &Spectrum::OnInsertNotch);
    QSignalSpy removed(&spectrum, &Spectrum::OnRemoveNotch);
    QSignalSpy selected(&spectrum, &Spectrum::OnSelectedNotchChanged);
    Click(300, 100);
    EXPECT_EQ(Values<qint64>(inserted), (std::vector<qint64>{-200})) << "800 Hz is 200 Hz below the centre";

    // Notch 1 at column 300, notch 2 at column 700; the host keeps notch 1 selected (its write-back
    // lags), and the right click on notch 2 must still remove notch 2.
    spectrum.setPlotActiveNotches({{1, {-200, 100}}, {2, {200, 100}}});
    spectrum.setPlotSelectedNotch(1);
    Click(702, 200, Qt::RightButton);
    EXPECT_EQ(Values<uint>(selected), (std::vector<uint>{2}));
    EXPECT_EQ(Values<uint>(removed), (std::vector<uint>{2}));

    // A right click on empty plot only clears the selection.
    Click(500, 200, Qt::RightButton);
    EXPECT_EQ(Values<uint>(selected), (std::vector<uint>{2, 0}));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);

    // Dragging notch 1 by its flag moves it by the pointer's travel.
    QSignalSpy moved(&spectrum, &Spectrum::OnNotchOffsetChanged);
    Press(310, 5);
    Move(330, 5);
    Release(330, 5);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<uint>(), 1u);
    EXPECT_EQ(moved.at(0).at(1).value<qint64>(), -180);
}

TEST_F(SpectrumInput, TheWheelAndKeysStepTheFrequencyOrTheSelectedNotch) {
    QSignalSpy tuned(&spectrum, &Spectrum::OnFrequencyChanged);
    Wheel(120);
    Wheel(-120);
    Wheel(0);  // no direction steps down
    KeyRelease(Qt::Key_Up);
    spectrum.setPlotStepEnabled(false);
    Wheel(120);
    KeyRelease(Qt::Key_Down);
    EXPECT_EQ(Values<qint64>(tuned), (std::vector<qint64>{1400, 1200, 1200, 1400, 1301, 1299}));

    QSignalSpy hotKey(&spectrum, &Spectrum::OnHotKeyPressed);
    KeyRelease(Qt::Key_Space);
    EXPECT_EQ(Values<int>(hotKey), (std::vector<int>{Qt::Key_Space}));

    spectrum.setPlotEnableNotchEdit(true);
    QSignalSpy width(&spectrum, &Spectrum::OnNotchBandwidthChanged);
    QSignalSpy offset(&spectrum, &Spectrum::OnNotchOffsetChanged);
    Wheel(120);  // no notch selected: nothing
    spectrum.setPlotActiveNotches({{1, {-200, 2500}}, {2, {200, 10}}});
    spectrum.setPlotSelectedNotch(1);
    Wheel(120);
    KeyRelease(Qt::Key_Left);
    spectrum.setPlotSelectedNotch(2);
    Wheel(-120);
    KeyRelease(Qt::Key_Right);
    EXPECT_EQ(Values<uint>(width, 1), (std::vector<uint>{2500, 10})) << "held within 10..2500 Hz";
    EXPECT_EQ(Values<qint64>(offset, 1), (std::vector<qint64>{-210, 210}));
    EXPECT_EQ(tuned.count(), 6);
}

TEST_F(SpectrumInput, ZoomClampsAndReportsTheViewOnlyOnChange) {
    QSignalSpy scale(&spectrum, &Spectrum::OnScaleChanged);
    spectrum.SetPlotZoom(20);
    spectrum.SetPlotZoom(15);
    spectrum.SetPlotZoom(-3);
    ASSERT_EQ(scale.count(), 2);
    EXPECT_EQ(scale.at(0).at(1).toInt(), 15);
    EXPECT_NEAR(scale.at(0).at(2).toFloat(), 177.83f, 0.01f);
    EXPECT_EQ(scale.at(1).at(1).toInt(), 0);

    // Averaging reads back as the percentage set; a filter bandwidth set in independent mode is
    // dropped.
    spectrum.setPlotAveraging(30);
    EXPECT_EQ(spectrum.plotAveraging(), 30u);
    spectrum.setPlotFilterType(static_cast<int>(SpectrumFilter::INDEPENDENT));
    spectrum.setPlotFilterBandwidth(5000);
    spectrum.setPlotFilterType(static_cast<int>(SpectrumFilter::USB));
    EXPECT_EQ(spectrum.plotFilterBandwidth(), 10);
    QSignalSpy gradient(&spectrum, &Spectrum::OnRequestSpectrumGradient);
    spectrum.setPlotSpectrumGradientKey("Default");
    spectrum.setPlotSpectrumGradientKey("Default");
    EXPECT_EQ(gradient.count(), 1);
}
