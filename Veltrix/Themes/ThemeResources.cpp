/*
 * Resolves theme keys to values by walking a tree of nodes, with the application at its top once a
 * list is attached. The loader turns files from a fixed table into declarations and builds style
 * lists and dictionaries from them; an entry that needs an object or another key stays a
 * declaration until its first lookup. Dynamic references start at the tree's root, static ones
 * walk outward from where they stand, and both fall back to the current application. Bound brushes
 * follow later changes only through the hub's Refresh, which resolves their keys again, raises the
 * revision and signals the change.
 */
#include "ThemeResources.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <cmath>

namespace {

// The type must match exactly: a variant made from a ThemeBrush* would carry another metatype and
// give null here. Wrap stores every built object as a plain QObject* for that reason.
QObject* ObjectOf(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QObject*>() ? value.value<QObject*>() : nullptr;
}

QVariant Wrap(QObject* object) {
    return QVariant::fromValue<QObject*>(object);
}

// Being neither Found nor NotFound, a refusal ends a search at once instead of letting it move on
// to the next node.
ThemeLookup Refused() {
    ThemeLookup lookup;
    lookup.status = ThemeLookup::Status::Refused;
    lookup.error = QStringLiteral("theme resources are looked up on the user-interface thread only");
    return lookup;
}

ThemeLookup Failed(const QString& error) {
    ThemeLookup lookup;
    lookup.status = ThemeLookup::Status::Failed;
    lookup.error = error;
    return lookup;
}

ThemeLookup FoundValue(const QVariant& value) {
    ThemeLookup lookup;
    lookup.status = ThemeLookup::Status::Found;
    lookup.value = value;
    return lookup;
}

// Covers the kinds that need no other key and no object of their own. Add calls it only for
// declarations that are not deferred; a kind without a case here gives an invalid variant.
QVariant ImmediateValue(const ThemeValueDecl& decl) {
    using Kind = ThemeValueDecl::Kind;
    switch (decl.kind) {
        case Kind::Colour:
            return decl.colour;
        case Kind::Number:
            return decl.number;
        case Kind::Thickness:
            return QVariant::fromValue(
                ThemeThickness{decl.quad[0], decl.quad[1], decl.quad[2], decl.quad[3]});
        case Kind::Corners:
            return QVariant::fromValue(
                ThemeCornerRadius{decl.quad[0], decl.quad[1], decl.quad[2], decl.quad[3]});
        case Kind::TimeSpan:
            // Rounds to the nearest whole number, halves away from zero, so 166.6 becomes 167 and
            // 2.5 becomes 3.
            return QVariant::fromValue(ThemeTimeSpan{qint64(std::llround(decl.number))});
        case Kind::GridLength:
            return QVariant::fromValue(ThemeGridLength{decl.number});
        case Kind::BoxShadows:
            return QVariant::fromValue(decl.shadows);
        case Kind::Text:
            return decl.text;
        default:
            return {};
    }
}

// A static reference: from the dictionary that holds it outward through the nodes that include
// it, then the application when the tree is not the application's.
ThemeLookup ResolveStatic(ThemeNode* from, const QString& key) {
    ThemeNode* last = nullptr;
    // Each parent's Find searches everything below it as well, so a key missing here can still
    // come from a sibling dictionary merged into the same parent. A Failed or Refused answer ends
    // the walk just as a found value does.
    for (ThemeNode* node = from; node; node = node->Parent()) {
        ThemeLookup found = node->Find(key);
        if (found.status != ThemeLookup::Status::NotFound) {
            return found;
        }
        last = node;
    }
    ThemeApplication* application = ThemeApplication::Current();
    // When the walk ended at the current application, that has been asked already. A tree not yet
    // attached, or a null starting node, gets its only chance at the application's keys here.
    if (application && last != application) {
        ThemeLookup found = application->Find(key);
        if (found.status != ThemeLookup::Status::NotFound) {
            return found;
        }
    }
    // The result is Failed and not NotFound, so the search that led to this reference stops and
    // reports the error.
    return Failed(QStringLiteral("static resource \"%1\" not found").arg(key));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ThemeBrush::ThemeBrush(bool gradient, bool immutable) : gradient_(gradient), immutable_(immutable) {}

// A gradient has one binding for each stop; a single Unbind removes them together, so Refresh no
// longer reaches this brush.
ThemeBrush::~ThemeBrush() {
    ThemeHub::Instance().Unbind(this);
}

QColor ThemeBrush::PaintedColour() const {
    QColor colour = colour_;
    colour.setAlphaF(float(colour_.alphaF() * opacity_));
    return colour;
}

// False means refused, which happens only to an immutable brush after Seal. Setting the colour it
// already has succeeds without a signal, so a Refresh that changes nothing causes no repaint
// through Changed.
bool ThemeBrush::SetColour(const QColor& colour) {
    if (immutable_ && sealed_) {
        return false;
    }
    if (colour == colour_) {
        return true;
    }
    colour_ = colour;
    emit Changed();
    return true;
}

bool ThemeBrush::SetOpacity(double opacity) {
    if (immutable_ && sealed_) {
        return false;
    }
    if (opacity == opacity_) {
        return true;
    }
    opacity_ = opacity;
    emit Changed();
    return true;
}

// An index beyond the stops is ignored, so the stops must be added before a binding can colour
// them.
void ThemeBrush::SetStopColour(std::size_t index, const QColor& colour) {
    if (index < stops_.size() && stops_[index].colour != colour) {
        stops_[index].colour = colour;
        emit Changed();
    }
}

void ThemeBrush::AddStop(double offset, const QColor& colour) {
    stops_.push_back({offset, colour});
}

double ThemeEasing::Ease(double progress) const {
    if (name_ == QLatin1String("ExponentialEaseOut")) {
        // At the end the formula would give 1 - 2^-10, about 0.999, so the last step is set to
        // exactly 1. The curve is steep at first: a progress of 0.1 already gives 0.5.
        return progress >= 1 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * progress);
    }
    return progress;  // linear
}

bool ThemeEasing::Known(const QString& name) {
    return name == QLatin1String("ExponentialEaseOut") || name == QLatin1String("LinearEasing");
}

// The order of names_ is the order of preference. The name comes back as the theme spells it,
// since the comparison ignores case, and the installed families are read anew on each call.
QString ThemeFontFamily::Resolved() const {
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : names_) {
        if (installed.contains(name, Qt::CaseInsensitive)) {
            return name;
        }
    }
    // None of the listed faces is packaged here.
    return QStringLiteral("DejaVu Sans Mono");
}

