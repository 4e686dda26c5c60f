/*
 * Exposes a message panel to QML, with the title, text and button label writable and the link
 * pieces read-only. The pieces are derived from the message text, so a view places TextBeforeUrl,
 * UrlText and TextAfterUrl in a row instead of parsing the markup itself. Confirming only emits
 * CloseRequested, which leaves removing the panel to its owner.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

// The in-window message panel: a title, a text with at most one marked link word, one button.
class MessageBoxViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the receiver pane")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.Shared.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.Shared")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(
        QString MessageBoxTitle READ MessageBoxTitle WRITE SetMessageBoxTitle NOTIFY MessageBoxTitleChanged)
    Q_PROPERTY(
        QString MessageBoxText READ MessageBoxText WRITE SetMessageBoxText NOTIFY MessageBoxTextChanged)
    Q_PROPERTY(QString MessageBoxOkText READ MessageBoxOkText WRITE SetMessageBoxOkText NOTIFY
                   MessageBoxOkTextChanged)
    Q_PROPERTY(QString TextBeforeUrl READ TextBeforeUrl NOTIFY TextBeforeUrlChanged)
    Q_PROPERTY(QString UrlText READ UrlText NOTIFY UrlTextChanged)
    Q_PROPERTY(QUrl Url READ Url NOTIFY UrlChanged)
    Q_PROPERTY(QString TextAfterUrl READ TextAfterUrl NOTIFY TextAfterUrlChanged)

public:
    // Goes through the same setters as later updates, so the link pieces are ready as soon as the
    // object exists.
    MessageBoxViewModel(const QString& title, const QString& text,
                        const QString& okText = QStringLiteral("OK"), QObject* parent = nullptr);

    // Sets the three texts one after another, each with its own change signal, so a handler may
    // briefly see a new title beside the old text.
    void UpdateMessageBox(const QString& title, const QString& text, const QString& okText);

    QString MessageBoxTitle() const { return title_; }
    void SetMessageBoxTitle(const QString& value);
    QString MessageBoxText() const { return text_; }
    void SetMessageBoxText(const QString& value);
    QString MessageBoxOkText() const { return okText_; }
    void SetMessageBoxOkText(const QString& value);
    QString TextBeforeUrl() const { return before_; }
    QString UrlText() const { return urlText_; }
    // Empty unless the link word is a web address (http or https).
    QUrl Url() const { return url_; }
    QString TextAfterUrl() const { return after_; }

    Q_INVOKABLE void MessageBoxOkCommand() { emit CloseRequested(); }
    // The link was clicked; the panel stays.
    Q_INVOKABLE void OpenLink();

signals:
    void CloseRequested();
    void MessageBoxTitleChanged();
    void MessageBoxTextChanged();
    void MessageBoxOkTextChanged();
    void TextBeforeUrlChanged();
    void UrlTextChanged();
    void UrlChanged();
    void TextAfterUrlChanged();

private:
    // Recomputes the four link fields from the text; only SetMessageBoxText calls it.
    void UpdateMessageBoxText(const QString& text);

    QString title_;
    QString text_;
    QString okText_ = QStringLiteral("OK");
    QString before_;
    // The marked word without its tags. It is filled even when the word is no web address, in
    // which case url_ stays empty and the word can be shown but not opened.
    QString urlText_;
    QUrl url_;
    QString after_;
};
