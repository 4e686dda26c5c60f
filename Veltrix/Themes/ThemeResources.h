#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "ThemeData.h"

// The theme's resources at run time: dictionaries and style lists filled from the compiled-in
// data files, searched in the application's order. Every lookup and every build happens on the
// user-interface thread; objects built for deferred entries live as long as their dictionary.

struct ThemeThickness {
    Q_GADGET
    Q_PROPERTY(double left MEMBER left)
    Q_PROPERTY(double top MEMBER top)
    Q_PROPERTY(double right MEMBER right)
    Q_PROPERTY(double bottom MEMBER bottom)
public:
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ThemeThickness&) const = default;
};

struct ThemeCornerRadius {
    Q_GADGET
    Q_PROPERTY(double topLeft MEMBER topLeft)
    Q_PROPERTY(double topRight MEMBER topRight)
    Q_PROPERTY(double bottomRight MEMBER bottomRight)
    Q_PROPERTY(double bottomLeft MEMBER bottomLeft)
public:
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    bool operator==(const ThemeCornerRadius&) const = default;
};

struct ThemeTimeSpan {
    qint64 milliseconds = 0;
    bool operator==(const ThemeTimeSpan&) const = default;
};

struct ThemeGridLength {
    double pixels = 0;
    bool operator==(const ThemeGridLength&) const = default;
};

Q_DECLARE_METATYPE(ThemeThickness)
Q_DECLARE_METATYPE(ThemeCornerRadius)
Q_DECLARE_METATYPE(ThemeTimeSpan)
Q_DECLARE_METATYPE(ThemeGridLength)
Q_DECLARE_METATYPE(ThemeBoxShadow)

// A solid or top-to-bottom gradient brush. Colours bound to keys change in place; an immutable
// brush refuses every change.
class ThemeBrush : public QObject {
    Q_OBJECT
public:
    struct Stop {
        double offset = 0;
        QColor colour;
    };

    explicit ThemeBrush(bool gradient = false, bool immutable = false);
    ~ThemeBrush() override;

    bool IsGradient() const { return gradient_; }
    bool IsImmutable() const { return immutable_; }
    QColor Colour() const { return colour_; }
    double Opacity() const { return opacity_; }
    const std::vector<Stop>& Stops() const { return stops_; }
    // The colour as painted: the brush's opacity folded into the alpha.
    QColor PaintedColour() const;

    // Both refuse (and return false) on an immutable brush once it is built.
    bool SetColour(const QColor& colour);
    bool SetOpacity(double opacity);
    void SetStopColour(std::size_t index, const QColor& colour);
    void AddStop(double offset, const QColor& colour);
    void Seal() { sealed_ = true; }

signals:
    void Changed();

private:
    bool gradient_;
    bool immutable_;
    bool sealed_ = false;
    QColor colour_{0, 0, 0, 0};
    double opacity_ = 1;
    std::vector<Stop> stops_;
};

class ThemeScaleTransform : public QObject {
    Q_OBJECT
public:
    double scaleX = 1;
    double scaleY = 1;
};

// The easing named by its text; only the curves the theme names are known.
class ThemeEasing : public QObject {
    Q_OBJECT
public:
    explicit ThemeEasing(QString name) : name_(std::move(name)) {}
    QString Name() const { return name_; }
    double Ease(double progress) const;
    static bool Known(const QString& name);

private:
    QString name_;
};

// A family list in order of preference; the first one installed is used, and when none is, the
// packaged fixed-width face stands in.
class ThemeFontFamily : public QObject {
    Q_OBJECT
public:
    ThemeFontFamily(QStringList names, QString baseLocation)
        : names_(std::move(names)), base_(std::move(baseLocation)) {}
    const QStringList& Names() const { return names_; }
    QString BaseLocation() const { return base_; }
    QString Resolved() const;

private:
    QStringList names_;
    QString base_;
};

// The docking layer's cache of views kept for reuse when a pane's view model comes back. It
// starts empty; the dock hosts keep every pane's view while its pane lives, so nothing has been
// handed back to it yet.
class ThemeControlRecycling : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ Count CONSTANT)
public:
    int Count() const { return 0; }
};

// The families a font file of the program's assets holds, loaded into the application's font
// database once per process; empty when the file is not built in or cannot be read.
QStringList ThemeAssetFontFamilies(const QString& assetPath);

struct ThemeLookup {
    enum class Status { Found, NotFound, Failed, Refused };
    Status status = Status::NotFound;
    QVariant value;
    QString error;
    bool Found() const { return status == Status::Found; }
    // The built object for brushes, transforms, easings and font families.
    QObject* Object() const;
    ThemeBrush* Brush() const { return qobject_cast<ThemeBrush*>(Object()); }
};

class ThemeApplication;
class ResourceDictionary;

// A node of the resource tree: a dictionary, a style list or the application.
class ThemeNode {
public:
    virtual ~ThemeNode() = default;
    // Searches this node and what it holds, in the theme's order.
    virtual ThemeLookup Find(const QString& key) = 0;
    ThemeNode* Parent() const { return parent_; }
    void SetParent(ThemeNode* parent) { parent_ = parent; }
    QString Path() const { return path_; }
    ThemeNode* Root();

protected:
    ThemeNode* parent_ = nullptr;
    QString path_;
};

class ResourceDictionary : public ThemeNode {
public:
    explicit ResourceDictionary(QString path = {});
    ~ResourceDictionary() override;

