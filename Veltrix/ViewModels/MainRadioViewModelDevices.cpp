// The receiver pane's device list: selection, refresh, IQ recordings and the start.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <QDebug>

#include <exception>
#include <optional>
#include <string>

#include "Veltrix/Controllers/RadioDeviceController.h"

// --- device selection and start ---

namespace {

void ReportPickerFailure(const std::exception& error) {
    qWarning().noquote() << "The IQ file picker did not open:" << error.what();
}

}  // namespace

// Without a picker the future is already finished and holds an empty path. The callers treat that
// like a dismissed dialog, so they need no separate check for a missing picker.
QFuture<QString> MainRadioViewModel::OpenIQFileDialogAsync() {
    if (!picker_) {
        return QtFuture::makeReadyFuture(QString());
    }
    picker_->SuggestFile(LastIqFile());
    return picker_->OpenIQFileDialogAsync();
}

// The file name the dialog suggests comes from the controller first and, when that is empty, from
// the last recording kept in the device model. An empty string means there is nothing to suggest.
QString MainRadioViewModel::LastIqFile() const {
    if (!controller_) {
        return {};
    }
    if (!controller_->IQFilename().empty()) {
        return QString::fromStdString(controller_->IQFilename());
    }
    auto* device = DeviceOrParent();
    return device ? QString::fromStdString(device->Model().LastIqFilename().value_or("")) : QString();
}

int MainRadioViewModel::FileDeviceIndex() const {
    auto* device = DevicePath();
    if (!device) {
        return -1;
    }
    const auto devices = device->Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        // Comparing against an optional lets an entry without a type simply not match. The first
        // match wins, and -1 tells OpenIqFile that there is nothing to select.
        if (devices[i].Type() == std::optional<std::string>("FILE")) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// 0 is the fallback for a pane that is not the main one, for no remembered name and for a name no
// longer listed. It is returned for an empty list too, so it does not prove that an entry exists;
// DeviceIndexChanged checks the range itself.
int MainRadioViewModel::LastUsedDeviceIndex() const {
    auto* device = DevicePath();
    if (!device || !IsMainPane()) {
        return 0;
    }
    const auto& last = device->Model().LastDeviceName();
    if (!last) {
        return 0;
    }
    const auto devices = device->Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].DisplayName() == last) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void MainRadioViewModel::OpenIqFile() {
    const int fileIndex = FileDeviceIndex();
    if (fileIndex < 0) {
        return;
    }
    OpenIQFileDialogAsync()
        .then(this,
              [this, fileIndex](const QString& path) {
                  // The device path is looked up again because the pane may have let go of its
                  // controller while the dialog was open.
                  auto* device = DevicePath();
                  if (path.isEmpty() || !device) {
                      return;
                  }
                  if (SelectedDeviceIndex() != fileIndex) {
                      // DeviceIndexChanged reads this flag and returns before its own picker.
                      // Without it, selecting the file entry would ask for a recording right after
                      // one was chosen.
                      selectingWithoutPicker_ = true;
                      SetSelectedDeviceIndex(fileIndex);
                      selectingWithoutPicker_ = false;
                  }
                  // A playing recording is replaced at once; a stopped one is let go and the new
                  // one opened. A file that cannot be read reports through the pane's open-failure
                  // message.
                  const bool playing = device->Started();
                  if (!playing) {
                      device->Close();
                  }
                  device->UpdateIqFileName(path.toStdString());
                  // A start already under way is not requested twice, and a playing path is left
                  // out because a start request would stop it.
                  if (!playing && !device->StartPending()) {
                      device->Start(fileIndex);
                  }
              })
        .onFailed(this, [](const std::exception& error) { ReportPickerFailure(error); });
}

void MainRadioViewModel::RadioDeviceController_OnRequestIqFileDialog(
    const IRadioDeviceController::IqFileDialogCompletion& done) {
    OpenIQFileDialogAsync()
        .then(this,
              [done](const QString& path) {
                  // An empty path covers both a dismissed dialog and a pane without a picker; the
                  // waiting device path gets std::nullopt for either.
                  if (path.isEmpty()) {
                      done(std::nullopt);
                  } else {
                      done(path.toStdString());
                  }
              })
        // A picker that could not open (its view in no window) chose nothing: the path must
        // hear so, or it waits for the answer for good and takes no further start.
        .onFailed(this, [done](const std::exception& error) {
            ReportPickerFailure(error);
            done(std::nullopt);
        });
}

