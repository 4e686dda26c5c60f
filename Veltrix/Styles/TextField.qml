import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import Veltrix.Styles as Styles

// The text box: a rounded border over the text box fill, and inside it the text area, inset by
// the padding, between optional inner left and right contents that keep their own size. The
// watermark (the placeholder text) shows at half opacity while there is neither text nor pending
// input-method text; a field that asks for the floating watermark shows it above its text, in the
// accent colour, once there is text. Fill, border and text colour follow the rows by pointer,
// focus and enabled state; the style classes "WithInPlaceAction", "With2InPlaceActions" and
// "With3InPlaceActions" widen the right padding for one to three in-place actions laid over the
// field's right end (TextFieldActions).
T.TextField {
    id: control

    // The style classes of this text box, and the kinds its own code gives it
    // ("dateTimeTextBox", "ipAddressTextBox", "timeSpanTextBox", "uriTextBox"), each of which
    // asks the theme for a watermark.
    property var styleClasses: []
    property var pseudoClasses: []
    // Shows the text of a password field as it is while true.
    property bool revealPassword: false
    property bool useFloatingWatermark: false
    // Items placed inside the border beside the text area, outside its padding.
    property Item innerLeftContent: null
    property Item innerRightContent: null

    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (activeFocus ? Styles.StyleSheet.Focus : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | kindStates
    readonly property int kindStates: {
        const bits = {
            dateTimeTextBox: Styles.StyleSheet.DateTimeTextBox,
            ipAddressTextBox: Styles.StyleSheet.IpAddressTextBox,
            timeSpanTextBox: Styles.StyleSheet.TimeSpanTextBox,
            uriTextBox: Styles.StyleSheet.UriTextBox
        }
        let states = 0
        for (const name of pseudoClasses)
            states |= bits[name] ?? 0
        return states
    }
    // What the rows give a property of the field in a state: a key's value, a literal thickness.
    function styledIn(property, states) {
        const value = Styles.StyleSheet.resolve("TextBox", styleClasses, states, "", property)
        if (value.kind === "key")
            return Theme.ref(value.text)
        if (value.kind === "literal") {
            const sides = value.text.split(",").map(Number)
            return sides.length === 4 ? { left: sides[0], top: sides[1], right: sides[2], bottom: sides[3] }
                                      : value.text
        }
        return undefined
    }
    function styled(property) {
        return styledIn(property, styleStates)
    }
    // The Padding of the rows: the text area's inset from the inner edge of the border.
    readonly property var themePadding: styled("Padding") ?? { left: 6, top: 6, right: 6, bottom: 6 }
    // The border at rest sets the inner edge; the wider focused border is drawn over the padding,
    // so the field neither grows nor moves its text when it takes the focus.
    readonly property var restBorder: styledIn("BorderThickness", styleStates & ~Styles.StyleSheet.Focus)
                                      ?? { left: 1, top: 1, right: 1, bottom: 1 }
    readonly property var borderThickness: styled("BorderThickness") ?? restBorder
    readonly property real cornerRadius: (styled("CornerRadius") ?? { topLeft: 4 }).topLeft
    readonly property real leftContentWidth: innerLeftContent && innerLeftContent.visible ? innerLeftContent.width : 0
    readonly property real rightContentWidth: innerRightContent && innerRightContent.visible ? innerRightContent.width : 0
    readonly property real floatingHeight: floatingWatermark.visible ? floatingWatermark.height : 0

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, watermark.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             watermark.implicitHeight + topPadding + bottomPadding)

    // Each side counts the border and any inner content; a view that sets a side sets it whole.
    leftPadding: restBorder.left + leftContentWidth + themePadding.left
    rightPadding: restBorder.right + rightContentWidth + themePadding.right
    topPadding: restBorder.top + themePadding.top + floatingHeight
    bottomPadding: restBorder.bottom + themePadding.bottom

    color: styled("Foreground") ?? Theme.textColor
    // Selected text keeps the text colour (the selection foreground is the text foreground's alias).
    selectedTextColor: styled("SelectionForegroundBrush") ?? color
    selectionColor: Theme.ref("TextControlSelectionHighlightColor") ?? Theme.ref("SystemAccentColor") ?? "#FF0078D7"
    placeholderTextColor: color
    verticalAlignment: TextInput.AlignVCenter
    // The watermark a kind of text box asks the theme for; a view's own placeholder text wins.
    placeholderText: {
        const row = Styles.StyleSheet.resolve("TextBox", styleClasses, kindStates, "", "Watermark")
        return row.kind === "key" ? Theme.ref(row.text) ?? "" : ""
    }

    // Revealing changes the echo mode only while it lasts; the view's own echo mode comes back.
    Binding on echoMode {
        when: control.revealPassword
        value: TextInput.Normal
        restoreMode: Binding.RestoreBindingOrValue
    }

    background: Item {
        id: frame
        objectName: "PART_BorderElement"
        implicitWidth: 200
        implicitHeight: control.styled("MinHeight") ?? 0
        // The focused border's key is the standard theme's own; where no dictionary gives it, the
        // accent it stands for.
        readonly property var brush: control.styled("BorderBrush")
                                     ?? (control.activeFocus ? Theme.ref("SystemAccentColor") ?? "#FF0078D7" : undefined)
        readonly property bool graded: brush !== undefined && brush !== null && brush.stops !== undefined
        readonly property color solid: graded || brush === undefined || brush === null ? "transparent" : brush
        readonly property real edge: Math.max(control.borderThickness.top, control.borderThickness.left)

        // The border as a ring: the brush fills the rounded box, the fill covers all of it but
        // the edge, so that a translucent border blends with what lies behind the field.
        Rectangle {
            anchors.fill: parent
            radius: control.cornerRadius
            visible: !frame.graded
            color: frame.solid
        }
        Rectangle {
            anchors.fill: parent
            radius: control.cornerRadius
            visible: frame.graded
            gradient: Gradient {
                GradientStop { position: 0; color: frame.graded ? frame.brush.stops[0].color : "transparent" }
                GradientStop {
                    position: 1
                    color: frame.graded ? frame.brush.stops[frame.brush.stops.length - 1].color : "transparent"
                }
            }
        }
        Rectangle {
            objectName: "TextFieldFill"
            x: control.borderThickness.left
            y: control.borderThickness.top
            width: frame.width - control.borderThickness.left - control.borderThickness.right
            height: frame.height - control.borderThickness.top - control.borderThickness.bottom
            radius: Math.max(0, control.cornerRadius - frame.edge)
            color: control.styled("Background") ?? "transparent"
        }
    }

    // The inner contents, inside the border and outside the text area's padding, each centred
    // on the field's height.
    function placeInnerContent() {
        for (const [item, holder] of [[innerLeftContent, leftHolder], [innerRightContent, rightHolder]]) {
            if (item && item.parent !== holder) {
                item.parent = holder
                item.anchors.verticalCenter = holder.verticalCenter
            }
        }
    }
    onInnerLeftContentChanged: placeInnerContent()
    onInnerRightContentChanged: placeInnerContent()
    Component.onCompleted: placeInnerContent()
    Item {
        id: leftHolder
        x: control.restBorder.left
        y: control.restBorder.top
        width: control.leftContentWidth
        height: control.height - control.restBorder.top - control.restBorder.bottom
    }
    Item {
        id: rightHolder
        x: control.width - control.restBorder.right - width
        y: control.restBorder.top
        width: control.rightContentWidth
        height: control.height - control.restBorder.top - control.restBorder.bottom
    }

    // The text area: the floating watermark docked at its top, and below it the watermark under
    // the field's own text.
    Item {
        objectName: "PART_InnerDockPanel"
        x: control.restBorder.left + control.leftContentWidth + control.themePadding.left
        y: control.restBorder.top + control.themePadding.top
        width: control.width - x - control.rightPadding
        height: control.height - y - control.bottomPadding

        Text {
            id: floatingWatermark
            objectName: "PART_FloatingWatermark"
            width: parent.width
            visible: control.useFloatingWatermark && control.length > 0
            text: control.placeholderText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: Theme.ref("SystemAccentColor") ?? "#FF0078D7"
        }
        Item {
            y: control.floatingHeight
            width: parent.width
            height: parent.height - y

            Text {
                id: watermark
                objectName: "PART_Watermark"
                anchors.fill: parent
                opacity: 0.5
                visible: presenter.text.length === 0 && presenter.preeditText.length === 0
                text: control.placeholderText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: control.font
                color: control.placeholderTextColor
                horizontalAlignment: control.horizontalAlignment
                verticalAlignment: control.verticalAlignment
                renderType: control.renderType
            }
            // The field draws its own text, caret and selection in this rectangle; the
            // watermark follows the text and the pending input held here.
            Item {
                id: presenter
                objectName: "PART_TextPresenter"
                anchors.fill: parent
                readonly property string text: control.text
                readonly property string preeditText: control.preeditText
            }
        }
    }
}
