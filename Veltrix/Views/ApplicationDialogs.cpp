/*
 * Opens the server list, global settings and About windows over an owner, pairing each QML view
 * with a new view model that is handed to DialogService::Show. A missing owner, or a view model
 * constructor whose exception is caught here, gives a dialog with no window and a future already
 * finished. Callers can therefore treat every outcome as the same type.
 */
#include "ApplicationDialogs.h"

#include <QDebug>
#include <QPromise>

#include "Veltrix/ViewModels/AboutDialogViewModel.h"
#include "Veltrix/ViewModels/GlobalSettingsViewModel.h"
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"

namespace {

// The answer is an empty QVariant, the same one Show() gives for a view it could not build.
DialogService::Dialog NotShown() {
    QPromise<QVariant> promise;
    promise.start();
    promise.addResult(QVariant());
    promise.finish();
    return {nullptr, promise.future()};
}

QUrl View(const char* name) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/%1.qml").arg(QLatin1String(name)));
}

}  // namespace

DialogService::Dialog ApplicationDialogs::OpenServerListDialog(veltrix::ICoreRadioBackend& backend,
                                                               QWindow* owner, std::function<void()> saved) {
    if (!owner) {
        return NotShown();
    }
    ServerListEditorViewModel* viewModel = nullptr;
    try {
        viewModel = new ServerListEditorViewModel(backend);
    } catch (const std::exception&) {
        qWarning() << "The stored server list could not be read";
        return NotShown();
    }
    auto dialog = DialogService::Show(View("ServerListEditorView"), viewModel, owner);
    // Show() deletes a data context without a parent when the view cannot be built, so viewModel
    // may be touched only behind this test.
    if (dialog.window) {
        viewModel->SetMessageOwner(static_cast<QWindow*>(dialog.window.data()));
        QObject::connect(viewModel, &ServerListEditorViewModel::CloseApproved, dialog.window.data(),
                         &QWindow::close);
        // Connecting an empty std::function would make the first save throw
        // std::bad_function_call.
        if (saved) {
            QObject::connect(viewModel, &ServerListEditorViewModel::ServerListSaved, dialog.window.data(),
                             std::move(saved));
        }
    }
    return dialog;
}

DialogService::Dialog ApplicationDialogs::OpenGlobalSettingsDialog(IGlobalSettingsProvider& provider,
                                                                   QWindow* owner) {
    if (!owner) {
        return NotShown();
    }
    return DialogService::Show(View("GlobalSettingsView"), new GlobalSettingsViewModel(provider), owner);
}

DialogService::Dialog ApplicationDialogs::OpenAboutDialog(QWindow* owner) {
    if (!owner) {
        return NotShown();
    }
    try {
        return DialogService::Show(View("AboutDialogView"), new AboutDialogViewModel(), owner);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The About dialog could not be built:" << e.what();
        return NotShown();
    }
}
