/*
 * Turns the text of theme files into declaration structs and then cross-checks a whole set of
 * them. ParseThemeFile walks the lines once, carrying the open style and a stack of open groups,
 * and hands values to ParseValue and setters to ParseSetter; when these return false, their reason
 * becomes a ThemeError and the walk goes on. CheckThemeFiles runs afterwards on the full set,
 * because a reference may name a key or path that another file defines. The path given to
 * ParseThemeFile has to be in the form ThemePathOfFile makes, or merges and includes will not
 * match it.
 */
#include "ThemeData.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>

namespace {

// Colours are always written #AARRGGBB (or #RRGGBB, opaque): QColor's own parser reads eight
// digits the same way, but it also accepts names, which a data file must not rely on.
bool ParseColour(const QString& text, QColor& colour) {
    // Anchored at both ends, so a short form such as "#fff" is refused as well. "#5f000000" is
    // black with alpha 0x5f, 95 of 255.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!pattern.match(text).hasMatch()) {
        return false;
    }
    colour = QColor::fromString(text);
    return colour.isValid();
}

bool ParseNumber(const QString& text, double& number) {
    bool ok = false;
    number = text.toDouble(&ok);
    return ok && std::isfinite(number);
}

// One number for all four sides, or four comma-separated numbers.
bool ParseQuad(const QString& text, double (&quad)[4]) {
    // "4" fills all four numbers with 4, "1, 2, 3, 4" sets them in order, and two or three numbers
    // are refused. A failure at the third part leaves the first two written, so a caller must drop
    // the quad on false.
    const QStringList parts = text.split(u',');
    if (parts.size() == 1) {
        double all = 0;
        if (!ParseNumber(parts[0].trimmed(), all)) {
            return false;
        }
        quad[0] = quad[1] = quad[2] = quad[3] = all;
        return true;
    }
    if (parts.size() != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(parts[i].trimmed(), quad[i])) {
            return false;
        }
    }
    return true;
}

// A space is outside the allowed set, so ParseValue can split its arguments at spaces without
// cutting a key in two. "Color/Button.Background" passes; "2nd" and an empty text do not.
bool IsKey(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_./-]*$"));
    return pattern.match(text).hasMatch();
}

// "0 0 10 0 #5f000000", several shadows separated by commas.
bool ParseShadows(const QString& text, QList<ThemeBoxShadow>& shadows) {
    // simplified() folds runs of blanks, or a doubled space would add an empty part and break the
    // count of five. Empty text and a trailing comma fail on that same count.
    for (const QString& one : text.split(u',')) {
        const QStringList parts = one.simplified().split(u' ');
        if (parts.size() != 5) {
            return false;
        }
        ThemeBoxShadow shadow;
        if (!ParseNumber(parts[0], shadow.offsetX) || !ParseNumber(parts[1], shadow.offsetY) ||
            !ParseNumber(parts[2], shadow.blur) || !ParseNumber(parts[3], shadow.spread) ||
            !ParseColour(parts[4], shadow.colour)) {
            return false;
        }
        shadows.push_back(shadow);
    }
    return true;
}

