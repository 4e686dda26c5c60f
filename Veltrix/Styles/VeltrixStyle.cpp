#include "VeltrixStyle.h"

#include <QQuickStyle>
#include <QString>

namespace veltrix::styles {

void Use() {
    QQuickStyle::setStyle(QString::fromLatin1(kStyleName));
}

}  // namespace veltrix::styles
