#include "StyleRows.h"

#include <array>
#include <utility>

namespace veltrix::styles {

namespace {

using Source = StyleRow::Source;
constexpr auto Key = StyleValue::Key;
constexpr auto Literal = StyleValue::Literal;
constexpr auto None = StyleValue::None;
constexpr auto Own = StyleValue::Control;

constexpr std::string_view kBackground = "Background";
constexpr std::string_view kBorderBrush = "BorderBrush";
constexpr std::string_view kForeground = "Foreground";
constexpr std::string_view kHitTest = "IsHitTestVisible";
constexpr std::string_view kBorderThickness = "BorderThickness";
constexpr std::string_view kPadding = "Padding";
constexpr std::string_view kMargin = "Margin";
constexpr std::string_view kWidth = "Width";
constexpr std::string_view kHeight = "Height";
constexpr std::string_view kOpacity = "Opacity";

// In the style's order. Only the rows a template asks the resolver for are here; sizes,
// margins and alignments are plain bindings of the templates.
constexpr std::array kRows = {
    // The standard templates of the buttons: the presenter's fill, border and text are the
    // control's own.
    StyleRow{"Button", "", 0, 0, kPresenter, kBackground, Own(kBackground), Source::Template},
    StyleRow{"Button", "", 0, 0, kPresenter, kBorderBrush, Own(kBorderBrush), Source::Template},
    StyleRow{"Button", "", 0, 0, kPresenter, kForeground, Own(kForeground), Source::Template},
    StyleRow{"RepeatButton", "", 0, 0, kPresenter, kBackground, Own(kBackground), Source::Template},
    StyleRow{"RepeatButton", "", 0, 0, kPresenter, kForeground, Own(kForeground), Source::Template},
    StyleRow{"ToggleButton", "", 0, 0, kPresenter, kBackground, Own(kBackground), Source::Template},
    StyleRow{"ToggleButton", "", 0, 0, kPresenter, kForeground, Own(kForeground), Source::Template},
    // The standard look of a checked toggle, which no row of the tool bar replaces at rest, and of
    // a disabled button, which reaches every button whose classes give that state nothing.
    StyleRow{"ToggleButton", "", kChecked, 0, kPresenter, kBackground, Key("ToggleButtonBackgroundChecked"),
             Source::Standard},
    StyleRow{"ToggleButton", "", kChecked, 0, kPresenter, kForeground, Key("ToggleButtonForegroundChecked"),
             Source::Standard},
    StyleRow{"Button", "", kDisabled, 0, kPresenter, kBackground, Key("ButtonBackgroundDisabled"),
             Source::Standard},
    StyleRow{"Button", "", kDisabled, 0, kPresenter, kForeground, Key("ButtonForegroundDisabled"),
             Source::Standard},

    // Window caption buttons: the two state brushes ride on the button's own background and
    // border; the button's own template draws neither, only a transparent presenter.
    StyleRow{"Button", "CaptionButton", 0, 0, kControl, kBackground,
             Key("Brush/CaptionButtons.Button.Background.PointerOver")},
    StyleRow{"Button", "CaptionButton", 0, 0, kControl, kBorderBrush,
             Key("Brush/CaptionButtons.Button.Background.Pressed")},
    StyleRow{"Button", "CaptionButton", 0, 0, kPresenter, kBackground, Literal("#00FFFFFF"),
             Source::Template},
    StyleRow{"Button", "CaptionButton", kPointerOver, 0, kPresenter, kBackground, Own(kBackground)},
    StyleRow{"Button", "CaptionButton", kPressed, 0, kPresenter, kBackground, Own(kBorderBrush)},
    StyleRow{"Button", "CaptionButton_Close", 0, 0, kControl, kBackground, Literal("#FFE81123")},
    StyleRow{"Button", "CaptionButton_Close", 0, 0, kControl, kBorderBrush, Literal("#FFF1707A")},

    // A dialog's accent button: the accent brushes while it has the keyboard focus only.
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus, 0, kPresenter, kBackground,
             Key("AccentButtonBackground")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus, 0, kPresenter, kBorderBrush,
             Key("AccentButtonBorderBrush")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus, 0, kPresenter, kForeground,
             Key("AccentButtonForeground")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kDisabled, 0, kPresenter, kBackground,
             Key("AccentButtonBackgroundDisabled")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kDisabled, 0, kPresenter, kBorderBrush,
             Key("AccentButtonBorderBrush")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kDisabled, 0, kPresenter, kForeground,
             Key("AccentButtonForeground")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPointerOver, 0, kPresenter, kBackground,
             Key("AccentButtonBackgroundPointerOver")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPointerOver, 0, kPresenter, kBorderBrush,
             Key("AccentButtonBorderBrushPointerOver")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPointerOver, 0, kPresenter, kForeground,
             Key("AccentButtonForegroundPointerOver")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPressed, 0, kPresenter, kBackground,
             Key("ButtonBackgroundPressed")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPressed, 0, kPresenter, kBorderBrush,
             Key("ButtonBorderBrushPressed")},
    StyleRow{"Button", "Dialog_AccentControlButton", kFocus | kPressed, 0, kPresenter, kForeground,
             Key("ButtonForegroundPressed")},

