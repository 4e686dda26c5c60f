#pragma once

#include <QObject>
#include <QString>

#include <string>

// A view model that announces changes by property name. Raising a name fires that property's
// own NOTIFY signal (so QML bindings refresh) and then the generic propertyChanged(name), which
// tests and C++ listeners follow.
//
// A name the view model's own code raises (a literal, or one of its tables) must be one of its
// properties: a misspelt name would leave every binding to the real one stale without a word. In
// the test build such a name stops the program with the name and the class. A name that a
// controller announced and the pane repeats (the std::string form) is passed on unchecked: a
// pane repeats every name its controller announces, its own properties or not, and those that
// are no property of the class still reach the generic signal.
class ObservableObject : public QObject {
    Q_OBJECT

public:
    explicit ObservableObject(QObject* parent = nullptr) : QObject(parent) {}

    // One of the class's own names.
    void RaisePropertyChanged(const char* name);
    // A name a controller announced, repeated as it came.
    void RaisePropertyChanged(const std::string& name);
    // Several of the class's own names, separated by single spaces, in order.
    void RaisePropertyNames(const char* names);

    // Whether the name is a property of the object's class (or of a base class): a Q_PROPERTY, or
    // one of the names in a "PlainProperties" class info (space-separated), which a class gives
    // for the properties it offers to C++ alone (their types are none QML can hold).
    static bool IsPropertyOf(const QMetaObject& meta, const char* name);

signals:
    void propertyChanged(const QString& name);

private:
    void Announce(const char* name);
};
