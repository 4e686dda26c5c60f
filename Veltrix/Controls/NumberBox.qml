import QtQuick
import QtQuick.Controls
import Veltrix.Ui

// A real-valued entry: a text field with up and down buttons (and the arrow keys) that step by
// increment, an optional minimum and maximum, and the user-interface locale. It shows value and
// reports the user's edits through valueModified; its owner writes them to the model, whose value
// comes back through the binding. A text that is no finite single-precision value puts the held
// value back and reports nothing.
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
    rightPadding: showSteppers ? steppers.width + 4 : leftPadding
    onValueChanged: if (!editing) showValue()
    onTextEdited: editing = true
    onEditingFinished: if (autoCommit) commit()
    Component.onCompleted: showValue()
    Keys.onUpPressed: stepBy(1)
    Keys.onDownPressed: stepBy(-1)

    Column {
        id: steppers
        visible: control.showSteppers
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        Stepper {
            objectName: control.objectName.length > 0 ? control.objectName + "Up" : ""
            glyph: "\u25B4"
            onClicked: control.stepBy(1)
        }
        Stepper {
            objectName: control.objectName.length > 0 ? control.objectName + "Down" : ""
            glyph: "\u25BE"
            onClicked: control.stepBy(-1)
        }
    }

    component Stepper: AbstractButton {
        property string glyph
        width: 18
        height: Math.max(8, (control.height - 6) / 2)
        focusPolicy: Qt.NoFocus
        autoRepeat: true
        contentItem: Text {
            text: parent.glyph
            color: control.color
            opacity: parent.enabled ? (parent.pressed ? 0.6 : 1) : 0.4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
