import QtQuick
import QtQuick.Controls
import QtQml.Models
import Veltrix
import Veltrix.Dock

// The dock area with the in-window overlay over it, and the layout's floating windows.
Item {
    id: mainView
    objectName: "MainView"
    property var viewModel: null

    DockHost {
        id: dockHost
        objectName: "DockHost"
        anchors.fill: parent
        anchors.margins: 4
        dock: mainView.viewModel ? mainView.viewModel.Layout : null
    }

    // The in-window message or login box. While it shows, it holds the keyboard and the pointer:
    // nothing reaches the panes hidden behind it.
    FocusScope {
        id: overlay
        objectName: "Overlay"
        anchors.fill: parent
        visible: mainView.viewModel ? mainView.viewModel.OverlayViewModelVisible : false
        // Each box starts with no button focused: a key meant for the panes must not answer it.
        onVisibleChanged: if (visible) (overlayContent.item ? overlayContent.item : overlay).forceActiveFocus()
        // Tab still moves between the box's own fields.
        Keys.onPressed: event => event.accepted = event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab
        // Only Quit stays reachable: the panes' own shortcuts would act on hidden controls.
        Keys.onShortcutOverride: event => event.accepted = !event.matches(StandardKey.Quit)

        Rectangle {
            anchors.fill: parent
            color: "#E6111111"
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        Loader {
            id: overlayContent
            objectName: "OverlayContent"
            anchors.fill: parent
            focus: true
            readonly property var overlayViewModel: mainView.viewModel ? mainView.viewModel.OverlayViewModel : null
            readonly property var located: overlayViewModel ? ViewLocator.locate(overlayViewModel) : ({})
            // Only the located view: a reason is shown beside, so the two never clear each other.
            source: located.view ? located.view : ""
            onLoaded: {
                item.viewModel = Qt.binding(() => overlayContent.overlayViewModel)
                item.forceActiveFocus()
            }
        }
        Label {
            objectName: "OverlayReason"
            anchors.centerIn: parent
            visible: overlayContent.status !== Loader.Ready && text !== ""
            // No view for the box, or one that could not be made: the reason in its place.
            text: overlayContent.located.text ? overlayContent.located.text
                  : overlayContent.status === Loader.Error ? overlayContent.located.failed : ""
            textFormat: Text.PlainText
        }
    }

    // Windows are not items, so they are made by an instantiator rather than a repeater.
    Instantiator {
        model: mainView.viewModel && mainView.viewModel.Layout ? mainView.viewModel.Layout.windows : []
        delegate: DockWindowHost {
            dockWindow: modelData
            transientParent: mainView.Window.window
            // Hidden, not closed, at shutdown: closing by the user docks the panes back.
            shutdown: mainView.viewModel.DockWindowsClosed
            visible: !shutdown
        }
    }
}
