import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles
import Veltrix.Controls

// The "Timed Recordings" editor: the events on the left, the selected event's fields on the
// right, Save Changes and Close below. Every field is bound to the timed-recordings model; the
// window's own handlers (add with the focus in the name box, save with its checks, close with its
// question) are the editor object's, which disables the window while a message box is open.
DialogWindow {
    id: window
    objectName: "ScheduledEventsView"
    // The editor object; its model is the timed-recordings module.
    property var viewModel: null
    property bool dialogResult: false
    // Set once "Close" (or the program's end) has let the window go.
    property bool closeApproved: false
    readonly property var vm: viewModel ? viewModel.model : null

    title: "Timed Recordings"
    width: 820
    // Into the title bar, without caption buttons: "Close" lets the window go.
    extendsIntoTitleBar: true
    // The editor's designed height, which its lists and fields fill.
    contentHeight: 630
    // The window's background is taken once, as the window is built; the controls follow the theme.
    Component.onCompleted: color = Theme.ref(Styles.StyleSheet.windowBackground([])) ?? color
    palette.window: color
    palette.windowText: Theme.textColor
    palette.base: Theme.ref("TextControlBackground") ?? "black"
    palette.text: Theme.textColor
    palette.button: Theme.ref("Color/Button.Background") ?? "black"
    palette.buttonText: Theme.textColor
    palette.highlight: Theme.ref("Brush/Accent") ?? "blue"
    palette.highlightedText: "#FFFFFFFF"

    // The title bar's close button takes the path of "Close", with its question about unsaved edits.
    // When the program ends (its main window has gone) the window goes without a question: a
    // refused close would cancel the program's quit.
    onClosing: function(close) {
        if (!closeApproved && viewModel && transientParent && transientParent.visible) {
            close.accepted = false
            viewModel.CloseClick()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !(window.viewModel && window.viewModel.Busy)
        // Escape from any field that does not take it itself is "Close", with its question.
        Keys.onEscapePressed: event => {
            event.accepted = true
            window.viewModel ? window.viewModel.CloseClick() : window.close()
        }

        Item {
            objectName: "itemsPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridLayout {
                anchors.fill: parent
                anchors.margins: 15
                columns: 3
                rowSpacing: 6
                columnSpacing: 0

                // Header: the title, and the Override switch on the right.
                RowLayout {
                    Layout.columnSpan: 3
                    Layout.preferredWidth: 770
                    Label {
                        text: "Timed Recordings"
                        font.pixelSize: 18
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Label {
                        text: "Override"
                        Layout.rightMargin: 10
                    }
                    Switch {
                        objectName: "OverrideSwitch"
                        Layout.rightMargin: 10
                        checked: window.vm ? window.vm.Override : false
                        onToggled: if (window.vm) window.vm.Override = checked
                        ToolTip.visible: hovered
                        ToolTip.text: "Timed Recordings override user activity"
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                    Layout.preferredWidth: 175
                    ListBox {
                        objectName: "EventListBox"
                        Layout.preferredWidth: 175
                        Layout.preferredHeight: 420
                        ListView {
                            id: list
                            objectName: "listBoxControl"
                            anchors.fill: parent
                            clip: true
                            // More rows than fit: the bar says so, and scrolls them.
                            ScrollBar.vertical: ScrollBar { objectName: "ListBoxScrollBar" }
                            model: window.vm ? window.vm.Events : []
                            currentIndex: window.vm ? window.vm.SelectedEventIndex : -1
                            onModelChanged: currentIndex = Qt.binding(() => window.vm ? window.vm.SelectedEventIndex : -1)
                            delegate: ItemDelegate {
                                required property string modelData
                                required property int index
                                objectName: "EventRow" + index
                                width: list.width
                                text: modelData
                                highlighted: window.vm ? index === window.vm.SelectedEventIndex : false
                                onClicked: window.vm.SelectedEventIndex = index
                                // The style's own highlight is light, under a light text.
                                background: Rectangle {
                                    color: parent.highlighted ? (Theme.ref("Brush/Accent") ?? "transparent")
                                         : parent.hovered ? (Theme.ref("SystemListLowColor") ?? "transparent") : "transparent"
                                }
                            }
                        }
                    }
                    RowLayout {
                        Layout.leftMargin: 50
                        spacing: Theme.toolBarButtonSpacing
                        ToolBarButton {
                            objectName: "AddEventButton"
                            iconKey: "fa-thin fa-plus"
                            iconSize: 18
                            iconColor: "#FFD3D3D3"
                            toolTipText: "Add Event"
                            onClicked: {
                                if (!window.vm)
                                    return
                                window.vm.AddEvent()
                                // After the fields have shown the new event.
                                Qt.callLater(function() { titleBox.forceActiveFocus() })
                            }
                        }
                        ToolBarButton {
                            objectName: "DeleteEventButton"
                            iconKey: "fa-thin fa-minus"
                            iconSize: 18
                            iconColor: "#FFD3D3D3"
                            toolTipText: "Delete Event"
                            enabled: window.vm ? window.vm.EventSelected : false
                            onClicked: window.vm.DeleteEvent()
                        }
                    }
                }

                ScrollView {
                    Layout.columnSpan: 2
                    Layout.preferredWidth: 620
                    Layout.preferredHeight: 460
                    Layout.alignment: Qt.AlignTop
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded
                    contentWidth: availableWidth
                    contentHeight: fields.implicitHeight + 10
                    clip: true

                    RowLayout {
                        id: fields
                        objectName: "EventFields"
                        visible: window.vm ? window.vm.EventSelected : false
                        x: 20
                        width: 580
                        spacing: 0

                        ColumnLayout {
                            Layout.preferredWidth: 280
                            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                            spacing: 0
                            Caption { text: "Name"; Layout.topMargin: 10 }
                            TextField {
                                id: titleBox
                                objectName: "TitleTextBox"
                                Layout.fillWidth: true
                                horizontalAlignment: TextInput.AlignHCenter
                                placeholderText: "Enter an event name"
                                text: window.vm ? window.vm.TitleField : ""
                                onTextEdited: if (window.vm) window.vm.TitleField = text
                            }
                            Caption { text: "Start Date" }
                            DatePicker {
                                objectName: "DateEventStart"
                                Layout.fillWidth: true
                                date: window.vm ? window.vm.EventStartDate : ""
                                onDateModified: function(date) { window.vm.EventStartDate = date }
                            }
                            Caption { text: "Start Time" }
                            TimePicker {
                                objectName: "TimeEventStart"
                                Layout.fillWidth: true
                                time: window.vm ? window.vm.EventStartTime : 0
                                onTimeModified: function(time) { window.vm.EventStartTime = time }
                            }
                            Caption { text: "Duration" }
                            RowLayout {
                                NumberBox {
                                    objectName: "EventDuration"
                                    Layout.preferredWidth: 150
                                    horizontalAlignment: TextInput.AlignHCenter
                                    wholeNumbers: true
                                    showSteppers: false
                                    minimum: 1
                                    maximum: 9999
                                    increment: 1
                                    value: window.vm && window.vm.EventDuration !== undefined ? window.vm.EventDuration : 0
                                    onValueModified: function(value) { window.vm.EventDuration = value }
                                }
                                Label { text: "Minutes"; Layout.margins: 10 }
                            }
                            Caption { text: "Recording Type" }
                            ComboBox {
                                objectName: "RecordingTypeBox"
                                Layout.fillWidth: true
                                Layout.bottomMargin: 5
                                model: ["Audio", "IQ"]
                                currentIndex: window.vm ? window.vm.StartEventTypeIndex : 0
                                onActivated: function(index) { window.vm.StartEventTypeIndex = index }
                            }
                            Caption { text: "End Operation" }
                            ComboBox {
                                objectName: "EndOperationBox"
                                Layout.fillWidth: true
                                Layout.bottomMargin: 5
                                model: ["Stop Recording", "Close Application"]
                                currentIndex: window.vm ? window.vm.EndEventTypeIndex : 0
                                onActivated: function(index) { window.vm.EndEventTypeIndex = index }
                            }
                        }
                        ColumnLayout {
                            Layout.leftMargin: 20
                            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                            spacing: 0
                            Caption { text: "Profile"; Layout.leftMargin: 30; Layout.topMargin: 10 }
                            ComboBox {
                                objectName: "ProfileBox"
                                Layout.preferredWidth: 200
                                Layout.bottomMargin: 5
                                model: window.vm ? window.vm.ProfilesList : []
                                currentIndex: window.vm ? window.vm.SelectedProfileIndex : 0
                                onActivated: function(index) { window.vm.SelectedProfileIndex = index }
                            }
                            Label {
                                objectName: "ProfileSummaryLabel"
                                Layout.preferredWidth: 240
                                Layout.minimumHeight: 200
                                wrapMode: Text.WordWrap
                                verticalAlignment: Text.AlignTop
                                text: window.vm ? window.vm.ProfileSummary : ""
                            }
                        }
                    }
                }
            }
        }

        DialogButtonsPanel {
            objectName: "ControlButtonsPanel"
            DialogControlButton {
                objectName: "SaveButton"
                text: "Save Changes"
                Layout.rightMargin: 40
                enabled: window.vm ? window.vm.Modified : false
                // The style draws a disabled button as an enabled one; dimmed, it no longer looks usable.
                opacity: enabled ? 1 : 0.45
                onClicked: window.viewModel.SaveButton()
            }
            DialogControlButton {
                objectName: "CloseButton"
                text: "Close"
                onClicked: window.viewModel ? window.viewModel.CloseClick() : window.close()
            }
        }
    }

    component Caption: Label {
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.bottomMargin: 10
        Layout.topMargin: 15
    }
}
