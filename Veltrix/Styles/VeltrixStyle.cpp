#include "VeltrixStyle.h"

#include <QQuickStyle>
#include <QString>

// The style's C++ types are registered by an object nothing else refers to.
void qml_register_types_Veltrix_Styles();

namespace veltrix::styles {

void Use() {
    [[maybe_unused]] volatile auto keepTypes = &qml_register_types_Veltrix_Styles;
    QQuickStyle::setStyle(QString::fromLatin1(kStyleName));
}

}  // namespace veltrix::styles
