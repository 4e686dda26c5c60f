/*
 * Splits a message into the text before a marked link word, the word itself and the text after it,
 * so that the view can show the link separately. Setting a changed text triggers the split, and
 * OpenLink later uses the address the split stored. LinkLauncher decides both times whether an
 * address may go out.
 */
#include "MessageBoxViewModel.h"

#include <QDebug>
#include <exception>

#include "LinkLauncher.h"

MessageBoxViewModel::MessageBoxViewModel(const QString& title, const QString& text, const QString& okText,
                                         QObject* parent)
    : QObject(parent) {
    UpdateMessageBox(title, text, okText);
}

void MessageBoxViewModel::UpdateMessageBox(const QString& title, const QString& text, const QString& okText) {
    SetMessageBoxTitle(title);
    SetMessageBoxText(text);
    SetMessageBoxOkText(okText);
}

void MessageBoxViewModel::SetMessageBoxTitle(const QString& value) {
    if (title_ != value) {
        title_ = value;
        emit MessageBoxTitleChanged();
    }
}

void MessageBoxViewModel::SetMessageBoxText(const QString& value) {
    if (text_ == value) {
        return;
    }
    text_ = value;
    // Handlers of this signal still see the pieces of the previous text; the new pieces follow
    // with their own signals.
    emit MessageBoxTextChanged();
    UpdateMessageBoxText(value);
}

void MessageBoxViewModel::SetMessageBoxOkText(const QString& value) {
    if (okText_ != value) {
        okText_ = value;
        emit MessageBoxOkTextChanged();
    }
}

void MessageBoxViewModel::UpdateMessageBoxText(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    static const QString open = QStringLiteral("<link>");
    static const QString close = QStringLiteral("</link>");
    urlText_.clear();
    qsizetype position = -1;
    qsizetype end = -1;
    QString word;
    qsizetype start = 0;
    // The index runs one past the last character so that a word ending the text is closed like the
    // others.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator =
            i == text.size() || text[i] == u' ' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t';
        if (!separator) {
            continue;
        }
        const QString piece = text.mid(start, i - start);
        start = i + 1;
        // The tags must enclose one whole word: a link containing a space, or followed directly by
        // a full stop, stays plain text. The first match ends the search.
        if (piece.startsWith(open) && piece.endsWith(close)) {
            position = text.indexOf(piece);
            end = position + piece.size();
            word = piece;
            break;
        }
    }
    if (position >= 0) {
        urlText_ = word.remove(open).remove(close);
    }
    if (!urlText_.isEmpty()) {
        // Only a web address becomes a link; any other word shows as text in its place.
        const QUrl candidate(urlText_, QUrl::StrictMode);
        url_ = LinkLauncher::IsOpenable(candidate) ? candidate : QUrl();
        // For "See <link>x</link> now" position is 4 and end is 18, which gives "See ", "x" and "
        // now".
        before_ = text.left(position);
        after_ = text.mid(end);
    } else {
        before_ = text;
        after_.clear();
        urlText_.clear();
        url_ = QUrl();
    }
    // The signals come after all the pieces are stored, so no handler sees a mixture of old and
    // new.
    emit TextBeforeUrlChanged();
    emit TextAfterUrlChanged();
    emit UrlTextChanged();
    emit UrlChanged();
}

void MessageBoxViewModel::OpenLink() {
    // Called from QML, where an exception would end the program.
    try {
        if (!url_.isEmpty()) {
            LinkLauncher::Open(url_);
        }
    } catch (const std::exception& e) {
        qWarning() << "The link could not be opened:" << e.what();
    } catch (...) {
        qWarning() << "The link could not be opened";
    }
}
