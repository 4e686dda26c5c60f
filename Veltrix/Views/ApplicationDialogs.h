#pragma once

#include <functional>

#include "DialogService.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"

class IGlobalSettingsProvider;

// The application's dialogs, each with a fresh view model, modal over the owner. Without an
// owner nothing is shown (the returned dialog has no window and its future is already done).
class ApplicationDialogs {
public:
    // `saved` runs after each save of the list, while the dialog stays open.
    static DialogService::Dialog OpenServerListDialog(veltrix::ICoreRadioBackend& backend, QWindow* owner,
                                                      std::function<void()> saved = {});
    static DialogService::Dialog OpenGlobalSettingsDialog(IGlobalSettingsProvider& provider, QWindow* owner);
    static DialogService::Dialog OpenAboutDialog(QWindow* owner);
};