    ThemeLookup Find(const QString& key) override;
    // Own keys only, building a deferred entry found there.
    ThemeLookup FindOwn(const QString& key);
    bool HasOwn(const QString& key) const { return index_.contains(key); }
    int OwnCount() const { return int(entries_.size()); }
    QStringList OwnKeys() const;
    int DeferredCount() const;  // declared deferred, built or not
    int BuiltCount() const;     // deferred entries built so far
    bool IsBuilt(const QString& key) const;

    // Fill: a key already held is refused with an error.
    bool Add(const ThemeEntryDecl& decl, QString* error = nullptr);
    // Puts an immediate value in place of the entry (added when missing); live references follow.
    void Set(const QString& key, const QVariant& value);
    void Merge(std::unique_ptr<ResourceDictionary> dictionary);
    const std::vector<std::unique_ptr<ResourceDictionary>>& Merged() const { return merged_; }

private:
    struct Entry {
        QString key;
        QVariant value;
        std::optional<ThemeValueDecl> builder;
        bool building = false;
        std::unique_ptr<QObject> owned;
    };
    ThemeLookup Build(Entry& entry);

    std::vector<std::unique_ptr<Entry>> entries_;
    QHash<QString, Entry*> index_;
    std::vector<std::unique_ptr<ResourceDictionary>> merged_;
    std::vector<std::unique_ptr<QObject>> retired_;
};

struct ThemeStyle {
    ThemeStyleDecl decl;
    // The setter value for the property: a literal text, or what a key reference resolves to
    // from this style's list outward (nothing when the key is found nowhere).
    std::optional<QVariant> Value(const QString& property) const;
    ThemeNode* owner = nullptr;
};

class StyleList : public ThemeNode {
public:
    explicit StyleList(QString path = {});
    ~StyleList() override;

    ThemeLookup Find(const QString& key) override;
    ResourceDictionary& Resources() { return *resources_; }

    void Append(std::unique_ptr<StyleList> child);
    void AppendStyle(const ThemeStyleDecl& style);
    // Puts a child in place of another (the same slot); returns the one taken out.
    std::unique_ptr<StyleList> Replace(StyleList* old, std::unique_ptr<StyleList> child);

    // In order: the child lists, the styles (inline groups are child lists).
    std::vector<StyleList*> Children() const;
    std::vector<const ThemeStyle*> Styles() const;
    // Every style below this list, its children's first, in order.
    std::vector<const ThemeStyle*> AllStyles() const;
    // The first style (searching children last to first, as lookups do) whose selector is this.
    const ThemeStyle* FindStyle(const QString& selector) const;

private:
    struct Item {
        std::unique_ptr<StyleList> child;
        std::unique_ptr<ThemeStyle> style;
    };
    std::unique_ptr<ResourceDictionary> resources_;
    std::vector<Item> items_;
};

// The application: its own resources first, then its style list from the last entry to the first.
class ThemeApplication : public QObject, public ThemeNode {
    Q_OBJECT
public:
    ThemeApplication();
    ~ThemeApplication() override;

    ThemeLookup Find(const QString& key) override;
    ResourceDictionary& Resources() { return *resources_; }
    void Append(std::unique_ptr<StyleList> list);
    // Puts a theme in the place of the one at that path (the program's own tests do this). The
    // standard layer follows the theme's variant: with the light theme in place its light base
    // colours stand in front of the dark ones.
    bool ReplaceTheme(const QString& path, std::unique_ptr<StyleList> list);
    const std::vector<std::unique_ptr<StyleList>>& StyleLists() const { return lists_; }
    StyleList* StyleListAt(const QString& path) const;

    // The application every lookup that leaves its tree ends in; null before one is populated.
    static ThemeApplication* Current();
    static void SetCurrent(ThemeApplication* application);

    // Fills the application as the program does: its resources, then the standard layer, the own
    // control styles, the dark theme and the pop-up styles.
    void Populate();

    // Increases with every change that can alter what a key resolves to.
    quint64 Revision() const;

signals:
    void ResourcesChanged();

private:
    void FollowThemeVariant();

    std::unique_ptr<ResourceDictionary> resources_;
    std::vector<std::unique_ptr<StyleList>> lists_;
};

// Loads theme files from the compiled-in data by their paths.
class ThemeLoader {
public:
    // The file's root, filled with fresh instances of what it includes; null for an unknown path.
    static std::unique_ptr<ThemeNode> Load(const QString& path, QString* error = nullptr);
    static std::unique_ptr<StyleList> LoadStyleList(const QString& path);
    static std::unique_ptr<ResourceDictionary> LoadDictionary(const QString& path);
    // The paths the view loader offers, in no particular order.
    static QStringList ThemePaths();
    // The resource file that holds a path's data.
    static QString ResourceOf(const QString& path);
};

// The change notices behind live references; one per user-interface thread.
class ThemeHub : public QObject {
    Q_OBJECT
public:
    static ThemeHub& Instance();
    // Re-resolves every live reference; called after any change of the tree.
    void Refresh();
    quint64 Revision() const { return revision_; }
    bool OnUiThread() const;

    struct Binding {
        QPointer<ThemeBrush> brush;
        int stop = -1;  // -1: the brush's own colour
        QString key;
        ThemeNode* anchor = nullptr;
    };
    void Bind(Binding binding);
    void Unbind(ThemeBrush* brush);
    // Resolves a key as a live reference anchored at a node does.
    static ThemeLookup ResolveDynamic(ThemeNode* anchor, const QString& key);
    static QColor ColourOf(const ThemeLookup& lookup);
    void Forget(ThemeNode* node);

signals:
    void Changed();

private:
    std::vector<Binding> bindings_;
    quint64 revision_ = 0;
};
