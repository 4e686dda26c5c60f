import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Controls
import Veltrix

// The frequency keypad: a read-out of the number being typed over fifteen keys. The view makes its
// own view model the first time it is shown, over the controller of the pane it sits in.
Item {
    id: view
    objectName: "FrequencyView"
    // The pane's view model, handed down by the side bar.
    property var paneViewModel: null
    // The keypad's own view model, made from the pane's.
    property var viewModel: null

    function activate() {
        if (view.viewModel === null && view.paneViewModel && view.visible)
            view.viewModel = SideBarViewModels.createFrequency(view.paneViewModel, view);
    }

    implicitWidth: 320
    implicitHeight: 360
    onVisibleChanged: activate()
    onPaneViewModelChanged: activate()
    Component.onCompleted: activate()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Text {
            objectName: "KeyPadReadOut"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 34
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignBottom
            // The number as typed: the key that ends the entry gives its unit.
            text: view.viewModel ? view.viewModel.KeyPadReadOut : "0"
            textFormat: Text.PlainText
            color: Theme.textColor
            font.pixelSize: 28
        }

        Text {
            objectName: "KeyPadUnitHint"
            Layout.fillWidth: true
            Layout.rightMargin: 2
            Layout.bottomMargin: 4
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
            text: view.viewModel ? view.viewModel.KeyPadUnitHint : ""
            textFormat: Text.PlainText
            color: Theme.textColor
            opacity: 0.7
            font.pixelSize: 12
        }

        GridLayout {
            objectName: "Keys"
            // Half the height, as the read-out's row; never less than five rows of whole keys.
            readonly property real keysMinimumHeight: 5 * (50 + 2 * 5)
            Layout.fillWidth: true
            Layout.minimumHeight: keysMinimumHeight
            Layout.preferredHeight: Math.max(keysMinimumHeight, view.height / 2)
            columns: 3
            columnSpacing: 0
            rowSpacing: 0

            Repeater {
                model: [["1", "KeypadOneCommand"], ["2", "KeypadTwoCommand"], ["3", "KeypadThreeCommand"], ["4", "KeypadFourCommand"], ["5", "KeypadFiveCommand"], ["6", "KeypadSixCommand"], ["7", "KeypadSevenCommand"], ["8", "KeypadEightCommand"], ["9", "KeypadNineCommand"], [".", "KeypadDotCommand"], ["0", "KeypadZeroCommand"], ["Enter", "KeypadEnterCommand"], ["kHz", "KeypadkHzCommand"], ["MHz", "KeypadMHzCommand"], ["Clear", "KeypadClearCommand"]]

                PushButtonControl {
                    required property var modelData
                    objectName: "Key_" + modelData[0]
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 1
                    Layout.minimumWidth: 60
                    Layout.minimumHeight: 50
                    Layout.margins: 5
                    buttonText: modelData[0]
                    buttonCommand: view.viewModel ? view.viewModel[modelData[1]] : null
                    enabled: view.viewModel ? view.viewModel.Started : false
                }
            }
        }
    }
}
