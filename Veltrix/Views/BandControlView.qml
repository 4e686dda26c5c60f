import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Controls
import Veltrix

// The band selector: the band-group list over fifteen band buttons, three to a row. The view makes
// its own view model the first time it is shown, over the controller of the pane it sits in.
Rectangle {
    id: view
    objectName: "BandControlView"
    // The pane's view model, handed down by the side bar.
    property var paneViewModel: null
    // The selector's own view model, made from the pane's.
    property var viewModel: null

    function activate() {
        if (view.viewModel === null && view.paneViewModel && view.visible)
            view.viewModel = SideBarViewModels.createBandControl(view.paneViewModel, view);
    }
    function buttonProperty(index, name, fallback) {
        return view.viewModel ? view.viewModel["Button" + index + name] : fallback;
    }

    color: "transparent"
    implicitWidth: 320
    implicitHeight: 380
    onVisibleChanged: activate()
    onPaneViewModelChanged: activate()
    Component.onCompleted: activate()

    // No scroller of its own: the side bar scrolls, and a nested one took the wheel from it over
    // the band buttons.
    Item {
        anchors.fill: parent
        clip: true

        ColumnLayout {
            width: parent.width
            spacing: 0

            ComboBox {
                id: groups
                objectName: "BandGroupList"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                Layout.bottomMargin: 10
                Layout.minimumWidth: 170
                model: ["Ham Bands Low", "Ham Bands High", "Broadcast Bands", "Other Bands"]
                // A drawn arrow rather than the style's image: an image's texture outlives the
                // window in Qt Quick's render context.
                indicator: Text {
                    x: groups.width - width - groups.rightPadding
                    y: (groups.height - height) / 2
                    text: "\u25be"
                    color: Theme.textColor
                }
                enabled: view.viewModel ? view.viewModel.Started : false
                currentIndex: view.viewModel ? view.viewModel.SelectedBandGroupIndex : 0
                onActivated: index => {
                    if (view.viewModel)
                        view.viewModel.SelectedBandGroupIndex = index;
                    // The list shows what the view model holds (an additional receiver keeps 0).
                    groups.currentIndex = Qt.binding(() => view.viewModel ? view.viewModel.SelectedBandGroupIndex : 0);
                }
            }

            GridLayout {
                objectName: "BandButtons"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 20
                columns: 3
                columnSpacing: 0
                rowSpacing: 0

                Repeater {
                    model: 15

                    ButtonControl {
                        id: band
                        required property int index
                        objectName: "BandButton" + index
                        Layout.row: Math.floor(index / 3)
                        Layout.column: index % 3
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.minimumWidth: 60
                        Layout.minimumHeight: 50
                        Layout.margins: 3
                        // The control repeats its margin inside, around its border.
                        margin: 3
                        context: view.viewModel
                        buttonText: view.buttonProperty(index, "Text", "")
                        altButtonText: view.buttonProperty(index, "AltText", "")
                        buttonChecked: view.buttonProperty(index, "Checked", false)
                        visible: view.buttonProperty(index, "Visable", false)
                        enabled: view.viewModel ? view.viewModel.ButtonsEnabled : false
                        // The checked state follows the view model one way.
                        onUserToggled: band.buttonChecked = Qt.binding(() => view.buttonProperty(band.index, "Checked", false))
                    }
                }
            }
        }
    }
}
