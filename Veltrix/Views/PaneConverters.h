#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

// The receiver pane's two converters as the QML views call them.
class PaneConverters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The spectrum row's height in pixels (see SpectrumViewHeightConverter::RowHeight).
    Q_INVOKABLE double spectrumRowHeight(double storedHeight, double available, double splitter) const;
    // The row's height as the pane stores it after a drag.
    Q_INVOKABLE double storedSpectrumHeight(double rowHeight) const;
    // The waterfall's touch bandwidth step for a demodulator value (an undefined one included).
    Q_INVOKABLE int bandwidthIncrement(const QVariant& demodulator) const;
};