    // The status bar: the strip in the accent-dark colour, its texts in the bar's foreground.
    StyleRow{"Border", "StatusBar", 0, 0, kControl, kBackground, Key("Brush/StatusBar.Background")},
    StyleRow{"Border", "StatusBar", 0, 0, kControl, kPadding, Key("Thickness/StatusBar.Padding")},
    StyleRow{"Border", "StatusBar", 0, 0, kControl, kForeground, Key("Brush/StatusBar.Foreground")},

// Its flat buttons: transparent at rest, the bar's own fills under the pointer and pressed, no
// fill and the disabled text colour while disabled.
#define VELTRIX_STATUS_BAR_BUTTON(type, cls)                                                               \
    StyleRow{type, cls, 0, 0, kControl, kBackground, Literal("Transparent")},                              \
        StyleRow{type, cls, 0, 0, kControl, kBorderThickness, Literal("0,0,0,0")},                         \
        StyleRow{type, cls, 0, 0, kControl, kForeground, Key("Brush/StatusBar.Foreground")},               \
        StyleRow{type, cls, 0, 0, kControl, kPadding, Key("Thickness/StatusBar.Button.Padding")},          \
        StyleRow{type, cls, kDisabled, 0, kPresenter, kBackground, None()},                                \
        StyleRow{                                                                                          \
            type, cls, kDisabled, 0, kPresenter, kForeground, Key("Brush/StatusBar.Foreground.Disabled")}, \
        StyleRow{type,                                                                                     \
                 cls,                                                                                      \
                 kPointerOver,                                                                             \
                 0,                                                                                        \
                 kPresenter,                                                                               \
                 kBackground,                                                                              \
                 Key("Brush/StatusBar.Button.Background.PointerOver")},                                    \
        StyleRow{type, cls, kPointerOver, 0, kPresenter, kForeground, Key("Brush/StatusBar.Foreground")},  \
        StyleRow{type,                                                                                     \
                 cls,                                                                                      \
                 kPressed,                                                                                 \
                 0,                                                                                        \
                 kPresenter,                                                                               \
                 kBackground,                                                                              \
                 Key("Brush/StatusBar.Button.Background.Pressed")},                                        \
        StyleRow {                                                                                         \
        type, cls, kPressed, 0, kPresenter, kForeground, Key("Brush/StatusBar.Foreground")                 \
    }
// The bar's icons ignore the pointer and fade while disabled.
#define VELTRIX_STATUS_BAR_ICON(cls, margin)                                                \
    StyleRow{"Image", cls, 0, 0, kControl, kWidth, Key("Double/StatusBar.Icon.Size")},      \
        StyleRow{"Image", cls, 0, 0, kControl, kHeight, Key("Double/StatusBar.Icon.Size")}, \
        StyleRow{"Image", cls, 0, 0, kControl, kHitTest, Literal("False")},                 \
        StyleRow{"Image", cls, 0, 0, kControl, kMargin, Key(margin)}, StyleRow {            \
        "Image", cls, kDisabled, 0, kControl, kOpacity, Key("Double/Icon.Opacity.Disabled") \
    }
    VELTRIX_STATUS_BAR_BUTTON("Button", "StatusBar_Button"),
    VELTRIX_STATUS_BAR_ICON("StatusBar_Icon", "Thickness/StatusBar.Icon.Margin"),
    VELTRIX_STATUS_BAR_ICON("StatusBar_IconWithText", "Thickness/StatusBar.Icon.Margin.WithText"),
    VELTRIX_STATUS_BAR_BUTTON("RepeatButton", "StatusBar_RepeatButton"),
    StyleRow{"Separator", "StatusBar_Separator", 0, 0, kControl, kBackground, None()},
    StyleRow{"Separator", "StatusBar_Separator", 0, 0, kControl, kWidth, Literal("20")},
    StyleRow{"TextBlock", "StatusBar_TextBlock", 0, 0, kControl, kMargin,
             Key("Thickness/StatusBar.Item.Margin")},
    VELTRIX_STATUS_BAR_BUTTON("ToggleButton", "StatusBar_ToggleButton"),
    // Checked: its own fill, the pressed fill under the pointer, and the checked fill still while
    // disabled (these rows stand after the disabled one).
    StyleRow{"ToggleButton", "StatusBar_ToggleButton", kChecked, 0, kPresenter, kBackground,
             Key("Brush/StatusBar.ToggleButton.Background.Checked")},
    StyleRow{"ToggleButton", "StatusBar_ToggleButton", kChecked | kPointerOver, 0, kPresenter, kBackground,
             Key("Brush/StatusBar.Button.Background.Pressed")},
#undef VELTRIX_STATUS_BAR_ICON
#undef VELTRIX_STATUS_BAR_BUTTON
    // Dialog separators are gaps that paint nothing: their class rows hide the separators'
    // type-wide brush (further down), whose margin they keep.
    StyleRow{"Separator", "Dialog_ControlButton_Separator", 0, 0, kControl, kBackground, None()},
    StyleRow{"Separator", "Dialog_Separator", 0, 0, kControl, kBackground, None()},
    StyleRow{"Separator", "Dialog_Separator_Large", 0, 0, kControl, kBackground, None()},
    StyleRow{"Separator", "Dialog_Separator_Micro", 0, 0, kControl, kBackground, None()},
    StyleRow{"Separator", "Dialog_Separator_Small", 0, 0, kControl, kBackground, None()},

