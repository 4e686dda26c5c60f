/*
 * Drives a Digits control in a real window with synthetic mouse, wheel and key events, then checks
 * the frequencies it proposes, its edit mode and its drawn pixels. DigitsWindow shows the control
 * and sends it the events. The pointer has to be moved onto a digit before a wheel event, because
 * that event carries no position. QQuickWindow needs a QGuiApplication, which must exist before
 * these tests run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "Digits.h"
#include "DigitsLayout.h"

namespace {

struct DigitsWindow {
    // Nothing lays the control out, so it is given its implicit size by hand; the extra pixel
    // makes up for truncation to int. Waiting for exposure lets later grabs and mouse events work
    // on a visible window. A constructor can't use ASSERT, hence EXPECT.
    DigitsWindow() {
        window.setColor(Qt::black);
        digits = new Digits(window.contentItem());
        digits->setSize(QSizeF(digits->implicitWidth(), digits->implicitHeight()));
        window.resize(static_cast<int>(digits->implicitWidth()) + 1,
                      static_cast<int>(digits->implicitHeight()) + 1);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The centre of a digit position's cell, upper or lower half.
    QPoint Cell(int position, bool lower) const {
        const DigitsLayout& layout = digits->Layout();
        const double x = layout.Left(position) + layout.Width(position) / 2;
        // Small digits are aligned to the bottom of the big ones, so their upper edge lies lower.
        // The point is centred across the cell but only 2 pixels inside its top or bottom edge.
        const double top = DigitsLayout::IsSmall(position) ? layout.bigHeight - layout.smallHeight : 0;
        const double y = lower ? layout.bigHeight - 2 : top + 2;
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }
    // The positions are null, so the digit must come from the last mouse move. A delta of 120 is
    // one notch of an ordinary wheel in Qt.
    void Wheel(int delta) {
        QWheelEvent event(QPointF(), QPointF(), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(digits, &event);
    }
    void Type(const std::string& keys) {
        for (const char c : keys) {
            // Characters other than the two separators must be '0' to '9', since the key is found
            // by offset: '5' gives Qt::Key_5.
            const int key = c == '.' ? Qt::Key_Period : c == ',' ? Qt::Key_Comma : Qt::Key_0 + (c - '0');
            Release(key);
        }
    }
    void Release(int key) {
        // Only the release is sent, with no press before it, so the tests rely on the control
        // acting on key release.
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(digits, &event);
    }

    QQuickWindow window;
    Digits* digits = nullptr;
};

// Keeps a German default locale (decimal comma) for the length of a test.
struct GermanLocale {
    GermanLocale() : previous(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Runs also when an ASSERT leaves the test early, so later tests don't inherit the German
    // locale.
    ~GermanLocale() { QLocale::setDefault(previous); }
    QLocale previous;
};

}  // namespace

TEST(Digits, TypedEntriesReadAsKilohertzWhateverTheLocale) {
    GermanLocale german;
    struct Case {
        const char* typed;
        int acceptKey;  // 0: none
        quint64 proposed;
        bool stillTyping;
    };
    // Entries count in kilohertz unless M or G accepts them, and an empty entry stands for one
    // unit. 2000001 ends typing without an accept key and is held to 2000000000. In 1..5 the
    // second separator is ignored, giving 1500, and in .7 the leading one is, giving 7000.
    for (const Case c : {Case{"145.5", Qt::Key_M, 145500000, false},
                         Case{"145,5", Qt::Key_M, 145500000, false}, Case{"", Qt::Key_K, 1000, false},
                         Case{"", Qt::Key_M, 1000000, false}, Case{"", Qt::Key_G, 1000000000, false},
                         Case{"2000001", 0, 2000000000, false}, Case{"1..5", Qt::Key_Return, 1500, false},
                         Case{".7", Qt::Key_K, 7000, false}, Case{"14", 0, 0, true}}) {
        // A new window for each case keeps typed text and edit mode from leaking into the next.
        DigitsWindow w;
        QSignalSpy proposed(w.digits, &Digits::OnFrequencyChanged);
        // Two moves: a move to where the last window's pointer was would not count as one.
        QTest::mouseMove(&w.window, w.Cell(6, false));
        QTest::mouseMove(&w.window, w.Cell(5, false));
        QTest::mouseClick(&w.window, Qt::RightButton, {}, w.Cell(5, false));
        // Stops here if typing didn't start, since the checks below would then say nothing about
        // the entry.
        ASSERT_TRUE(w.digits->EditModeEnabled());
        w.Type(c.typed);
        if (c.acceptKey != 0) {
            w.Release(c.acceptKey);
        }
        EXPECT_EQ(w.digits->EditModeEnabled(), c.stillTyping) << c.typed;
        if (c.stillTyping) {
            EXPECT_EQ(proposed.count(), 0) << c.typed;
            // No frequency is set in this test, so 14000 is the control's starting value, not the
            // typed 14; the zero count above is what shows that nothing was proposed.
            EXPECT_EQ(w.digits->GetFrequency(), 14000u);
            w.Release(Qt::Key_Escape);
            EXPECT_FALSE(w.digits->EditModeEnabled());
            continue;
        }
        ASSERT_EQ(proposed.count(), 1) << c.typed;
        EXPECT_EQ(proposed.at(0).at(0).value<quint64>(), c.proposed) << c.typed;
    }
}

TEST(Digits, TheWheelStepsTheDigitUnderThePointer) {
    DigitsWindow w;
    w.digits->setFrequency(7074000);
    // The spy only records. No owner writes proposals back in this test, so the frequency changes
    // only through setFrequency.
    QSignalSpy proposed(w.digits, &Digits::OnFrequencyChanged);
    QTest::mouseMove(&w.window, w.Cell(11, false));  // the 10^3 digit
    w.Wheel(120);
    QTest::mouseMove(&w.window, w.Cell(3, false));  // the 10^9 digit
    // One step of 10^9 down from 7074000 would be negative, so the expected proposal is 0.
    w.Wheel(-120);
    w.digits->setFrequency(1999999999);
    QTest::mouseMove(&w.window, w.Cell(15, false));  // 10^0
    // A left click in the upper half steps the digit up: 1999999999 becomes 2000000000.
    QTest::mouseClick(&w.window, Qt::LeftButton, {}, w.Cell(15, false));
    w.digits->setFrequency(2000000000);
    w.Wheel(120);          // already at the maximum: nothing
    w.Release(Qt::Key_5);  // keys without typing do nothing
    std::vector<quint64> values;
    for (const auto& call : proposed) {
        values.push_back(call.at(0).value<quint64>());
    }
    // Exactly three proposals: the wheel at the maximum and the stray key must add none.
    EXPECT_EQ(values, (std::vector<quint64>{7075000, 0, 2000000000}));
}

TEST(Digits, GrabEachDigitCellMatchesItsCharacterInTheControlsFont) {
    DigitsWindow w;
    w.digits->setFrequency(7074000);
    // Delivers queued events, such as pending updates, before the window is grabbed.
    QCoreApplication::sendPostedEvents();
    const QImage image = w.window.grabWindow().convertToFormat(QImage::Format_RGB32);
    const DigitsLayout& layout = w.digits->Layout();
    QFont markerFont = w.digits->SmallFont();
    markerFont.setPixelSize(static_cast<int>(w.digits->markerFontSize()));
    const double markerHeight = QFontMetricsF(markerFont).height();

    // 0.007.074.000: the leading 0.00 grey, 7.074.000 white.
    const char* expected = "0.007.074.000";
    int character = 0;
    int cellsChecked = 0;
    for (int position = DigitsLayout::StartDigit; position < DigitsLayout::DigitCount;
         ++position, ++character) {
        if (DigitsLayout::IsSeparator(position)) {
            continue;
        }
        // Index 4 of the expected text is the 7, the first digit that counts; zeros before it are
        // drawn in the disabled colour.
        const bool significant = character >= 4;
        const bool small = DigitsLayout::IsSmall(position);
        const QFont font = small ? w.digits->SmallFont() : w.digits->BigFont();
        const QFontMetricsF metrics(font);
        const double x = layout.Left(position);
        // Must match the control's own placement of small digits, as the pixels are compared one
        // to one.
        const double y = small ? layout.bigHeight - 1.05 * layout.smallHeight : 0;

        // The reference: the same character, font and colour over the control's background.
        QImage layer(image.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter painter(&layer);
            // Text is blended over this translucent black on a transparent layer, and the layer
            // then goes onto opaque black, the window's colour.
            painter.fillRect(layer.rect(), QColor::fromRgba(0x1E000000));
            painter.setFont(font);
            painter.setPen(significant ? Digits::BigDigitColour : Digits::DisabledColour);
            painter.drawText(QPointF(x, y + metrics.ascent()),
                             QString(QChar::fromLatin1(expected[character])));
        }
        QImage reference(image.size(), QImage::Format_RGB32);
        reference.fill(Qt::black);
        QPainter(&reference).drawImage(0, 0, layer);

        // The "Hz" marker sits above the small digits; their cells start below it.
        const double top = small ? std::max(y, markerHeight) : y;
        // Cut in by a pixel on each side, so the smoothed edges of neighbouring characters stay
        // out of the comparison.
        const QRect cell(static_cast<int>(x) + 1, static_cast<int>(top) + 1,
                         static_cast<int>(layout.Width(position)) - 2,
                         static_cast<int>(small ? y + layout.smallHeight - top : layout.bigHeight) - 2);
        int lit = 0;
        for (int py = cell.top(); py <= cell.bottom(); ++py) {
            for (int px = cell.left(); px <= cell.right(); ++px) {
                const QRgb a = image.pixel(px, py);
                const QRgb b = reference.pixel(px, py);
                // The three channel differences together may reach 6, which leaves room for
                // rounding in blending but not for another glyph or colour.
                ASSERT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)),
                          6)
                    << "position " << position << " at " << px << "," << py;
                // Counts bright pixels of the reference, so a cell that is blank in both images
                // can't pass.
                lit += qGray(b) > 60 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 5) << "position " << position << " has ink";
        ++cellsChecked;
    }
    // Thirteen characters less three separators; guards against a loop that skips digits.
    EXPECT_EQ(cellsChecked, 10);
}

TEST(Digits, HzStandsAfterTheHertzDigitsAndADoubleClickTypesWithoutStepping) {
    DigitsWindow w;
    // The owner's part: a proposal comes back as the frequency.
    QObject::connect(w.digits, &Digits::OnFrequencyChanged,
                     [&](quint64 f) { w.digits->setFrequency(static_cast<qint64>(f)); });
    w.digits->setFrequency(100123456);
    const DigitsLayout& layout = w.digits->Layout();
    const double digitsEnd = layout.Left(15) + layout.Width(15);
    EXPECT_GT(w.digits->implicitWidth(), digitsEnd + 8) << "room for the marker after the digits";
    const QImage image = w.window.grabWindow();
    int markerInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Starts a pixel past position 15, the last digit, so its smoothed edge isn't counted as
        // marker ink.
        for (int x = static_cast<int>(digitsEnd) + 1; x < image.width(); ++x) {
            markerInk += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(markerInk, 5) << "\"Hz\" is drawn right of the last digit";

    std::vector<quint64> proposals;
    // Connected after the first handler and after the initial setFrequency, so the list holds only
    // proposals raised by the double click and the typing.
    QObject::connect(w.digits, &Digits::OnFrequencyChanged, [&](quint64 f) { proposals.push_back(f); });
    QTest::mouseMove(&w.window, w.Cell(6, false));
    QTest::mouseMove(&w.window, w.Cell(5, false));
    QTest::mouseDClick(&w.window, Qt::LeftButton, {}, w.Cell(5, false));
    EXPECT_TRUE(w.digits->EditModeEnabled());
    // The frequency must be back at its start after the double click, whatever the first press
    // proposed.
    EXPECT_EQ(w.digits->frequency(), 100123456) << "the clicks of a double click do not step";
    // Only the first press steps (and is taken back): a second step could leave the device's
    // band and raise its message for a frequency nobody asked for.
    EXPECT_LE(std::count_if(proposals.begin(), proposals.end(), [](quint64 f) { return f != 100123456; }), 1);
    w.Type("7074");
    w.Release(Qt::Key_K);
    // 7074 accepted with K is 7074 * 1000, written back by the handler connected at the start.
    EXPECT_EQ(w.digits->frequency(), 7074000);
}
