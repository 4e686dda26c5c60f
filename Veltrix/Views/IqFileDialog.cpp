#include "IqFileDialog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>
#include <stdexcept>

#include "PickerLook.h"

// Answers one file dialog: the chosen file's local path, or empty when the user cancelled or
// the dialog went away unanswered (its view was destroyed).
class IqFileDialogAnswer : public QObject {
    Q_OBJECT
public:
    IqFileDialogAnswer(QObject* dialog, std::shared_ptr<QPromise<QString>> promise)
        : QObject(dialog),
          dialog_(dialog),
          title_(dialog->property("title").toString()),
          promise_(std::move(promise)) {}
    ~IqFileDialogAnswer() override { Finish(QString()); }
    IqFileDialogAnswer(const IqFileDialogAnswer&) = delete;
    IqFileDialogAnswer& operator=(const IqFileDialogAnswer&) = delete;

public slots:
    void Accepted() {
        const QUrl url = dialog_ ? dialog_->property("selectedFile").toUrl() : QUrl();
        Finish(url.isLocalFile() ? url.toLocalFile() : QString());
        if (dialog_) {
            dialog_->deleteLater();
        }
    }
    void Rejected() {
        Finish(QString());
        if (dialog_) {
            dialog_->deleteLater();
        }
    }

private:
    void Finish(const QString& path) {
        if (finished_) {
            return;
        }
        finished_ = true;
        qInfo().noquote() << "File picker closed:" << title_;
        promise_->addResult(path);
        promise_->finish();
    }

    QPointer<QObject> dialog_;
    QString title_;
    std::shared_ptr<QPromise<QString>> promise_;
    bool finished_ = false;
};

QFuture<QString> OpenIqFileDialog(QQuickItem* view, const char* qml, const QUrl& componentUrl,
                                  const QString& suggested) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QQuickWindow* window = view ? view->window() : nullptr;
    if (!window) {
        promise->setException(std::make_exception_ptr(std::runtime_error("Invalid owner")));
        promise->finish();
        return promise->future();
    }
    QObject* dialog = nullptr;
    if (QQmlEngine* engine = qmlEngine(view)) {
        QQmlComponent component(engine);
        component.setData(qml, componentUrl);
        dialog = component.create();
        if (!dialog) {
            qWarning().noquote() << component.errorString();
        }
    }
    if (!dialog) {
        promise->addResult(QString());
        promise->finish();
        return promise->future();
    }
    dialog->setParent(view);
    dialog->setProperty("parentWindow", QVariant::fromValue(window));
    if (!suggested.isEmpty()) {
        // The last recording, in its folder: a folder that went leaves the dialog's own start.
        const QFileInfo last(suggested);
        if (last.dir().exists()) {
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(last.absolutePath()));
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(last.absoluteFilePath()));
        }
    }
    auto* answer = new IqFileDialogAnswer(dialog, promise);
    QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(Accepted()));
    QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(Rejected()));
    veltrix::styles::DressWhenShown(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    // Told on the program's output, as its closing is: whoever drives the program from outside
    // (its scripts under a virtual display) knows when the picker takes the keys.
    qInfo().noquote() << "File picker open:" << dialog->property("title").toString();
    return promise->future();
}

#include "IqFileDialog.moc"
