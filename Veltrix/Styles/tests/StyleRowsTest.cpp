// The control style's resolver against the looks its families resolve to, state by state, with
// no rendering: which key (or literal) a part's property takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Veltrix/Styles/StyleRows.h"

namespace style_rows_test {

using namespace veltrix::styles;

std::string Text(const std::optional<StyleValue>& value) {
    // This has to come before the switch, which dereferences the optional.
    if (!value) {
        return "(nothing)";
    }
    // There is no default case, so a compiler that checks switches over enums can point here when
    // a kind is added. Literal leaves the switch and shares the return at the end, which also
    // gives the function a result on every path.
    switch (value->kind) {
        case StyleValue::Kind::Key:
            return "key " + std::string(value->text);
        case StyleValue::Kind::None:
            return "null";
        case StyleValue::Kind::Control:
            return "own " + std::string(value->text);
        case StyleValue::Kind::Literal:
            break;
    }
    return std::string(value->text);
}

// Asks for a property of the content presenter, the part that carries a button's fill, for an
// element with a single class and no values of its own. The property defaults to Background; tests
// pass Foreground or BorderBrush to read the text and border through the same part. Properties of
// the control itself, such as Margin or BorderThickness, need a direct Resolve call with kControl.
std::string Fill(std::string_view type, std::string_view cls, uint32_t states,
                 std::string_view property = "Background") {
    const StyledElement element{type, {cls}, states, {}};
    return Text(Resolve(Rows(), element, kPresenter, property));
}

// Tells whether the pointer can hit the element. It asks the control itself, not its presenter,
// because that is where the rows set IsHitTestVisible.
bool Reachable(std::string_view type, std::string_view cls, uint32_t states) {
    const StyledElement element{type, {cls}, states, {}};
    // An empty optional compares unequal to any value, so an element for which no row sets the
    // property counts as reachable. Only the literal "False" makes it unreachable; a key or a null
    // would not.
    return Resolve(Rows(), element, kControl, "IsHitTestVisible") != StyleValue::Literal("False");
}

TEST(StyleRows, ToolBarButtonsFillByStateAndLetThePointerThroughWhileDisabled) {
    // The two tables below keep only c_str() pointers into these strings, so the strings must stay
    // alive and unchanged until the last loop of the test is done.
    const std::string over = "key Brush/ToolBar.Button.Background.PointerOver";
    const std::string pressed = "key Brush/ToolBar.Button.Background.Pressed";
    // The states are bit flags combined with |, and more than one row can match a combination. The
    // table fixes who wins: pressed beats pointer-over, and disabled beats both, so kDisabled |
    // kPointerOver | kPressed still gives "null" and lets the pointer through.
    const struct {
        uint32_t states;
        const char* fill;
        bool reachable;
    } kPlain[] = {
        {0, "Transparent", true},
        {kPointerOver, over.c_str(), true},
        {kPointerOver | kPressed, pressed.c_str(), true},
        {kDisabled, "null", false},
        {kDisabled | kPointerOver, "null", false},
        {kDisabled | kPointerOver | kPressed, "null", false},
    };
    for (const char* type : {"Button", "RepeatButton"}) {
        for (const char* cls :
             {"ToolBar_Button", "ToolBar_Button_WithDropDownButton", "ToolBar_RepeatButton"}) {
            // Keeps each class with the type it is written for. For RepeatButton with
            // ToolBar_Button the comparison is true != false, so the pair is skipped; for
            // RepeatButton with ToolBar_RepeatButton it is true != true, so it runs. Of the six
            // pairs three remain, each checked in six states.
            if ((std::string(type) == "RepeatButton") != (std::string(cls) == "ToolBar_RepeatButton")) {
                continue;
            }
            for (const auto& row : kPlain) {
                // Fill returns a std::string, so this compares the text and not the pointers,
                // although row.fill is a const char*.
                EXPECT_EQ(Fill(type, cls, row.states), row.fill) << type << "." << cls << " " << row.states;
                EXPECT_EQ(Reachable(type, cls, row.states), row.reachable) << cls << " " << row.states;
            }
        }
    }
    // Once kChecked joins kPointerOver, the fill moves from the tool bar's brushes to the toggle
    // button's checked ones: kPointerOver alone gives the tool bar key, kChecked | kPointerOver
    // gives ToggleButtonBackgroundCheckedPointerOver. Disabled still beats the checked look and
    // gives "null".
    const struct {
        uint32_t states;
        const char* fill;
    } kToggle[] = {
        {0, "Transparent"},
        {kPointerOver, over.c_str()},
        {kPointerOver | kPressed, pressed.c_str()},
        {kChecked | kPointerOver, "key ToggleButtonBackgroundCheckedPointerOver"},
        {kChecked | kPointerOver | kPressed, "key ToggleButtonBackgroundCheckedPressed"},
        // At rest no tool bar row applies: the standard checked look.
        {kChecked, "key ToggleButtonBackgroundChecked"},
        {kChecked | kDisabled | kPointerOver, "null"},
    };
    // Both classes sit on the same element type here, so no pairing is needed: two classes in
    // seven states, each expected to look the same.
    for (const char* cls : {"ToolBar_ToggleButton", "ToolBar_DropDownButton"}) {
        for (const auto& row : kToggle) {
            EXPECT_EQ(Fill("ToggleButton", cls, row.states), row.fill) << cls << " " << row.states;
        }
    }
}

TEST(StyleRows, ToolBarScrollingButtonsKeepThePointerOverFillWhilePressed) {
    // The scrolling buttons borrow the toggle button's checked brushes although kChecked is not
    // among their states; the class alone brings them.
    EXPECT_EQ(Fill("RepeatButton", "ToolBarScrollViewer", 0), "key ToggleButtonBackgroundChecked");
    EXPECT_EQ(Fill("RepeatButton", "ToolBarScrollViewer", kPointerOver),
              "key ToggleButtonBackgroundCheckedPointerOver");
    EXPECT_EQ(Fill("RepeatButton", "ToolBarScrollViewer", kPointerOver | kPressed),
              "key ToggleButtonBackgroundCheckedPointerOver");
    // Disabled scrolling buttons still take the pointer, unlike a disabled ToolBar_RepeatButton,
    // which resolves to "False" and lets it through.
    EXPECT_TRUE(Reachable("RepeatButton", "ToolBarScrollViewer", kDisabled));
}

// Pins down the order of precedence for this family: a state row beats the element's own value,
// which beats the class's look at rest, and a class row beats a type row. Changing how rows are
// ranked in Resolve shows up here first.
TEST(StyleRows, ExactTypesOnlyAndAViewsOwnValueWins) {
    // A tool bar class on a type it is not written for gets nothing of the family.
    EXPECT_EQ(Fill("RepeatButton", "ToolBar_Button", kPointerOver), "(nothing)");
    EXPECT_EQ(Fill("ToggleButton", "ToolBar_Button", kPointerOver), "(nothing)");
    // A view's own background shows at rest; the state rows still win over it.
    StyledElement element{"Button", {"ToolBar_Button"}, 0, {}};
    // Own values are stored under the property's name alone, without a part, yet the value set
    // here is what the presenter's Background resolves to.
    element.own.emplace("Background", StyleValue::Literal("#FF123456"));
    // Without the own value the same element would read "Transparent", as the table of plain tool
    // bar buttons shows for state 0.
    EXPECT_EQ(Text(Resolve(Rows(), element, kPresenter, "Background")), "#FF123456");
    // Only the states change; the own background is still set, so the next check really puts the
    // two against each other.
    element.states = kPointerOver;
    EXPECT_EQ(Text(Resolve(Rows(), element, kPresenter, "Background")),
              "key Brush/ToolBar.Button.Background.PointerOver");
    // A plain toggle button's border comes from the type row, a tool bar toggle's from its class.
    const StyledElement plain{"ToggleButton", {}, 0, {}};
    // The element has no class at all, so only a row written for the type can answer.
    EXPECT_EQ(Text(Resolve(Rows(), plain, kControl, "BorderThickness")), "key Thickness/Button.Border");
    const StyledElement tool{"ToggleButton", {"ToolBar_ToggleButton"}, 0, {}};
    // The type row seen above matches this element too. The literal shows that the class row
    // outranks it; were the ranking reversed, this would read "key Thickness/Button.Border".
    EXPECT_EQ(Text(Resolve(Rows(), tool, kControl, "BorderThickness")), "0,0,0,0");
}

// The text colour depends on selection alone, and the background changes in just one case: pointer
// over a header that is not selected. A selected header under the pointer therefore keeps the
// plain background.
TEST(StyleRows, TabHeadersBySelectionAndPointer) {
    const struct {
        uint32_t states;
        const char* text;
        const char* background;
    } kHeaders[] = {
        {kSelected, "Brush/TabItem.Header.Foreground.Selected", "Brush/TabItem.Header.Background"},
        {kSelected | kPointerOver, "Brush/TabItem.Header.Foreground.Selected",
         "Brush/TabItem.Header.Background"},
        {0, "Brush/TabItem.Header.Foreground", "Brush/TabItem.Header.Background"},
        {kPointerOver, "Brush/TabItem.Header.Foreground",
         "Brush/TabItem.Header.Background.NotSelectedPointerOver"},
        // Pressed and disabled take the row of their selection and pointer state.
        {kPointerOver | kPressed, "Brush/TabItem.Header.Foreground",
         "Brush/TabItem.Header.Background.NotSelectedPointerOver"},
        {kSelected | kDisabled, "Brush/TabItem.Header.Foreground.Selected",
         "Brush/TabItem.Header.Background"},
    };
    // The table holds bare key names and the "key " mark is added here, so a header that resolved
    // to a literal or to null would fail.
    for (const auto& row : kHeaders) {
        EXPECT_EQ(Fill("TabItem", "", row.states, "Foreground"), "key " + std::string(row.text))
            << row.states;
        EXPECT_EQ(Fill("TabItem", "", row.states), "key " + std::string(row.background)) << row.states;
    }
}

// Background, border and text are checked side by side because they do not change together. With
// focus and disabled only the background gets a disabled key, while border and text stay as they
// are at rest. With focus, pointer and press all three leave the accent keys for the ordinary
// button's pressed ones.
TEST(StyleRows, TheAccentButtonShowsTheAccentOnlyWhileFocused) {
    const struct {
        uint32_t states;
        const char* background;
        const char* border;
        const char* text;
    } kAccent[] = {
        {kFocus, "AccentButtonBackground", "AccentButtonBorderBrush", "AccentButtonForeground"},
        {kFocus | kDisabled, "AccentButtonBackgroundDisabled", "AccentButtonBorderBrush",
         "AccentButtonForeground"},
        {kFocus | kPointerOver, "AccentButtonBackgroundPointerOver", "AccentButtonBorderBrushPointerOver",
         "AccentButtonForegroundPointerOver"},
        {kFocus | kPointerOver | kPressed, "ButtonBackgroundPressed", "ButtonBorderBrushPressed",
         "ButtonForegroundPressed"},
    };
    for (const auto& row : kAccent) {
        // The same state is asked for three properties, since a row supplies one property and a
        // missing row for one of them would not show in the other two.
        EXPECT_EQ(Fill("Button", "Dialog_AccentControlButton", row.states),
                  "key " + std::string(row.background));
        EXPECT_EQ(Fill("Button", "Dialog_AccentControlButton", row.states, "BorderBrush"),
                  "key " + std::string(row.border));
        EXPECT_EQ(Fill("Button", "Dialog_AccentControlButton", row.states, "Foreground"),
                  "key " + std::string(row.text));
    }
    // Without the focus it is any other button: nothing of the accent rows.
    EXPECT_EQ(Fill("Button", "Dialog_AccentControlButton", kPointerOver), "(nothing)");
}

// Covers the shared caption look, the close button's own colours on top of it, and two cases where
// this family ranks values differently from the tool bar's.
TEST(StyleRows, CaptionButtonsAreClearAtRestAndTheCloseButtonTurnsRed) {
    // The close button carries both classes. It takes the clear look at rest like the others, and
    // the rows of CaptionButton_Close replace the shared brushes once the pointer is over it.
    const StyledElement close{"Button", {"CaptionButton", "CaptionButton_Close"}, 0, {}};
    const StyledElement minimise{"Button", {"CaptionButton"}, 0, {}};
    // Each row points at one of the two elements above instead of holding a copy, so they must
    // outlive the table.
    const struct {
        const StyledElement* button;
        uint32_t states;
        const char* fill;
    } kCaption[] = {
        {&minimise, 0, "#00FFFFFF"},
        {&minimise, kPointerOver, "key Brush/CaptionButtons.Button.Background.PointerOver"},
        {&minimise, kPointerOver | kPressed, "key Brush/CaptionButtons.Button.Background.Pressed"},
        {&close, 0, "#00FFFFFF"},
        {&close, kPointerOver, "#FFE81123"},
        {&close, kPointerOver | kPressed, "#FFF1707A"},
    };
    for (const auto& row : kCaption) {
        // Works on a copy, because the states are written next and the two elements are shared by
        // several rows.
        StyledElement element = *row.button;
        element.states = row.states;
        // The failure message tells the buttons apart by their number of classes: 1 is minimise, 2
        // is close.
        EXPECT_EQ(Text(Resolve(Rows(), element, kPresenter, "Background")), row.fill)
            << element.classes.size() << " " << row.states;
    }
    // A disabled caption button takes the standard disabled look, which nothing here replaces.
    StyledElement disabled = minimise;
    disabled.states = kDisabled;
    // Compare the tool bar buttons, whose disabled state resolves to "null" instead of falling
    // back to a standard key.
    EXPECT_EQ(Text(Resolve(Rows(), disabled, kPresenter, "Background")), "key ButtonBackgroundDisabled");
    // The state brushes follow the button's own: a view's background shows under the pointer.
    StyledElement own = minimise;
    own.states = kPointerOver;
    own.own.emplace("Background", StyleValue::Literal("#FF00FF00"));
    // The opposite of the tool bar: there an own background gives way to the pointer-over key,
    // here it stays. A change to how own values rank has to keep both results.
    EXPECT_EQ(Text(Resolve(Rows(), own, kPresenter, "Background")), "#FF00FF00");
}

// The first table is shared by the three button types while unchecked; the second covers the
// toggle once it is checked, where the states combine differently.
TEST(StyleRows, StatusBarButtonsByStateAndTheCheckedToggleKeepsItsFillWhileDisabled) {
    const std::string text = "key Brush/StatusBar.Foreground";
    const std::string dim = "key Brush/StatusBar.Foreground.Disabled";
    const std::string over = "key Brush/StatusBar.Button.Background.PointerOver";
    const std::string pressed = "key Brush/StatusBar.Button.Background.Pressed";
    const std::string checked = "key Brush/StatusBar.ToggleButton.Background.Checked";
    // These rows hold std::string copies, not pointers. The pressed fill does not need the
    // pointer: kPressed alone and kPointerOver | kPressed give the same key.
    const struct {
        uint32_t states;
        std::string fill;
        std::string text;
    } kPlain[] = {
        {0, "Transparent", text},  {kPointerOver, over, text},
        {kPressed, pressed, text}, {kPointerOver | kPressed, pressed, text},
        {kDisabled, "null", dim},
    };
    // Type and class are listed as pairs because the rows match the exact type; crossing the two
    // lists would give combinations the rows do not cover.
    const struct {
        const char* type;
        const char* cls;
    } kButtons[] = {{"Button", "StatusBar_Button"},
                    {"RepeatButton", "StatusBar_RepeatButton"},
                    {"ToggleButton", "StatusBar_ToggleButton"}};
    for (const auto& button : kButtons) {
        for (const auto& row : kPlain) {
            EXPECT_EQ(Fill(button.type, button.cls, row.states), row.fill) << button.cls << " " << row.states;
            EXPECT_EQ(Fill(button.type, button.cls, row.states, "Foreground"), row.text)
                << button.cls << " " << row.states;
        }
        // Only the look changes when a status bar button is disabled. It still takes the pointer,
        // unlike a disabled tool bar button.
        EXPECT_TRUE(Reachable(button.type, button.cls, kDisabled)) << button.cls;
    }
    // For a checked toggle the pointer decides the fill and the press does not: kChecked |
    // kPressed keeps the checked fill, while kChecked | kPointerOver already shows the pressed
    // one. Disabled keeps the checked fill, where an unchecked button goes to "null", but the text
    // is dimmed all the same. The standard checked text colour appears only at rest, with no other
    // state set.
    const struct {
        uint32_t states;
        std::string fill;
        std::string text;
    } kCheckedToggle[] = {
        {kChecked, checked, "key ToggleButtonForegroundChecked"},
        {kChecked | kPressed, checked, text},
        {kChecked | kPointerOver, pressed, text},
        {kChecked | kPointerOver | kPressed, pressed, text},
        {kChecked | kDisabled, checked, dim},
    };
    for (const auto& row : kCheckedToggle) {
        EXPECT_EQ(Fill("ToggleButton", "StatusBar_ToggleButton", row.states), row.fill) << row.states;
        EXPECT_EQ(Fill("ToggleButton", "StatusBar_ToggleButton", row.states, "Foreground"), row.text)
            << row.states;
    }
    // The bar itself and its parts that are not buttons.
    const auto control = [](std::string_view type, std::string_view cls, std::string_view property,
                            uint32_t states = 0) {
        // Like Fill, but asks the control itself, since borders, separators and images are styled
        // directly and not through a presenter.
        const StyledElement element{type, {cls}, states, {}};
        return Text(Resolve(Rows(), element, kControl, property));
    };
    EXPECT_EQ(control("Border", "StatusBar", "Background"), "key Brush/StatusBar.Background");
    EXPECT_EQ(control("Border", "StatusBar", "Foreground"), "key Brush/StatusBar.Foreground");
    // "null" here is a row that clears the separator's background, not the absence of one.
    EXPECT_EQ(control("Separator", "StatusBar_Separator", "Background"), "null");
    EXPECT_EQ(control("Separator", "StatusBar_Separator", "Width"), "20");
    EXPECT_EQ(control("Image", "StatusBar_IconWithText", "Margin"),
              "key Thickness/StatusBar.Icon.Margin.WithText");
    EXPECT_EQ(control("Image", "StatusBar_Icon", "Opacity", kDisabled), "key Double/Icon.Opacity.Disabled");
    // Nothing sets the opacity while the icon is enabled; only the disabled row does.
    EXPECT_EQ(control("Image", "StatusBar_Icon", "Opacity"), "(nothing)");
    // The icon lets the pointer through in its normal state already, not just when disabled.
    EXPECT_FALSE(Reachable("Image", "StatusBar_Icon", 0));
}

// Runs one state table over the three sizes, then checks what the sizes do change: padding, icon
// size and reserved height.
TEST(StyleRows, InPlaceActionsByStateInEverySize) {
    const std::string over = "key Brush/InPlaceAction.Background.PointerOver";
    const std::string pressed = "key Brush/InPlaceAction.Background.Pressed";
    const std::string checked = "key Brush/InPlaceAction.Background.Checked";
    // One row gives the expected fill for a button and for a toggle. They part only where kChecked
    // is set without the pointer. Under the pointer a checked toggle looks like an unchecked one:
    // kChecked | kPointerOver gives the pointer-over key in both columns.
    const struct {
        uint32_t states;
        std::string button;
        std::string toggle;
    } kStates[] = {
        {0, "Transparent", "Transparent"},
        {kChecked, "Transparent", checked},
        {kPointerOver, over, over},
        {kChecked | kPointerOver, over, over},
        {kPointerOver | kPressed, pressed, pressed},
        {kChecked | kPointerOver | kPressed, pressed, pressed},
        {kDisabled, "null", "null"},
        // The checked row stands after the disabled one.
        {kChecked | kDisabled, "null", checked},
    };
    // The suffix is appended to both class names, so "_Large" gives InPlaceAction_Button_Large and
    // InPlaceAction_ToggleButton_Large. The expected fills stay the same for each size.
    for (const char* size : {"", "_Medium", "_Large"}) {
        // Fill takes string views, so the joined names are kept in locals that outlive the calls
        // made with them.
        const std::string button = std::string("InPlaceAction_Button") + size;
        const std::string toggle = std::string("InPlaceAction_ToggleButton") + size;
        for (const auto& row : kStates) {
            // The button is asked only for the four rows without kChecked; the toggle is asked for
            // all eight.
            if ((row.states & kChecked) == 0) {
                EXPECT_EQ(Fill("Button", button, row.states), row.button) << button << " " << row.states;
            }
            EXPECT_EQ(Fill("ToggleButton", toggle, row.states), row.toggle) << toggle << " " << row.states;
        }
        // Borderless, with a class row's thickness over the plain toggle button's.
        const StyledElement element{"ToggleButton", {toggle}, 0, {}};
        EXPECT_EQ(Text(Resolve(Rows(), element, kControl, "BorderThickness")), "0,0,0,0") << toggle;
    }
    // Sizes: each class its own padding and icon; both of a kind, the medium wins (it comes later).
    const auto control = [](std::string_view type, std::vector<std::string_view> classes,
                            std::string_view property, uint32_t states = 0) {
        // The vector was taken by value, so it can be moved into the element without touching the
        // caller's list.
        const StyledElement element{type, std::move(classes), states, {}};
        return Text(Resolve(Rows(), element, kControl, property));
    };
    EXPECT_EQ(control("Button", {"InPlaceAction_Button"}, "Padding"), "key Thickness/InPlaceAction.Padding");
    EXPECT_EQ(control("Button", {"InPlaceAction_Button_Large"}, "Padding"),
              "key Thickness/InPlaceAction.Padding.Large");
    EXPECT_EQ(control("Button", {"InPlaceAction_Button_Medium", "InPlaceAction_Button_Large"}, "Padding"),
              "key Thickness/InPlaceAction.Padding.Medium");
    // The margin has no size of its own: the large class resolves to the same key name without a
    // suffix.
    EXPECT_EQ(control("Button", {"InPlaceAction_Button_Large"}, "Margin"),
              "key Thickness/InPlaceAction.Margin");
    // The large class is listed first here, while the padding check above lists the medium one
    // first. The medium wins both times, so the order of the rows decides and not the order of the
    // element's classes.
    EXPECT_EQ(control("Image", {"InPlaceAction_Icon_Large", "InPlaceAction_Icon_Medium"}, "Width"),
              "key Double/InPlaceAction.IconSize.Medium");
    EXPECT_EQ(control("Image", {"InPlaceAction_Icon"}, "Opacity", kDisabled),
              "key Double/Icon.Opacity.Disabled");
    EXPECT_EQ(control("Border", {"InPlaceAction_Reserved_Medium"}, "Height"),
              "key Double/InPlaceAction.ReservedHeight.Medium");
    // Width and opacity are literals in the rows, hence no "key " mark, while the reserved height
    // above comes from a key.
    EXPECT_EQ(control("Border", {"InPlaceAction_Reserved"}, "Width"), "1");
    EXPECT_EQ(control("Border", {"InPlaceAction_Reserved"}, "Opacity"), "0");
    // A click on the icon reaches the button beneath it.
    EXPECT_FALSE(Reachable("Image", "InPlaceAction_Icon_Medium", 0));
    // Being disabled does not make the action itself transparent to the pointer; of the two, only
    // the icon lets it through.
    EXPECT_TRUE(Reachable("Button", "InPlaceAction_Button", kDisabled));
}

// The key is chosen from three inputs: the level the window was granted, the list of levels it
// asked for, and its classes. The level and the request settle between opaque and transparent, and
// the class Tabbed settles which pair of keys that choice is made from.
TEST(StyleRows, WindowBackgroundByGrantedLevelRequestAndClass) {
    // The table refers to these lists by address, so they are named locals that live as long as it
    // does. An empty request and an empty class list get separate names to keep the rows readable.
    const std::vector<std::string_view> none{"None"};
    // "None" stands in this list too, but only as the last resort. With "Mica" granted the result
    // is the transparent key, whereas the list holding nothing but "None" gives the opaque one;
    // finding "None" somewhere in the request is therefore not enough to refuse transparency.
    const std::vector<std::string_view> blurFirst{"Blur", "None"};
    const std::vector<std::string_view> nothing;
    const std::vector<std::string_view> plain;
    const std::vector<std::string_view> tabbed{"Tabbed"};
    const struct {
        const char* level;
        const std::vector<std::string_view>* hint;
        const std::vector<std::string_view>* classes;
        const char* key;
    } kWindows[] = {
        // What every window of the program is granted on Linux.
        {"None", &nothing, &plain, "Brush/Window.Background"},
        {"None", &none, &plain, "Brush/Window.Background"},
        {"Mica", &blurFirst, &plain, "Brush/Window.Background.Transparent"},
        {"AcrylicBlur", &nothing, &plain, "Brush/Window.Background.Transparent"},
        {"Blur", &blurFirst, &plain, "Brush/Window.Background.Transparent"},
        {"Transparent", &nothing, &plain, "Brush/Window.Background.Transparent"},
        // Asking for no transparency at all wins over a granted level.
        {"Mica", &none, &plain, "Brush/Window.Background"},
        {"None", &nothing, &tabbed, "Brush/Window.Background.Tabbed"},
        {"Blur", &nothing, &tabbed, "Brush/Window.Background.Tabbed.Transparent"},
        {"Blur", &none, &tabbed, "Brush/Window.Background.Tabbed"},
        // A level the rows do not know is no transparency.
        {"Frosted", &nothing, &plain, "Brush/Window.Background"},
    };
    for (const auto& row : kWindows) {
        // The function returns the key's bare name and not a StyleValue, so the result is compared
        // without Text and without the "key " mark.
        EXPECT_EQ(WindowBackgroundKey(row.level, *row.hint, *row.classes), row.key)
            << row.level << " " << row.hint->size() << " " << row.classes->size();
    }
}

// A dialog separator's class outranks the type-wide separator row: it paints nothing but keeps
// the type's margin. Only a separator takes the classes.
TEST(StyleRows, DialogSeparatorsPaintNothingAndKeepTheTypesMargin) {
    // Each property is resolved for itself: for Dialog_Separator the background comes from the
    // class row and the margin from the type row of the same element. A class no row knows, such
    // as Dialog_Separator_Huge, falls back to the type row for both.
    const struct {
        const char* type;
        const char* cls;
        const char* background;
        const char* margin;
    } kCases[] = {
        {"Separator", "", "key Brush/Separator.Background", "0,0,0,0"},
        {"Separator", "Dialog_Separator", "null", "0,0,0,0"},
        {"Separator", "Dialog_Separator_Micro", "null", "0,0,0,0"},
        {"Separator", "Dialog_Separator_Small", "null", "0,0,0,0"},
        {"Separator", "Dialog_Separator_Large", "null", "0,0,0,0"},
        {"Separator", "Dialog_ControlButton_Separator", "null", "0,0,0,0"},
        {"Border", "Dialog_Separator", "(nothing)", "(nothing)"},
        {"Separator", "Dialog_Separator_Huge", "key Brush/Separator.Background", "0,0,0,0"},
    };
    for (const auto& c : kCases) {
        const StyledElement element{c.type, {c.cls}, 0, {}};
        EXPECT_EQ(Text(Resolve(Rows(), element, kControl, "Background")), c.background)
            << c.type << "." << c.cls;
        EXPECT_EQ(Text(Resolve(Rows(), element, kControl, "Margin")), c.margin) << c.type << "." << c.cls;
    }
}

// Which elements a row reaches: its exact type always; a derived type only where the row's
// selector is written for derived types too (images of any class, the dialogs' text classes,
// the text box's type-wide selection row). Plain type rows stay exact.
TEST(StyleRows, DerivedTypesTakeOnlyTheRowsWrittenForThem) {
    // Here each case names its own part, since the table mixes properties of the control itself
    // with the presenter's background. Pairs such as Image and Icon, or Panel and StackPanel,
    // differ in the type alone, so a changed result points at type matching and not at the class.
    const struct {
        const char* type;
        const char* cls;
        uint32_t states;
        const char* part;
        const char* property;
        const char* expected;
    } kCases[] = {
        // The program's icon is an image: it takes the image rows of every class.
        {"Image", "StatusBar_Icon", 0, "", "Width", "key Double/StatusBar.Icon.Size"},
        {"Icon", "StatusBar_Icon", 0, "", "Width", "key Double/StatusBar.Icon.Size"},
        {"Icon", "StatusBar_IconWithText", kDisabled, "", "Opacity", "key Double/Icon.Opacity.Disabled"},
        {"Icon", "InPlaceAction_Icon_Large", 0, "", "Height", "key Double/InPlaceAction.IconSize.Large"},
        {"Icon", "InPlaceAction_Icon", 0, "", "IsHitTestVisible", "False"},
        // Button rows are for buttons only: a toggle or repeat button, though derived from a
        // button, gets nothing from them.
        {"ToggleButton", "StatusBar_Button", kPointerOver, "PART_ContentPresenter", "Background",
         "(nothing)"},
        {"RepeatButton", "ToolBar_Button", kPressed, "PART_ContentPresenter", "Background", "(nothing)"},
        {"ToggleButton", "CaptionButton_Close", 0, "", "Background", "(nothing)"},
        {"ToggleButton", "Dialog_AccentControlButton", kFocus, "PART_ContentPresenter", "Background",
         "(nothing)"},
        // A check box is not a toggle button here: neither the type-wide border nor the
        // standard checked look reach it.
        {"ToggleButton", "", 0, "", "BorderThickness", "key Thickness/Button.Border"},
        {"CheckBox", "", 0, "", "BorderThickness", "(nothing)"},
        {"CheckBox", "", kChecked, "PART_ContentPresenter", "Background", "(nothing)"},
        // Panels: the panel rows take a panel, not a grid or a stack panel.
        {"Panel", "StatusBar_IconWithText", 0, "", "Margin", "key Thickness/StatusBar.Icon.Margin.WithText"},
        {"StackPanel", "StatusBar_IconWithText", 0, "", "Margin", "(nothing)"},
        {"Grid", "StatusBar_DropDownIcon", 0, "", "Width", "(nothing)"},
        // Text: the status bar's text row is for a plain text block.
        {"TextBlock", "StatusBar_TextBlock", 0, "", "Margin", "key Thickness/StatusBar.Item.Margin"},
        {"SelectableTextBlock", "StatusBar_TextBlock", 0, "", "Margin", "(nothing)"},
        {"Border", "StatusBar", 0, "", "Background", "key Brush/StatusBar.Background"},
        {"Icon", "StatusBar", 0, "", "Background", "(nothing)"},
    };
    for (const auto& c : kCases) {
        const StyledElement element{c.type, {c.cls}, c.states, {}};
        // Types and classes repeat across the cases, so the message prints all five inputs that
        // single out a row.
        EXPECT_EQ(Text(Resolve(Rows(), element, c.part, c.property)), c.expected)
            << c.type << "." << c.cls << " " << c.states << " " << c.part << " " << c.property;
    }
    // Rows of a table of their own: a derived text type takes the dialogs' text classes, in
    // every state, and not the tool bar's text class.
    const StyleRow rows[] = {
        StyleRow{"TextBlock", "Dialog_TextBlock", 0, 0, kControl, "FontSize", StyleValue::Literal("14")},
        StyleRow{"TextBlock", "Dialog_TextBlock", kDisabled, 0, kControl, "Opacity",
                 StyleValue::Literal("0.5")},
        StyleRow{"TextBlock", "ToolBar_TextBlock", 0, 0, kControl, "FontSize", StyleValue::Literal("12")},
    };
    // The three rows above replace the program's table, so the results depend on the matching
    // alone. SelectableTextBlock with Dialog_TextBlock takes FontSize 14 from the first row and,
    // when disabled, Opacity 0.5 from the second; with ToolBar_TextBlock it gets nothing, while a
    // plain TextBlock gets 12.
    const struct {
        const char* type;
        const char* cls;
        uint32_t states;
        const char* property;
        const char* expected;
    } kOwn[] = {
        {"SelectableTextBlock", "Dialog_TextBlock", 0, "FontSize", "14"},
        {"SelectableTextBlock", "Dialog_TextBlock", kDisabled, "Opacity", "0.5"},
        {"SelectableTextBlock", "ToolBar_TextBlock", 0, "FontSize", "(nothing)"},
        {"TextBlock", "ToolBar_TextBlock", 0, "FontSize", "12"},
        // An unknown type derives from nothing.
        {"FancyTextBlock", "Dialog_TextBlock", 0, "FontSize", "(nothing)"},
    };
    for (const auto& c : kOwn) {
        const StyledElement element{c.type, {c.cls}, c.states, {}};
        // Resolve is given the local table here instead of Rows().
        EXPECT_EQ(Text(Resolve(rows, element, kControl, c.property)), c.expected) << c.type << "." << c.cls;
    }
    // The first name is the type in question, the second the one it may derive from. Being of a
    // type is not enough to take its rows: a CheckBox is a Button by this test, yet the cases
    // above show that Plain type rows do not reach it.
    EXPECT_TRUE(IsOfType("CheckBox", "Button"));
    EXPECT_TRUE(IsOfType("Icon", "Image"));
    // The relation runs one way only: an Icon is an Image, but an Image is not an Icon.
    EXPECT_FALSE(IsOfType("Button", "ToggleButton"));
    EXPECT_FALSE(IsOfType("Image", "Icon"));
}

// The status bar's drop-down arrow in each of its element types, and its state rows.
TEST(StyleRows, StatusBarDropDownIconsBySizeMarginAndState) {
    // One key serves as both width and height, so the arrow's box is square.
    const std::string size = "key Double/StatusBar.DropDownIcon.Size";
    const std::string margin = "key Thickness/StatusBar.DropDownIcon.Margin";
    const struct {
        const char* type;
        uint32_t states;
        // The last field holds the text of IsHitTestVisible, not a bool: "False" means the pointer
        // passes through, and "(nothing)" means no row sets it, which Reachable would count as
        // reachable.
        std::string width, height, margin, opacity, reachable;
    } kCases[] = {
        {"Image", 0, size, size, margin, "(nothing)", "False"},
        {"Image", kDisabled, size, size, margin, "key Double/Icon.Opacity.Disabled", "False"},
        {"Icon", kDisabled | kPointerOver, size, size, margin, "key Double/Icon.Opacity.Disabled", "False"},
        // A border or a panel takes the box's size and margin only.
        {"Border", kDisabled, size, size, margin, "(nothing)", "(nothing)"},
        {"Panel", kDisabled, size, size, margin, "(nothing)", "(nothing)"},
        {"Button", 0, "(nothing)", "(nothing)", "(nothing)", "(nothing)", "(nothing)"},
    };
    for (const auto& c : kCases) {
        const StyledElement element{c.type, {"StatusBar_DropDownIcon"}, c.states, {}};
        // Captures the element by reference, which holds because the lambda is used only within
        // the same turn of the loop.
        const auto get = [&](std::string_view property) {
            return Text(Resolve(Rows(), element, kControl, property));
        };
        EXPECT_EQ(get("Width"), c.width) << c.type << " " << c.states;
        EXPECT_EQ(get("Height"), c.height) << c.type << " " << c.states;
        EXPECT_EQ(get("Margin"), c.margin) << c.type << " " << c.states;
        EXPECT_EQ(get("Opacity"), c.opacity) << c.type << " " << c.states;
        // Checked as text and not through Reachable, which would not tell a missing row from one
        // that sets another value.
        EXPECT_EQ(get("IsHitTestVisible"), c.reachable) << c.type << " " << c.states;
    }
    // The panels that stand for the bar's icons.
    const StyledElement alone{"Panel", {"StatusBar_Icon"}, 0, {}};
    // A panel with the icon's class takes the same size key as the image it stands for.
    EXPECT_EQ(Text(Resolve(Rows(), alone, kControl, "Height")), "key Double/StatusBar.Icon.Size");
    // This is the margin of an icon on its own; a panel of class StatusBar_IconWithText resolves
    // to the WithText key instead.
    EXPECT_EQ(Text(Resolve(Rows(), alone, kControl, "Margin")), "key Thickness/StatusBar.Icon.Margin");
}

}  // namespace style_rows_test
