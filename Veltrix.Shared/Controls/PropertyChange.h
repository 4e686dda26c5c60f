#pragma once

#include <type_traits>
#include <utility>

// The body the controls' plain property setters share: a value that differs from the stored one
// (compared after conversion to the field's type, so a level set as an int is compared as the
// float it is kept as) is stored, the property's change signal is emitted, and then, for a
// property that shows on screen, the control's redraw runs. A value equal to the stored one does
// nothing at all: bindings that write the same value back cost no redraw.
//
//     SetProperty(*this, _plotShowStats, value, &Spectrum::plotShowStatsChanged, &Spectrum::Redraw);
//
// Returns whether the value changed, for setters with a further effect of their own.
template <typename Control, typename Field, typename Value>
bool SetProperty(Control& control, Field& field, const Value& value, void (Control::*changed)(),
                 std::type_identity_t<void (Control::*)()> redraw = nullptr) {
    Field converted = static_cast<Field>(value);
    if (field == converted) {
        return false;
    }
    field = std::move(converted);
    emit(control.*changed)();
    if (redraw != nullptr) {
        (control.*redraw)();
    }
    return true;
}
