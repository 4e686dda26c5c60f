#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The theme data files: one text file per theme path, read by the same parser at build time (the
// checker that fails the build) and at run time (the loader). A file is a dictionary or a style
// list; an entry is "Key = value", a style list adds "merge PATH", "child PATH", "style SELECTOR"
// with indented "Property: value" setters, and "group" ... "end" for an inline child style list.

struct ThemeBoxShadow {
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    double spread = 0;
    QColor colour;
    bool operator==(const ThemeBoxShadow&) const = default;
};

struct ThemeValueDecl {
    enum class Kind {
        Colour,
        Number,
        Thickness,
        Corners,
        TimeSpan,
        GridLength,
        BoxShadows,
        // A text shown as it is (a menu entry's header), never markup.
        Text,
        // Deferred kinds: built on first lookup.
        Bound,
        Fixed,
        Immutable,
        Alias,
        Gradient,
        Copied,
        ScaleX,
        ScaleY,
        Easing,
        FontFamily,
        // A font file of the program's assets, then the families that stand in without it.
        FontFile,
        // The docking layer's view-recycling cache, empty when made.
        Recycling,
    };
    Kind kind = Kind::Number;
    QColor colour;
    double number = 0;
    double quad[4] = {0, 0, 0, 0};
    double opacity = 1;
    QString key;   // the referenced key (bound, alias, copied, gradient's first stop)
    QString key2;  // gradient's second stop
    QString text;  // easing name, font family list (a font file's path first), a text's words
    QList<ThemeBoxShadow> shadows;

    bool Deferred() const { return kind >= Kind::Bound; }
};

struct ThemeEntryDecl {
    QString key;
    ThemeValueDecl value;
    int line = 0;
};

struct ThemeSetterDecl {
    enum class Kind { Literal, Dynamic, Static, Template };
    QString property;
    Kind kind = Kind::Literal;
    QString value;
    int line = 0;
};

struct ThemeStyleDecl {
    QString selector;
    std::vector<ThemeSetterDecl> setters;
    int line = 0;
};

struct ThemeChildDecl {
    enum class Kind { Include, Style, Group };
    Kind kind = Kind::Style;
    QString path;  // Include
    ThemeStyleDecl style;
    std::vector<ThemeChildDecl> group;
    int line = 0;
};

struct ThemeFileDecl {
    QString path;      // "/Themes/Dark"
    QString fileName;  // where it was read from, for messages
    bool styleList = false;
    std::vector<ThemeEntryDecl> entries;
    std::vector<std::pair<QString, int>> merged;
    std::vector<ThemeChildDecl> children;
};

struct ThemeError {
    QString file;
    int line = 0;
    QString message;
    QString ToString() const;
};

// Reads one file. Errors (malformed lines or values, a key twice in one dictionary) are appended;
// the lines that parsed are kept.
ThemeFileDecl ParseThemeFile(const QString& path, const QString& fileName, const QString& text,
                             std::vector<ThemeError>& errors);

// Checks a whole set of files together: every alias, copied colour, include and merge must name
// something defined somewhere in the set.
std::vector<ThemeError> CheckThemeFiles(const std::vector<ThemeFileDecl>& files);

// The theme path of a data file below the data folder: "Themes/Dark.theme" -> "/Themes/Dark".
QString ThemePathOfFile(const QString& relativeFileName);
