// The conditional rows of the program's control style as data, and the one resolver that applies
// the style's precedence to them. A template asks which key (or literal) one property of one of
// its parts takes for a control of a given type, classes and state; the rows stay in the order the
// style lists them, so a later row wins over an earlier one of the same rank.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::styles {

// The states a row can require or exclude, as bits.
enum StyleState : uint32_t {
    kPointerOver = 1u << 0,
    kPressed = 1u << 1,
    kDisabled = 1u << 2,
    kChecked = 1u << 3,
    kSelected = 1u << 4,
    kFocus = 1u << 5,
    // A window's transparency: the level the platform granted it, one bit each, and a request
    // for exactly the one level "None".
    kLevelAcrylicBlur = 1u << 6,
    kLevelBlur = 1u << 7,
    kLevelMica = 1u << 8,
    kLevelTransparent = 1u << 9,
    kHintNone = 1u << 10,
    // The kinds a text box's own code gives it, each asking the theme for a watermark; high bits,
    // clear of the control states.
    kDateTimeTextBox = 1u << 24,
    kIpAddressTextBox = 1u << 25,
    kTimeSpanTextBox = 1u << 26,
    kUriTextBox = 1u << 27,
};

// What a row sets: a theme key, followed while it applies; a literal ("Transparent", "False",
// "0,0,0,0", "#FFE81123"); or no object at all, which hides every lower-ranked value.
struct StyleValue {
    // Control: the control's own value of the property named by text (a template binding).
    enum class Kind { Key, Literal, None, Control };
    Kind kind = Kind::Literal;
    std::string_view text;

    static constexpr StyleValue Key(std::string_view key) { return {Kind::Key, key}; }
    static constexpr StyleValue Literal(std::string_view text) { return {Kind::Literal, text}; }
    static constexpr StyleValue None() { return {Kind::None, {}}; }
    static constexpr StyleValue Control(std::string_view property) { return {Kind::Control, property}; }
    bool operator==(const StyleValue&) const = default;
};

// The control's own element, or the content presenter its template fills its background with.
inline constexpr std::string_view kControl = "";
inline constexpr std::string_view kPresenter = "PART_ContentPresenter";

struct StyleRow {
    // The type the row's selector names. An element of exactly that type matches; one of a type
    // derived from it only where the style writes the selector for derived types too (images of
    // every class, the dialogs' text classes, the text box's type-wide row: MatchesDerivedTypes).
    std::string_view type;
    std::string_view styleClass;  // empty: every element of the type
    uint32_t required = 0;        // states that must all hold
    uint32_t excluded = 0;        // states none of which may hold
    std::string_view part;        // kControl or a part of the control's template
    std::string_view property;
    StyleValue value;
    // Style: a row of this style. Standard: the toolkit's own standard look for the type, ranked
    // just below this style's rows of its kind. Template: a value the control's template gives
    // the part, ranked below every conditional row and above every unconditional one.
    enum class Source { Style, Standard, Template };
    Source source = Source::Style;
};

// One control as the resolver sees it: its type, its classes, its states, and the values the
// view set on it itself (by property name), which win over every row.
struct StyledElement {
    std::string_view type;
    std::vector<std::string_view> classes;
    uint32_t states = 0;
    std::map<std::string, StyleValue, std::less<>> own;
};

// Whether an element of type is one of base: the same type, or a type derived from it (a toggle
// button is a button, a check box a toggle button, the program's icon an image).
bool IsOfType(std::string_view type, std::string_view base);

// Whether the row reaches elements of types derived from its own, or only that exact type.
bool MatchesDerivedTypes(const StyleRow& row);

// The value of one property of one part, by the precedence of the control style: a view's own
// value; then the conditional rows (those with a class or a state), the later one winning; then
// the standard look's conditional rows; then what the template gives the part (a presenter's
// background, border and text follow the control's own); then the unconditional rows, the later
// winning. Nothing when no row and no template value applies. A control that a row makes
// unreachable for the pointer (IsHitTestVisible False) is neither under the pointer nor pressed.
std::optional<StyleValue> Resolve(std::span<const StyleRow> rows, const StyledElement& element,
                                  std::string_view part, std::string_view property);

// The style's rows: the tool bar buttons and scrolling buttons, the status bar's buttons, the
// in-place actions, the tab headers, the accent button and the separators of dialogs, the caption
// buttons, the window background, and the plain toggle button's and separator's look.
std::span<const StyleRow> Rows();

// The brush key a window paints its background with: by the transparency level the platform
// granted it ("None", "Transparent", "Blur", "AcrylicBlur", "Mica"), the levels it asked for in
// order of preference, and its classes ("Tabbed").
std::string_view WindowBackgroundKey(std::string_view grantedLevel, std::span<const std::string_view> hint,
                                     std::span<const std::string_view> classes);

}  // namespace veltrix::styles
