import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The pattern of the pane's settings pop-ups: shown below its toggle (its parent), open exactly
// while the toggle is on; a press outside the toggle or Escape closes it and releases the toggle.
// The content sits in a border of its own (named, so the view can fade it) whose width changes
// are animated.
Popup {
    id: popup
    // The toggle button the pop-up follows; null leaves opening to the owner.
    property QtObject toggle: null
    property alias border: border
    property alias borderName: border.objectName
    default property alias rows: body.data

    y: parent ? parent.height : 0
    padding: 0
    // Focus lets Escape close it and its text boxes take typing.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: null

    contentItem: Rectangle {
        id: border
        implicitWidth: body.implicitWidth + 2 * 15
        implicitHeight: body.implicitHeight + 2 * 15
        color: Theme.color("Brush/Popup.Background")
        border.color: Theme.color("Brush/Popup.Border")
        border.width: 1
        radius: 4
        opacity: Theme.popupOpacityPercent / 100
        Behavior on implicitWidth {
            NumberAnimation { duration: 300 }
        }

        Item {
            id: body
            x: 15
            y: 15
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    Connections {
        target: popup.toggle
        function onCheckedChanged() {
            if (popup.toggle.checked)
                popup.open()
            else
                popup.close()
        }
    }
    Component.onCompleted: if (toggle && toggle.checked) open()
    onClosed: if (toggle) toggle.checked = false
}
