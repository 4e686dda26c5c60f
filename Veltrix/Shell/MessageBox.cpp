#include "Veltrix/Shell/MessageBox.h"

#include <QtCore/QPromise>

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<IMessageBoxPresenter*> presenter{nullptr};
}

void MessageBox::SetPresenter(IMessageBoxPresenter* value) {
    presenter.store(value);
}

QFuture<MessageBoxResult> MessageBox::Show(void* owner, const QString& title, const QString& message,
                                           MessageBoxButtons buttons, MessageBoxIcon icon) {
    if (auto* current = presenter.load()) {
        return current->Show(owner, title, message, buttons, icon);
    }
    QPromise<MessageBoxResult> failed;
    failed.start();
    failed.setException(std::make_exception_ptr(std::runtime_error("No window to show a message box in")));
    failed.finish();
    return failed.future();
}
