#include "StyleSheet.h"

#include <string>
#include <vector>

namespace veltrix::styles {

QVariantMap StyleSheet::resolve(const QString& type, const QStringList& classes, int states,
                                const QString& part, const QString& property) const {
    const std::string typeText = type.toStdString();
    std::vector<std::string> classTexts;
    for (const QString& c : classes) {
        classTexts.push_back(c.toStdString());
    }
    StyledElement element{typeText, {}, static_cast<uint32_t>(states), {}};
    for (const std::string& c : classTexts) {
        element.classes.push_back(c);
    }
    const std::string partText = part.toStdString();
    const std::optional<StyleValue> value = Resolve(Rows(), element, partText, property.toStdString());
    if (!value) {
        return {{QStringLiteral("kind"), QString()}, {QStringLiteral("text"), QString()}};
    }
    const char* kind = value->kind == StyleValue::Kind::Key    ? "key"
                       : value->kind == StyleValue::Kind::None ? "none"
                                                               : "literal";
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("text"), QString::fromUtf8(value->text.data(), qsizetype(value->text.size()))}};
}

}  // namespace veltrix::styles
