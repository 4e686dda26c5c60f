/*
 * Builds the content of a message box and shows it in a dialog window, turning the window's
 * closing value into a typed answer. The content object splits the text around a link, picks icon
 * and colour, and holds the current answer, which a button click replaces. The presenter returns a
 * future, so the caller gets the answer once the dialog has closed.
 */
#include "MessageBoxWindowPresenter.h"

#include <QWindow>

#include "DialogService.h"
#include "Veltrix.Shared/ViewModels/LinkLauncher.h"

// The answer starts as the closing result of the button set, so Result is defined before any
// click.
MessageBoxContent::MessageBoxContent(const QString& title, const QString& text, MessageBoxButtons buttons,
                                     MessageBoxIcon icon, QObject* parent)
    : QObject(parent),
      title_(title),
      text_(text),
      parts_(MessageBox::SplitLink(text)),
      buttons_(MessageBox::GetButtons(static_cast<int32_t>(buttons))),
      result_(MessageBox::GetClosingResult(static_cast<int32_t>(buttons))) {
    const auto value = static_cast<int32_t>(icon);
    if (value == 0) {
        // No icon asked for keeps the laid-out red cross.
        iconKey_ = MessageBox::GetMessageIconText(static_cast<int32_t>(MessageBoxIcon::Error));
        iconColour_ = QStringLiteral("#FFFF0000");
    } else {
        iconKey_ = MessageBox::GetMessageIconText(value);
        if (const auto colour = MessageBox::GetMessageIconColour(value)) {
            // Padding to eight digits keeps the leading alpha zeros: 0x00FF8000 becomes
            // "#00FF8000", not "#FF8000".
            iconColour_ = QStringLiteral("#%1").arg(*colour, 8, 16, QLatin1Char('0')).toUpper();
        }
    }
}

QVariantList MessageBoxContent::Buttons() const {
    QVariantList list;
    for (const auto& button : buttons_) {
        list.append(QVariantMap{{QStringLiteral("caption"), button.caption},
                                {QStringLiteral("result"), static_cast<int>(button.result)}});
    }
    return list;
}

void MessageBoxContent::ButtonClicked(int result) {
    // The result arrives from QML as a plain int; a value below zero or above No leaves the answer
    // as it was.
    if (result < 0 || result > static_cast<int>(MessageBoxResult::No)) {
        return;
    }
    // A click on the button whose result is already held emits nothing, so ResultChanged does not
    // mark every click.
    if (result_ != static_cast<MessageBoxResult>(result)) {
        result_ = static_cast<MessageBoxResult>(result);
        emit ResultChanged();
    }
}

void MessageBoxContent::OpenLink() const {
    // A word the user chose (a server name quoted in a question) may not make an address.
    if (parts_.hasLink && MessageBox::IsOpenableLink(parts_.url)) {
        LinkLauncher::Open(parts_.url);
    }
}

QUrl MessageBoxWindowPresenter::View() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Shared/MessageBox.qml"));
}

QFuture<MessageBoxResult> MessageBoxWindowPresenter::Show(void* owner, const QString& title,
                                                          const QString& message, MessageBoxButtons buttons,
                                                          MessageBoxIcon icon) {
    auto* content = new MessageBoxContent(title, message, buttons, icon);
    auto dialog = DialogService::Show(View(), content, static_cast<QWindow*>(owner));
    // A closing value that holds nothing counts as Ok, whichever buttons were shown.
    return dialog.closed.then([](const QVariant& result) {
        return result.isValid() ? static_cast<MessageBoxResult>(result.toInt()) : MessageBoxResult::Ok;
    });
}
