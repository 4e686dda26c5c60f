import QtQuick
import QtQuick.Controls
import QtQml.Models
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

    Rectangle {
        objectName: "Overlay"
        anchors.fill: parent
        color: "#E6111111"
        visible: mainView.viewModel ? mainView.viewModel.OverlayViewModelVisible : false
        // Swallows clicks meant for the panes below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        Loader {
            id: overlayContent
            anchors.fill: parent
            readonly property var overlay: mainView.viewModel ? mainView.viewModel.OverlayViewModel : null
            readonly property var located: overlay ? ViewLocator.locate(overlay) : ({})
            source: located.view ? located.view : ""
            sourceComponent: located.view ? undefined : reasonComponent
            onLoaded: if (item.viewModel !== undefined) item.viewModel = Qt.binding(() => overlayContent.overlay)
        }
        Component {
            id: reasonComponent
            Label {
                text: overlayContent.located.text ? overlayContent.located.text : ""
                textFormat: Text.PlainText
            }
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
