/*
 * Links the QML view to its model by lending the model a file picker for as long as the view shows
 * it. Setting the view model first detaches the old one, then gives an IqPlaybackViewModel a fresh
 * picker, which opens the dialog when the model asks. Picked positions go straight to the model as
 * seeks.
 */
#include "Veltrix.IqPlayback/Views/IqPlaybackView.h"

#include <QFuture>
#include <QUrl>
#include <stdexcept>

#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"
#include "Veltrix/ViewModels/IqFilePicker.h"
#include "Veltrix/Views/IqFileDialog.h"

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

class IqPlaybackView::FilePicker : public IqFilePicker {
public:
    explicit FilePicker(IqPlaybackView* view) : view_(view) {}

    void SuggestFile(const QString& path) override { suggested_ = path; }

    QFuture<QString> OpenIQFileDialogAsync() override {
        return OpenIqFileDialog(
            view_.data(), FileDialogQml,
            QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/IqPlayback/IqPlaybackFileDialog.qml")), suggested_);
    }

private:
    // Guarded pointer: the model shares ownership of the picker, so the picker may outlive the
    // view.
    QPointer<IqPlaybackView> view_;
    QString suggested_;
};

IqPlaybackView::IqPlaybackView(QQuickItem* parent) : QQuickItem(parent) {}

IqPlaybackView::~IqPlaybackView() {
    Detach();
}

void IqPlaybackView::Detach() {
    // Null if the model was destroyed first, so no dead model is called.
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
    // An object of another type is still kept and announced, but gets no picker.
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