QStringList ThemeAssetFontFamilies(const QString& assetPath) {
    // Loading a file twice would register its families twice; the lookups all run on the
    // user-interface thread, the lock only keeps a stray caller safe.
    static QMutex guard;
    // The first call for a path settles its answer for the whole run, an empty one included, so a
    // font that fails to load is tried and warned about once. Fonts should therefore be asked for
    // after the GUI application exists.
    static QHash<QString, QStringList> loaded;
    QMutexLocker lock(&guard);
    if (const auto it = loaded.constFind(assetPath); it != loaded.constEnd()) {
        return *it;
    }
    QStringList families;
    const QString resource = QStringLiteral(":/Veltrix") + assetPath;
    // The font database needs the GUI application; without it, and without the file, the
    // stand-ins are used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFile::exists(resource)) {
        const int id = QFontDatabase::addApplicationFont(resource);
        if (id >= 0) {
            families = QFontDatabase::applicationFontFamilies(id);
        } else {
            qWarning().noquote() << "The font" << resource << "could not be loaded; its stand-in is used";
        }
    }
    loaded.insert(assetPath, families);
    return families;
}

QObject* ThemeLookup::Object() const {
    return ObjectOf(value);
}

// A node without a parent is its own root, so a detached list or dictionary resolves dynamic keys
// within itself first.
ThemeNode* ThemeNode::Root() {
    ThemeNode* node = this;
    while (node->parent_) {
        node = node->parent_;
    }
    return node;
}

// ---------------------------------------------------------------------------------------------

ResourceDictionary::ResourceDictionary(QString path) {
    path_ = std::move(path);
}

// Bindings keep a plain pointer to the dictionary they resolve from. They go before the dictionary
// does, or the next Refresh would walk a destroyed node.
ResourceDictionary::~ResourceDictionary() {
    ThemeHub::Instance().Forget(this);
}

QStringList ResourceDictionary::OwnKeys() const {
    QStringList keys;
    for (const auto& entry : entries_) {
        keys << entry->key;
    }
    return keys;
}

// Counts the entries still waiting to be built together with those that hold an object. BuiltCount
// leaves out the waiting ones, so the difference between the two is the number of builders not yet
// run.
int ResourceDictionary::DeferredCount() const {
    int count = 0;
    for (const auto& entry : entries_) {
        count += (entry->builder || entry->owned || ObjectOf(entry->value)) ? 1 : 0;
    }
    return count;
}

int ResourceDictionary::BuiltCount() const {
    int count = 0;
    for (const auto& entry : entries_) {
        count += entry->builder ? 0 : (entry->owned || ObjectOf(entry->value)) ? 1 : 0;
    }
    return count;
}

// Means that nothing is left to build: an immediate value counts as built from the start, and an
// unknown key does not.
bool ResourceDictionary::IsBuilt(const QString& key) const {
    const auto it = index_.constFind(key);
    return it != index_.constEnd() && !(*it)->builder;
}

