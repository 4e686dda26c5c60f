#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

// Gives a text element whose text is cut short by eliding a tooltip holding the whole text:
//
//     Text {
//         elide: Text.ElideRight
//         TextTrimmingTooltipBehavior.attach: true
//         ToolTip.text: TextTrimmingTooltipBehavior.toolTip
//         ToolTip.visible: hovered && ToolTip.text !== ""
//     }
//
// The tooltip follows the element's text, eliding and laid-out size; it is empty when nothing is
// cut. Turning `attach` off stops the following and leaves the last tooltip as it was. Objects
// that are not text elements (no "truncated" property) are ignored.
class TextTrimmingTooltipBehavior : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(TextTrimmingTooltipBehavior)
    QML_UNCREATABLE("attached to text elements only")
    Q_PROPERTY(bool attach READ GetAttach WRITE SetAttach NOTIFY attachChanged)
    Q_PROPERTY(QString toolTip READ ToolTip NOTIFY toolTipChanged)

public:
    explicit TextTrimmingTooltipBehavior(QObject* host = nullptr);

    static TextTrimmingTooltipBehavior* qmlAttachedProperties(QObject* host);

    bool GetAttach() const { return attach_; }
    void SetAttach(bool value);
    QString ToolTip() const { return toolTip_; }

public slots:
    // Sets or clears the tooltip from the element's state now.
    void UpdateTooltip();

public:
signals:
    void attachChanged();
    void toolTipChanged();

private:
    void OnAttachChanged();
    void Disconnect();

    QPointer<QObject> host_;
    bool attach_ = false;
    QString toolTip_;
    QList<QMetaObject::Connection> connections_;
};