// The value text after "=": a colour, a number, or a kind word and its arguments.
bool ParseValue(const QString& text, ThemeValueDecl& value, QString& why) {
    using Kind = ThemeValueDecl::Kind;
    // The order of the tests matters: a leading '#', the lone word "recycling", any other text
    // without a space as a number, then the kind words. "why" must arrive empty, since some
    // branches ask whether needKeys has already filled it.
    if (text.startsWith(u'#')) {
        value.kind = Kind::Colour;
        if (!ParseColour(text, value.colour)) {
            why = QStringLiteral("malformed colour \"%1\"").arg(text);
            return false;
        }
        return true;
    }
    const qsizetype space = text.indexOf(u' ');
    const QString word = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1).trimmed();
    const QStringList args = rest.isEmpty() ? QStringList() : rest.split(u' ', Qt::SkipEmptyParts);
    if (text == QLatin1String("recycling")) {
        value.kind = Kind::Recycling;
        return true;
    }
    // A bare kind word such as "bound" also ends here, as a malformed value, because it has no
    // argument.
    if (space < 0) {
        value.kind = Kind::Number;
        if (!ParseNumber(text, value.number)) {
            why = QStringLiteral("malformed value \"%1\"").arg(text);
            return false;
        }
        return true;
    }
    // Checks the first "count" arguments as keys and does not object to extra ones, so callers
    // compare the size themselves. They write their own message only while "why" is empty, which
    // keeps the more exact one.
    auto needKeys = [&](qsizetype count) {
        if (args.size() < count) {
            why = QStringLiteral("\"%1\" needs %2 key(s)").arg(word).arg(count);
            return false;
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (!IsKey(args[i])) {
                why = QStringLiteral("malformed key \"%1\"").arg(args[i]);
                return false;
            }
        }
        return true;
    };
    if (word == QLatin1String("bound")) {
        value.kind = Kind::Bound;
        if (!needKeys(1) || args.size() > 2) {
            if (why.isEmpty())
                why = QStringLiteral("\"bound\" takes a key and an opacity");
            return false;
        }
        value.key = args[0];
        // "bound SystemAccentColor 0.4" stores 0.4; without a second argument the opacity keeps
        // its default of 1. Both ends of the range, 0 and 1, are allowed.
        if (args.size() == 2 &&
            (!ParseNumber(args[1], value.opacity) || value.opacity < 0 || value.opacity > 1)) {
            why = QStringLiteral("malformed opacity \"%1\"").arg(args[1]);
            return false;
        }
        return true;
    }
    if (word == QLatin1String("alias") || word == QLatin1String("copied")) {
        value.kind = word == QLatin1String("alias") ? Kind::Alias : Kind::Copied;
        if (!needKeys(1) || args.size() != 1) {
            if (why.isEmpty())
                why = QStringLiteral("\"%1\" takes one key").arg(word);
            return false;
        }
        value.key = args[0];
        return true;
    }
    if (word == QLatin1String("gradient")) {
        value.kind = Kind::Gradient;
        if (!needKeys(2) || args.size() != 2) {
            if (why.isEmpty())
                why = QStringLiteral("\"gradient\" takes two keys");
            return false;
        }
        value.key = args[0];
        value.key2 = args[1];
        return true;
    }
    if (word == QLatin1String("fixed") || word == QLatin1String("immutable")) {
        value.kind = word == QLatin1String("fixed") ? Kind::Fixed : Kind::Immutable;
        if (args.size() != 1 || !ParseColour(args[0], value.colour)) {
            why = QStringLiteral("malformed colour \"%1\"").arg(rest);
            return false;
        }
        return true;
    }
    if (word == QLatin1String("thickness") || word == QLatin1String("corners")) {
        value.kind = word == QLatin1String("thickness") ? Kind::Thickness : Kind::Corners;
        // Reads rest and not args, because "1, 2, 3, 4" contains spaces at which args has already
        // been split.
        if (!ParseQuad(rest, value.quad)) {
            why = QStringLiteral("malformed %1 \"%2\"").arg(word, rest);
            return false;
        }
        return true;
    }
    if (word == QLatin1String("timespan") || word == QLatin1String("gridlength") ||
        word == QLatin1String("scalex") || word == QLatin1String("scaley")) {
        value.kind = word == QLatin1String("timespan")     ? Kind::TimeSpan
                     : word == QLatin1String("gridlength") ? Kind::GridLength
                     : word == QLatin1String("scalex")     ? Kind::ScaleX
                                                           : Kind::ScaleY;
        // A negative number is refused for a timespan alone; "scalex -1" is valid.
        if (args.size() != 1 || !ParseNumber(args[0], value.number) ||
            (value.kind == Kind::TimeSpan && value.number < 0)) {
            why = QStringLiteral("malformed %1 \"%2\"").arg(word, rest);
            return false;
        }
        return true;
    }
    if (word == QLatin1String("boxshadows")) {
        value.kind = Kind::BoxShadows;
        if (!ParseShadows(rest, value.shadows)) {
            why = QStringLiteral("malformed box shadows \"%1\"").arg(rest);
            return false;
        }
        return true;
    }
    if (word == QLatin1String("text")) {
        // Everything after the word, inner spaces kept ("text Select All").
        value.kind = Kind::Text;
        value.text = rest;
        if (rest.isEmpty()) {
            why = QStringLiteral("\"text\" needs words");
            return false;
        }
        return true;
    }
    if (word == QLatin1String("fontfile")) {
        // "fontfile /Assets/Name.woff, Stand-in Family, ...": the path, then at least one family.
        value.kind = Kind::FontFile;
        value.text = rest;
        const QStringList parts = rest.split(u',');
        // The path stays at the front of the stored text. "/Assets/Name.woff" alone has one part,
        // and "/Assets/Name.woff," has an empty second one; both are refused.
        if (parts.size() < 2 || !parts[0].trimmed().startsWith(u'/') || parts[1].trimmed().isEmpty()) {
            why = QStringLiteral("\"fontfile\" takes a path and the families that stand in for it");
            return false;
        }
        return true;
    }
    if (word == QLatin1String("easing") || word == QLatin1String("fontfamily")) {
        value.kind = word == QLatin1String("easing") ? Kind::Easing : Kind::FontFamily;
        value.text = rest;
        if (rest.isEmpty()) {
            why = QStringLiteral("\"%1\" needs a name").arg(word);
            return false;
        }
        return true;
    }
    why = QStringLiteral("malformed value \"%1\"").arg(text);
    return false;
}

