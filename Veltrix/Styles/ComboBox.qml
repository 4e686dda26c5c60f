import QtQuick
import QtQuick.Shapes
import Veltrix.Styles as Styles
import QtQuick.Templates as T
import Veltrix.Themes
import "ButtonLook.js" as Look

// A drop-down list: a field in the combo box keys by state with the button's border, the chosen
// entry on one line (cut with an ellipsis when it does not fit) and a chevron; its list opens on an
// opaque panel in the drop-down colour, one ComboBoxItem per entry. Every text is shown as written:
// a device or server name that holds markup shows those characters and loads nothing. The
// program's lists are chosen from, never typed into: the field is a text, not an editor.
T.ComboBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 6
    leftPadding: padding + 6 + (control.mirrored && indicator && indicator.visible ? indicator.width + spacing : 0)
    rightPadding: padding + (!control.mirrored && indicator && indicator.visible ? indicator.width + spacing : 0)
    spacing: 6

    readonly property string stateSuffix: Look.stateSuffix(enabled, pressed || popup.visible, hovered)
    readonly property color textColor: enabled ? Theme.textColor
                                               : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)

    delegate: ComboBoxItem {
        comboBox: control
    }

    indicator: Item {
        objectName: "ComboBoxChevron"
        x: control.mirrored ? control.padding : control.width - width - control.padding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 12
        implicitHeight: 12
        // Made for each window the box is in: a box on the tool bar moves into the closed
        // overflow pop-up and back, and Qt 6.4's software scene graph can crash drawing a shape
        // kept over that trip out of its window.
        Loader {
            anchors.fill: parent
            active: control.Window.window !== null
            sourceComponent: Shape {
                visible: !Styles.ShapeClip.outside
                antialiasing: true
                ShapePath {
                    strokeColor: control.textColor
                    strokeWidth: 1.2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 1; startY: 4
                    PathLine { x: 6; y: 9 }
                    PathLine { x: 11; y: 4 }
                }
            }
        }
    }

    contentItem: Text {
        objectName: "ComboBoxText"
        text: control.displayText
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: control.mirrored ? Text.ElideLeft : Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: control.font
        color: control.textColor
    }

    background: BorderFill {
        objectName: "StyleComboBoxBackground"
        implicitWidth: 120
        implicitHeight: Theme.ref("ComboBoxMinHeight") ?? 32
        visible: !control.flat || control.pressed
        fill: Theme.ref("ComboBoxBackground" + control.stateSuffix) ?? Theme.ref("ButtonBackground") ?? "transparent"
        borderBrush: Theme.ref("ComboBoxBorderBrush" + control.stateSuffix) ?? Theme.ref("ButtonBorderBrush")
    }

    popup: T.Popup {
        objectName: "ComboBoxPopup"
        readonly property var themePadding: Theme.ref("ComboBoxDropdownBorderPadding")
                                            ?? { left: 4, top: 3, right: 4, bottom: 3 }
        y: control.height
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        // A list at the window's edge opens inside the window, not past it.
        leftMargin: 0
        rightMargin: 0
        leftPadding: 1 + themePadding.left
        topPadding: 1 + themePadding.top
        rightPadding: 1 + themePadding.right
        bottomPadding: 1 + themePadding.bottom

        contentItem: ListView {
            objectName: "ComboBoxList"
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
        }

        background: Rectangle {
            objectName: "StyleComboBoxPopupBackground"
            color: Theme.ref("ComboBoxDropDownBackground") ?? Theme.ref("Brush/Menu.Background") ?? "#FF2C2C2C"
            border.width: 1
            border.color: Theme.ref("ComboBoxDropDownBorderBrush") ?? "transparent"
        }
    }

    FocusFrame { control: control }
}
