import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.Recording

// The Recording pane: a tool bar (record/stop, the settings pop-up) over two boxes, the level
// meters and the recording's facts. Everything is bound to the model; the view keeps no state.
Item {
    id: view
    property RecordingViewModel viewModel: null
    readonly property RecordingViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool recording: vm !== null && vm.IsRecording

    Rectangle {
        objectName: "RecordingWorkingPanel"
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        ScrollView {
            id: scroller
            anchors.fill: parent
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth
            contentHeight: main.y + main.implicitHeight + 10
            clip: true

            Item {
                width: scroller.availableWidth
                height: Math.max(main.y + main.implicitHeight + 10, scroller.availableHeight)

                Rectangle {
                    id: toolBar
                    objectName: "RecordingToolBar"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: tools.implicitHeight + 2 * Theme.toolBarInset
                    color: (Theme.ref("Brush/ToolBar.Background") ?? "transparent")

                    RowLayout {
                        id: tools
                        x: Theme.toolBarInset
                        y: Theme.toolBarInset
                        spacing: Theme.toolBarButtonSpacing

                        ToolBarButton {
                            id: recordButton
                            objectName: "RecordingStartStopButton"
                            toolTipText: "Start/Stop Recording"
                            enabled: view.started
                            onClicked: if (view.vm !== null) view.vm.ToggleRecording()
                            contentItem: Item {
                                implicitWidth: 18
                                implicitHeight: 18
                                Icon {
                                    objectName: "RecordingCircleIcon"
                                    anchors.centerIn: parent
                                    key: "fa-solid fa-circle"
                                    size: 18
                                    color: "#ff0000"
                                    visible: !view.recording
                                }
                                Icon {
                                    objectName: "RecordingStopIcon"
                                    anchors.centerIn: parent
                                    key: "fa-solid fa-stop"
                                    size: 18
                                    color: Theme.iconColor
                                    visible: view.recording
                                }
                            }
                        }
                        ToolBarSeparator {}
                        ToolBarToggleButton {
                            id: settingsButton
                            objectName: "RecordingSettingsButton"
                            iconKey: "fa-light fa-gears"
                            toolTipText: "Recording Settings"
                            enabled: view.started

                            SettingsPopup {
                                id: popup
                                // The pane's pop-ups open left-aligned under their toggle.
                                x: 0
                                objectName: "RecordingPopup"
                                borderName: "RecordingSettingsPopupBorder"
                                toggle: settingsButton

                                GridLayout {
                                    columns: 2
                                    columnSpacing: 0
                                    rowSpacing: 0
                                    PopupText { text: "Type" }
                                    BoundComboBox {
                                        objectName: "RecordingTypeList"
                                        Layout.preferredWidth: 200
                                        Layout.bottomMargin: 5
                                        source: view.vm
                                        member: "SelectedTypeIndex"
                                        model: view.vm !== null ? view.vm.RecordingTypes : []
                                        enabled: !view.recording
                                        visible: popup.opened
                                    }
                                    PopupText { text: "Source" }
                                    BoundComboBox {
                                        objectName: "RecordingSourceList"
                                        Layout.preferredWidth: 200
                                        Layout.bottomMargin: 5
                                        source: view.vm
                                        member: "SelectedSourceIndex"
                                        model: view.vm !== null ? view.vm.ActiveSources : []
                                        enabled: !view.recording
                                        visible: popup.opened
                                    }
                                    PopupText { text: "Pre-roll Audio" }
                                    BoundSwitch {
                                        objectName: "RecordingPrerollSwitch"
                                        Layout.preferredWidth: 200
                                        source: view.vm
                                        member: "UseAudioPreroll"
                                        enabled: view.started
                                    }
                                    PopupText { text: "Use Squelch" }
                                    BoundSwitch {
                                        objectName: "RecordingSquelchSwitch"
                                        Layout.preferredWidth: 200
                                        source: view.vm
                                        member: "UseSquelchEnabled"
                                        enabled: view.started && view.vm !== null && view.vm.UseSquelchAvailable
                                    }
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    id: main
                    objectName: "RecordingMainGrid"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 60
                    spacing: 0

                    Rectangle {
                        objectName: "RecordingLevelBox"
                        Layout.fillWidth: true
                        Layout.margins: 5
                        implicitHeight: meters.implicitHeight + 20
                        color: "#ff333333"
                        radius: 6
                        clip: true

                        ColumnLayout {
                            id: meters
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 0
                            LevelBar {
                                objectName: "RecordingLeftLevel"
                                value: view.vm !== null ? view.vm.LeftPeak : -100
                            }
                            LevelBar {
                                objectName: "RecordingRightLevel"
                                value: view.vm !== null ? view.vm.RightPeak : -100
                            }
                        }
                    }

                    Rectangle {
                        objectName: "RecordingFactsBox"
                        Layout.fillWidth: true
                        Layout.margins: 5
                        implicitHeight: facts.implicitHeight + 20
                        color: "#ff333333"
                        radius: 6
                        clip: true

                        GridLayout {
                            id: facts
                            anchors.fill: parent
                            anchors.margins: 10
                            columns: 2
                            rowSpacing: 0
                            columnSpacing: 0

                            FactLabel { text: "Source" }
                            FactValue {
                                objectName: "RecordingSourceText"
                                text: view.vm !== null ? view.vm.SelectedSourceName : ""
                            }
                            FactLabel { text: "Type" }
                            FactValue {
                                objectName: "RecordingTypeText"
                                text: view.vm !== null ? view.vm.RecordingTypeName : ""
                            }
                            FactLabel { text: "Folder" }
                            FactValue {
                                objectName: "RecordingFolderText"
                                text: view.vm !== null ? view.vm.PathName : ""
                                ToolTip.visible: folderHover.hovered && text.length > 0
                                ToolTip.text: text
                                HoverHandler { id: folderHover }
                            }
                            FactLabel { text: "File" }
                            FactValue {
                                objectName: "RecordingFileText"
                                text: view.vm !== null ? view.vm.OutputFileName : ""
                                ToolTip.visible: fileHover.hovered && text.length > 0
                                ToolTip.text: text
                                HoverHandler { id: fileHover }
                            }
                            FactLabel { text: "Duration" }
                            FactValue {
                                objectName: "RecordingDurationText"
                                text: view.vm !== null ? view.vm.Duration : ""
                            }
                            FactLabel { text: "Size" }
                            FactValue {
                                objectName: "RecordingSizeText"
                                text: view.vm !== null ? view.vm.OutputSize : ""
                            }
                            FactLabel { text: "Pre-roll Level" }
                            FactValue {
                                objectName: "RecordingPrerollText"
                                text: view.vm !== null ? view.vm.PrerollFillLevel : ""
                            }
                            // Shown while blocks were lost, so a file with gaps does not pass
                            // for a whole one.
                            FactLabel {
                                objectName: "RecordingOverflowsLabel"
                                text: "Overflows"
                                visible: overflows.visible
                            }
                            FactValue {
                                id: overflows
                                objectName: "RecordingOverflowsText"
                                text: view.vm !== null ? String(view.vm.Overflows) : "0" // qmllint disable type
                                visible: view.vm !== null && view.vm.Overflows > 0 // qmllint disable type
                            }
                        }
                    }
                }
            }
        }
    }

    component PopupText: Label {
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        color: Theme.textColor
    }
    // Label and value share a row one to two.
    component FactLabel: Label {
        Layout.preferredWidth: Math.max(implicitWidth + 10, facts.width / 3)
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        elide: Text.ElideRight
        color: Theme.textColor
    }
    component FactValue: Label {
        Layout.preferredWidth: facts.width * 2 / 3
        Layout.minimumWidth: 0
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        elide: Text.ElideRight
        color: Theme.textColor
    }
    // Levels in dB from -70 to 0; below -70 (minus infinity too) the bar is empty.
    component LevelBar: ProgressBar {
        id: bar
        Layout.fillWidth: true
        Layout.bottomMargin: 5
        implicitHeight: 20
        from: -70
        to: 0
        background: Rectangle {
            implicitHeight: 20
            color: "#ff1e1e1e"
            radius: 2
        }
        contentItem: Item {
            implicitHeight: 20
            Rectangle {
                objectName: "LevelFill"
                width: bar.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: (Theme.ref("Brush/Accent") ?? "transparent")
            }
        }
    }
}
