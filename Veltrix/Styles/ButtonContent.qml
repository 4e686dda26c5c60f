import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T

// A button's icon and text side by side as its display asks; the text is shown as written, never
// read as markup.
Item {
    id: root
    required property T.AbstractButton control
    property color color

    readonly property bool showIcon: control.display !== T.AbstractButton.TextOnly
                                     && (control.icon.source.toString() !== "" || control.icon.name !== "")
    readonly property bool showText: control.display !== T.AbstractButton.IconOnly && control.text.length > 0

    implicitWidth: (showIcon ? icon.implicitWidth : 0) + (showText ? label.implicitWidth : 0)
                   + (showIcon && showText ? control.spacing : 0)
    implicitHeight: Math.max(showIcon ? icon.implicitHeight : 0, showText ? label.implicitHeight : 0)

    Row {
        anchors.centerIn: parent
        spacing: root.control.spacing
        IconImage {
            id: icon
            visible: root.showIcon
            anchors.verticalCenter: parent.verticalCenter
            name: root.control.icon.name
            source: root.control.icon.source
            sourceSize.width: root.control.icon.width
            sourceSize.height: root.control.icon.height
            color: root.control.icon.color.a > 0 ? root.control.icon.color : root.color
        }
        Text {
            id: label
            objectName: "ButtonText"
            visible: root.showText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - (root.showIcon ? icon.width + root.control.spacing : 0))
            text: root.control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: root.control.font
            color: root.color
        }
    }
}
