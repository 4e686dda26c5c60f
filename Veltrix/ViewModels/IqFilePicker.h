#pragma once

#include <QFuture>
#include <QString>

// Asks the user for an IQ recording (WAV or RF64). The future ends with the chosen path, or with
// an empty text when the user cancelled.
class IqFilePicker {
public:
    virtual ~IqFilePicker() = default;
    virtual QFuture<QString> OpenIQFileDialogAsync() = 0;
    // The recording the next dialog starts on (chosen, in its folder); empty for none.
    virtual void SuggestFile(const QString& path) { (void)path; }
};
