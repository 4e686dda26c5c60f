#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <vector>

enum class MessageBoxButtons : int32_t { Ok = 0, OkCancel = 1, YesNo = 2, YesNoCancel = 3, Dismiss = 4 };
enum class MessageBoxIcon : int32_t { None = 0, Information = 1, Warning = 2, Error = 3 };
enum class MessageBoxResult : int32_t { Ok = 0, Cancel = 1, Yes = 2, No = 3 };

// Whoever owns the windows shows the box and completes the future with the button chosen.
class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    virtual QFuture<MessageBoxResult> Show(void* owner, const QString& title, const QString& message,
                                           MessageBoxButtons buttons, MessageBoxIcon icon) = 0;
};

// The program's free-standing message window, asynchronous so that the user-interface thread
// keeps running behind it: modal over its owner, or floating on top of everything without one.
class MessageBox {
public:
    struct Button {
        QString caption;
        MessageBoxResult result;
    };

    // The message split around its one link word (the first piece that begins with "www.").
    struct Parts {
        bool hasLink = false;
        QString textBeforeUrl;
        QString urlText;
        QUrl url;
        QString textAfterUrl;
    };

    // Set by the shell once it has a window to show boxes over; null takes it away again.
    static void SetPresenter(IMessageBoxPresenter* presenter);
    // Fails (the future holds an error) while no presenter is set: nothing can be shown.
    static QFuture<MessageBoxResult> Show(void* owner, const QString& title, const QString& message,
                                          MessageBoxButtons buttons, MessageBoxIcon icon);

    // The glyph key of the icon font for the icon; empty for a value outside the table.
    static QString GetMessageIconText(int32_t icon);
    // The icon's colour as 0xAARRGGBB; none for a value outside the table.
    static std::optional<uint32_t> GetMessageIconColour(int32_t icon);
    // The buttons of the set, left to right; none for a value outside the table.
    static std::vector<Button> GetButtons(int32_t buttons);
    // What the box answers when it is closed without a button.
    static MessageBoxResult GetClosingResult(int32_t buttons);
    static Parts SplitLink(const QString& text);
    // Only a well-formed https address with a host may leave for the desktop's web browser.
    static bool IsOpenableLink(const QUrl& url);
};