void MainRadioViewModel::Start() {
    if (controller_) {
        controller_->Start(SelectedDeviceIndex());
    }
}

void MainRadioViewModel::RefreshDeviceList() {
    if (!controller_ || !controller_->RefreshDevicesComplete()) {
        return;
    }
    // The selection is remembered by name and type, since its index can change: an entry at 2 may
    // come back at 3. This has to happen before the controller's refresh, which empties the list.
    keptDevice_.reset();
    if (auto* device = DevicePath()) {
        const auto devices = device->Devices();
        const int index = SelectedDeviceIndex();
        if (index >= 0 && static_cast<size_t>(index) < devices.size()) {
            const auto& entry = devices[static_cast<size_t>(index)];
            keptDevice_.emplace(entry.DisplayName().value_or(""), entry.Type().value_or(""));
        }
    }
    controller_->RefreshDeviceList();
    SetSelectedDeviceIndex(0);
}

int MainRadioViewModel::DeviceIndexAfterRefresh() const {
    auto* device = DevicePath();
    if (device && keptDevice_) {
        const auto devices = device->Devices();
        for (size_t i = 0; i < devices.size(); ++i) {
            // Name and type must both match. A missing value counts as empty here just as it did
            // when the device was remembered, so an entry without a name can still be found.
            if (devices[i].DisplayName().value_or("") == keptDevice_->first &&
                devices[i].Type().value_or("") == keptDevice_->second) {
                return static_cast<int>(i);
            }
        }
    }
    return LastUsedDeviceIndex();
}

void MainRadioViewModel::ServerListSaved() {
    if (!IsMainPane() || !DevicePath()) {
        return;
    }
    // The request is stored first, so a list saved during reception is not lost: RefreshWhenIdle
    // leaves the flag set until the path is idle.
    refreshWhenIdle_ = true;
    RefreshWhenIdle();
}

void MainRadioViewModel::RefreshWhenIdle() {
    auto* device = DevicePath();
    if (!refreshWhenIdle_ || !device || device->Started() || device->StartPending() ||
        !device->RefreshDevicesComplete()) {
        return;
    }
    // Cleared before the timer fires, so further calls in the meantime do not queue a second
    // refresh.
    refreshWhenIdle_ = false;
    // Not inside the controller's own notification: the refresh empties the list it is sending.
    QTimer::singleShot(0, this, [this] {
        auto* path = DevicePath();
        if (path && !path->Started() && !path->StartPending()) {
            RefreshDeviceList();
        } else {
            // The path may have started between queuing and running; the request is put back for
            // the next idle moment.
            refreshWhenIdle_ = true;
        }
    });
}

void MainRadioViewModel::DeviceIndexChanged() {
    if (!controller_) {
        return;
    }
    // The dependent panes go before the device closes and before a new second tuner is added
    // below: AddSecondaryDevice throws if the previous secondary pane is still held.
    RemoveChildVirtualReceivers();
    RemoveSecondaryDevice();
    controller_->Close();
    auto* device = DevicePath();
    if (!device) {
        return;
    }
    const auto devices = device->Devices();
    const int index = SelectedDeviceIndex();
    // An index beyond the list selects nothing: the device stays closed.
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) {
        return;
    }
    if (device->HasSecondaryDevice(index)) {
        AddSecondaryDevice();
    }
    if (devices[static_cast<size_t>(index)].Type() == std::optional<std::string>("FILE")) {
        device->SetShowFileControls(true);
        if (selectingWithoutPicker_) {
            return;
        }
        // The dialog can outlast the device path. The guarded pointer turns null when the path is
        // destroyed, and the chosen file is then dropped.
        QPointer<::RadioDeviceController> path(device);
        OpenIQFileDialogAsync()
            .then(this,
                  [path](const QString& chosen) {
                      // Chosen here, the recording plays with the next Start without a second
                      // question.
                      if (path && !chosen.isEmpty()) {
                          path->UpdateIqFileName(chosen.toStdString());
                      }
                  })
            .onFailed(this, [](const std::exception& error) { ReportPickerFailure(error); });
        return;
    }
    device->SetShowFileControls(false);
    // A recording's name must not linger once another kind of device is selected. The change is
    // announced only if there was a name to clear.
    if (!device->IQFilename().empty()) {
        device->SetIQFilename("");
        RaisePropertyChanged("IQFilename");
    }
}
