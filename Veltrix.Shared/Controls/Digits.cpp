/*
 * Shows a frequency as a row of digits and turns pointer and key input into proposed frequencies.
 * Hovering picks the active digit, which left presses and the wheel step by its place value. While
 * an entry is open, key releases edit _entry until it is accepted, aborted or the focus leaves.
 * Steps and accepted entries go out through Propose, and the display follows only when the owner
 * answers with setFrequency. Painting and hit testing share _layout, so it must be measured again
 * after a font change.
 */
#include "Digits.h"

#include "ControlPainting.h"
#include "PropertyChange.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QStyleHints>
#include <algorithm>
#include <cmath>

#include "Veltrix.Shared/SaturatingCast.h"

const QColor Digits::BigDigitColour = Qt::white;
const QColor Digits::ActiveDigitColour = QColor::fromRgba(0xFF0078D7);
const QColor Digits::EditModeDigitColour = QColor::fromRgba(0xFFFFFF00);
const QColor Digits::DisabledColour = QColor::fromRgba(0xFF505050);
const QColor Digits::MarkerColour = Qt::white;

namespace {

const QColor BackgroundColour = QColor::fromRgba(0x1E000000);

// Whole-number powers without rounding: 0 or less gives 1, 3 gives 1000, and 19 is the largest
// power that fits.
uint64_t PowerOfTen(int32_t power) {
    uint64_t step = 1;
    for (int32_t i = 0; i < power; ++i) {
        step *= 10;
    }
    return step;
}

}  // namespace

Digits::Digits(QQuickItem* parent) : QQuickPaintedItem(parent), _typeface(QGuiApplication::font()) {
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    // Without hover events no digit would become active, and presses and the wheel would do
    // nothing.
    setAcceptHoverEvents(true);
    setClip(true);
    UpdateTextSizes();
}

QFont Digits::FontOfSize(double size) const {
    return ControlPainting::FontOfSize(_typeface, size);
}

QFont Digits::BigFont() const {
    return FontOfSize(bigFontSize());
}

QFont Digits::SmallFont() const {
    return FontOfSize(_fontSize);
}

// Measures the fonts for _layout and the implicit size. Digit widths come from the glyph 0, so the
// row does not shift when its digits change.
void Digits::UpdateTextSizes() {
    const QFontMetricsF big(BigFont());
    const QFontMetricsF small(SmallFont());
    const QString zero = QStringLiteral("0");
    _layout.bigWidth = big.horizontalAdvance(zero);
    _layout.bigHeight = big.height();
    _layout.smallWidth = small.horizontalAdvance(zero);
    _layout.smallHeight = small.height();
    _layout.spacerWidth = big.horizontalAdvance(QStringLiteral("."));
    // "Hz" stands after the hertz digits, not above them: drawn over the digits it covered them
    // once they were not zero.
    _markerWidth = QFontMetricsF(FontOfSize(markerFontSize())).horizontalAdvance(QStringLiteral("Hz"));
    setImplicitSize(_layout.CalculateWidth() + MarkerGap + _markerWidth + MarkerGap,
                    1.25 * _layout.bigHeight);
}

void Digits::setFrequency(qint64 value) {
    // Negative values become 0, so the casts of _frequency to unsigned elsewhere cannot wrap.
    SetProperty(*this, _frequency, std::max<qint64>(value, 0), &Digits::frequencyChanged,
                &QQuickItem::update);
}

void Digits::setSmallFontSize(double value) {
    if (value != _fontSize) {
        _fontSize = value;
        // Measured before the signal, so that its receivers find the new layout. The same signal
        // covers the big and marker sizes, which derive from this one.
        UpdateTextSizes();
        emit smallFontSizeChanged();
        update();
    }
}

// Unlike a right or double click this does not take the keyboard focus, which the item needs to
// receive the keys.
void Digits::EnterFrequencyEntry() {
    _entry.Clear();
    _editModeEnabled = true;
    update();
}

void Digits::AbortFrequencyEntry() {
    _editModeEnabled = false;
    update();
}