// The first entry with a key stays and a second is refused. Nothing is refreshed, as this fills
// dictionaries while they are being loaded.
bool ResourceDictionary::Add(const ThemeEntryDecl& decl, QString* error) {
    if (index_.contains(decl.key)) {
        if (error) {
            *error = QStringLiteral("duplicate key \"%1\"").arg(decl.key);
        }
        return false;
    }
    auto entry = std::make_unique<Entry>();
    entry->key = decl.key;
    if (decl.value.Deferred()) {
        entry->builder = decl.value;
    } else {
        entry->value = ImmediateValue(decl.value);
    }
    // The index points at the entry itself, which stays in place on the heap while entries_ grows.
    // The pointer has to be taken before the move empties the local one.
    index_.insert(decl.key, entry.get());
    entries_.push_back(std::move(entry));
    return true;
}

void ResourceDictionary::Set(const QString& key, const QVariant& value) {
    Entry* entry = index_.value(key);
    if (!entry) {
        auto fresh = std::make_unique<Entry>();
        fresh->key = key;
        entry = fresh.get();
        index_.insert(key, entry);
        entries_.push_back(std::move(fresh));
    }
    // Dropping the builder makes the given value final; otherwise the next lookup would build the
    // old declaration and overwrite it.
    entry->builder.reset();
    // A built object another entry took by reference stays alive with the dictionary.
    if (entry->owned) {
        retired_.push_back(std::move(entry->owned));
    }
    // An object passed in this way stays the caller's to keep alive, because only objects made by
    // Build go into owned.
    entry->value = value;
    ThemeHub::Instance().Refresh();
}

// Later dictionaries win over earlier ones, and the dictionary's own entries win over both. Unlike
// Set this runs no Refresh, so brushes already bound see the new keys only after the next one.
void ResourceDictionary::Merge(std::unique_ptr<ResourceDictionary> dictionary) {
    dictionary->SetParent(this);
    merged_.push_back(std::move(dictionary));
}

ThemeLookup ResourceDictionary::FindOwn(const QString& key) {
    // A lookup may build an entry and register bindings, and none of that takes a lock, so it is
    // confined to one thread.
    if (!ThemeHub::Instance().OnUiThread()) {
        return Refused();
    }
    const auto it = index_.constFind(key);
    if (it == index_.constEnd()) {
        return {};
    }
    Entry& entry = **it;
    if (entry.builder) {
        return Build(entry);
    }
    return FoundValue(entry.value);
}

ThemeLookup ResourceDictionary::Find(const QString& key) {
    ThemeLookup own = FindOwn(key);
    if (own.status != ThemeLookup::Status::NotFound) {
        return own;
    }
    // Runs backwards so that the last merged dictionary wins: with A merged before B and a key in
    // both, B answers. An entry that fails to build also ends the search, so its error is not
    // hidden by an older value of the same key.
    for (auto it = merged_.rbegin(); it != merged_.rend(); ++it) {
        ThemeLookup found = (*it)->Find(key);
        if (found.status != ThemeLookup::Status::NotFound) {
            return found;
        }
    }
    return {};
}

