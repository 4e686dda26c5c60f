import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The standard check box: an outlined square, filled with the accent and ticked when checked.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 8

    readonly property string suffix: !enabled ? "Disabled" : down ? "Pressed" : hovered ? "PointerOver" : ""
    readonly property string stateName: checkState === Qt.Checked ? "Checked"
                                        : checkState === Qt.PartiallyChecked ? "Indeterminate" : "Unchecked"

    indicator: Rectangle {
        objectName: "CheckBoxBox"
        implicitWidth: 20
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 3
        color: Theme.ref("CheckBoxCheckBackgroundFill" + control.stateName + control.suffix)
               ?? (control.checkState === Qt.Unchecked ? "transparent"
                                                       : Theme.ref("SystemAccentColor") ?? "#FF0078D7")
        border.width: control.checkState === Qt.Unchecked ? 1 : 0
        border.color: Theme.ref("CheckBoxCheckBackgroundStroke" + control.stateName + control.suffix)
                      ?? Theme.ref("SystemBaseMediumColor") ?? "#99FFFFFF"
        opacity: control.enabled ? 1 : 0.5

        Text {
            anchors.centerIn: parent
            visible: control.checkState !== Qt.Unchecked
            text: control.checkState === Qt.Checked ? "\u2713" : "\u2013"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.ref("SystemBaseHighColor") ?? "white"
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    FocusFrame { control: control }
}
