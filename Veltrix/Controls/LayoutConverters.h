#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include "Veltrix/Converters/ConverterTypes.h"

// The program's corner-radius and thickness converters for the controls' templates, over the
// theme's values as QML sees them (a thickness {left, top, right, bottom}, corner radii
// {topLeft, topRight, bottomRight, bottomLeft}), and the outline of a box with four corner radii
// and four border widths, which a single-radius rectangle cannot draw.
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

    // SVG path data of a box of that size: outer, its outline with the corner radii; inner, the
    // edge inside its border, each corner's radius reduced by the widths of the two sides it
    // joins (an elliptic corner where they differ, a square one where a width reaches the radius).
    // The border is what lies between the two.
    struct Outline {
        QString outer;
        QString inner;
    };
    static Outline BoxOutline(double width, double height, const Veltrix::Converters::CornerRadius& radius,
                              const Veltrix::Converters::Thickness& border);
    // For the templates: {outer, inner}; a missing radius or thickness counts as 0.
    Q_INVOKABLE QVariantMap boxOutline(double width, double height, const QVariant& radius,
                                       const QVariant& border) const;
};
