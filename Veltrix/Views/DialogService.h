#pragma once

#include <QFuture>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

class QQmlEngine;

// Makes the program's dialog windows from their QML views. A window with an owner is modal over
// it and centred on it; one without stays above all windows and leaves the program usable.
class DialogService {
public:
    struct Dialog {
        // Null when the view could not be built; the window deletes itself once closed.
        QPointer<QQuickWindow> window;
        // Completes once, after the window has closed, with its "dialogResult" property.
        QFuture<QVariant> closed;
    };

    // The engine the views are made in; the application's own, or one made on first use.
    static void SetEngine(QQmlEngine* engine);
    static QQmlEngine& Engine();

    // The view is a Window with a "viewModel" property; the data context becomes its child.
    static Dialog Show(const QUrl& view, QObject* dataContext, QWindow* owner);
    // Only the main window registered with the backend; null before there is one.
    static QWindow* MainWindow();
};
