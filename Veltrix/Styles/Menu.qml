import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A menu on an opaque panel in the menu colour, padded by the theme's menu padding.
T.Menu {
    id: control

    readonly property var themePadding: Theme.ref("Thickness/Menu.Padding") ?? { left: 5, top: 3, right: 5, bottom: 3 }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom
    margins: 0
    overlap: 1

    delegate: MenuItem {}

    contentItem: ListView {
        // The name tells a separator that it stands in a menu (MenuSeparator.qml).
        objectName: "StyleMenuContent"
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        objectName: "StyleMenuBackground"
        implicitWidth: 200
        implicitHeight: 32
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
