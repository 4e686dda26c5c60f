import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.IqPlayback

// The IQ playback pane: a tool bar (repeat, another file, the settings pop-up) over two boxes, the
// progress bar with its clocks and the recording's name and start. A started source that cannot
// play files gets a veil with a message over everything, tool bar included.
IqPlaybackViewBase {
    id: view
    readonly property IqPlaybackViewModel vm: viewModel as IqPlaybackViewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool showFileControls: vm !== null && vm.ShowFileControls
    readonly property bool veiled: !showFileControls && started

    Rectangle {
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        ScrollView {
            id: scroller
            anchors.fill: parent
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth
            contentHeight: working.implicitHeight
            clip: true

            Item {
                width: scroller.availableWidth
                height: Math.max(working.implicitHeight, scroller.availableHeight)

                Rectangle {
                    id: working
                    objectName: "PlaybackWorkingPanel"
                    anchors.fill: parent
                    implicitHeight: playback.visible ? playback.y + playback.implicitHeight + 10 : toolBar.height
                    color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

                    Rectangle {
                        id: toolBar
                        objectName: "PlaybackToolBar"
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

                            ToolBarToggleButton {
                                id: repeatButton
                                objectName: "IQFileRepeatButton"
                                iconKey: "fa-thin fa-repeat"
                                toolTipText: "Repeat"
                                source: view.vm
                                member: "RepeatEnabled"
                                // Set beforehand while stopped; while a device runs, only one
                                // that plays a recording repeats.
                                enabled: view.vm !== null && (!view.started || view.vm.SupportsStreamSeeking)
                            }
                            ToolBarSeparator {}
                            ToolBarButton {
                                id: pickerButton
                                objectName: "IQFilePicker"
                                iconKey: "fa-regular fa-file"
                                toolTipText: "Select IQ File"
                                enabled: view.started
                                onClicked: if (view.vm !== null) view.vm.SelectIqFile()
                            }
                            ToolBarSeparator {}
                            ToolBarToggleButton {
                                id: settingsButton
                                objectName: "PlaybackSettingsButton"
                                iconKey: "fa-light fa-gears"
                                toolTipText: "IQ Playback Settings"
                                enabled: view.started

                                SettingsPopup {
                                    id: popup
                                    // The pane's pop-ups open left-aligned under their toggle.
                                    x: 0
                                    objectName: "PlaybackPopup"
                                    borderName: "PlaybackSettingsPopupBorder"
                                    toggle: settingsButton

                                    GridLayout {
                                        columns: 2
                                        columnSpacing: 0
                                        Label {
                                            Layout.preferredWidth: 200
                                            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                            text: "Use Recorded Start Time"
                                            color: Theme.textColor
                                        }
                                        BoundSwitch {
                                            objectName: "UseRecordedStartTimeSwitch"
                                            Layout.preferredWidth: 100
                                            source: view.vm
                                            member: "UseRecordedStartTime"
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        id: playback
                        objectName: "PlaybackGrid"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.topMargin: 60
                        spacing: 0
                        visible: view.showFileControls

                        Rectangle {
                            objectName: "ProgressBox"
                            Layout.fillWidth: true
                            Layout.margins: 5
                            implicitHeight: progressGrid.implicitHeight + 20
                            color: "#ff333333"
                            radius: 6

                            Item {
                                id: progressGrid
                                anchors.fill: parent
                                anchors.leftMargin: 5
                                anchors.rightMargin: 5
                                anchors.bottomMargin: 20
                                implicitHeight: 15 + 50 - 20 + clocks.implicitHeight

                                IqFileProgress {
                                    id: progress
                                    objectName: "IqFileProgress"
                                    x: 5
                                    y: 15
                                    width: parent.width - 10
                                    height: 50
                                    totalTimeSeconds: view.vm !== null ? view.vm.TotalTimeSeconds : 0 // qmllint disable type
                                    currentTimeSeconds: view.vm !== null ? view.vm.CurrentTimeSeconds : 0 // qmllint disable type
                                    Component.onCompleted: fillColor = Theme.ref("Brush/Accent") ?? fillColor
                                    onPositionPicked: seconds => view.onPositionPicked(seconds)
                                }
                                RowLayout {
                                    id: clocks
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    y: progress.y + progress.height - 20
                                    Label {
                                        objectName: "CurrentTimeText"
                                        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                                        text: view.vm !== null ? view.vm.CurrentTime : ""
                                        color: Theme.textColor
                                    }
                                    Item { Layout.fillWidth: true }
                                    Label {
                                        objectName: "TotalTimeText"
                                        Layout.alignment: Qt.AlignRight | Qt.AlignTop
                                        text: view.vm !== null ? view.vm.TotalTime : ""
                                        color: Theme.textColor
                                    }
                                }
                            }
                        }

                        Rectangle {
                            objectName: "DetailsBox"
                            Layout.fillWidth: true
                            Layout.margins: 5
                            implicitHeight: details.implicitHeight + 30
                            color: "#ff333333"
                            radius: 6

                            GridLayout {
                                id: details
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.topMargin: 10
                                anchors.rightMargin: 10
                                anchors.bottomMargin: 20
                                columns: 2
                                rowSpacing: 0
                                columnSpacing: 0

                                DetailLabel { text: "File" }
                                DetailValue {
                                    id: fileText
                                    objectName: "FileText"
                                    text: view.vm !== null ? view.vm.IQFilename : ""
                                    ToolTip.visible: fileHover.hovered && text.length > 0
                                    ToolTip.text: text
                                    HoverHandler { id: fileHover }
                                }
                                DetailLabel { text: "Start Date" }
                                DetailValue {
                                    objectName: "StartDateText"
                                    text: view.vm !== null ? view.vm.IQStartDate : ""
                                }
                                DetailLabel { text: "Start Time" }
                                DetailValue {
                                    objectName: "StartTimeText"
                                    text: view.vm !== null ? view.vm.IQStartTime : ""
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "PlaybackVeil"
                    anchors.fill: parent
                    color: "#ff111111"
                    opacity: 0.8
                    visible: view.veiled
                    // Takes the pointer over the whole pane, tool bar included.
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.AllButtons
                        hoverEnabled: true
                        preventStealing: true
                        onWheel: wheel => wheel.accepted = true
                    }
                }
                Item {
                    anchors.fill: parent
                    visible: view.veiled
                    Label {
                        objectName: "PlaybackMessage"
                        anchors.fill: parent
                        anchors.margins: 10
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        text: "Playback controls are not supported by current source"
                        color: Theme.textColor
                    }
                }
            }
        }
    }

    component DetailLabel: Label {
        Layout.preferredWidth: 1
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Layout.topMargin: 10
        color: Theme.textColor
    }
    component DetailValue: Label {
        Layout.preferredWidth: 2
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
        Layout.topMargin: 10
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: Theme.textColor
    }
}
