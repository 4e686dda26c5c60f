#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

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

// A modal message box, asynchronous so that the user-interface thread keeps running behind it.
class MessageBox {
public:
    // Set by the shell once it has a window to show boxes over; null takes it away again.
    static void SetPresenter(IMessageBoxPresenter* presenter);
    // Fails (the future holds an error) while no presenter is set: nothing can be shown.
    static QFuture<MessageBoxResult> Show(void* owner, const QString& title, const QString& message,
                                          MessageBoxButtons buttons, MessageBoxIcon icon);
};
