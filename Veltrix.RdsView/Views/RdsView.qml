import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.RdsView

// The RDS pane: the symbol constellation over PI, PS, programme type and the two radio-text lines.
// While the selected source is stopped, has its decoder off or is not on wide FM, a dimming layer
// covers everything and, for a running source, says why. Texts come from a broadcast: they are
// shown as plain text on one line each, so no markup or control character reaches the layout.
RdsViewBase {
    id: view
    objectName: "RdsView"
    readonly property RdsViewModel vm: viewModel as RdsViewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool decoderOn: vm !== null && vm.RdsDecoderEnable
    readonly property bool available: vm !== null && vm.RdsAvailable
    readonly property bool showing: started && decoderOn && available

    component ValueText: Text {
        Layout.fillWidth: true
        Layout.preferredWidth: 2
        color: Theme.textColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSize
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    component LabelText: Text {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        color: Theme.textColor
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSize
    }
    component RadioTextLine: Rectangle {
        property alias text: line.text
        property alias textObjectName: line.objectName
        property alias textVisible: line.visible
        Layout.fillWidth: true
        Layout.topMargin: 5
        Layout.bottomMargin: 5
        implicitHeight: line.implicitHeight + 10
        color: "black"
        Text {
            id: line
            anchors.fill: parent
            anchors.margins: 5
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
        }
    }

    Rectangle {
        objectName: "RdsPanel"
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        ScrollView {
            id: scroller
            anchors.fill: parent
            contentWidth: availableWidth
            contentHeight: content.implicitHeight
            clip: true

            Item {
                id: content
                width: scroller.availableWidth
                implicitHeight: column.implicitHeight + 10
                height: Math.max(implicitHeight, scroller.availableHeight)

                ColumnLayout {
                    id: column
                    x: 15
                    y: 15
                    width: parent.width - 30
                    spacing: 0

                    Rectangle {
                        objectName: "RdsConstellationBox"
                        Layout.fillWidth: true
                        Layout.margins: 5
                        implicitHeight: constellation.implicitHeight + 10
                        color: "#333333"
                        radius: 6
                        clip: true
                        Constellation {
                            id: constellation
                            objectName: "RdsConstellation"
                            x: 5
                            y: 5
                            width: parent.width - 10
                            height: implicitHeight
                        }
                    }

                    Rectangle {
                        objectName: "RdsTextBox"
                        Layout.fillWidth: true
                        Layout.margins: 5
                        implicitHeight: texts.implicitHeight + 20
                        color: "#333333"
                        radius: 6
                        clip: true

                        ColumnLayout {
                            id: texts
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 2
                            RowLayout {
                                LabelText { text: "PI" }
                                ValueText { objectName: "RdsPiText"; visible: view.showing; text: view.vm ? view.vm.PiCode : "" }
                            }
                            RowLayout {
                                LabelText { text: "PS" }
                                ValueText { objectName: "RdsPsText"; visible: view.showing; text: view.vm ? view.vm.PsText : "" }
                            }
                            RowLayout {
                                LabelText { text: "PTY" }
                                ValueText { objectName: "RdsPtyText"; visible: view.showing; text: view.vm ? view.vm.ProgramTypeText : "" }
                            }
                            Item { implicitHeight: 4 }
                            RadioTextLine {
                                objectName: "RdsRadioTextABox"
                                textObjectName: "RdsRadioTextA"
                                textVisible: view.showing
                                text: view.vm ? view.vm.RadioTextA : ""
                            }
                            RadioTextLine {
                                objectName: "RdsRadioTextBBox"
                                textObjectName: "RdsRadioTextB"
                                textVisible: view.showing
                                text: view.vm ? view.vm.RadioTextB : ""
                            }
                            Item { implicitHeight: 4 }
                        }
                    }
                }

                Rectangle {
                    objectName: "RdsDimming"
                    anchors.fill: parent
                    color: "#111111"
                    opacity: 0.8
                    visible: !view.showing
                }
                Item {
                    anchors.fill: parent
                    visible: !view.decoderOn && view.started
                    Text {
                        objectName: "RdsDecoderDisabledText"
                        anchors.centerIn: parent
                        text: "RDS decoder is disabled"
                        color: Theme.textColor
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSize
                    }
                }
                Item {
                    anchors.fill: parent
                    visible: view.decoderOn && !view.available && view.started
                    Text {
                        objectName: "RdsUnavailableText"
                        anchors.centerIn: parent
                        text: "RDS is unavailable"
                        color: Theme.textColor
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSize
                    }
                }
            }
        }
    }
}