// The entry is in kilohertz, so a multiplier of 1000 reads it as megahertz: 14.5 gives 14500 Hz
// and then 14500000 Hz. Edit mode ends before the proposal, so a receiver that asks for
// GetFrequency gets the set frequency and not the typed one.
void Digits::AcceptFrequency(quint64 multiplier) {
    const quint64 f = _entry.Accepted(multiplier);
    _editModeEnabled = false;
    update();
    Propose(f);
}

quint64 Digits::GetFrequency() const {
    return _editModeEnabled ? _entry.GetEditModeFrequency() : static_cast<quint64>(_frequency);
}

// A value equal to the current one is not announced, so a step against either limit stays silent.
void Digits::Propose(quint64 frequency) {
    if (frequency != static_cast<quint64>(_frequency)) {
        emit OnFrequencyChanged(frequency);
    }
}

// Adds the digit's place value to the whole frequency, so carries work: 9500000 stepped at the
// millions becomes 10500000. Needs an active digit, which the callers check.
void Digits::DigitUp() {
    const uint64_t step = PowerOfTen(DigitsLayout::ToDigit(_activeDigit));
    Propose(std::min<quint64>(static_cast<quint64>(_frequency) + step, MaxFrequency));
}

void Digits::DigitDown() {
    const auto step = static_cast<qint64>(PowerOfTen(DigitsLayout::ToDigit(_activeDigit)));
    // Signed arithmetic lets a step larger than the frequency go below zero before it is limited:
    // 500 less 1000 is -500 and proposes 0.
    Propose(static_cast<quint64>(std::max<qint64>(_frequency - step, 0)));
}

void Digits::hoverMoveEvent(QHoverEvent* event) {
    const DigitsLayout::Hit hit = _layout.PositionToDigit(event->position().x(), event->position().y());
    if (hit.position != _activeDigit || hit.region != _digitRegion) {
        _activeDigit = hit.position;
        _digitRegion = hit.region;
        update();
    }
    QQuickPaintedItem::hoverMoveEvent(event);
}

// Position 0 means no digit under the pointer.
void Digits::hoverLeaveEvent(QHoverEvent* event) {
    if (_activeDigit != 0) {
        _activeDigit = 0;
        update();
    }
    QQuickPaintedItem::hoverLeaveEvent(event);
}

void Digits::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (_activeDigit == 0) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (event->flags().testFlag(Qt::MouseEventCreatedDoubleClick)) {
            // The second press of a double click, which types: a step here would be taken back at
            // once, and one beyond the device's band would first raise its message.
            update();
            return;
        }
        // The first press of what may become a double click: that click types instead of stepping,
        // so the frequency from before it is put back then.
        const auto now = static_cast<qint64>(event->timestamp());
        // Presses closer together than the interval form one run and keep the frequency from
        // before its first. The start value of _lastLeftPress is far enough back for the first
        // press to begin a run, and halved so that the subtraction cannot overflow.
        if (now - _lastLeftPress > QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            _frequencyBeforeClicks = _frequency;
        }
        _lastLeftPress = now;
        if (_digitRegion == DigitsLayout::DigitRegion::LowerHalf) {
            DigitDown();
        } else {
            DigitUp();
        }
    } else {
        forceActiveFocus(Qt::MouseFocusReason);
        _entry.Clear();
        _editModeEnabled = true;
    }
    update();
}

void Digits::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (_activeDigit == 0 || event->button() != Qt::LeftButton) {
        return;
    }
    // If the first press moved 7000000 to 7001000, this proposes 7000000 again. A value of -1
    // means that no press was recorded yet.
    if (_frequencyBeforeClicks >= 0 && _frequencyBeforeClicks != _frequency) {
        emit OnFrequencyChanged(static_cast<quint64>(_frequencyBeforeClicks));
    }
    forceActiveFocus(Qt::MouseFocusReason);
    _entry.Clear();
    _editModeEnabled = true;
    update();
}

void Digits::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (_activeDigit == 0) {
        return;
    }
    if (event->angleDelta().y() > 0) {
        DigitUp();
    } else {
        DigitDown();
    }
    update();
}

