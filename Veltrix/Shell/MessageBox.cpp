/*
 * Forwards message-box requests to the registered presenter and turns numeric button and icon
 * codes into captions, results, glyphs and colours. The presenter pointer is the one piece of
 * shared state; the other functions work from their arguments alone. The button list and the
 * closing answer come from the same row table, so they agree. Splitting a message around its link
 * does not judge the address; that is a separate check for the caller to make.
 */
#include "Veltrix/Shell/MessageBox.h"

#include <QtCore/QPromise>

#include <atomic>
#include <stdexcept>

namespace {
// Not owned: nothing here deletes it, so the presenter must outlive its registration and any Show
// call still using it. The atomic covers the pointer, not the object behind it.
std::atomic<IMessageBoxPresenter*> presenter{nullptr};

struct ButtonRow {
    const char* caption;
    MessageBoxResult result;
    // A button so marked gives its result to a box closed without a button.
    bool closingDefault;
};
}  // namespace

void MessageBox::SetPresenter(IMessageBoxPresenter* value) {
    presenter.store(value);
}

QFuture<MessageBoxResult> MessageBox::Show(void* owner, const QString& title, const QString& message,
                                           MessageBoxButtons buttons, MessageBoxIcon icon) {
    if (auto* current = presenter.load()) {
        return current->Show(owner, title, message, buttons, icon);
    }
    // The future is already finished when returned, so the error surfaces when the caller takes
    // the result, not from this call.
    QPromise<MessageBoxResult> failed;
    failed.start();
    failed.setException(std::make_exception_ptr(std::runtime_error("No window to show a message box in")));
    failed.finish();
    return failed.future();
}

QString MessageBox::GetMessageIconText(int32_t icon) {
    // The enum has a fixed underlying type, so casting any int32_t is defined and unknown codes
    // simply reach the default.
    switch (static_cast<MessageBoxIcon>(icon)) {
        case MessageBoxIcon::Information:
            return QStringLiteral("fa-solid fa-info");
        case MessageBoxIcon::Warning:
            return QStringLiteral("fa-solid fa-triangle-exclamation");
        case MessageBoxIcon::Error:
            return QStringLiteral("fa-solid fa-xmark");
        default:
            return {};
    }
}

std::optional<uint32_t> MessageBox::GetMessageIconColour(int32_t icon) {
    switch (static_cast<MessageBoxIcon>(icon)) {
        case MessageBoxIcon::Information:
            return 0xFF0000FFu;
        case MessageBoxIcon::Warning:
            return 0xFFFFFF00u;
        case MessageBoxIcon::Error:
            return 0xFFFF0000u;
        default:
            return std::nullopt;
    }
}

namespace {
std::vector<ButtonRow> Rows(int32_t buttons) {
    const ButtonRow ok{"Ok", MessageBoxResult::Ok, true};
    const ButtonRow cancel{"Cancel", MessageBoxResult::Cancel, true};
    const ButtonRow yes{"Yes", MessageBoxResult::Yes, false};
    const ButtonRow no{"No", MessageBoxResult::No, true};
    switch (static_cast<MessageBoxButtons>(buttons)) {
        case MessageBoxButtons::Ok:
            return {ok};
        case MessageBoxButtons::OkCancel:
            return {ok, cancel};
        case MessageBoxButtons::YesNo:
            return {yes, no};
        case MessageBoxButtons::YesNoCancel:
            return {yes, no, cancel};
        // Answers Ok, so a caller cannot tell this button from the Ok one by its result.
        case MessageBoxButtons::Dismiss:
            return {{"Dismiss", MessageBoxResult::Ok, true}};
        default:
            return {};
    }
}
}  // namespace

std::vector<MessageBox::Button> MessageBox::GetButtons(int32_t buttons) {
    std::vector<Button> result;
    for (const auto& row : Rows(buttons)) {
        result.push_back({QString::fromLatin1(row.caption), row.result});
    }
    return result;
}

MessageBoxResult MessageBox::GetClosingResult(int32_t buttons) {
    auto result = MessageBoxResult::Ok;
    // The last marked row wins: YesNoCancel marks No and Cancel and gives Cancel, YesNo gives No.
    // An unknown set has no rows and keeps Ok.
    for (const auto& row : Rows(buttons)) {
        if (row.closingDefault) {
            result = row.result;
        }
    }
    return result;
}

MessageBox::Parts MessageBox::SplitLink(const QString& text) {
    Parts parts;
    // Only spaces and line feeds end a word, so a trailing comma stays part of the link.
    qsizetype start = 0;
    QString word;
    bool followed = false;
    // Runs one step past the last character so that a word ending the text is examined too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u' ' && text[i] != u'\n') {
            continue;
        }
        const QString piece = text.mid(start, i - start);
        // Reaching another piece, even an empty one, proves that a separator stood after the link.
        if (!word.isNull()) {
            followed = true;
            break;
        }
        if (piece.startsWith(QStringLiteral("www."), Qt::CaseSensitive)) {
            word = piece;
        }
        start = i + 1;
    }
    if (word.isNull()) {
        return parts;
    }
    const qsizetype position = text.indexOf(word);
    parts.hasLink = true;
    parts.textBeforeUrl = text.left(position);
    parts.urlText = word;
    // Strict parsing can leave this URL invalid while hasLink is still true.
    parts.url = QUrl(QStringLiteral("https://") + word, QUrl::StrictMode);
    if (followed) {
        parts.textAfterUrl = text.mid(position + word.size() + 1);
    }
    return parts;
}

bool MessageBox::IsOpenableLink(const QUrl& url) {
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}
