import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Themes

// The frequency correction in parts per million, shown as "0.000". Text is read in the C locale
// whatever the user's language, so "1.5" means one and a half everywhere; an emptied box writes
// "no value", which the device takes as no correction.
TextField {
    id: box
    property MainRadioViewModel viewModel: null
    readonly property var held: viewModel ? viewModel.DevicePpmCorrection : undefined

    function shown(value) {
        return value === undefined || value === null ? "" : Number(value).toFixed(3)
    }

    text: shown(held)
    horizontalAlignment: TextInput.AlignRight
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    validator: DoubleValidator {
        bottom: -1000
        top: 1000
        notation: DoubleValidator.ScientificNotation
        locale: "C"
    }

    // An empty box is not a number to the validator, so Return and leaving the box are taken
    // here rather than through the validated editing-finished signal.
    function commit() {
        if (!viewModel)
            return
        const typed = text.trim()
        if (typed.length === 0)
            viewModel.DevicePpmCorrection = undefined
        else if (acceptableInput)
            viewModel.DevicePpmCorrection = Number.parseFloat(typed)
        text = Qt.binding(() => box.shown(box.held))
    }

    Keys.onReturnPressed: commit()
    Keys.onEnterPressed: commit()
    onActiveFocusChanged: if (!activeFocus) commit()
}
