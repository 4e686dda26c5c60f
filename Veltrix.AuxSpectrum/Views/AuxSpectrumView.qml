import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Shared.Controls
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.AuxSpectrum

// The "Aux SP" pane: a tool bar (two settings pop-ups, three view switches, the zoom buttons) over
// the channel's spectrum and waterfall with a splitter between them. A stopped source darkens
// everything, tool bar included; a started one without an aux display also says so.
AuxSpectrumViewBase {
    id: view
    objectName: "AuxSpectrumView"
    readonly property AuxSpectrumViewModel vm: viewModel as AuxSpectrumViewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool supported: vm !== null && vm.SupportsAuxDisplayFft

    Rectangle {
        objectName: "AuxSpectrumMain"
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                id: toolBar
                objectName: "AuxToolBar"
                Layout.fillWidth: true
                implicitHeight: toolScroller.contentHeight
                    + (toolScroller.ScrollBar.horizontal.visible ? toolScroller.ScrollBar.horizontal.height : 0)
                color: (Theme.ref("Brush/ToolBar.Background") ?? "transparent")

                // A pane narrower than its tools scrolls them sideways rather than piling them up.
                // The two groups keep their own widths, the settings at the left and the zoom at the
                // right; no width is set on a layout from what it holds, which looped.
                ScrollView {
                    id: toolScroller
                    objectName: "AuxToolScroller"
                    anchors.fill: parent
                    ScrollBar.vertical.policy: ScrollBar.AlwaysOff
                    ScrollBar.horizontal.policy: ScrollBar.AsNeeded
                    contentWidth: tools.implicitWidth + Theme.toolBarButtonSpacing + zoomTools.implicitWidth
                                  + 2 * Theme.toolBarInset
                    contentHeight: Math.max(tools.implicitHeight, zoomTools.implicitHeight) + 2 * Theme.toolBarInset
                    clip: true
                    // The bar's width: the pane's, or the tools' where they need more.
                    readonly property real barWidth: Math.max(availableWidth, contentWidth)

                // Under the tools, as wide as the bar: the wheel turns the tools sideways when they
                // do not fit, a notch by about one button, up or left towards the start. (Beside
                // the tools, not round them, so that they stay where their names find them.)
                Item {
                    width: toolScroller.barWidth
                    height: toolScroller.contentHeight
                    WheelHandler {
                        objectName: "AuxToolBarWheel"
                        target: null
                        onWheel: event => {
                            const flick = toolScroller.contentItem
                            const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                            const most = Math.max(0, flick.contentWidth - flick.width)
                            flick.contentX = Math.max(0, Math.min(most, flick.contentX - delta / 120 * 40))
                        }
                    }
                }

                RowLayout {
                    id: tools
                    x: Theme.toolBarInset
                    y: Theme.toolBarInset
                    spacing: Theme.toolBarButtonSpacing

                    ToolBarToggleButton {
                        id: displayButton
                        objectName: "DisplaySettingsButton"
                        iconKey: "fa-light fa-display"
                        toolTipText: "Aux. Display Settings"
                        enabled: view.started

                        AuxDisplayPopup { toggle: displayButton; vm: view.vm }
                    }
                    ToolBarToggleButton {
                        id: blankerButton
                        objectName: "NoiseBlankerSettingsButton"
                        iconKey: "fa-light fa-sliders"
                        toolTipText: "Noise Blanker Settings"
                        enabled: view.started

                        NoiseBlankerPopup { toggle: blankerButton; vm: view.vm }
                    }
                    ToolBarToggleButton {
                        objectName: "TogglePrefilterButton"
                        iconKey: "fa-light fa-filter"
                        toolTipText: "Toggle Prefilter View"
                        source: view.vm
                        member: "AuxDisplayPrefilterEnable"
                        enabled: view.started
                    }
                    ToolBarToggleButton {
                        objectName: "ToggleAsymFilter"
                        iconKey: "fa-light fa-arrows-left-right-to-line"
                        iconSize: 20
                        toolTipText: "Toggle Asymmetric Filter"
                        source: view.vm
                        member: "AsymmetricFilterEnable"
                        enabled: view.started
                    }
                    ToolBarToggleButton {
                        objectName: "ToggleNotchEdit"
                        iconKey: "fa-light fa-autoprefixer"
                        iconSize: 24
                        rotation: 180
                        toolTipText: "Toggle Notch Editing"
                        source: view.vm
                        member: "AuxDisplayNotchEditEnable"
                        enabled: view.started
                    }
                }

                RowLayout {
                    id: zoomTools
                    x: toolScroller.barWidth - Theme.toolBarInset - implicitWidth
                    y: Theme.toolBarInset
                    spacing: Theme.toolBarButtonSpacing

                    ToolBarRepeatButton {
                        objectName: "ZoomOutButton"
                        iconKey: "fa-thin fa-magnifying-glass-minus"
                        toolTipText: "Zoom Out"
                        command: view.vm ? view.vm.ZoomOutCommand : null
                        enabled: view.started
                    }
                    Label {
                        objectName: "ZoomPercentageText"
                        Layout.preferredWidth: 60
                        Layout.alignment: Qt.AlignCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: view.vm ? view.vm.AuxDisplayZoomPercentage : ""
                        enabled: view.started
                        color: Theme.textColor
                    }
                    ToolBarRepeatButton {
                        objectName: "ZoomInButton"
                        Layout.rightMargin: 10
                        iconKey: "fa-thin fa-magnifying-glass-plus"
                        toolTipText: "Zoom In"
                        command: view.vm ? view.vm.ZoomInCommand : null
                        enabled: view.started
                    }
                }
                }
            }

            Item {
                id: workArea
                objectName: "AuxWorkArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                readonly property real splitterHeight: 6
                // The row's height while the splitter is dragged; negative otherwise.
                property real draggedHeight: -1
                // A stored height the area cannot hold (a negative one, one of a billion pixels)
                // is laid out within it; the stored value stays until the user drags.
                readonly property real spectrumHeight: draggedHeight >= 0 ? draggedHeight
                    : Math.max(0, Math.min(Math.max(0, height - splitterHeight),
                        PaneConverters.spectrumRowHeight(view.vm ? view.vm.AuxDisplaySpectrumViewHeight : 0,
                                                         height, splitterHeight)))

                Spectrum {
                    id: spectrum
                    objectName: "AuxSpectrum"
                    width: parent.width
                    height: workArea.spectrumHeight
                    plotFilterBandwidth: view.vm ? view.vm.FilterBandwidth : 0
                    plotFilterType: view.vm ? view.vm.FilterType : 3
                    plotSpan: view.vm ? view.vm.DemodSampleRate : 0
                    plotFftSize: view.vm ? view.vm.AuxDisplayFftSize : 0
                    plotTopLevel: view.vm ? view.vm.AuxDisplayTopLevel : 0
                    plotBottomLevel: view.vm ? view.vm.AuxDisplayBottomLevel : -120
                    plotAveraging: view.vm ? view.vm.AuxDisplaySpectrumAveraging : 0
                    plotShowFrequencyTicks: view.vm ? view.vm.FrequencyTicks : false
                    plotZoomLevel: view.vm ? view.vm.AuxDisplayViewZoom : 0
                    plotLabel: view.vm ? view.vm.SourceDisplayName : ""
                    plotEnableNotchEdit: view.vm ? view.vm.AuxDisplayNotchEditEnable : false
                    plotSelectedNotch: view.vm ? view.vm.SelectedNotch : 0
                    plotCursorLowerFrequency: view.vm ? view.vm.SelectionFilterLower : 0
                    plotCursorUpperFrequency: view.vm ? view.vm.SelectionFilterUpper : 0
                    plotFillSpectrum: view.vm ? view.vm.FillSpectrum : true
                    plotSpectrumGradientKey: view.vm ? view.vm.SpectrumGradientKey : ""
                    plotShowStats: false
                    plotEnableLabel: true
                }

                Rectangle {
                    objectName: "AuxSpectrumSplitter"
                    y: spectrum.height
                    width: parent.width
                    height: workArea.splitterHeight
                    color: (Theme.ref("Brush/WorkingArea.Panel.Background") ?? "transparent")

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.SizeVerCursor
                        property real grabbedAt: 0
                        onPressed: (mouse) => {
                            grabbedAt = mapToItem(workArea, mouse.x, mouse.y).y - spectrum.height
                            workArea.draggedHeight = spectrum.height
                        }
                        onPositionChanged: (mouse) => {
                            if (pressed) {
                                const top = mapToItem(workArea, mouse.x, mouse.y).y - grabbedAt
                                workArea.draggedHeight = Math.max(0, Math.min(workArea.height - workArea.splitterHeight, top))
                            }
                        }
                        onReleased: {
                            if (view.vm)
                                view.vm.AuxDisplaySpectrumViewHeight = PaneConverters.storedSpectrumHeight(workArea.draggedHeight)
                            workArea.draggedHeight = -1
                        }
                        onCanceled: workArea.draggedHeight = -1
                    }
                }

                Waterfall {
                    id: waterfall
                    objectName: "AuxWaterfall"
                    y: spectrum.height + workArea.splitterHeight
                    width: parent.width
                    height: Math.max(0, parent.height - y)
                    plotFilterBandwidth: view.vm ? view.vm.FilterBandwidth : 0
                    plotFilterType: view.vm ? view.vm.FilterType : 3
                    plotAveraging: view.vm ? view.vm.AuxDisplayWaterfallAveraging : 0
                    // Crossed on purpose, as in the receiver pane: the stored gain scales the
                    // picture (the control's contrast) and the stored contrast shifts it.
                    plotContrast: view.vm ? view.vm.AuxDisplayWaterfallGain : 50
                    plotGain: view.vm ? view.vm.AuxDisplayWaterfallContrast : 50
                    plotSpan: view.vm ? view.vm.DemodSampleRate : 0
                    plotZoomLevel: view.vm ? view.vm.AuxDisplayViewZoom : 0
                    plotWaterfallPaletteKey: view.vm ? view.vm.WaterfallPaletteKey : ""
                }
            }
        }
    }

    // Over everything, tool bar included, and taking its input.
    Rectangle {
        objectName: "AuxDarkening"
        anchors.fill: parent
        color: "#111111"
        opacity: 0.8
        visible: !view.supported || !view.started
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Item {
        anchors.fill: parent
        visible: !view.supported && view.started
        Label {
            objectName: "AuxUnavailableText"
            anchors.centerIn: parent
            text: "Aux view is unavailable"
            color: Theme.textColor
        }
    }
}
