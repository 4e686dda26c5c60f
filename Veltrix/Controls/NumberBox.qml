import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.Styles as Styles

// A real-valued entry: a text field with up and down buttons (and the arrow keys) that step by
// increment, an optional minimum and maximum, and the user-interface locale. It shows value and
// reports the user's edits through valueModified; its owner writes them to the model, whose value
// comes back through the binding. A text that is no finite single-precision value puts the held
// value back and reports nothing.
//
// Drawn as one rounded field: the control's border and corners around both the text and the
// spinner buttons; the text's fill keeps the rounding only on the side away from the buttons, and
// the buttons carry one border line, the control's on that side, towards the text.
TextField {
    id: control
    property real value: 0
    property real increment: 1
    // Numbers, or undefined for no bound.
    property var minimum: undefined
    property var maximum: undefined
    // Typed and not yet committed: a value arriving meanwhile does not overwrite the typing.
    property bool editing: false
    property bool showSteppers: true
    // Whole numbers only, kept exactly (a frequency in hertz does not fit single precision); a
    // typed fraction is refused like any other text that is no number.
    property bool wholeNumbers: false
    // False where the owner decides what a typed text means (an in-place editor that refuses
    // values): the box then neither commits nor puts its value back when editing finishes.
    property bool autoCommit: true
    // The side the spinner buttons sit on: Qt.AlignRight or Qt.AlignLeft.
    property int spinnerLocation: Qt.AlignRight
    readonly property bool spinnerOnLeft: spinnerLocation === Qt.AlignLeft
    // The control's border ({left, top, right, bottom}) and corners ({topLeft, topRight,
    // bottomRight, bottomLeft}): the style's numeric up-down border and the theme's control radius.
    property var borderThickness: Theme.ref(Styles.StyleSheet.resolve("NumericUpDown", [], 0, "",
                                                                      "BorderThickness").text)
                                  ?? ({ left: 1, top: 1, right: 1, bottom: 1 })
    property var cornerRadius: Theme.ref("ControlCornerRadius")
                               ?? ({ topLeft: 4, topRight: 4, bottomRight: 4, bottomLeft: 4 })
    // The text field's corners: the control's, on the side away from the buttons only.
    readonly property var fieldCornerRadius: showSteppers
        ? LayoutConverters.cornerRadius(spinnerOnLeft ? "Right" : "Left", cornerRadius) : cornerRadius
    // The buttons' border: the control's width on the side towards the text, nothing elsewhere.
    readonly property var spinnerBorderThickness: LayoutConverters.thickness(spinnerOnLeft ? "Right" : "Left",
                                                                             borderThickness)
    // The buttons' glyphs, each shrunk to fit the theme's spinner icon size and never enlarged.
    // A glyph sits in a loader that offers the button's foreground colour.
    property Component increaseGlyph: Text { text: "\u25B4"; color: parent?.foreground ?? control.color }
    property Component decreaseGlyph: Text { text: "\u25BE"; color: parent?.foreground ?? control.color }
    readonly property real spinnerWidth: showSteppers ? 18 : 0
    readonly property real borderLeft: borderThickness?.left ?? 0
    readonly property real borderTop: borderThickness?.top ?? 0
    readonly property real borderRight: borderThickness?.right ?? 0
    readonly property real borderBottom: borderThickness?.bottom ?? 0

    signal valueModified(real value)

    function limited(v) {
        if (typeof minimum === "number" && v < minimum)
            v = minimum
        if (typeof maximum === "number" && v > maximum)
            v = maximum
        return v
    }
    function showValue() {
        editing = false
        text = wholeNumbers ? Math.round(value).toFixed(0) : NumberBoxText.format(value)
    }
    function commit() {
        const parsed = wholeNumbers ? NumberBoxText.parseWhole(text) : NumberBoxText.parse(text)
        if (parsed !== undefined) {
            const v = wholeNumbers ? limited(parsed) : NumberBoxText.toSingle(limited(parsed))
            if (v !== value)
                valueModified(v)
        }
        showValue()
    }
    function stepBy(steps) {
        if (!enabled || !isFinite(increment) || increment <= 0)
            return
        const v = wholeNumbers ? limited(Math.round(value + steps * increment))
                               : NumberBoxText.toSingle(limited(value + steps * increment))
        if (v !== value)
            valueModified(v)
        showValue()
    }

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    selectByMouse: true
    leftPadding: borderLeft + (spinnerOnLeft ? spinnerWidth : 0) + 9
    rightPadding: borderRight + (spinnerOnLeft ? 0 : spinnerWidth) + 9
    onValueChanged: if (!editing) showValue()
    onTextEdited: editing = true
    onEditingFinished: if (autoCommit) commit()
    Component.onCompleted: showValue()
    Keys.onUpPressed: stepBy(1)
    Keys.onDownPressed: stepBy(-1)

    readonly property string fieldFillKey: !enabled ? "TextControlBackgroundDisabled"
                                           : activeFocus ? "TextControlBackgroundFocused"
                                           : hovered ? "TextControlBackgroundPointerOver" : "TextControlBackground"
    readonly property string frameBorderKey: !enabled ? "TextControlBorderBrushDisabled"
                                             : hovered ? "TextControlBorderBrushPointerOver" : "TextControlBorderBrush"
    // The keyboard's place shows on the frame: the focused border where the theme has one, else
    // the accent (the fills of a focused and a resting field are hardly apart).
    readonly property var frameBorderBrush: activeFocus && enabled
        ? Theme.ref("TextControlBorderBrushFocused") ?? Theme.ref("SystemAccentColor") ?? Theme.ref(frameBorderKey)
        : Theme.ref(frameBorderKey)

    background: Item {
        implicitWidth: 200
        implicitHeight: 40
        // The control's border around text and buttons alike.
        Styles.CornerBox {
            objectName: "NumberBoxFrame"
            anchors.fill: parent
            borderBrush: control.frameBorderBrush
            borderThickness: control.borderThickness
            cornerRadius: control.cornerRadius
        }
        // The text's fill: no border of its own.
        Styles.CornerBox {
            objectName: "NumberBoxField"
            x: control.borderLeft + (control.spinnerOnLeft ? control.spinnerWidth : 0)
            y: control.borderTop
            width: Math.max(0, parent.width - control.borderLeft - control.borderRight - control.spinnerWidth)
            height: Math.max(0, parent.height - control.borderTop - control.borderBottom)
            fill: Theme.ref(control.fieldFillKey) ?? "transparent"
            cornerRadius: control.fieldCornerRadius
        }
    }

    Column {
        id: steppers
        visible: control.showSteppers
        x: control.spinnerOnLeft ? control.borderLeft : control.width - control.borderRight - width
        y: control.borderTop
        width: control.spinnerWidth
        // The buttons round only the control's outer corners on their side.
        readonly property var outerCorners: LayoutConverters.cornerRadius(control.spinnerOnLeft ? "Left" : "Right",
                                                                          control.cornerRadius)
        Stepper {
            objectName: control.objectName.length > 0 ? control.objectName + "Up" : ""
            glyph: control.increaseGlyph
            cornerRadius: LayoutConverters.cornerRadius("Top", steppers.outerCorners)
            onClicked: control.stepBy(1)
        }
        Stepper {
            objectName: control.objectName.length > 0 ? control.objectName + "Down" : ""
            glyph: control.decreaseGlyph
            cornerRadius: LayoutConverters.cornerRadius("Bottom", steppers.outerCorners)
            onClicked: control.stepBy(-1)
        }
    }

    // A repeat button of the spinner: it steps once when pressed and again and again while held.
    component Stepper: AbstractButton {
        id: stepper
        property Component glyph
        property var cornerRadius
        readonly property var borderThickness: control.spinnerBorderThickness
        readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                            | (down ? Styles.StyleSheet.Pressed : 0)
                                            | (enabled ? 0 : Styles.StyleSheet.Disabled)
        readonly property var fillValue: Styles.StyleSheet.resolve("RepeatButton", ["ButtonSpinner"], styleStates,
                                                                   "", "Background")
        readonly property var foregroundValue: Styles.StyleSheet.resolve("RepeatButton", ["ButtonSpinner"],
                                                                         styleStates, "", "Foreground")
        readonly property color foreground: foregroundValue.kind === "key"
                                            ? Theme.ref(foregroundValue.text) ?? Theme.ref("TextControlForegroundDisabled")
                                              ?? control.color
                                            : control.color
        readonly property real glyphSize: Theme.ref("Double/ButtonSpinner.Button.Icon.Size") ?? 12
        width: control.spinnerWidth
        height: Math.max(0, (control.height - control.borderTop - control.borderBottom) / 2)
        focusPolicy: Qt.NoFocus
        autoRepeat: true
        background: Styles.CornerBox {
            fill: stepper.fillValue.kind === "key" ? Theme.ref(stepper.fillValue.text) ?? "transparent"
                                                   : "transparent"
            borderBrush: Theme.ref(!stepper.enabled ? "RepeatButtonBorderBrushDisabled"
                                   : stepper.down ? "RepeatButtonBorderBrushPressed"
                                   : stepper.hovered ? "RepeatButtonBorderBrushPointerOver" : "RepeatButtonBorderBrush")
            borderThickness: stepper.borderThickness
            cornerRadius: stepper.cornerRadius
        }
        // The glyph in a square of the icon size, scaled down to fit it keeping its proportions.
        contentItem: Item {
            Item {
                id: square
                anchors.centerIn: parent
                width: stepper.glyphSize
                height: stepper.glyphSize
                Loader {
                    id: glyphLoader
                    anchors.centerIn: parent
                    sourceComponent: stepper.glyph
                    readonly property color foreground: stepper.foreground
                    readonly property real naturalWidth: item ? item.implicitWidth : 0
                    readonly property real naturalHeight: item ? item.implicitHeight : 0
                    scale: naturalWidth > 0 && naturalHeight > 0
                           ? Math.min(1, square.width / naturalWidth, square.height / naturalHeight) : 1
                }
            }
        }
    }
}
