#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

class QQuickItem;

// Opens the toolkit's file picker made from qml (a FileDialog, known to QML as componentUrl) in
// the view's QML engine, modal to the view's window and dying with the view at the latest. A
// suggested recording opens the picker on it, in its folder, while that folder still exists.
// The future ends with the chosen file's local path, empty when the user cancelled, the dialog
// went away unanswered or could not be made; a view that is gone or has no window ends it with
// the error "Invalid owner".
QFuture<QString> OpenIqFileDialog(QQuickItem* view, const char* qml, const QUrl& componentUrl,
                                  const QString& suggested = QString());
