#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Finds a view model's view by name: the view model's assembly-qualified name with every
// "ViewModel" made "View", looked up in a registry of QML components. No view is named in code.
class ViewLocator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Located {
        QUrl view;     // empty when there is none
        QString text;  // why there is none, shown in the view's place
        // The view's namespace-qualified class name, for the text shown when it cannot be made.
        QString name;
    };

    // What a host shows when the located view cannot be made.
    static QString CreateInstanceFailedText(const QString& viewName);

    using QObject::QObject;

    // The class's namespace-qualified name, a comma and its part's display name; empty for a class
    // that does not declare its namespace and part.
    static QString AssemblyQualifiedName(const QObject* data);
    // True for the dockable view models: panes, modules, overlays and the main window's.
    static bool Match(const QObject* data);
    static Located Locate(const QObject* data);
    // Registers a view under its assembly-qualified name.
    static void Register(const QString& assemblyQualifiedName, const QUrl& component);
    // The display name of a part of the program ("Veltrix, Version=1.0.0.0, ...").
    static QString PartDisplayName(const QString& part);

    // For the content hosts in QML: {"view": url, "failed": text shown if it cannot be made} or
    // {"text": reason}.
    Q_INVOKABLE QVariantMap locate(QObject* data) const;
};

class ThemeNode;

// Creates the main part's views from their resource locators, and the root of a theme file from
// its path (a fresh resource dictionary or style list, filled); both compared ignoring case.
class ViewLoader {
public:
    struct Loaded {
        QUrl view;                         // a view's component
        std::shared_ptr<ThemeNode> theme;  // or a theme file's root
    };
    static std::optional<Loaded> TryLoad(const QString& locator);
    // The views' locators, in the order they are matched.
    static const std::vector<const char*>& ViewLocators();
};
