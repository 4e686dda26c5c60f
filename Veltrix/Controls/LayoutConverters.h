#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include "Veltrix/Converters/ConverterTypes.h"

// The program's corner-radius and thickness converters for the controls' templates, over the
// theme's values as QML sees them (a thickness {left, top, right, bottom}, corner radii
// {topLeft, topRight, bottomRight, bottomLeft}).
class LayoutConverters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LayoutConverters(QObject* parent = nullptr) : QObject(parent) {}

    // keep: "Bottom", "Left", "Right" or "Top", the corners (or the side) that stay; the others
    // become 0. Undefined for anything that is no corner radius (thickness), or an unknown side.
    Q_INVOKABLE QVariant cornerRadius(const QString& keep, const QVariant& radius) const;
    Q_INVOKABLE QVariant thickness(const QString& keep, const QVariant& thickness) const;
};
