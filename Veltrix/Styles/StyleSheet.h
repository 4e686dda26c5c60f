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
public:
    enum State {
        PointerOver = kPointerOver,
        Pressed = kPressed,
        Disabled = kDisabled,
        Checked = kChecked,
        Selected = kSelected,
        Focus = kFocus,
    };
    Q_ENUM(State)

    explicit StyleSheet(QObject* parent = nullptr) : QObject(parent) {}

    // An empty part is the control itself.
    Q_INVOKABLE QVariantMap resolve(const QString& type, const QStringList& classes, int states,
                                    const QString& part, const QString& property) const;
};

}  // namespace veltrix::styles
