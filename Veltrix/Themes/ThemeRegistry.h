#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

class ThemeApplication;

// The theme's face for QML: a key's live value, or nothing. Bindings that read `revision` (the
// Theme singleton's functions do) are evaluated again whenever anything can resolve differently.
class ThemeRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quint64 revision READ Revision NOTIFY revisionChanged)

public:
    explicit ThemeRegistry(QObject* parent = nullptr);

    quint64 Revision() const;
    // A colour (a brush's opacity folded into its alpha), a gradient {stops: [{position, color}]},
    // a number, a thickness {left, top, right, bottom}, corner radii {topLeft, ...}, milliseconds
    // of a time span, a font family name; undefined when the key resolves to nothing.
    Q_INVOKABLE QVariant value(const QString& key) const;
    // The value of a style's setter, when the style exists and the setter gives a value.
    Q_INVOKABLE QVariant styleValue(const QString& selector, const QString& property) const;

    static QVariant ToQml(const QVariant& value);
    // The application the lookups end in: the program's, or one this face fills itself where no
    // program populated one (the harnesses that show a single pane).
    static ThemeApplication& Application();
    // The application palette follows the theme: window, base, button and text colours.
    static void FollowWithPalette(ThemeApplication& application);

signals:
    void revisionChanged();
};
