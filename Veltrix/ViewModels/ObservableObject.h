#pragma once

#include <QObject>
#include <QString>

// A view model that announces changes by property name. Raising a name fires that property's
// own NOTIFY signal (so QML bindings refresh) and then the generic propertyChanged(name), which
// tests and C++ listeners follow. Names that are no property of the class still reach the
// generic signal: a pane repeats every name its controller announces.
class ObservableObject : public QObject {
    Q_OBJECT

public:
    explicit ObservableObject(QObject* parent = nullptr) : QObject(parent) {}

    void RaisePropertyChanged(const char* name);
    void RaisePropertyChanged(const std::string& name) { RaisePropertyChanged(name.c_str()); }
    // Several names, separated by single spaces, in order.
    void RaisePropertyNames(const char* names);

signals:
    void propertyChanged(const QString& name);
};
