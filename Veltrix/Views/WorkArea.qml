import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Shared.Controls
import Veltrix.Themes

// The spectrum over the waterfall with a splitter between them, and the overlay on the spectrum
// (power measurement, frequency digits, badges). A plain column rather than a split view: the
// rows keep their heights when the spectrum or the waterfall hides.
Item {
    id: area
    property var viewModel: null
    readonly property var vm: viewModel

    Rectangle {
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")
    }

    Rectangle {
        id: centerPanel
        objectName: "CenterPanelGrid"
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        readonly property real splitterHeight: 6
        // The row's height while the splitter is dragged; negative otherwise.
        property real draggedHeight: -1
        readonly property real spectrumRowHeight: draggedHeight >= 0 ? draggedHeight
            : PaneConverters.spectrumRowHeight(area.vm ? area.vm.DisplaySpectrumViewHeight : 0,
                                               height, splitterHeight)

        Item {
            id: spectrumRow
            objectName: "SpectrumRow"
            width: parent.width
            height: centerPanel.spectrumRowHeight

            Item {
                id: spectrumHolder
                anchors.fill: parent
                anchors.topMargin: 3
                visible: area.vm ? area.vm.SpectrumIsVisible : true

                Spectrum {
                    id: spectrum
                    objectName: "Spectrum"
                    anchors.fill: parent
                    plotEnableBandFrame: area.vm ? area.vm.DisplayBandFrameEnabled : false
                    plotBandFrameStart: area.vm ? area.vm.DisplayBandFrameStart : 0
                    plotBandFrameEnd: area.vm ? area.vm.DisplayBandFrameEnd : 0
                    plotBandFrameLabel: area.vm ? area.vm.DisplayBandFrameLabel : ""
                    plotSpan: area.vm ? area.vm.VirtualSampleRate : 2000000
                    plotCenterFrequency: area.vm ? area.vm.VirtualCenterFrequency : 0
                    plotFrequency: area.vm ? area.vm.DeviceTunedFrequency : 0
                    plotFilterBandwidth: area.vm ? area.vm.FilterBandwidth : 0
                    plotFilterType: area.vm ? area.vm.FilterType : 0
                    plotStepSize: area.vm ? area.vm.TuningStep : 1000
                    plotStepEnabled: area.vm ? area.vm.TuningStepEnabled : false
                    plotStepSnapEnabled: area.vm ? area.vm.TuningStepSnapEnabled : false
                    plotZoomLevel: area.vm ? area.vm.ViewZoom : 0
                    plotEnableNotchEdit: area.vm && area.vm.NotchEditEnabled === true
                    plotSelectedNotch: area.vm && area.vm.SelectedNotch !== undefined ? area.vm.SelectedNotch : 0
                    plotTopLevel: area.vm ? area.vm.DisplayTopLevel : 0
                    plotBottomLevel: area.vm ? area.vm.DisplayBottomLevel : -120
                    plotAveraging: area.vm ? area.vm.DisplaySpectrumAveraging : 55
                    plotFftSize: area.vm ? area.vm.DisplayFftSize : 0
                    plotEnableSquelchThreshold: area.vm ? area.vm.SquelchEnabledAndStarted : false
                    plotShowStats: area.vm ? area.vm.StatsEnabled : false
                    plotSquelchThreshold: area.vm ? area.vm.SquelchThreshold : -100
                    plotStationIdentifier: area.vm ? area.vm.StationIdentifier : ""
                    plotFillSpectrum: area.vm ? area.vm.FillSpectrum : false
                    plotShowFrequencyTicks: area.vm ? area.vm.FrequencyTicks : false
                    plotPeakDetection: area.vm ? area.vm.PeakDetectionEnable : false
                    plotPeakDetectionThreshold: area.vm ? area.vm.PeakDetectionThreshold : 0
                    plotSpectrumGradientKey: area.vm ? area.vm.SpectrumGradientKey : ""
                    plotDrawStationIdentifier: area.vm ? area.vm.RdsDecoderEnable && area.vm.RdsAvailable
                                                         && area.vm.Started : false
                    // The station name moves off the badges only where it would cover one.
                    plotIdentifierKeepOut: {
                        const b = overlayCanvas.badgesArea
                        if (b.width <= 0 || b.height <= 0)
                            return Qt.rect(0, 0, 0, 0)
                        return Qt.rect(b.x + overlayCanvas.x - spectrumHolder.x - x,
                                       b.y + overlayCanvas.y - spectrumHolder.y - y, b.width, b.height)
                    }
                }
            }

            // Right-to-left while the digits are swapped: the power view and the digits change
            // sides and the badges count from the left; their own contents are never mirrored.
            Item {
                id: overlayCanvas
                objectName: "OverlayCanvas"
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                LayoutMirroring.enabled: area.vm ? area.vm.OverlayCanvasFlowDirection === Qt.RightToLeft : false
                LayoutMirroring.childrenInherit: true

                // Beside the digits while both fit, else below them and the badges' row.
                readonly property bool crowded: width < 25 + 300 + 20 + digitsPlace.width + 25
                readonly property real badgesTop: 10 + digitsPlace.height + 4
                // The smallest rectangle around the visible badges, in the canvas's coordinates
                // (mirrored with it); empty while none shows.
                readonly property rect badgesArea: {
                    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
                    for (let i = 0; i < badgeRepeater.count; ++i) {
                        const badge = badgeRepeater.itemAt(i)
                        if (!badge || !badge.visible)
                            continue
                        left = Math.min(left, badge.x)
                        top = Math.min(top, badge.y)
                        right = Math.max(right, badge.x + badge.width)
                        bottom = Math.max(bottom, badge.y + badge.height)
                    }
                    return left < right ? Qt.rect(left, top, right - left, bottom - top) : Qt.rect(0, 0, 0, 0)
                }

                Item {
                    objectName: "PowerMeasurementPlace"
                    anchors.left: parent.left
                    anchors.leftMargin: 25
                    anchors.top: parent.top
                    anchors.topMargin: overlayCanvas.crowded ? overlayCanvas.badgesTop + 24 : 10
                    width: Math.min(300, overlayCanvas.width - 25)
                    height: 80
                    PowerMeasurementView {
                        objectName: "PowerMeasurement"
                        anchors.fill: parent
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        viewModel: area.vm
                    }
                }

                // The digits' width at their full size, for the size they can have here.
                Digits {
                    id: digitsAtFullSize
                    visible: false
                    smallFontSize: 24
                }

                Item {
                    id: digitsPlace
                    objectName: "DigitsPlace"
                    anchors.right: parent.right
                    anchors.rightMargin: 25
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    width: digits.implicitWidth
                    height: digits.implicitHeight
                    // A plate under the read-out: the trace and the level axis's texts run behind
                    // the digits rather than through them.
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: "#b0141414"
                    }
                    Digits {
                        id: digits
                        objectName: "Digits"
                        anchors.fill: parent
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        // Smaller in a narrow pane, so that the whole frequency stays readable.
                        smallFontSize: Math.max(12, Math.min(24, 24 * (overlayCanvas.width - 50) / digitsAtFullSize.implicitWidth))
                        frequency: area.vm ? area.vm.DeviceTunedFrequency : 0

                        HoverHandler { id: digitsHover }
                        ToolTip.visible: digitsHover.hovered && !digits.activeFocus
                        ToolTip.delay: 800
                        ToolTip.text: "Click the upper or lower half of a digit, or turn the wheel over it, to step it.\nDouble-click or right-click to type a frequency in kHz, then Enter (or K), M or G; Escape cancels."
                    }
                }

                Repeater {
                    id: badgeRepeater
                    model: [
                        { name: "HdrBadge", text: "HDR", border: "#0000ff", offset: 210 },
                        { name: "ControlBadge", text: "Control", border: "#008000", offset: 155 },
                        { name: "OverloadBadge", text: "Overload", border: "#ffa500", offset: 90 },
                        { name: "StereoBadge", text: "Stereo", border: "#ff0000", offset: 40 }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: modelData.name
                        anchors.right: parent.right
                        anchors.rightMargin: modelData.offset
                        anchors.top: parent.top
                        // Below the digits, whatever their font makes their height.
                        anchors.topMargin: overlayCanvas.badgesTop
                        width: badgeText.implicitWidth + 4
                        height: badgeText.implicitHeight + 4
                        opacity: 0.8
                        color: "transparent"
                        radius: 6
                        border.width: 2
                        border.color: modelData.border
                        visible: {
                            const vm = area.vm
                            if (!vm)
                                return false
                            switch (modelData.name) {
                            case "HdrBadge":
                                return vm.HdrModeActive
                            case "ControlBadge":
                                return vm.HaveExclusiveControl && vm.SupportsRemoteInformation && vm.Started
                            case "OverloadBadge":
                                return vm.OverloadActive
                            default:
                                return vm.WfmStereoStatus
                            }
                        }
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            padding: 2
                            text: modelData.text
                            font.family: Theme.fontFamily
                            font.pixelSize: 9
                            font.weight: Font.DemiBold
                            color: Theme.textColor
                        }
                    }
                }
            }
        }

        Rectangle {
            id: splitter
            objectName: "SpectrumSplitter"
            y: spectrumRow.height
            width: parent.width
            height: centerPanel.splitterHeight
            color: (Theme.ref("Brush/WorkingArea.Panel.Background") ?? "transparent")
            visible: area.vm ? area.vm.WaterfallIsVisible : true

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeVerCursor
                property real startHeight: 0
                property real startY: 0
                onPressed: (mouse) => {
                    startHeight = centerPanel.spectrumRowHeight
                    startY = mapToItem(centerPanel, mouse.x, mouse.y).y
                    centerPanel.draggedHeight = startHeight
                }
                onPositionChanged: (mouse) => {
                    if (!pressed)
                        return
                    const y = mapToItem(centerPanel, mouse.x, mouse.y).y
                    centerPanel.draggedHeight = Math.max(140, startHeight + y - startY)
                }
                onReleased: {
                    // The new height is stored when the drag ends; the row then shows what was
                    // stored.
                    if (area.vm)
                        area.vm.DisplaySpectrumViewHeight = PaneConverters.storedSpectrumHeight(centerPanel.draggedHeight)
                    centerPanel.draggedHeight = -1
                }
                onCanceled: centerPanel.draggedHeight = -1
            }
        }

        Rectangle {
            objectName: "WaterfallRow"
            y: spectrumRow.height + centerPanel.splitterHeight
            width: parent.width
            height: Math.max(0, parent.height - y)
            color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

            Waterfall {
                id: waterfall
                objectName: "Waterfall"
                anchors.fill: parent
                visible: area.vm ? area.vm.WaterfallIsVisible : true
                plotSpan: area.vm ? area.vm.VirtualSampleRate : 2000000
                plotCenterFrequency: area.vm ? area.vm.VirtualCenterFrequency : 0
                plotFrequency: area.vm ? area.vm.DeviceTunedFrequency : 0
                plotFilterBandwidth: area.vm ? area.vm.FilterBandwidth : 0
                plotFilterType: area.vm ? area.vm.FilterType : 0
                plotStepSize: area.vm ? area.vm.TuningStep : 1000
                plotStepEnabled: area.vm ? area.vm.TuningStepEnabled : false
                plotStepSnapEnabled: area.vm ? area.vm.TuningStepSnapEnabled : false
                plotZoomLevel: area.vm ? area.vm.ViewZoom : 0
                // Crossed on purpose: the stored "gain" is the waterfall's contrast and back.
                plotContrast: area.vm ? area.vm.DisplayWaterfallGain : 50
                plotGain: area.vm ? area.vm.DisplayWaterfallContrast : 50
                plotAveraging: area.vm ? area.vm.DisplayWaterfallAveraging : 0
                // While the device plays the touch buttons answer presses even when not drawn: a
                // click without motion in the strips along the left and right edges steps by one
                // tuning step (upper half), the bandwidth (lower half) or the zoom.
                plotEnableTouchControls: area.vm ? area.vm.Started : false
                plotShowTouchControls: area.vm ? area.vm.TouchControlsEnabled : false
                plotWaterfallPaletteKey: area.vm ? area.vm.WaterfallPaletteKey : ""
                plotTouchBandwidthIncrement: PaneConverters.bandwidthIncrement(area.vm ? area.vm.Demodulator : undefined)
            }
        }
    }
}