    // Tab headers by selection and pointer.
    StyleRow{"TabItem", "", kSelected, 0, kPresenter, kForeground,
             Key("Brush/TabItem.Header.Foreground.Selected")},
    StyleRow{"TabItem", "", kSelected, 0, kPresenter, kBackground, Key("Brush/TabItem.Header.Background")},
    StyleRow{"TabItem", "", 0, kSelected, kPresenter, kForeground, Key("Brush/TabItem.Header.Foreground")},
    StyleRow{"TabItem", "", 0, kSelected, kPresenter, kBackground, Key("Brush/TabItem.Header.Background")},
    StyleRow{"TabItem", "", kSelected | kPointerOver, 0, kPresenter, kForeground,
             Key("Brush/TabItem.Header.Foreground.Selected")},
    StyleRow{"TabItem", "", kSelected | kPointerOver, 0, kPresenter, kBackground,
             Key("Brush/TabItem.Header.Background")},
    StyleRow{"TabItem", "", kPointerOver, kSelected, kPresenter, kForeground,
             Key("Brush/TabItem.Header.Foreground")},
    StyleRow{"TabItem", "", kPointerOver, kSelected, kPresenter, kBackground,
             Key("Brush/TabItem.Header.Background.NotSelectedPointerOver")},

    // In-place actions: the reserved gap that keeps a row at a button's height, and the small
    // flat icon buttons, transparent at rest, tinted under the pointer, pressed and checked, with
    // no fill while disabled. The large size stands before the medium one, so an element of both
    // takes the medium values.
    StyleRow{"Border", "InPlaceAction_Icon", 0, 0, kControl, kWidth, Key("Double/InPlaceAction.IconSize")},
    StyleRow{"Border", "InPlaceAction_Icon", 0, 0, kControl, kHeight, Key("Double/InPlaceAction.IconSize")},
    StyleRow{"Border", "InPlaceAction_Reserved", 0, 0, kControl, kHeight,
             Key("Double/InPlaceAction.ReservedHeight")},
    StyleRow{"Border", "InPlaceAction_Reserved", 0, 0, kControl, kOpacity, Literal("0")},
    StyleRow{"Border", "InPlaceAction_Reserved", 0, 0, kControl, kWidth, Literal("1")},
    StyleRow{"Border", "InPlaceAction_Reserved_Large", 0, 0, kControl, kHeight,
             Key("Double/InPlaceAction.ReservedHeight.Large")},
    StyleRow{"Border", "InPlaceAction_Reserved_Large", 0, 0, kControl, kOpacity, Literal("0")},
    StyleRow{"Border", "InPlaceAction_Reserved_Large", 0, 0, kControl, kWidth, Literal("1")},
    StyleRow{"Border", "InPlaceAction_Reserved_Medium", 0, 0, kControl, kHeight,
             Key("Double/InPlaceAction.ReservedHeight.Medium")},
    StyleRow{"Border", "InPlaceAction_Reserved_Medium", 0, 0, kControl, kOpacity, Literal("0")},
    StyleRow{"Border", "InPlaceAction_Reserved_Medium", 0, 0, kControl, kWidth, Literal("1")},
#define VELTRIX_IN_PLACE_BASE(type, cls, padding)                                            \
    StyleRow{type, cls, 0, 0, kControl, kBackground, Literal("Transparent")},                \
        StyleRow{type, cls, 0, 0, kControl, kBorderThickness, Literal("0,0,0,0")},           \
        StyleRow{type, cls, 0, 0, kControl, kMargin, Key("Thickness/InPlaceAction.Margin")}, \
        StyleRow{type, cls, 0, 0, kControl, kPadding, Key(padding)}, StyleRow {              \
        type, cls, kDisabled, 0, kPresenter, kBackground, None()                             \
    }
#define VELTRIX_IN_PLACE_STATES(type, cls)                                                             \
    StyleRow{type,                                                                                     \
             cls,                                                                                      \
             kPointerOver,                                                                             \
             0,                                                                                        \
             kPresenter,                                                                               \
             kBackground,                                                                              \
             Key("Brush/InPlaceAction.Background.PointerOver")},                                       \
        StyleRow {                                                                                     \
        type, cls, kPressed, 0, kPresenter, kBackground, Key("Brush/InPlaceAction.Background.Pressed") \
    }
#define VELTRIX_IN_PLACE_BUTTON(cls, padding) \
    VELTRIX_IN_PLACE_BASE("Button", cls, padding), VELTRIX_IN_PLACE_STATES("Button", cls)
#define VELTRIX_IN_PLACE_TOGGLE(cls, padding)                    \
    VELTRIX_IN_PLACE_BASE("ToggleButton", cls, padding),         \
        StyleRow{"ToggleButton",                                 \
                 cls,                                            \
                 kChecked,                                       \
                 0,                                              \
                 kPresenter,                                     \
                 kBackground,                                    \
                 Key("Brush/InPlaceAction.Background.Checked")}, \
        VELTRIX_IN_PLACE_STATES("ToggleButton", cls)
#define VELTRIX_IN_PLACE_ICON(cls, size)                                                    \
    StyleRow{"Image", cls, 0, 0, kControl, kWidth, Key(size)},                              \
        StyleRow{"Image", cls, 0, 0, kControl, kHeight, Key(size)},                         \
        StyleRow{"Image", cls, 0, 0, kControl, kHitTest, Literal("False")}, StyleRow {      \
        "Image", cls, kDisabled, 0, kControl, kOpacity, Key("Double/Icon.Opacity.Disabled") \
    }
    VELTRIX_IN_PLACE_BUTTON("InPlaceAction_Button", "Thickness/InPlaceAction.Padding"),
    VELTRIX_IN_PLACE_BUTTON("InPlaceAction_Button_Large", "Thickness/InPlaceAction.Padding.Large"),
    VELTRIX_IN_PLACE_BUTTON("InPlaceAction_Button_Medium", "Thickness/InPlaceAction.Padding.Medium"),
    VELTRIX_IN_PLACE_ICON("InPlaceAction_Icon", "Double/InPlaceAction.IconSize"),
    VELTRIX_IN_PLACE_ICON("InPlaceAction_Icon_Large", "Double/InPlaceAction.IconSize.Large"),
    VELTRIX_IN_PLACE_ICON("InPlaceAction_Icon_Medium", "Double/InPlaceAction.IconSize.Medium"),
    VELTRIX_IN_PLACE_TOGGLE("InPlaceAction_ToggleButton", "Thickness/InPlaceAction.Padding"),
    VELTRIX_IN_PLACE_TOGGLE("InPlaceAction_ToggleButton_Large", "Thickness/InPlaceAction.Padding.Large"),
    VELTRIX_IN_PLACE_TOGGLE("InPlaceAction_ToggleButton_Medium", "Thickness/InPlaceAction.Padding.Medium"),
#undef VELTRIX_IN_PLACE_ICON
#undef VELTRIX_IN_PLACE_TOGGLE
#undef VELTRIX_IN_PLACE_BUTTON
#undef VELTRIX_IN_PLACE_STATES
#undef VELTRIX_IN_PLACE_BASE