// Runs at the first lookup of a deferred entry. On success the builder is dropped and later
// lookups return the stored value; on failure it stays, so the next lookup tries again and can
// succeed once a missing key has been added.
ThemeLookup ResourceDictionary::Build(Entry& entry) {
    using Kind = ThemeValueDecl::Kind;
    // Catches cycles. If a is an alias of b and b of a, looking up a builds b, which asks for a
    // again and fails here; the caller then reads: a: b: "a" refers to itself.
    if (entry.building) {
        return Failed(QStringLiteral("\"%1\" refers to itself").arg(entry.key));
    }
    entry.building = true;
    const ThemeValueDecl decl = *entry.builder;
    auto& hub = ThemeHub::Instance();
    std::unique_ptr<QObject> made;
    QVariant value;
    QString error;
    switch (decl.kind) {
        case Kind::Bound: {
            auto brush = std::make_unique<ThemeBrush>();
            // A key that resolves to nothing gives a transparent brush and not an error. The
            // binding made below still stands, so a later Refresh fills in the colour once the key
            // exists.
            brush->SetColour(ThemeHub::ColourOf(ThemeHub::ResolveDynamic(this, decl.key)));
            brush->SetOpacity(decl.opacity);
            // The stop index -1 means the brush's own colour. Binding comes after resolving, so a
            // bound brush that had to be built for this lookup is registered first, and Refresh
            // updates it before the one that depends on it.
            hub.Bind({brush.get(), -1, decl.key, this});
            made = std::move(brush);
            break;
        }
        case Kind::Fixed:
        case Kind::Immutable: {
            auto brush = std::make_unique<ThemeBrush>(false, decl.kind == Kind::Immutable);
            brush->SetColour(decl.colour);
            // Sealing follows the colour because a sealed immutable brush refuses it. For the
            // Fixed kind the seal has no effect on the setters, which check both flags.
            brush->Seal();
            made = std::move(brush);
            break;
        }
        case Kind::Gradient: {
            auto brush = std::make_unique<ThemeBrush>(true);
            // The stops go in before their bindings, as the binding's index counts them in this
            // order: 0 is the first key at offset 0, 1 is the second key at offset 1.
            brush->AddStop(0, ThemeHub::ColourOf(ThemeHub::ResolveDynamic(this, decl.key)));
            brush->AddStop(1, ThemeHub::ColourOf(ThemeHub::ResolveDynamic(this, decl.key2)));
            hub.Bind({brush.get(), 0, decl.key, this});
            hub.Bind({brush.get(), 1, decl.key2, this});
            made = std::move(brush);
            break;
        }
        case Kind::Alias: {
            const ThemeLookup target = ResolveStatic(this, decl.key);
            if (!target.Found()) {
                error = QStringLiteral("%1: %2").arg(entry.key, target.error);
            } else {
                // For an object only the pointer is shared. The target's dictionary remains the
                // owner, and a change to that brush shows under both keys.
                value = target.value;
            }
            break;
        }
        case Kind::Copied: {
            const ThemeLookup target = ResolveStatic(this, decl.key);
            if (!target.Found()) {
                error = QStringLiteral("%1: %2").arg(entry.key, target.error);
            } else if (target.value.metaType() != QMetaType::fromType<QColor>()) {
                error = QStringLiteral("%1: \"%2\" is not a colour").arg(entry.key, decl.key);
            } else {
                auto brush = std::make_unique<ThemeBrush>();
                // Takes the colour as it is now and registers no binding, so this brush keeps it
                // when the key later resolves to something else. A key that holds a brush is
                // refused above, since only a plain colour can be copied.
                brush->SetColour(target.value.value<QColor>());
                made = std::move(brush);
            }
            break;
        }
        case Kind::ScaleX:
        case Kind::ScaleY: {
            auto transform = std::make_unique<ThemeScaleTransform>();
            (decl.kind == Kind::ScaleX ? transform->scaleX : transform->scaleY) = decl.number;
            made = std::move(transform);
            break;
        }
        case Kind::Easing:
            if (!ThemeEasing::Known(decl.text)) {
                error = QStringLiteral("%1: unknown easing \"%2\"").arg(entry.key, decl.text);
            } else {
                made = std::make_unique<ThemeEasing>(decl.text);
            }
            break;
        case Kind::FontFamily: {
            QStringList names;
            // The order of the list is kept, since Resolved takes the first installed name.
            for (const QString& name : decl.text.split(u',')) {
                names << name.trimmed();
            }
            made = std::make_unique<ThemeFontFamily>(names, path_);
            break;
        }
        case Kind::FontFile: {
            // The first part is a file path and the rest are family names. With "/Fonts/X.ttf,
            // Foo, Bar" the names are the families found in that file, then Foo, then Bar; if the
            // file gives none, Foo is first.
            QStringList parts = decl.text.split(u',');
            // The file's own families first; the stand-ins follow, used when it is absent.
            QStringList names = ThemeAssetFontFamilies(parts.takeFirst().trimmed());
            for (const QString& name : parts) {
                names << name.trimmed();
            }
            made = std::make_unique<ThemeFontFamily>(names, path_);
            break;
        }
        case Kind::Recycling:
            made = std::make_unique<ThemeControlRecycling>();
            break;
        default:
            error = QStringLiteral("%1: not a deferred value").arg(entry.key);
            break;
    }
    // Cleared before the error is looked at; a failed entry left marked would report a cycle on
    // its next lookup.
    entry.building = false;
    if (!error.isEmpty()) {
        return Failed(error);
    }
    if (made) {
        // The variant holds only the pointer, which stays valid when ownership moves into the
        // entry on the next line.
        value = Wrap(made.get());
        entry.owned = std::move(made);
    }
    entry.value = value;
    entry.builder.reset();
    return FoundValue(entry.value);
}

// ---------------------------------------------------------------------------------------------

