#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQuick/QQuickPaintedItem>
#include <limits>

#include "DigitsEntry.h"
#include "DigitsLayout.h"

// A frequency read-out D.DDD.DDD.ddd (the hertz group smaller) that the user steps digit by digit
// with the buttons or the wheel, or types after a right click or a double click (kilohertz, then
// Enter/K, M or G).
// It proposes values through OnFrequencyChanged and never changes its own frequency.
class Digits : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 frequency READ frequency WRITE setFrequency NOTIFY frequencyChanged)
    Q_PROPERTY(double smallFontSize READ smallFontSize WRITE setSmallFontSize NOTIFY smallFontSizeChanged)
    Q_PROPERTY(double bigFontSize READ bigFontSize NOTIFY smallFontSizeChanged)
    Q_PROPERTY(double markerFontSize READ markerFontSize NOTIFY smallFontSizeChanged)

public:
    static constexpr quint64 MaxFrequency = DigitsEntry::MaxFrequency;
    static constexpr double FontSizeDefault = 32;

    explicit Digits(QQuickItem* parent = nullptr);

    qint64 frequency() const { return _frequency; }
    void setFrequency(qint64 value);
    double smallFontSize() const { return _fontSize; }
    void setSmallFontSize(double value);
    double bigFontSize() const { return _fontSize * 1.5; }
    double markerFontSize() const { return _fontSize * 0.75; }

    Q_INVOKABLE void EnterFrequencyEntry();
    Q_INVOKABLE void AbortFrequencyEntry();
    Q_INVOKABLE void AcceptFrequency(quint64 multiplier);
    quint64 GetFrequency() const;
    bool EditModeEnabled() const { return _editModeEnabled; }
    const DigitsLayout& Layout() const { return _layout; }
    QFont BigFont() const;
    QFont SmallFont() const;

    static const QColor BigDigitColour;
    static const QColor ActiveDigitColour;
    static const QColor EditModeDigitColour;
    static const QColor DisabledColour;
    static const QColor MarkerColour;

    void paint(QPainter* painter) override;

signals:
    void frequencyChanged();
    void smallFontSizeChanged();
    void OnFrequencyChanged(quint64 frequency);

protected:
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateTextSizes();
    void DigitUp();
    void DigitDown();
    void Propose(quint64 frequency);
    QFont FontOfSize(double size) const;

    DigitsLayout _layout;
    DigitsEntry _entry;
    bool _showMarker = true;
    double _fontSize = FontSizeDefault;
    QFont _typeface;
    int32_t _activeDigit = 0;
    DigitsLayout::DigitRegion _digitRegion = DigitsLayout::DigitRegion::UpperHalf;
    qint64 _frequency = 0;
    bool _editModeEnabled = false;
    double _markerWidth = 0;
    static constexpr double MarkerGap = 4;
    // The frequency before the first of a run of left presses, and when the last one came.
    qint64 _frequencyBeforeClicks = -1;
    qint64 _lastLeftPress = std::numeric_limits<qint64>::min() / 2;
};
