/*
 * Turns a view model into the URL of its QML view by rewriting names. Locate builds the qualified
 * name from the class's meta-object, swaps "ViewModel" for "View" and looks the result up in a
 * registry that Register can extend; locate repackages the outcome for QML. The registry is shared
 * by the whole process and guarded by registryMutex. ViewLoader works apart from it, matching
 * locators against the theme paths and a fixed list of views.
 */
#include "ViewLocator.h"

#include <QMetaClassInfo>
#include <QMutex>

#include "Veltrix/Themes/ThemeResources.h"

namespace {

// indexOfClassInfo searches the base classes too, so a subclass inherits an entry it does not
// declare itself.
QString ClassInfo(const QMetaObject* meta, const char* name) {
    const int index = meta->indexOfClassInfo(name);
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}

QString SimpleClassName(const QMetaObject* meta) {
    QString name = QString::fromUtf8(meta->className());
    const auto colons = name.lastIndexOf(QStringLiteral("::"));
    // The 2 skips both colons: "A::B::Pane" gives "Pane".
    return colons < 0 ? name : name.mid(colons + 2);
}

// Hands out the live map, so callers hold registryMutex for as long as they use it or an iterator
// into it. The keys go through PartDisplayName because they must equal, character for character,
// what Locate looks up.
std::map<QString, QUrl>& Registry() {
    static std::map<QString, QUrl> registry{
        {QStringLiteral("Veltrix.Shared.Views.MessageBoxView, ") +
             ViewLocator::PartDisplayName("Veltrix.Shared"),
         QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Shared/MessageBoxView.qml"))},
        {QStringLiteral("Veltrix.Shared.Views.LoginBoxView, ") +
             ViewLocator::PartDisplayName("Veltrix.Shared"),
         QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Shared/LoginBoxView.qml"))},
        {QStringLiteral("Veltrix.Views.MainRadioView, ") + ViewLocator::PartDisplayName("Veltrix"),
         QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/MainRadioView.qml"))},
    };
    return registry;
}

QMutex registryMutex;

}  // namespace

QString ViewLocator::PartDisplayName(const QString& part) {
    return part + QStringLiteral(", Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
}

QString ViewLocator::AssemblyQualifiedName(const QObject* data) {
    if (!data) {
        return {};
    }
    const QMetaObject* meta = data->metaObject();
    const QString ns = ClassInfo(meta, "ViewModelNamespace");
    const QString part = ClassInfo(meta, "ViewModelPart");
    // A class lacking either entry gets an empty name, which Locate reports as "Invalid Data
    // Type".
    if (ns.isEmpty() || part.isEmpty()) {
        return {};
    }
    return ns + u'.' + SimpleClassName(meta) + QStringLiteral(", ") + PartDisplayName(part);
}

bool ViewLocator::Match(const QObject* data) {
    return data && ClassInfo(data->metaObject(), "Dockable") == QStringLiteral("true");
}

ViewLocator::Located ViewLocator::Locate(const QObject* data) {
    const QString name = AssemblyQualifiedName(data);
    if (name.isEmpty()) {
        return {{}, QStringLiteral("Invalid Data Type"), {}};
    }
    QString viewName = name;
    // Each occurrence is replaced, the namespace's included:
    // "Veltrix.ViewModels.MainRadioViewModel, ..." becomes "Veltrix.Views.MainRadioView, ...".
    viewName.replace(QStringLiteral("ViewModel"), QStringLiteral("View"));
    // Held until the return value has its copy of the URL, as a Register on another thread may
    // overwrite the entry.
    QMutexLocker lock(&registryMutex);
    const auto& registry = Registry();
    const auto it = registry.find(viewName);
    if (it == registry.end()) {
        return {{}, QStringLiteral("Not Found: ") + viewName, {}};
    }
    // The namespace-qualified name is the part before the comma of the part's display name.
    return {it->second, {}, viewName.left(viewName.indexOf(u','))};
}

QString ViewLocator::CreateInstanceFailedText(const QString& viewName) {
    return QStringLiteral("Create Instance Failed: ") + viewName;
}

void ViewLocator::Register(const QString& assemblyQualifiedName, const QUrl& component) {
    QMutexLocker lock(&registryMutex);
    // Assignment replaces an entry already there, so the last registration of a name wins.
    Registry()[assemblyQualifiedName] = component;
}

QVariantMap ViewLocator::locate(QObject* data) const {
    const auto located = Locate(data);
    if (located.view.isEmpty()) {
        return {{QStringLiteral("text"), located.text}};
    }
    return {{QStringLiteral("view"), located.view},
            {QStringLiteral("failed"), CreateInstanceFailedText(located.name)}};
}

const std::vector<const char*>& ViewLoader::ViewLocators() {
    // Only the main part's views: the shared part's overlays are found by the view locator.
    static const std::vector<const char*> views{
        "qrc:/qt/qml/Veltrix/AboutDialogView.qml",      "qrc:/qt/qml/Veltrix/BandControlView.qml",
        "qrc:/qt/qml/Veltrix/FrequencyView.qml",        "qrc:/qt/qml/Veltrix/GlobalSettingsView.qml",
        "qrc:/qt/qml/Veltrix/MainRadioView.qml",        "qrc:/qt/qml/Veltrix/MainView.qml",
        "qrc:/qt/qml/Veltrix/MainWindow.qml",           "qrc:/qt/qml/Veltrix/PowerMeasurementView.qml",
        "qrc:/qt/qml/Veltrix/ServerListEditorView.qml",
    };
    return views;
}

std::optional<ViewLoader::Loaded> ViewLoader::TryLoad(const QString& locator) {
    for (const QString& path : ThemeLoader::ThemePaths()) {
        // On a match the list's own spelling is passed on, not the caller's, because resource
        // paths are case-sensitive once they are opened.
        if (locator.compare(path, Qt::CaseInsensitive) == 0) {
            return Loaded{{}, std::shared_ptr<ThemeNode>(ThemeLoader::Load(path))};
        }
    }
    for (const char* view : ViewLocators()) {
        if (locator.compare(QLatin1String(view), Qt::CaseInsensitive) == 0) {
            return Loaded{QUrl(QString::fromLatin1(view)), nullptr};
        }
    }
    return std::nullopt;
}
