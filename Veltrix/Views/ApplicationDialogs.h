#pragma once

#include "DialogService.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"

class IGlobalSettingsProvider;

// The application's dialogs, each with a fresh view model, modal over the owner. Without an
// owner nothing is shown (the returned dialog has no window and its future is already done).
class ApplicationDialogs {
public:
    static DialogService::Dialog OpenServerListDialog(veltrix::ICoreRadioBackend& backend, QWindow* owner);
    static DialogService::Dialog OpenGlobalSettingsDialog(IGlobalSettingsProvider& provider, QWindow* owner);
    static DialogService::Dialog OpenAboutDialog(QWindow* owner);
};