    // Every plain toggle button's border, below any class row that sets one.
    StyleRow{"ToggleButton", "", 0, 0, kControl, kBorderThickness, Key("Thickness/Button.Border")},
    // Every separator's line and margin, below any class row that sets them.
    StyleRow{"Separator", "", 0, 0, kControl, kBackground, Key("Brush/Separator.Background")},
    StyleRow{"Separator", "", 0, 0, kControl, "Margin", Literal("0,0,0,0")},

// The tool bar's icon buttons: transparent at rest, the tool bar's own fills under the pointer
// and pressed, no fill and out of the pointer's reach while disabled.
#define VELTRIX_TOOL_BAR_BUTTON(type, cls)                                                              \
    StyleRow{type, cls, 0, 0, kControl, kBackground, Literal("Transparent")},                           \
        StyleRow{type, cls, 0, 0, kControl, kBorderThickness, Literal("0,0,0,0")},                      \
        StyleRow{type, cls, kDisabled, 0, kControl, kHitTest, Literal("False")},                        \
        StyleRow{type, cls, kDisabled, 0, kPresenter, kBackground, None()},                             \
        StyleRow{type,                                                                                  \
                 cls,                                                                                   \
                 kPointerOver,                                                                          \
                 0,                                                                                     \
                 kPresenter,                                                                            \
                 kBackground,                                                                           \
                 Key("Brush/ToolBar.Button.Background.PointerOver")},                                   \
        StyleRow {                                                                                      \
        type, cls, kPressed, 0, kPresenter, kBackground, Key("Brush/ToolBar.Button.Background.Pressed") \
    }
// The toggle kinds add the checked fills under the pointer and pressed.
#define VELTRIX_TOOL_BAR_TOGGLE(cls)                                          \
    VELTRIX_TOOL_BAR_BUTTON("ToggleButton", cls),                             \
        StyleRow{"ToggleButton",                                              \
                 cls,                                                         \
                 kChecked | kPointerOver,                                     \
                 0,                                                           \
                 kPresenter,                                                  \
                 kBackground,                                                 \
                 Key("ToggleButtonBackgroundCheckedPointerOver")},            \
        StyleRow {                                                            \
        "ToggleButton", cls, kChecked | kPressed, 0, kPresenter, kBackground, \
            Key("ToggleButtonBackgroundCheckedPressed")                       \
    }
    VELTRIX_TOOL_BAR_BUTTON("Button", "ToolBar_Button"),
    VELTRIX_TOOL_BAR_BUTTON("Button", "ToolBar_Button_WithDropDownButton"),
    VELTRIX_TOOL_BAR_BUTTON("RepeatButton", "ToolBar_RepeatButton"),
    VELTRIX_TOOL_BAR_TOGGLE("ToolBar_DropDownButton"),
    VELTRIX_TOOL_BAR_TOGGLE("ToolBar_ToggleButton"),
#undef VELTRIX_TOOL_BAR_TOGGLE
#undef VELTRIX_TOOL_BAR_BUTTON