std::optional<QVariant> ThemeStyle::Value(const QString& property) const {
    // The first setter for the property decides, even when it gives no value; a second one for the
    // same property is not tried.
    for (const auto& setter : decl.setters) {
        if (setter.property != property) {
            continue;
        }
        switch (setter.kind) {
            case ThemeSetterDecl::Kind::Literal:
                // Literals are returned as the text of the declaration, with no conversion to a
                // number or colour.
                return QVariant(setter.value);
            case ThemeSetterDecl::Kind::Dynamic: {
                // Starts at the root of the owner's tree, whereas a static setter starts at the
                // owner and goes outward, so the two can give different values for one key.
                const ThemeLookup found = ThemeHub::ResolveDynamic(owner, setter.value);
                return found.Found() ? std::optional<QVariant>(found.value) : std::nullopt;
            }
            case ThemeSetterDecl::Kind::Static: {
                const ThemeLookup found = ResolveStatic(owner, setter.value);
                return found.Found() ? std::optional<QVariant>(found.value) : std::nullopt;
            }
            case ThemeSetterDecl::Kind::Template:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

StyleList::StyleList(QString path) : resources_(std::make_unique<ResourceDictionary>()) {
    path_ = std::move(path);
    resources_->SetParent(this);
}

StyleList::~StyleList() {
    ThemeHub::Instance().Forget(this);
}

// The list's own dictionary wins over its children, and among the children the last one wins.
// Style items hold no keys and are passed over.
ThemeLookup StyleList::Find(const QString& key) {
    ThemeLookup own = resources_->Find(key);
    if (own.status != ThemeLookup::Status::NotFound) {
        return own;
    }
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->child) {
            ThemeLookup found = it->child->Find(key);
            if (found.status != ThemeLookup::Status::NotFound) {
                return found;
            }
        }
    }
    return {};
}

void StyleList::Append(std::unique_ptr<StyleList> child) {
    child->SetParent(this);
    // Each item holds either a child list or a style, and the other pointer is null. Both share
    // one sequence because their order decides which style wins.
    items_.push_back({std::move(child), nullptr});
}

void StyleList::AppendStyle(const ThemeStyleDecl& style) {
    auto made = std::make_unique<ThemeStyle>();
    made->decl = style;
    made->owner = this;
    items_.push_back({nullptr, std::move(made)});
}

// The new child takes the old one's place, so precedence among the items does not change. The old
// list goes to the caller, who may keep it or let it be destroyed. When old is not a direct child
// the result is null and the new list is destroyed.
std::unique_ptr<StyleList> StyleList::Replace(StyleList* old, std::unique_ptr<StyleList> child) {
    for (auto& item : items_) {
        if (item.child.get() == old) {
            child->SetParent(this);
            std::swap(item.child, child);
            // Detached before the Refresh, so bindings anchored in the old list take it as their
            // root and no longer resolve through this tree.
            child->SetParent(nullptr);
            ThemeHub::Instance().Refresh();
            return child;
        }
    }
    return nullptr;
}

std::vector<StyleList*> StyleList::Children() const {
    std::vector<StyleList*> children;
    for (const auto& item : items_) {
        if (item.child) {
            children.push_back(item.child.get());
        }
    }
    return children;
}

std::vector<const ThemeStyle*> StyleList::Styles() const {
    std::vector<const ThemeStyle*> styles;
    for (const auto& item : items_) {
        if (item.style) {
            styles.push_back(item.style.get());
        }
    }
    return styles;
}

// Gives the styles in file order with each child list unfolded in its place, so where two share a
// selector the later one is the one FindStyle returns.
std::vector<const ThemeStyle*> StyleList::AllStyles() const {
    std::vector<const ThemeStyle*> styles;
    for (const auto& item : items_) {
        if (item.style) {
            styles.push_back(item.style.get());
        } else {
            const auto below = item.child->AllStyles();
            styles.insert(styles.end(), below.begin(), below.end());
        }
    }
    return styles;
}

const ThemeStyle* StyleList::FindStyle(const QString& selector) const {
    // Goes backwards through styles and child lists alike: a style written after an include wins
    // over the same selector inside it, and one written before it loses.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->style && it->style->decl.selector == selector) {
            return it->style.get();
        }
        if (it->child) {
            if (const ThemeStyle* found = it->child->FindStyle(selector)) {
                return found;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

namespace {
ThemeApplication* currentApplication = nullptr;
}

ThemeApplication::ThemeApplication() : resources_(std::make_unique<ResourceDictionary>()) {
    resources_->SetParent(this);
    connect(&ThemeHub::Instance(), &ThemeHub::Changed, this, &ThemeApplication::ResourcesChanged);
}

ThemeApplication::~ThemeApplication() {
    // Cleared first, so that nothing resolved during the teardown reaches this application through
    // Current.
    if (currentApplication == this) {
        currentApplication = nullptr;
    }
    // The lists' brushes unbind as they go; the application must outlive them.
    lists_.clear();
    resources_.reset();
    ThemeHub::Instance().Forget(this);
}

ThemeApplication* ThemeApplication::Current() {
    return currentApplication;
}

void ThemeApplication::SetCurrent(ThemeApplication* application) {
    if (currentApplication == application) {
        return;
    }
    currentApplication = application;
    // With none, there is nothing to resolve against until one is made current.
    if (application) {
        ThemeHub::Instance().Refresh();
    }
}

// The application's own dictionary comes before every list, then the lists from last to first. A
// key in both "/Standard" and "/Themes/Dark" is therefore answered by the dark theme, which
// Populate appends later.
ThemeLookup ThemeApplication::Find(const QString& key) {
    if (!ThemeHub::Instance().OnUiThread()) {
        return Refused();
    }
    ThemeLookup own = resources_->Find(key);
    if (own.status != ThemeLookup::Status::NotFound) {
        return own;
    }
    for (auto it = lists_.rbegin(); it != lists_.rend(); ++it) {
        ThemeLookup found = (*it)->Find(key);
        if (found.status != ThemeLookup::Status::NotFound) {
            return found;
        }
    }
    return {};
}

void ThemeApplication::Append(std::unique_ptr<StyleList> list) {
    list->SetParent(this);
    lists_.push_back(std::move(list));
    ThemeHub::Instance().Refresh();
}

// Puts the list into the slot of the one at path, so its rank among the lists stays the same. The
// new list may have another path, as when light takes the place of dark. Without a match nothing
// changes and the new list is destroyed.
bool ThemeApplication::ReplaceTheme(const QString& path, std::unique_ptr<StyleList> list) {
    for (auto& slot : lists_) {
        if (slot->Path().compare(path, Qt::CaseInsensitive) == 0) {
            list->SetParent(this);
            std::swap(slot, list);
            list->SetParent(nullptr);
            // The old list goes before the Refresh, so its brushes are already unbound and are not
            // recoloured for nothing.
            list.reset();
            // This may insert into or erase from lists_, which invalidates slot and the loop's
            // iterators; the function has to return without touching them again.
            FollowThemeVariant();
            ThemeHub::Instance().Refresh();
            return true;
        }
    }
    return false;
}

// Keeps one rule: the light standard layer is present exactly while "/Themes/Light" is among the
// top lists, provided its file loads. When that already holds nothing is done. It runs no Refresh,
// which is left to the caller.
void ThemeApplication::FollowThemeVariant() {
    static const QString kLightTheme = QStringLiteral("/Themes/Light");
    static const QString kStandard = QStringLiteral("/Standard");
    static const QString kStandardLight = QStringLiteral("/StandardLight");
    const bool light = StyleListAt(kLightTheme) != nullptr;
    const auto variant = std::find_if(lists_.begin(), lists_.end(), [](const std::unique_ptr<StyleList>& l) {
        return l->Path() == kStandardLight;
    });
    if (!light && variant != lists_.end()) {
        (*variant)->SetParent(nullptr);
        lists_.erase(variant);
    } else if (light && variant == lists_.end()) {
        const auto standard =
            std::find_if(lists_.begin(), lists_.end(),
                         [](const std::unique_ptr<StyleList>& l) { return l->Path() == kStandard; });
        // Loading builds a detached tree and leaves lists_ alone, so the iterators found above
        // still hold at the insertion. With the lists /Standard, /Controls/ButtonControl,
        // /Themes/Light the new layer becomes the second, and every list after it still wins.
        if (auto lightStandard = ThemeLoader::LoadStyleList(kStandardLight)) {
            lightStandard->SetParent(this);
            // Right after the dark layer: it overrides that layer's base colours and nothing else.
            lists_.insert(standard == lists_.end() ? lists_.begin() : std::next(standard),
                          std::move(lightStandard));
        }
    }
}

// Looks at the top lists only; a theme included by another list is not found.
StyleList* ThemeApplication::StyleListAt(const QString& path) const {
    for (const auto& list : lists_) {
        if (list->Path().compare(path, Qt::CaseInsensitive) == 0) {
            return list.get();
        }
    }
    return nullptr;
}

quint64 ThemeApplication::Revision() const {
    return ThemeHub::Instance().Revision();
}

void ThemeApplication::Populate() {
    if (auto own = ThemeLoader::LoadDictionary(QStringLiteral("/Application"))) {
        // Merged into the application's dictionary, these keys win over every list appended below.
        // Merge does not refresh, but each Append does.
        resources_->Merge(std::move(own));
    }
    // The standard layer leads, so every theme file after it overrides its keys by name.
    static const char* const order[] = {
        "/Standard",    "/Controls/ButtonControl", "/Controls/PushButtonControl", "/Controls/LabelControl",
        "/Themes/Dark", "/Styles/Popup",
    };
    for (const char* path : order) {
        if (auto list = ThemeLoader::LoadStyleList(QLatin1String(path))) {
            Append(std::move(list));
        } else {
            qWarning().noquote() << "Theme file missing:" << path;
        }
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

const std::vector<std::pair<QString, QString>>& KnownPaths() {
    // Path -> resource. Only these are theme files; "/Standard", its light variant and
    // "/Application" are the program's own layers and not offered by the view loader.
    static const std::vector<std::pair<QString, QString>> paths = [] {
        std::vector<std::pair<QString, QString>> list;
        for (const char* path :
             {"/Themes/Base-Colors", "/Themes/Base-Dimensions", "/Themes/Base-Others", "/Themes/Dark-Colors",
              "/Themes/Light-Colors", "/Themes/Base", "/Themes/Base-Styles", "/Themes/Dark", "/Themes/Light",
              "/Controls/ButtonControl", "/Controls/LabelControl", "/Controls/PushButtonControl",
              "/Styles/Base", "/Styles/Controls", "/Styles/Dark", "/Styles/Popup", "/Standard",
              "/StandardLight", "/Application"}) {
            list.emplace_back(QLatin1String(path), QStringLiteral(":/Veltrix") + QLatin1String(path));
        }
        return list;
    }();
    return paths;
}

// Expects the canonical spelling, as the cache is keyed by it. Parse errors are logged once, and
// what could be parsed is still used; a file that cannot be opened is not remembered and is tried
// again on the next call.
const ThemeFileDecl* Parsed(const QString& path) {
    static QHash<QString, ThemeFileDecl> cache;
    if (const auto it = cache.constFind(path); it != cache.constEnd()) {
        return &*it;
    }
    const QString resource = ThemeLoader::ResourceOf(path);
    QFile file(resource);
    if (resource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    std::vector<ThemeError> errors;
    ThemeFileDecl decl = ParseThemeFile(path, resource, QString::fromUtf8(file.readAll()), errors);
    for (const auto& error : errors) {
        qWarning().noquote() << error.ToString();
    }
    return &*cache.insert(path, decl);  // QHash::insert copies whatever it is given
}

// Gives the table's spelling, so "/themes/dark" becomes "/Themes/Dark", read from
// ":/Veltrix/Themes/Dark". A path outside the table gives an empty string, and the loaders then
// open no file.
QString Canonical(const QString& path) {
    for (const auto& [known, resource] : KnownPaths()) {
        if (known.compare(path, Qt::CaseInsensitive) == 0) {
            return known;
        }
    }
    return {};
}

void FillChildren(StyleList& list, const std::vector<ThemeChildDecl>& children) {
    for (const auto& child : children) {
        switch (child.kind) {
            case ThemeChildDecl::Kind::Include:
                // An include that is unknown, or that holds a dictionary instead of a style list,
                // gives null and is skipped.
                if (auto included = ThemeLoader::LoadStyleList(child.path)) {
                    list.Append(std::move(included));
                }
                break;
            case ThemeChildDecl::Kind::Style:
                list.AppendStyle(child.style);
                break;
            case ThemeChildDecl::Kind::Group: {
                // The group has no file of its own and takes the path of the list around it. Being
                // a nested list, it is searched as one item at its place in the order.
                auto group = std::make_unique<StyleList>(list.Path());
                FillChildren(*group, child.group);
                list.Append(std::move(group));
                break;
            }
        }
    }
}

void FillDictionary(ResourceDictionary& dictionary, const ThemeFileDecl& decl) {
    for (const auto& entry : decl.entries) {
        dictionary.Add(entry);
    }
    // Merged in file order, so a later file wins over an earlier one, while the entries added
    // above win over them all.
    for (const auto& [path, line] : decl.merged) {
        if (auto merged = ThemeLoader::LoadDictionary(path)) {
            dictionary.Merge(std::move(merged));
        }
    }
}

}  // namespace

QString ThemeLoader::ResourceOf(const QString& path) {
    const QString canonical = Canonical(path);
    for (const auto& [known, resource] : KnownPaths()) {
        if (known == canonical) {
            return resource;
        }
    }
    return {};
}

QStringList ThemeLoader::ThemePaths() {
    QStringList paths;
    for (const auto& [known, resource] : KnownPaths()) {
        if (known != QLatin1String("/Standard") && known != QLatin1String("/StandardLight") &&
            known != QLatin1String("/Application")) {
            paths << known;
        }
    }
    return paths;
}

// Each call builds a new tree from the parsed declaration, so two includes of one file have
// separate entries and brushes. The result has no parent until it is appended. A file that holds a
// dictionary gives null.
std::unique_ptr<StyleList> ThemeLoader::LoadStyleList(const QString& path) {
    const QString canonical = Canonical(path);
    const ThemeFileDecl* decl = canonical.isEmpty() ? nullptr : Parsed(canonical);
    if (!decl || !decl->styleList) {
        return nullptr;
    }
    auto list = std::make_unique<StyleList>(canonical);
    FillDictionary(list->Resources(), *decl);
    FillChildren(*list, decl->children);
    return list;
}

std::unique_ptr<ResourceDictionary> ThemeLoader::LoadDictionary(const QString& path) {
    const QString canonical = Canonical(path);
    const ThemeFileDecl* decl = canonical.isEmpty() ? nullptr : Parsed(canonical);
    if (!decl || decl->styleList) {
        return nullptr;
    }
    auto dictionary = std::make_unique<ResourceDictionary>(canonical);
    FillDictionary(*dictionary, *decl);
    return dictionary;
}

// The file's content decides which kind of node comes back. The error text is written only on
// failure, and it is the same for an unknown path and for a file that cannot be opened.
std::unique_ptr<ThemeNode> ThemeLoader::Load(const QString& path, QString* error) {
    const QString canonical = Canonical(path);
    const ThemeFileDecl* decl = canonical.isEmpty() ? nullptr : Parsed(canonical);
    if (!decl) {
        if (error) {
            *error = QStringLiteral("no theme file \"%1\"").arg(path);
        }
        return nullptr;
    }
    if (decl->styleList) {
        return LoadStyleList(canonical);
    }
    return LoadDictionary(canonical);
}

// ---------------------------------------------------------------------------------------------

ThemeHub& ThemeHub::Instance() {
    static ThemeHub hub;
    return hub;
}

bool ThemeHub::OnUiThread() const {
    const QCoreApplication* application = QCoreApplication::instance();
    // Before there is an application object, the thread that first used the hub counts as the
    // user-interface thread, as the hub belongs to it.
    return QThread::currentThread() == (application ? application->thread() : thread());
}

void ThemeHub::Bind(Binding binding) {
    bindings_.push_back(std::move(binding));
}

void ThemeHub::Unbind(ThemeBrush* brush) {
    std::erase_if(bindings_, [brush](const Binding& b) { return b.brush == brush || !b.brush; });
}

void ThemeHub::Forget(ThemeNode* node) {
    std::erase_if(bindings_, [node](const Binding& b) { return b.anchor == node; });
}

// For an attached tree the root is the application, which is asked once. A detached tree is asked
// first and the application only when the key is not there; a failure in the tree is returned as
// it is.
ThemeLookup ThemeHub::ResolveDynamic(ThemeNode* anchor, const QString& key) {
    ThemeApplication* application = ThemeApplication::Current();
    ThemeNode* root = anchor ? anchor->Root() : nullptr;
    if (root && root != application) {
        ThemeLookup found = root->Find(key);
        if (found.status != ThemeLookup::Status::NotFound || !application) {
            return found;
        }
    }
    return application ? application->Find(key) : ThemeLookup{};
}

QColor ThemeHub::ColourOf(const ThemeLookup& lookup) {
    if (!lookup.Found()) {
        return QColor(0, 0, 0, 0);
    }
    if (lookup.value.metaType() == QMetaType::fromType<QColor>()) {
        return lookup.value.value<QColor>();
    }
    if (const ThemeBrush* brush = lookup.Brush(); brush && !brush->IsGradient()) {
        // The opacity is folded in here, so opacities multiply along a chain: a brush with opacity
        // 0.5, bound to the key of an opaque brush with opacity 0.5, paints at about 0.25.
        return brush->PaintedColour();
    }
    // A gradient or a value of another type has no single colour and counts as transparent, like a
    // missing key.
    return QColor(0, 0, 0, 0);
}

void ThemeHub::Refresh() {
    // Resolving can build entries, which bind more brushes: those were resolved as they were made.
    const std::size_t count = bindings_.size();
    // The count is fixed at the start to leave out bindings added during the pass. The second test
    // is needed because a Changed handler may destroy brushes and shorten the list.
    for (std::size_t i = 0; i < count && i < bindings_.size(); ++i) {
        // Copied, because resolving may add bindings and move the vector's storage, which would
        // leave a reference dangling.
        const Binding binding = bindings_[i];
        if (!binding.brush) {
            continue;
        }
        const QColor colour = ColourOf(ResolveDynamic(binding.anchor, binding.key));
        if (binding.stop < 0) {
            binding.brush->SetColour(colour);
        } else {
            binding.brush->SetStopColour(std::size_t(binding.stop), colour);
        }
    }
    // Raised before the signal, so whoever reads the revision in answer to it sees the new number.
    // Both happen even when no brush changed colour, since values without a binding may resolve
    // differently.
    ++revision_;
    emit Changed();
}
