#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// Makes the side bar's view models for the views that show them: each over the controller of the
// pane whose view model is given, owned by the view that asks (and so deleted with it).
class SideBarViewModels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Null when `pane` is no receiver pane's view model or has no controller yet.
    Q_INVOKABLE QObject* createBandControl(QObject* pane, QObject* owner) const;
    Q_INVOKABLE QObject* createFrequency(QObject* pane, QObject* owner) const;
};