    // A tool bar's scrolling buttons: the checked fill at rest, its pointer-over fill both under
    // the pointer and pressed.
    StyleRow{"RepeatButton", "ToolBarScrollViewer", 0, 0, kControl, kBackground,
             Key("ToggleButtonBackgroundChecked")},
    StyleRow{"RepeatButton", "ToolBarScrollViewer", kPointerOver, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundCheckedPointerOver")},
    StyleRow{"RepeatButton", "ToolBarScrollViewer", kPressed, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundCheckedPointerOver")},

// Windows: the opaque brush, the part-transparent one at a level that lets the desktop
// through, the opaque one again for a window that asks for no transparency at all; the
// tabbed class the same with brushes of its own.
#define VELTRIX_WINDOW(cls, opaque, transparent)                                                           \
    StyleRow{"Window", cls, 0, 0, kControl, kBackground, Key(opaque)},                                     \
        StyleRow{"Window", cls, kLevelAcrylicBlur, 0, kControl, kBackground, Key(transparent)},            \
        StyleRow{"Window", cls, kLevelBlur, 0, kControl, kBackground, Key(transparent)},                   \
        StyleRow{"Window", cls, kLevelMica, 0, kControl, kBackground, Key(transparent)},                   \
        StyleRow{"Window", cls, kLevelTransparent, 0, kControl, kBackground, Key(transparent)}, StyleRow { \
        "Window", cls, kHintNone, 0, kControl, kBackground, Key(opaque)                                    \
    }
    VELTRIX_WINDOW("", "Brush/Window.Background", "Brush/Window.Background.Transparent"),
    VELTRIX_WINDOW("Tabbed", "Brush/Window.Background.Tabbed", "Brush/Window.Background.Tabbed.Transparent"),
#undef VELTRIX_WINDOW

    // Numeric up-down boxes: the control's border around its text and spinner; the spinner's
    // repeat buttons in the repeat buttons' fill at rest and their state fills (disabled over
    // pressed over pointer over), a disabled one in the disabled text colour; and every repeat
    // button's border, below any class row that sets one. The spinner buttons' own border is
    // the box's, cut to the side towards the text, which the box's template binds itself.
    StyleRow{"NumericUpDown", "", 0, 0, kControl, kBorderThickness, Key("Thickness/Control.Border")},
    // The time picker's tumblers inside the control border.
    StyleRow{"TimePicker", "", 0, 0, kControl, kBorderThickness, Key("Thickness/Control.Border")},
    StyleRow{"RepeatButton", "ButtonSpinner", 0, 0, kControl, kBackground, Key("RepeatButtonBackground"),
             Source::Standard},
    StyleRow{"RepeatButton", "ButtonSpinner", kPointerOver, 0, kControl, kBackground,
             Key("RepeatButtonBackgroundPointerOver")},
    StyleRow{"RepeatButton", "ButtonSpinner", kPressed, 0, kControl, kBackground,
             Key("RepeatButtonBackgroundPressed")},
    StyleRow{"RepeatButton", "ButtonSpinner", kDisabled, 0, kControl, kBackground,
             Key("RepeatButtonBackgroundDisabled")},
    StyleRow{"RepeatButton", "ButtonSpinner", kDisabled, 0, kControl, kForeground,
             Key("RepeatButtonForegroundDisabled")},
    StyleRow{"RepeatButton", "", 0, 0, kControl, kBorderThickness, Key("Thickness/Button.Border")},
    // Text boxes. The standard text box look by pointer, focus and enabled state (focus over
    // pointer-over, the later row winning); the style's disabled text colour, selection text and
    // the right padding that leaves room for one to three in-place actions (6 + 22 per action);
    // and the watermark each kind of text box asks the theme for.
    StyleRow{"TextBox", "", 0, 0, kControl, kBackground, Key("TextControlBackground"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, kBorderBrush, Key("TextControlBorderBrush"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, kBorderThickness, Literal("1,1,1,1"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, kForeground, Key("TextControlForeground"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, kPadding, Key("TextControlThemePadding"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, "MinHeight", Key("TextControlThemeMinHeight"), Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, "CornerRadius", Key("ControlCornerRadius"), Source::Standard},
    StyleRow{"TextBox", "", kPointerOver, 0, kControl, kBackground, Key("TextControlBackgroundPointerOver"),
             Source::Standard},
    StyleRow{"TextBox", "", kPointerOver, 0, kControl, kBorderBrush, Key("TextControlBorderBrushPointerOver"),
             Source::Standard},
    StyleRow{"TextBox", "", kFocus, 0, kControl, kBackground, Key("TextControlBackgroundFocused"),
             Source::Standard},
    StyleRow{"TextBox", "", kFocus, 0, kControl, kBorderBrush, Key("TextControlBorderBrushFocused"),
             Source::Standard},
    StyleRow{"TextBox", "", kFocus, 0, kControl, kBorderThickness,
             Key("TextControlBorderThemeThicknessFocused"), Source::Standard},
    StyleRow{"TextBox", "", kDisabled, 0, kControl, kBackground, Key("TextControlBackgroundDisabled"),
             Source::Standard},
    StyleRow{"TextBox", "", kDisabled, 0, kControl, kBorderBrush, Key("TextControlBorderBrushDisabled"),
             Source::Standard},
    StyleRow{"TextBox", "", 0, 0, kControl, "SelectionForegroundBrush",
             Key("Brush/TextBox.SelectionForeground")},
    StyleRow{"TextBox", "", kDisabled, 0, kControl, kForeground, Key("TextControlForegroundDisabled")},
    StyleRow{"TextBox", "WithInPlaceAction", 0, 0, kControl, kPadding,
             Key("Thickness/TextBox.Padding.WithInPlaceAction.1")},
    StyleRow{"TextBox", "With2InPlaceActions", 0, 0, kControl, kPadding,
             Key("Thickness/TextBox.Padding.WithInPlaceAction.2")},
    StyleRow{"TextBox", "With3InPlaceActions", 0, 0, kControl, kPadding,
             Key("Thickness/TextBox.Padding.WithInPlaceAction.3")},
    StyleRow{"TextBox", "", kTimeSpanTextBox, 0, kControl, "Watermark",
             Key("String/TimeSpanTextBox.Watermark")},
    StyleRow{"TextBox", "", kDateTimeTextBox, 0, kControl, "Watermark",
             Key("String/DateTimeTextBox.Watermark")},
    StyleRow{"TextBox", "", kIpAddressTextBox, 0, kControl, "Watermark",
             Key("String/IPAddressTextBox.Watermark")},
    StyleRow{"TextBox", "", kUriTextBox, 0, kControl, "Watermark", Key("String/UriTextBox.Watermark")},

// The small actions inside a text box: 20 square, flat, never taking the focus; the standard
// button looks under the pointer, pressed and checked; out of the pointer's reach and with no fill
// while disabled. Their panel stands 5 from the text box's right edge.
#define VELTRIX_TEXT_BOX_ACTION_ROW(type, property, value)             \
    StyleRow {                                                         \
        type, "TextBox_InPlaceAction", 0, 0, kControl, property, value \
    }
#define VELTRIX_TEXT_BOX_ACTION(type)                                                                \
    VELTRIX_TEXT_BOX_ACTION_ROW(type, kBackground, Literal("Transparent")),                          \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, kBorderThickness, Literal("0,0,0,0")),                     \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, "Focusable", Literal("False")),                            \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, kHeight, Key("Double/TextBox.InPlaceAction.Size")),        \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, kMargin, Key("Thickness/TextBox.InPlaceAction.Margin")),   \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, kPadding, Key("Thickness/TextBox.InPlaceAction.Padding")), \
        VELTRIX_TEXT_BOX_ACTION_ROW(type, kWidth, Key("Double/TextBox.InPlaceAction.Size")),         \
        StyleRow{type, "TextBox_InPlaceAction", kDisabled, 0, kControl, kHitTest, Literal("False")}, \
        StyleRow {                                                                                   \
        type, "TextBox_InPlaceAction", kDisabled, 0, kPresenter, kBackground, None()                 \
    }
    VELTRIX_TEXT_BOX_ACTION("Button"),
    StyleRow{"Button", "TextBox_InPlaceAction", kPointerOver, 0, kPresenter, kBackground,
             Key("ButtonBackgroundPointerOver"), Source::Standard},
    StyleRow{"Button", "TextBox_InPlaceAction", kPressed, 0, kPresenter, kBackground,
             Key("ButtonBackgroundPressed"), Source::Standard},
    StyleRow{"StackPanel", "TextBox_InPlaceActions", 0, 0, kControl, kMargin,
             Key("Thickness/TextBox.InPlaceActions.Margin")},
    VELTRIX_TEXT_BOX_ACTION("ToggleButton"),
    StyleRow{"ToggleButton", "TextBox_InPlaceAction", kPointerOver, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundPointerOver"), Source::Standard},
    StyleRow{"ToggleButton", "TextBox_InPlaceAction", kPressed, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundPressed"), Source::Standard},
    StyleRow{"ToggleButton", "TextBox_InPlaceAction", kChecked | kPointerOver, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundCheckedPointerOver"), Source::Standard},
    StyleRow{"ToggleButton", "TextBox_InPlaceAction", kChecked | kPressed, 0, kPresenter, kBackground,
             Key("ToggleButtonBackgroundCheckedPressed"), Source::Standard},
#undef VELTRIX_TEXT_BOX_ACTION
#undef VELTRIX_TEXT_BOX_ACTION_ROW
    // Expanders and the add-tab button. The expander header's box: the button fill at rest, the
    // state fills above it (pressed over pointer-over over disabled, by their order). The add-tab
    // button: the tab header's fill and no border, its presenter tinted under the pointer and
    // pressed, no fill and out of the pointer's reach while disabled. No dictionary defines the
    // pressed key; a template that finds no value for it shows the button as if not pressed.
    StyleRow{"Expander", "", 0, 0, "ToggleButtonBackground", kBackground, Key("ButtonBackground"),
             Source::Template},
    StyleRow{"Expander", "", kDisabled, 0, "ToggleButtonBackground", kBackground,
             Key("ButtonBackgroundDisabled")},
    StyleRow{"Expander", "", kPointerOver, 0, "ToggleButtonBackground", kBackground,
             Key("ButtonBackgroundPointerOver")},
    StyleRow{"Expander", "", kPressed, 0, "ToggleButtonBackground", kBackground,
             Key("ButtonBackgroundPressed")},
    StyleRow{"Button", "AddTabItem", 0, 0, kControl, kBackground, Key("Brush/TabItem.Header.Background")},
    StyleRow{"Button", "AddTabItem", 0, 0, kControl, kBorderBrush, None()},
    StyleRow{"Button", "AddTabItem", kDisabled, 0, kControl, kHitTest, Literal("False")},
    StyleRow{"Button", "AddTabItem", kDisabled, 0, kPresenter, kBackground, None()},
    StyleRow{"Button", "AddTabItem", kPointerOver, 0, kPresenter, kBackground,
             Key("Brush/TabItem.Header.Background.PointerOver")},
    StyleRow{"Button", "AddTabItem", kPressed, 0, kPresenter, kBackground,
             Key("Brush/TabItem.Header.Background.Selected")},

// Dialog buttons: the bar's control buttons (push and toggle), the accent button, the icon
// buttons and the list action button: their margins, paddings, minimum widths and alignments,
// and the icon an icon button shows. The accent brushes while focused stand further up.
#define VELTRIX_DIALOG_BUTTON(type, cls, margin, padding)                                 \
    StyleRow{type, cls, 0, 0, kControl, "HorizontalContentAlignment", Literal("Center")}, \
        StyleRow{type, cls, 0, 0, kControl, kMargin, Key(margin)},                        \
        StyleRow{type, cls, 0, 0, kControl, kPadding, Key(padding)}, StyleRow {           \
        type, cls, 0, 0, kControl, "VerticalContentAlignment", Literal("Center")          \
    }
    VELTRIX_DIALOG_BUTTON("Button", "Dialog_AccentControlButton", "Thickness/Dialog.ControlButton.Margin",
                          "Thickness/Dialog.ControlButton.Padding"),
    StyleRow{"Button", "Dialog_AccentControlButton", 0, 0, kControl, "MinWidth",
             Key("Double/Dialog.ControlButton.MinWidth")},
#define VELTRIX_DIALOG_CONTROL_BUTTONS(type)                                                             \
    VELTRIX_DIALOG_BUTTON(type, "Dialog_ControlButton", "Thickness/Dialog.ControlButton.Margin",         \
                          "Thickness/Dialog.ControlButton.Padding"),                                     \
        StyleRow{type,                                                                                   \
                 "Dialog_ControlButton",                                                                 \
                 0,                                                                                      \
                 0,                                                                                      \
                 kControl,                                                                               \
                 "MinWidth",                                                                             \
                 Key("Double/Dialog.ControlButton.MinWidth")},                                           \
        StyleRow{type, "Dialog_ControlButton", 0, 0, kControl, "VerticalAlignment", Literal("Stretch")}, \
        VELTRIX_DIALOG_BUTTON(type, "Dialog_IconControlButton", "Thickness/Dialog.ControlButton.Margin", \
                              "Thickness/Dialog.IconControlButton.Padding"),                             \
        StyleRow {                                                                                       \
        type, "Dialog_IconControlButton", 0, 0, kControl, "VerticalAlignment", Literal("Stretch")        \
    }
    VELTRIX_DIALOG_CONTROL_BUTTONS("Button"),
    VELTRIX_DIALOG_BUTTON("Button", "Dialog_ListActionButton", "Thickness/Dialog.ListActionButton.Margin",
                          "Thickness/Dialog.ListActionButton.Padding"),
    StyleRow{"Button", "Dialog_ListActionButton", 0, 0, kControl, "HorizontalAlignment", Literal("Right")},
    StyleRow{"Button", "Dialog_ListActionButton", 0, 0, kControl, "MinWidth",
             Key("Double/Dialog.ListActionButton.MinWidth")},
    VELTRIX_DIALOG_CONTROL_BUTTONS("ToggleButton"),
    StyleRow{"Image", "Dialog_IconControlButton_Icon", 0, 0, kControl, kWidth,
             Key("Double/Dialog.IconControlButton.Icon.Size")},
    StyleRow{"Image", "Dialog_IconControlButton_Icon", 0, 0, kControl, kHeight,
             Key("Double/Dialog.IconControlButton.Icon.Size")},
    StyleRow{"Image", "Dialog_IconControlButton_Icon", 0, 0, kControl, kHitTest, Literal("False")},
#undef VELTRIX_DIALOG_CONTROL_BUTTONS
#undef VELTRIX_DIALOG_BUTTON
    // Status bar: the small drop-down arrow after a button's text, as an image (of any image
    // type), a border or a panel; and the panels that stand where an icon would. The arrow image
    // ignores the pointer and fades while disabled, as the bar's other icons do.
    StyleRow{"Border", "StatusBar_DropDownIcon", 0, 0, kControl, kHeight,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Border", "StatusBar_DropDownIcon", 0, 0, kControl, kMargin,
             Key("Thickness/StatusBar.DropDownIcon.Margin")},
    StyleRow{"Border", "StatusBar_DropDownIcon", 0, 0, kControl, kWidth,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Image", "StatusBar_DropDownIcon", 0, 0, kControl, kHeight,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Image", "StatusBar_DropDownIcon", 0, 0, kControl, kHitTest, Literal("False")},
    StyleRow{"Image", "StatusBar_DropDownIcon", 0, 0, kControl, kMargin,
             Key("Thickness/StatusBar.DropDownIcon.Margin")},
    StyleRow{"Image", "StatusBar_DropDownIcon", 0, 0, kControl, kWidth,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Image", "StatusBar_DropDownIcon", kDisabled, 0, kControl, kOpacity,
             Key("Double/Icon.Opacity.Disabled")},
    StyleRow{"Panel", "StatusBar_DropDownIcon", 0, 0, kControl, kHeight,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Panel", "StatusBar_DropDownIcon", 0, 0, kControl, kMargin,
             Key("Thickness/StatusBar.DropDownIcon.Margin")},
    StyleRow{"Panel", "StatusBar_DropDownIcon", 0, 0, kControl, kWidth,
             Key("Double/StatusBar.DropDownIcon.Size")},
    StyleRow{"Panel", "StatusBar_Icon", 0, 0, kControl, kHeight, Key("Double/StatusBar.Icon.Size")},
    StyleRow{"Panel", "StatusBar_Icon", 0, 0, kControl, kMargin, Key("Thickness/StatusBar.Icon.Margin")},
    StyleRow{"Panel", "StatusBar_Icon", 0, 0, kControl, kWidth, Key("Double/StatusBar.Icon.Size")},
    StyleRow{"Panel", "StatusBar_IconWithText", 0, 0, kControl, kHeight, Key("Double/StatusBar.Icon.Size")},
    StyleRow{"Panel", "StatusBar_IconWithText", 0, 0, kControl, kMargin,
             Key("Thickness/StatusBar.Icon.Margin.WithText")},
    StyleRow{"Panel", "StatusBar_IconWithText", 0, 0, kControl, kWidth, Key("Double/StatusBar.Icon.Size")},
};

// The types the views name that derive from another type the rows are written for.
constexpr std::pair<std::string_view, std::string_view> kBaseTypes[] = {
    {"ToggleButton", "Button"},
    {"RepeatButton", "Button"},
    {"CheckBox", "ToggleButton"},
    {"RadioButton", "ToggleButton"},
    {"SelectableTextBlock", "TextBlock"},
    {"StackPanel", "Panel"},
    {"Grid", "Panel"},
    {"DockPanel", "Panel"},
    {"WrapPanel", "Panel"},
    {"Canvas", "Panel"},
    // The program draws its icons as shapes of its own in place of images.
    {"Icon", "Image"},
};

// The rows whose selectors take derived types as well; every other row matches its exact type
// only (a plain "Button" row gives a toggle button nothing). Any class or property: "*".
struct DerivedSelector {
    std::string_view type;
    std::string_view styleClass;
    std::string_view property;
};
constexpr std::string_view kAny = "*";
constexpr DerivedSelector kDerivedSelectors[] = {
    // Every image row, whatever its class: icons of any image type.
    {"Image", kAny, kAny},
    // The dialogs' texts, on any text block type.
    {"TextBlock", "Dialog_TextBlock", kAny},
    {"TextBlock", "Dialog_TextBlock_Description", kAny},
    {"TextBlock", "Dialog_TextBlock_Description_Error", kAny},
    {"TextBlock", "Dialog_TextBlock_Description_Warning", kAny},
    {"TextBlock", "Dialog_TextBlock_Header1", kAny},
    {"TextBlock", "Dialog_TextBlock_Header2", kAny},
    {"TextBlock", "Dialog_Icon_TextBlock", kAny},
    {"TextBlock", "Dialog_Icon_TextBlock_Description", kAny},
    {"TextBlock", "Dialog_Icon_TextBlock_Description_Error", kAny},
    {"TextBlock", "Dialog_Icon_TextBlock_Description_Warning", kAny},
    // Every text box's template and selection text; its other rows are for the plain text box.
    {"TextBox", "", "SelectionForegroundBrush"},
    {"TextBox", "", "Template"},
};

// Ranks, the highest winning: conditional rows of this style, then of the standard look, then
// template values, then unconditional rows of this style, then of the standard look.
int Rank(const StyleRow& row) {
    const bool conditional = !row.styleClass.empty() || row.required != 0 || row.excluded != 0;
    switch (row.source) {
        case Source::Template:
            return 2;
        case Source::Standard:
            return conditional ? 3 : 0;
        case Source::Style:
            break;
    }
    return conditional ? 4 : 1;
}

bool Matches(const StyleRow& row, const StyledElement& element, uint32_t states) {
    if (row.type != element.type && !(MatchesDerivedTypes(row) && IsOfType(element.type, row.type))) {
        return false;
    }
    if (!row.styleClass.empty()) {
        bool found = false;
        for (std::string_view c : element.classes) {
            found = found || c == row.styleClass;
        }
        if (!found) {
            return false;
        }
    }
    return (states & row.required) == row.required && (states & row.excluded) == 0;
}

std::optional<StyleValue> ResolveIn(std::span<const StyleRow> rows, const StyledElement& element,
                                    uint32_t states, std::string_view part, std::string_view property,
                                    int depth) {
    if (part == kControl) {
        if (const auto own = element.own.find(property); own != element.own.end()) {
            return own->second;
        }
    }
    const StyleRow* best = nullptr;
    int bestRank = -1;
    for (const StyleRow& row : rows) {
        if (row.part != part || row.property != property || !Matches(row, element, states)) {
            continue;
        }
        // Later rows of the same rank win.
        if (const int rank = Rank(row); rank >= bestRank) {
            best = &row;
            bestRank = rank;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // A template binding reads the control's own value; the depth bound keeps a row that names
    // its own property from looping.
    if (best->value.kind == StyleValue::Kind::Control) {
        if (depth > 4) {
            return std::nullopt;
        }
        return ResolveIn(rows, element, states, kControl, best->value.text, depth + 1);
    }
    return best->value;
}

}  // namespace

bool IsOfType(std::string_view type, std::string_view base) {
    // The chains are short and acyclic; the bound keeps a mistaken table from looping.
    for (int depth = 0; depth < 8; ++depth) {
        if (type == base) {
            return true;
        }
        std::string_view next;
        for (const auto& [derived, parent] : kBaseTypes) {
            if (derived == type) {
                next = parent;
            }
        }
        if (next.empty()) {
            return false;
        }
        type = next;
    }
    return false;
}

bool MatchesDerivedTypes(const StyleRow& row) {
    for (const DerivedSelector& selector : kDerivedSelectors) {
        if (selector.type == row.type &&
            (selector.styleClass == kAny || selector.styleClass == row.styleClass) &&
            (selector.property == kAny || selector.property == row.property)) {
            return true;
        }
    }
    return false;
}

std::optional<StyleValue> Resolve(std::span<const StyleRow> rows, const StyledElement& element,
                                  std::string_view part, std::string_view property) {
    uint32_t states = element.states;
    // The pointer cannot be over, nor press, what it cannot reach.
    if (const auto reach = ResolveIn(rows, element, states, kControl, kHitTest, 0);
        reach && *reach == Literal("False")) {
        states &= ~(kPointerOver | kPressed);
    }
    return ResolveIn(rows, element, states, part, property, 0);
}

std::span<const StyleRow> Rows() {
    return kRows;
}

std::string_view WindowBackgroundKey(std::string_view grantedLevel, std::span<const std::string_view> hint,
                                     std::span<const std::string_view> classes) {
    constexpr std::pair<std::string_view, uint32_t> kLevels[] = {
        {"AcrylicBlur", kLevelAcrylicBlur},
        {"Blur", kLevelBlur},
        {"Mica", kLevelMica},
        {"Transparent", kLevelTransparent},
    };
    StyledElement window{"Window", {classes.begin(), classes.end()}, 0, {}};
    for (const auto& [name, bit] : kLevels) {
        if (grantedLevel == name) {
            window.states |= bit;
        }
    }
    // The request is compared as a whole list: only the one-level list "None" is that request.
    if (hint.size() == 1 && hint[0] == "None") {
        window.states |= kHintNone;
    }
    const std::optional<StyleValue> value = Resolve(kRows, window, kControl, kBackground);
    return value && value->kind == StyleValue::Kind::Key ? value->text : "Brush/Window.Background";
}

}  // namespace veltrix::styles
