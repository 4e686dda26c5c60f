import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.AudioAgcProfiles

// The AGC pane: three cards (Fast, Medium, Slow) of attack, hold and release, each a snapping
// slider and its value. While the main receiver is stopped a veil over the cards takes the
// pointer, so nothing can be dragged.
Item {
    id: view
    property AudioAgcProfilesViewModel viewModel: null
    readonly property AudioAgcProfilesViewModel vm: viewModel

    ScrollView {
        id: scroller
        objectName: "AgcScrollViewer"
        anchors.fill: parent
        contentWidth: Math.max(availableWidth, frame.implicitWidth)
        contentHeight: frame.implicitHeight
        clip: true

        Item {
            width: scroller.contentWidth
            height: frame.implicitHeight
            implicitHeight: frame.implicitHeight

            Rectangle {
                id: frame
                objectName: "AgcCards"
                width: parent.width
                implicitWidth: 300
                implicitHeight: cards.implicitHeight
                color: "#ff111111"

                ColumnLayout {
                    id: cards
                    width: parent.width
                    spacing: -10
                    ProfileCard { profile: "Fast" }
                    ProfileCard { profile: "Medium" }
                    ProfileCard { profile: "Slow" }
                }
            }

            Rectangle {
                objectName: "AgcVeil"
                anchors.fill: frame
                color: "#ff111111"
                opacity: 0.8
                visible: !(view.vm !== null && view.vm.Started)
                // Takes every press meant for the cards below.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    preventStealing: true
                    onWheel: wheel => wheel.accepted = true
                }
            }
        }
    }

    component ProfileCard: Rectangle {
        id: card
        property string profile
        Layout.fillWidth: true
        Layout.margins: 10
        implicitHeight: rows.implicitHeight
        color: "#ff333333"
        radius: 6
        clip: true

        ColumnLayout {
            id: rows
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 10
            anchors.rightMargin: 5
            spacing: 0
            Label {
                objectName: card.profile + "Header"
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 5
                text: card.profile
                color: Theme.textColor
            }
            ProfileRow { profile: card.profile; parameter: "Attack"; from: 1; to: 40; step: 0.1; Layout.topMargin: -10 }
            ProfileRow { profile: card.profile; parameter: "Hold"; from: 0; to: 800; step: 1; Layout.topMargin: -15 }
            ProfileRow { profile: card.profile; parameter: "Release"; from: 400; to: 4000; step: 1; Layout.topMargin: -15 }
        }
    }

    component ProfileRow: RowLayout {
        id: row
        property string profile
        property string parameter
        property real from
        property real to
        property real step
        readonly property string member: profile + parameter
        readonly property real held: view.vm !== null ? Number(view.vm[member]) : 0
        Layout.fillWidth: true
        spacing: 0

        // The dialog text block's size, margin and wrapping, in the label's own column.
        DialogTextBlock {
            objectName: row.member + "Label"
            Layout.fillWidth: false
            Layout.preferredWidth: 80
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            text: row.parameter
        }
        Slider {
            id: slider
            objectName: row.member + "Slider"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            from: row.from
            to: row.to
            stepSize: row.step
            snapMode: Slider.SnapAlways
            value: row.held
            // Written while the user drags; the slider then shows what the profile holds.
            onMoved: {
                if (view.vm === null)
                    return
                view.vm[row.member] = value
                value = Qt.binding(() => row.held)
            }
        }
        Label {
            objectName: row.member + "Text"
            Layout.preferredWidth: 60
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            padding: 10
            text: view.vm !== null ? view.vm.valueText(row.held) : ""
            color: Theme.textColor
        }
    }
}
