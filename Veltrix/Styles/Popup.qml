import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A pop-up on an opaque panel in the menu colour with the control border, so that nothing under
// it shows through its content. It is kept inside its window: one placed past an edge (under a
// tool button at the pane's right side) is moved in, so that all of it can be reached.
T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12
    margins: 0

    background: Rectangle {
        objectName: "StylePopupBackground"
        color: Theme.ref("Brush/Menu.Background") ?? Theme.ref("ComboBoxDropDownBackground") ?? "#FF2C2C2C"
        border.width: 1
        border.color: Theme.ref("MenuFlyoutPresenterBorderBrush") ?? "transparent"
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