bool ParseSetter(const QString& text, ThemeSetterDecl& setter, QString& why) {
    // The first colon splits the line, so the value may hold further colons. An index of 0 means
    // an empty property name and is refused like a missing colon.
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0) {
        why = QStringLiteral("a setter is \"Property: value\"");
        return false;
    }
    setter.property = text.left(colon).trimmed();
    const QString value = text.mid(colon + 1).trimmed();
    if (!IsKey(setter.property) || value.isEmpty()) {
        why = QStringLiteral("malformed setter \"%1\"").arg(text);
        return false;
    }
    static const std::pair<const char*, ThemeSetterDecl::Kind> kinds[] = {
        {"dynamic ", ThemeSetterDecl::Kind::Dynamic},
        {"static ", ThemeSetterDecl::Kind::Static},
        {"template ", ThemeSetterDecl::Kind::Template},
    };
    // The prefixes end in a space: "dynamic SomeKey" gives Dynamic with SomeKey, while the bare
    // word "dynamic" is kept as a literal. Once a prefix matches, a bad key after it is an error
    // and not a literal.
    for (const auto& [prefix, kind] : kinds) {
        if (value.startsWith(QLatin1String(prefix))) {
            setter.kind = kind;
            setter.value = value.mid(qsizetype(strlen(prefix))).trimmed();
            if (!IsKey(setter.value)) {
                why = QStringLiteral("malformed key \"%1\"").arg(setter.value);
                return false;
            }
            return true;
        }
    }
    setter.kind = ThemeSetterDecl::Kind::Literal;
    setter.value = value;
    return true;
}

}  // namespace

