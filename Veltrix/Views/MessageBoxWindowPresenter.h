#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "Veltrix/Shell/MessageBox.h"

// What one message box window shows, and the answer it holds until it closes.
class MessageBoxContent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(bool HasLink READ HasLink CONSTANT)
    Q_PROPERTY(QString Text READ Text CONSTANT)
    Q_PROPERTY(QString TextBeforeURL READ TextBeforeURL CONSTANT)
    Q_PROPERTY(QString UrlText READ UrlText CONSTANT)
    Q_PROPERTY(QString TextAfterURL READ TextAfterURL CONSTANT)
    Q_PROPERTY(QString IconKey READ IconKey CONSTANT)
    Q_PROPERTY(QString IconColour READ IconColour CONSTANT)
    Q_PROPERTY(QVariantList Buttons READ Buttons CONSTANT)
    Q_PROPERTY(int Result READ Result NOTIFY ResultChanged)

public:
    MessageBoxContent(const QString& title, const QString& text, MessageBoxButtons buttons,
                      MessageBoxIcon icon, QObject* parent = nullptr);

    QString Title() const { return title_; }
    bool HasLink() const { return parts_.hasLink; }
    QString Text() const { return text_; }
    QString TextBeforeURL() const { return parts_.textBeforeUrl; }
    QString UrlText() const { return parts_.urlText; }
    QUrl Url() const { return parts_.url; }
    QString TextAfterURL() const { return parts_.textAfterUrl; }
    QString IconKey() const { return iconKey_; }
    // "#AARRGGBB", or empty for no glyph colour.
    QString IconColour() const { return iconColour_; }
    QVariantList Buttons() const;
    int Result() const { return static_cast<int>(result_); }

    // A button's click: its result becomes the answer; the view then closes the window.
    Q_INVOKABLE void ButtonClicked(int result);
    // The link's click: the box stays open and its answer is not touched.
    Q_INVOKABLE void OpenLink() const;

signals:
    void ResultChanged();

private:
    QString title_;
    QString text_;
    MessageBox::Parts parts_;
    QString iconKey_;
    QString iconColour_;
    std::vector<MessageBox::Button> buttons_;
    MessageBoxResult result_ = MessageBoxResult::Ok;
};

// Shows MessageBox::Show's boxes as windows of the shared view "MessageBox".
class MessageBoxWindowPresenter : public IMessageBoxPresenter {
public:
    static QUrl View();
    // The owner, when given, is a QWindow.
    QFuture<MessageBoxResult> Show(void* owner, const QString& title, const QString& message,
                                   MessageBoxButtons buttons, MessageBoxIcon icon) override;
};
