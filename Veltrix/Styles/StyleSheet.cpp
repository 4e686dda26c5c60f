/*
 * Bridges QML to the style resolver: Qt strings become UTF-8 text, the resolver works on views of
 * that text, and its answer goes back as a map or a string. The object keeps no state, so each
 * call builds its own buffers and drops them on return.
 */
#include "StyleSheet.h"

#include <string>
#include <vector>

namespace veltrix::styles {

namespace {

// UTF-8 copies of the texts, and views of them for the resolver.
struct Texts {
    explicit Texts(const QStringList& list) {
        for (const QString& text : list) {
            owned.push_back(text.toStdString());
        }
        // A second loop, because growing owned can move its strings and leave views taken earlier
        // dangling.
        for (const std::string& text : owned) {
            views.push_back(text);
        }
    }
    std::vector<std::string> owned;
    std::vector<std::string_view> views;
};

}  // namespace

QVariantMap StyleSheet::resolve(const QString& type, const QStringList& classes, int states,
                                const QString& part, const QString& property) const {
    // Held in a local because the element keeps only a view of it; the empty last member means no
    // view-set values compete with the rows.
    const std::string typeText = type.toStdString();
    const Texts classTexts(classes);
    const StyledElement element{typeText, classTexts.views, static_cast<uint32_t>(states), {}};
    const std::string partText = part.toStdString();
    const std::optional<StyleValue> value = Resolve(Rows(), element, partText, property.toStdString());
    if (!value) {
        // An empty kind says nothing applies, unlike "none", where a row sets no object.
        return {{QStringLiteral("kind"), QString()}, {QStringLiteral("text"), QString()}};
    }
    const char* kind = value->kind == StyleValue::Kind::Key    ? "key"
                       : value->kind == StyleValue::Kind::None ? "none"
                                                               : "literal";
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("text"), QString::fromUtf8(value->text.data(), qsizetype(value->text.size()))}};
}

QString StyleSheet::windowBackgroundKey(const QStringList& classes, const QString& grantedLevel,
                                        const QStringList& hint) const {
    const Texts classTexts(classes);
    const Texts hintTexts(hint);
    const std::string level = grantedLevel.toStdString();
    // The argument order differs from this method's own: level, hint, then classes.
    const std::string_view key = WindowBackgroundKey(level, hintTexts.views, classTexts.views);
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

}  // namespace veltrix::styles
