// The style's rows for the views' own controls (the tool-bar buttons and the rest that carry a
// class): `StyleSheet.resolve(type, classes, states, part, property)` in QML gives what the rows
// resolve that property to, as {kind: "key" | "literal" | "none" | "", text}.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "StyleRows.h"

namespace veltrix::styles {

class StyleSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The transparency level the platform grants a window. Qt offers X11 and Wayland windows no
    // blur or backdrop material, and no window of the program asks for an alpha channel, so
    // every window is granted none.
    Q_PROPERTY(QString grantedTransparencyLevel READ grantedTransparencyLevel CONSTANT)
public:
    enum State {
        PointerOver = kPointerOver,
        Pressed = kPressed,
        Disabled = kDisabled,
        Checked = kChecked,
        Selected = kSelected,
        Focus = kFocus,
        DateTimeTextBox = kDateTimeTextBox,
        IpAddressTextBox = kIpAddressTextBox,
        TimeSpanTextBox = kTimeSpanTextBox,
        UriTextBox = kUriTextBox,
    };
    Q_ENUM(State)

    explicit StyleSheet(QObject* parent = nullptr) : QObject(parent) {}

    // An empty part is the control itself.
    Q_INVOKABLE QVariantMap resolve(const QString& type, const QStringList& classes, int states,
                                    const QString& part, const QString& property) const;

    // The brush key of a window's background for its classes, granted level and requested levels.
    Q_INVOKABLE QString windowBackgroundKey(const QStringList& classes, const QString& grantedLevel,
                                            const QStringList& hint) const;

    // The same for a window of this platform, which asks for no level of its own.
    Q_INVOKABLE QString windowBackground(const QStringList& classes) const {
        return windowBackgroundKey(classes, grantedTransparencyLevel(), {});
    }

    QString grantedTransparencyLevel() const { return QStringLiteral("None"); }
};

}  // namespace veltrix::styles
