import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The pattern of the panes' settings pop-ups, in the theme's pop-up style: directly below its
// toggle (its parent) and centred under it unless the view places it itself, open exactly while
// the toggle is on; a press outside the toggle or Escape closes it and releases the toggle. The
// content sits in a border of its own (named, so the view can fade it): translucent, rounded,
// outlined 1 unit at the sides and 2 at top and bottom. Its width changes are animated.
Popup {
    id: popup
    // The toggle button the pop-up follows; null leaves opening to the owner.
    property QtObject toggle: null
    property alias border: border
    property alias borderName: border.objectName
    default property alias rows: body.data

    readonly property string styleClass: "SessionControl_FilterParamsPopup"
    readonly property var borderThickness: Theme.ref("ComboBoxDropdownBorderThickness") ?? { left: 1, top: 1, right: 1, bottom: 1 }

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height : 0
    padding: 0
    // Focus lets Escape close it and its text boxes take typing.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: null

    contentItem: Item {
        id: border
        implicitWidth: body.implicitWidth + 2 * 15
        implicitHeight: body.implicitHeight + 2 * 15
        opacity: Number(Theme.style("Border." + popup.styleClass, "Opacity") ?? 1)
        // The outline and the panel are drawn together before the opacity applies, so the panel
        // does not show the outline's colour through it.
        layer.enabled: opacity < 1
        Behavior on implicitWidth {
            NumberAnimation { duration: 300 }
        }

        Rectangle {
            objectName: "PopupOutline"
            anchors.fill: parent
            radius: (Theme.ref("OverlayCornerRadius") ?? { topLeft: 0 }).topLeft
            color: Theme.ref("ComboBoxDropDownBorderBrush") ?? "transparent"
        }
        Rectangle {
            objectName: "PopupPanel"
            anchors.fill: parent
            anchors.leftMargin: popup.borderThickness.left
            anchors.topMargin: popup.borderThickness.top
            anchors.rightMargin: popup.borderThickness.right
            anchors.bottomMargin: popup.borderThickness.bottom
            radius: Math.max(0, (Theme.ref("OverlayCornerRadius") ?? { topLeft: 0 }).topLeft - popup.borderThickness.top)
            color: Theme.ref("ComboBoxDropDownBackground") ?? "black"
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
