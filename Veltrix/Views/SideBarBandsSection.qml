import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix

// Side-bar section "Bands/KeyPad": the band selector and the frequency keypad on two tabs, the
// tab strip below them. An additional-receiver pane has only the keypad, selected from the start.
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool main: vm !== null && vm.IsMainReceiver
    property alias bandsTab: bandsTab
    property alias keypadTab: keypadTab
    property alias tabBar: tabBar

    objectName: "BandsExpander"
    title: "Bands/KeyPad"
    source: vm
    member: "BandsExpanderOpen"

    // The keypad's lowest keys (".", "0", "Enter", "kHz", "MHz", "Clear") lie below a short
    // window's fold: choosing the tab scrolls the side bar so the whole section shows, and where
    // the side bar is shorter than the section, its keys down to the tabs (the read-out's top is
    // the part left above).
    function revealWhole() {
        var flick = section.parent
        while (flick && !(flick.contentY !== undefined && flick.contentHeight !== undefined))
            flick = flick.parent
        if (!flick || !flick.contentItem)
            return
        var top = section.mapToItem(flick.contentItem, 0, 0).y
        var bottom = top + section.height
        var y = flick.contentY
        if (top < y)
            y = top
        if (bottom > y + flick.height)
            y = bottom - flick.height
        flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        height: 410
        spacing: 0

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabBar.currentIndex
            Loader {
                id: bandsTab
                objectName: "bandsTab"
                // Kept for the view: it finds its view model through the pane's.
                property QtObject paneViewModel: section.vm
                // As wide as the section (the stack sizes the loader, the loader its view): a
                // fixed width cut the right column of band buttons off.
                sourceComponent: BandControlView {
                    paneViewModel: bandsTab.paneViewModel
                }
            }
            Loader {
                id: keypadTab
                objectName: "keypadTab"
                property QtObject paneViewModel: section.vm
                sourceComponent: FrequencyView {
                    paneViewModel: keypadTab.paneViewModel
                }
            }
        }
        TabBar {
            id: tabBar
            objectName: "BandsKeyPadTabs"
            Layout.fillWidth: true
            position: TabBar.Footer
            // On an additional-receiver pane the keypad is the one tab, and selected.
            currentIndex: section.main ? 0 : 1
            onCurrentIndexChanged: if (currentIndex === 1 && section.visible) Qt.callLater(section.revealWhole)
            TabButton {
                objectName: "BandsTabButton"
                text: "Bands"
                visible: section.main
                width: visible ? implicitWidth : 0
            }
            TabButton {
                objectName: "KeyPadTabButton"
                text: "KeyPad"
            }
        }
    }
}