QString ThemeError::ToString() const {
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

// Six is the length of ".theme". The leading slash makes the result comparable with the paths of
// "child" lines, which must start with one.
QString ThemePathOfFile(const QString& relativeFileName) {
    QString path = relativeFileName;
    if (path.endsWith(QLatin1String(".theme"))) {
        path.chop(6);
    }
    return path.startsWith(u'/') ? path : u'/' + path;
}

ThemeFileDecl ParseThemeFile(const QString& path, const QString& fileName, const QString& text,
                             std::vector<ThemeError>& errors) {
    ThemeFileDecl file;
    file.path = path;
    file.fileName = fileName;
    auto fail = [&](int line, const QString& message) { errors.push_back({fileName, line, message}); };
    QHash<QString, int> seen;  // key -> line of its first definition
    bool kindSeen = false;
    // The top is the list that receives new children; the bottom is the file's own, and an "end"
    // without an open group is an error, not a pop. While a group is open nothing is added to the
    // lists beneath it, so the vector holding that group does not reallocate and the pointer stays
    // valid.
    std::vector<std::vector<ThemeChildDecl>*> lists{&file.children};
    // Points into the list on top of the stack, so it has to be cleared before that list grows.
    ThemeStyleDecl* style = nullptr;

    const QStringList lines = text.split(u'\n');
    for (int index = 0; index < lines.size(); ++index) {
        const int number = index + 1;
        const QString& raw = lines[index];
        const QString line = raw.trimmed();
        // Skipped before indentation is looked at, so a blank line or a comment between a style
        // and its setters does not end the style.
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const bool indented = raw.startsWith(u' ') || raw.startsWith(u'\t');
        if (!kindSeen) {
            if (line == QLatin1String("dictionary") || line == QLatin1String("stylelist")) {
                file.styleList = line == QLatin1String("stylelist");
                kindSeen = true;
            } else {
                // Without the kind word the other lines cannot be judged, so parsing stops here
                // with a single error.
                fail(number, QStringLiteral("a theme file starts with \"dictionary\" or \"stylelist\""));
                return file;
            }
            continue;
        }
        // With a style open, an indented line is a setter whatever it says, so an entry, "group"
        // or "end" that follows a style has to start in the first column. With no style open,
        // indentation has no meaning.
        if (indented && style) {
            ThemeSetterDecl setter;
            setter.line = number;
            QString why;
            if (ParseSetter(line, setter, why)) {
                style->setters.push_back(setter);
            } else {
                fail(number, why);
            }
            continue;
        }
        style = nullptr;
        // The blanks around the sign are part of the test, so "Key=1" is no entry. Neither is "Key
        // = " without a value, since trimming took its last blank; both are reported as malformed
        // lines further down.
        const qsizetype equals = line.indexOf(QLatin1String(" = "));
        if (equals > 0) {
            ThemeEntryDecl entry;
            entry.key = line.left(equals).trimmed();
            entry.line = number;
            const QString valueText = line.mid(equals + 3).trimmed();
            QString why;
            if (!IsKey(entry.key)) {
                fail(number, QStringLiteral("malformed key \"%1\"").arg(entry.key));
                continue;
            }
            if (!ParseValue(valueText, entry.value, why)) {
                fail(number, QStringLiteral("%1: %2").arg(entry.key, why));
                continue;
            }
            // "seen" holds kept entries only, so a key whose first definition was malformed can be
            // defined again without a duplicate error. Of two good definitions the first stays.
            if (const auto it = seen.constFind(entry.key); it != seen.constEnd()) {
                fail(number,
                     QStringLiteral("duplicate key \"%1\" (first on line %2)").arg(entry.key).arg(*it));
                continue;
            }
            seen.insert(entry.key, number);
            file.entries.push_back(std::move(entry));
            continue;
        }
        const qsizetype space = line.indexOf(u' ');
        const QString word = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        // Tested ahead of the styleList check because a dictionary may merge too; the directives
        // after that check are closed to it.
        if (word == QLatin1String("merge") && !rest.isEmpty()) {
            file.merged.emplace_back(rest, number);
        } else if (!file.styleList) {
            fail(number, QStringLiteral("malformed line \"%1\"").arg(line));
        } else if (word == QLatin1String("child") && rest.startsWith(u'/')) {
            ThemeChildDecl child;
            child.kind = ThemeChildDecl::Kind::Include;
            child.path = rest;
            child.line = number;
            lists.back()->push_back(std::move(child));
        } else if (word == QLatin1String("style") && !rest.isEmpty()) {
            ThemeChildDecl child;
            child.kind = ThemeChildDecl::Kind::Style;
            child.style.selector = rest;
            child.style.line = number;
            child.line = number;
            lists.back()->push_back(std::move(child));
            style = &lists.back()->back().style;
        } else if (line == QLatin1String("group")) {
            ThemeChildDecl child;
            child.kind = ThemeChildDecl::Kind::Group;
            child.line = number;
            lists.back()->push_back(std::move(child));
            lists.push_back(&lists.back()->back().group);
        } else if (line == QLatin1String("end") && lists.size() > 1) {
            lists.pop_back();
        } else {
            fail(number, QStringLiteral("malformed line \"%1\"").arg(line));
        }
    }
    if (!kindSeen) {
        fail(1, QStringLiteral("empty theme file"));
    }
    if (lists.size() > 1) {
        // The number is the count of split parts, one past the last written line if the text ends
        // in a newline. One error is given however many groups are open, and their children stay
        // in the result.
        fail(int(lines.size()), QStringLiteral("\"group\" without \"end\""));
    }
    return file;
}

std::vector<ThemeError> CheckThemeFiles(const std::vector<ThemeFileDecl>& files) {
    std::vector<ThemeError> errors;
    // All keys and paths are gathered before anything is checked, so the order of the files does
    // not matter. The keys form one pool: a definition in any file satisfies a reference from any
    // other, merged or not.
    QSet<QString> keys;
    QSet<QString> paths;
    for (const auto& file : files) {
        paths.insert(file.path);
        for (const auto& entry : file.entries) {
            keys.insert(entry.key);
        }
    }
    using Kind = ThemeValueDecl::Kind;
    for (const auto& file : files) {
        for (const auto& entry : file.entries) {
            const Kind kind = entry.value.kind;
            if ((kind == Kind::Alias || kind == Kind::Copied) && !keys.contains(entry.value.key)) {
                errors.push_back({file.fileName, entry.line,
                                  QStringLiteral("%1: \"%2\" is defined in no theme file")
                                      .arg(entry.key, entry.value.key)});
            }
        }
        for (const auto& [path, line] : file.merged) {
            if (!paths.contains(path)) {
                errors.push_back({file.fileName, line, QStringLiteral("no theme file \"%1\"").arg(path)});
            }
        }
        // A stack in place of recursion walks the nested groups. A group is visited after the rest
        // of the list it stands in, and the later of two groups goes first, so errors may come out
        // of line order.
        std::vector<const std::vector<ThemeChildDecl>*> pending{&file.children};
        while (!pending.empty()) {
            const auto* list = pending.back();
            pending.pop_back();
            for (const auto& child : *list) {
                if (child.kind == ThemeChildDecl::Kind::Include && !paths.contains(child.path)) {
                    errors.push_back(
                        {file.fileName, child.line, QStringLiteral("no theme file \"%1\"").arg(child.path)});
                } else if (child.kind == ThemeChildDecl::Kind::Group) {
                    pending.push_back(&child.group);
                }
            }
        }
    }
    return errors;
}
