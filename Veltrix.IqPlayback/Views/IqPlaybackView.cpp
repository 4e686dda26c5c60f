#include "Veltrix.IqPlayback/Views/IqPlaybackView.h"

#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QUrl>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <stdexcept>

#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"
#include "Veltrix/ViewModels/IqFilePicker.h"

namespace {

const char* const FileDialogQml = R"qml(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    objectName: "IqPlaybackFileDialog"
    title: "Select IQ file"
    nameFilters: ["Wav Files (*.wav)"]
    fileMode: FileDialog.OpenFile
}
)qml";

}  // namespace

// Answers one file dialog: the chosen file's local path, or empty when the user cancelled or the
// dialog went away unanswered (its view was destroyed).
class IqPlaybackDialogAnswer : public QObject {
    Q_OBJECT
public:
    IqPlaybackDialogAnswer(QObject* dialog, std::shared_ptr<QPromise<QString>> promise)
        : QObject(dialog), dialog_(dialog), promise_(std::move(promise)) {}
    ~IqPlaybackDialogAnswer() override { Finish(QString()); }
    IqPlaybackDialogAnswer(const IqPlaybackDialogAnswer&) = delete;
    IqPlaybackDialogAnswer& operator=(const IqPlaybackDialogAnswer&) = delete;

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
        promise_->addResult(path);
        promise_->finish();
    }

    QPointer<QObject> dialog_;
    std::shared_ptr<QPromise<QString>> promise_;
    bool finished_ = false;
};

class IqPlaybackView::FilePicker : public IqFilePicker {
public:
    explicit FilePicker(IqPlaybackView* view) : view_(view) {}

    QFuture<QString> OpenIQFileDialogAsync() override {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        QQuickWindow* window = nullptr;
        try {
            if (!view_) {
                throw std::runtime_error("Invalid owner");
            }
            window = view_->GetTopLevel();
        } catch (const std::runtime_error& error) {
            promise->setException(std::make_exception_ptr(error));
            promise->finish();
            return promise->future();
        }
        QObject* dialog = nullptr;
        if (QQmlEngine* engine = qmlEngine(view_)) {
            QQmlComponent component(engine);
            component.setData(
                FileDialogQml,
                QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/IqPlayback/IqPlaybackFileDialog.qml")));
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
        // The dialog dies with the view at the latest.
        dialog->setParent(view_);
        dialog->setProperty("parentWindow", QVariant::fromValue(window));
        auto* answer = new IqPlaybackDialogAnswer(dialog, promise);
        QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(Accepted()));
        QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(Rejected()));
        QMetaObject::invokeMethod(dialog, "open");
        return promise->future();
    }

private:
    QPointer<IqPlaybackView> view_;
};

IqPlaybackView::IqPlaybackView(QQuickItem* parent) : QQuickItem(parent) {}

IqPlaybackView::~IqPlaybackView() {
    Detach();
}

void IqPlaybackView::Detach() {
    if (viewModel_) {
        viewModel_->SetIqFilePicker(nullptr);
    }
    viewModel_ = nullptr;
    picker_.reset();
}

void IqPlaybackView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    Detach();
    dataContext_ = value;
    if (auto* model = qobject_cast<IqPlaybackViewModel*>(value)) {
        viewModel_ = model;
        picker_ = std::make_shared<FilePicker>(this);
        model->SetIqFilePicker(picker_);
    }
    emit viewModelChanged();
}

QQuickWindow* IqPlaybackView::GetTopLevel() const {
    if (QQuickWindow* w = window()) {
        return w;
    }
    throw std::runtime_error("Invalid owner");
}

void IqPlaybackView::onPositionPicked(quint32 seconds) {
    if (auto* model = qobject_cast<IqPlaybackViewModel*>(dataContext_.data())) {
        model->SetSeek(seconds);
    }
}

#include "IqPlaybackView.moc"
