.pragma library

// The state suffix of the standard control keys: a disabled control shows its disabled look
// whatever else holds, then pressed, then pointer over, then the resting look.
function stateSuffix(enabled, down, hovered) {
    if (!enabled)
        return "Disabled"
    if (down)
        return "Pressed"
    if (hovered)
        return "PointerOver"
    return ""
}

// The background key of a push button or a toggle button in that state.
function backgroundKey(checkable, checked, enabled, down, hovered) {
    const suffix = stateSuffix(enabled, down, hovered)
    if (checkable && checked)
        return "ToggleButtonBackgroundChecked" + suffix
    return (checkable ? "ToggleButtonBackground" : "ButtonBackground") + suffix
}

// The border key of the same.
function borderKey(checkable, checked, enabled, down, hovered) {
    const suffix = stateSuffix(enabled, down, hovered)
    if (checkable && checked)
        return "ToggleButtonBorderBrushChecked" + suffix
    return (checkable ? "ToggleButtonBorderBrush" : "ButtonBorderBrush") + suffix
}