void Digits::keyReleaseEvent(QKeyEvent* event) {
    if (_editModeEnabled) {
        const int key = event->key();
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            // A digit that would pass the limit ends the entry at once: _entry has already
            // replaced its text with the largest value.
            if (_entry.AddDigit(key - Qt::Key_0) == DigitsEntry::DigitResult::AcceptMaximum) {
                AcceptFrequency(1);
            }
            update();
        } else if (key == Qt::Key_Period || key == Qt::Key_Comma) {
            _entry.AddPeriod();
            update();
        } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            _entry.RemoveLastDigit();
            update();
        } else if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_K) {
            AcceptFrequency(1);
        } else if (key == Qt::Key_M) {
            AcceptFrequency(1000);
        } else if (key == Qt::Key_G) {
            AcceptFrequency(1000000);
        } else if (key == Qt::Key_Escape) {
            AbortFrequencyEntry();
        }
    }
    QQuickPaintedItem::keyReleaseEvent(event);
}

// Losing the focus drops the typed text without proposing it.
void Digits::focusOutEvent(QFocusEvent* event) {
    _editModeEnabled = false;
    update();
    QQuickPaintedItem::focusOutEvent(event);
}

void Digits::paint(QPainter* painter) {
    QPainter& p = *painter;
    p.fillRect(QRectF(0, 0, width(), height()), BackgroundColour);
    const QFont big = BigFont();
    const QFont small = SmallFont();
    const double bigAscent = QFontMetricsF(big).ascent();
    const double smallAscent = QFontMetricsF(small).ascent();
    // Digits are taken off from the highest place: 14200 at the ten-thousands gives 1 and leaves
    // 4200 for the next. Doubles hold whole numbers of this size exactly, so nothing is lost on
    // the way.
    auto value = static_cast<double>(GetFrequency());
    double x = 0;
    // Turns true at the first digit that is not 0. Zeros before it are grey, or left out while
    // typing, but x still moves on, so the other digits keep their places.
    bool significant = false;
    for (int32_t position = DigitsLayout::StartDigit; position < DigitsLayout::DigitCount; ++position) {
        if (DigitsLayout::IsSeparator(position)) {
            if (!_editModeEnabled || significant) {
                p.setFont(big);
                p.setPen(significant ? MarkerColour : DisabledColour);
                p.drawText(QPointF(x, bigAscent), QStringLiteral("."));
            }
            x += _layout.spacerWidth;
            continue;
        }
        const double scale = static_cast<double>(PowerOfTen(DigitsLayout::ToDigit(position)));
        const auto digit = TruncateSaturating<int64_t>(value / scale);
        significant = significant || digit != 0;
        if (!_editModeEnabled || significant) {
            QColor colour = DisabledColour;
            if (_editModeEnabled) {
                colour = EditModeDigitColour;
            } else if (position == _activeDigit) {
                colour = ActiveDigitColour;
            } else if (significant) {
                colour = BigDigitColour;
            }
            p.setPen(colour);
            const QString text = QString::number(digit);
            if (DigitsLayout::IsSmall(position)) {
                p.setFont(small);
                // Puts the small digits near the bottom of the big row, raised by a twentieth of
                // their height; the ascent turns that top edge into a baseline.
                p.drawText(QPointF(x, _layout.bigHeight - 1.05 * _layout.smallHeight + smallAscent), text);
            } else {
                p.setFont(big);
                p.drawText(QPointF(x, bigAscent), text);
            }
        }
        x += _layout.Width(position);
        value -= static_cast<double>(digit) * scale;
    }
    if (_showMarker) {
        const QFont marker = FontOfSize(markerFontSize());
        const QFontMetricsF metrics(marker);
        const QString text = QStringLiteral("Hz");
        p.setFont(marker);
        p.setPen(MarkerColour);
        // On the hertz digits' baseline.
        const double smallBaseline =
            _layout.bigHeight - 1.05 * _layout.smallHeight + QFontMetricsF(small).ascent();
        p.drawText(QPointF(x + MarkerGap, smallBaseline), text);
    }
}
