import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.Diversity

// The diversity pane: a tool bar whose settings pop-up holds the two step lists, over the polar
// pad and a card with the two values and their locks. While diversity is off, unsupported or the
// device stopped, a veil covers everything (tool bar included) with a message on why.
DiversityViewBase {
    id: view
    readonly property DiversityViewModel vm: viewModel as DiversityViewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool supported: vm !== null && vm.SupportsDiversity
    readonly property bool enabledAndStarted: vm !== null && vm.DiversityEnabledAndStarted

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
                    objectName: "DiversityWorkingPanel"
                    anchors.fill: parent
                    implicitHeight: editing.anchors.topMargin + editing.implicitHeight + editing.anchors.bottomMargin
                    color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

                    Rectangle {
                        id: toolBar
                        objectName: "DiversityToolBar"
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
                                id: settingsButton
                                objectName: "DiversitySettingsButton"
                                iconKey: "fa-light fa-sliders"
                                iconSize: 18
                                toolTipText: "Diversity Settings"
                                focusPolicy: Qt.NoFocus
                                enabled: view.started

                                // Left edges aligned: the pop-up opens down and to the right.
                                SettingsPopup {
                                    id: popup
                                    objectName: "DiversityPopup"
                                    borderName: "DiversitySettingsPopupBorder"
                                    toggle: settingsButton
                                    x: 0

                                    GridLayout {
                                        columns: 2
                                        columnSpacing: 0
                                        Label {
                                            Layout.preferredWidth: 120
                                            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                            text: "Amplitude Step"
                                            color: Theme.textColor
                                        }
                                        BoundComboBox {
                                            objectName: "DiversityAmplitudeStepList"
                                            Layout.preferredWidth: 200
                                            Layout.bottomMargin: 5
                                            visible: popup.opened
                                            model: view.vm !== null ? view.vm.DiversityStepSizes : []
                                            source: view.vm
                                            member: "DiversityAmplitudeStepSizeIndex"
                                        }
                                        Label {
                                            Layout.preferredWidth: 120
                                            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                            text: "Phase Step"
                                            color: Theme.textColor
                                        }
                                        BoundComboBox {
                                            objectName: "DiversityPhaseStepList"
                                            Layout.preferredWidth: 200
                                            Layout.bottomMargin: 5
                                            Layout.alignment: Qt.AlignVCenter
                                            visible: popup.opened
                                            model: view.vm !== null ? view.vm.DiversityStepSizes : []
                                            source: view.vm
                                            member: "DiversityPhaseStepSizeIndex"
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        id: editing
                        objectName: "DiversityGrid"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.topMargin: 50
                        anchors.rightMargin: 10
                        anchors.bottomMargin: 10
                        spacing: 0
                        visible: view.vm !== null && view.vm.DiversityEnabled

                        Diversity {
                            id: pad
                            objectName: "Diversity"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 120
                            Layout.leftMargin: 10
                            Layout.topMargin: 5
                            Layout.rightMargin: 5
                            Layout.bottomMargin: 5
                            diversityAmplitude: view.vm !== null ? view.vm.DiversityAmplitude : 0
                            diversityPhase: view.vm !== null ? view.vm.DiversityPhase : 0
                            diversityLockAmplitude: view.vm !== null && view.vm.DiversityLockAmplitude
                            diversityLockPhase: view.vm !== null && view.vm.DiversityLockPhase
                            diversityAmplitudeStep: view.vm !== null ? view.vm.DiversityAmplitudeStep : 0
                            diversityPhaseStep: view.vm !== null ? view.vm.DiversityPhaseStep : 0
                        }

                        Rectangle {
                            id: card
                            objectName: "DiversityValueCard"
                            Layout.fillWidth: true
                            Layout.topMargin: 5
                            Layout.rightMargin: 5
                            Layout.bottomMargin: 10
                            implicitWidth: values.implicitWidth + 10
                            implicitHeight: values.implicitHeight + 10
                            color: "#ff333333"
                            radius: 6

                            GridLayout {
                                id: values
                                anchors.fill: parent
                                anchors.margins: 5
                                // A narrow pane stacks the values and their locks.
                                columns: width < 460 ? 1 : 2
                                columnSpacing: 10

                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                    Label {
                                        Layout.preferredWidth: 100
                                        text: "Amplitude"
                                        color: Theme.textColor
                                    }
                                    NumberBox {
                                        objectName: "DiversityAmplitudeBox"
                                        Layout.preferredWidth: 150
                                        Layout.bottomMargin: 5
                                        value: view.vm !== null ? view.vm.DiversityAmplitude : 0
                                        increment: view.vm !== null ? view.vm.DiversityAmplitudeStep : 1
                                        enabled: view.vm !== null && !view.vm.DiversityLockAmplitude
                                        onValueModified: v => { if (view.vm !== null) view.vm.DiversityAmplitude = v }
                                    }
                                }
                                RowLayout {
                                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                                    Label {
                                        text: "Amplitude Lock"
                                        color: Theme.textColor
                                    }
                                    BoundSwitch {
                                        objectName: "DiversityLockAmplitudeSwitch"
                                        Layout.bottomMargin: 5
                                        source: view.vm
                                        member: "DiversityLockAmplitude"
                                    }
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                                    Label {
                                        Layout.preferredWidth: 100
                                        text: "Phase"
                                        color: Theme.textColor
                                    }
                                    NumberBox {
                                        objectName: "DiversityPhaseBox"
                                        Layout.preferredWidth: 150
                                        value: view.vm !== null ? view.vm.DiversityPhase : 0
                                        increment: view.vm !== null ? view.vm.DiversityPhaseStep : 1
                                        enabled: view.vm !== null && !view.vm.DiversityLockPhase
                                        onValueModified: v => { if (view.vm !== null) view.vm.DiversityPhase = v }
                                    }
                                }
                                RowLayout {
                                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                                    Label {
                                        text: "Phase Lock"
                                        color: Theme.textColor
                                    }
                                    BoundSwitch {
                                        objectName: "DiversityLockPhaseSwitch"
                                        Layout.bottomMargin: 5
                                        source: view.vm
                                        member: "DiversityLockPhase"
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "DiversityVeil"
                    anchors.fill: parent
                    color: "#ff111111"
                    opacity: 0.8
                    visible: !view.enabledAndStarted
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
                    objectName: "DiversityMessagePanel"
                    anchors.fill: parent
                    visible: !view.enabledAndStarted
                    Label {
                        objectName: "DiversityNotEnabledMessage"
                        anchors.centerIn: parent
                        visible: view.supported && view.started
                        text: "Diversity is not enabled"
                        color: Theme.textColor
                    }
                    Label {
                        objectName: "DiversityNotSupportedMessage"
                        anchors.centerIn: parent
                        visible: !view.supported && view.started
                        text: "Diversity is not supported by current source"
                        color: Theme.textColor
                    }
                }
            }
        }
    }
}
