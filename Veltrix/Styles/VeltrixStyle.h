// The program's control style: its name and the one call that makes it the application's.
#pragma once

namespace veltrix::styles {

// The style's name as Qt Quick Controls knows it (its module's URI).
inline constexpr const char* kStyleName = "Veltrix.Styles";

// Makes the program's style the one every later `import QtQuick.Controls` resolves to (controls
// it has no template for fall back to Basic). Called before the first QML engine loads a view.
void Use();

}  // namespace veltrix::styles
