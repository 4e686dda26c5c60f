// The receiver pane's display: spectrum settings, zoom, the centre drag and the notches.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <algorithm>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModelShared.h"

using namespace main_radio_shared;

// --- display settings, zoom and centre drag ---

void MainRadioViewModel::UpdateFftSize(int index) {
    if (index < 0 || !controller_) {
        return;
    }
    // An index past the table takes the last size instead of reading beyond it: with 8 entries,
    // index 11 would read entry 7.
    const uint32_t size = kFftSizes[std::min<size_t>(static_cast<size_t>(index), std::size(kFftSizes) - 1)];
    // The device is told only about a real change, while the index below is stored and announced
    // even when the size is the same or the pane has no device path.
    if (auto* device = DevicePath(); device && size != device->Model().DisplayFftSize()) {
        device->UpdateDisplayFftSize(size);
    }
    fftSizeIndex_ = index;
    RaisePropertyChanged("FftSizeIndex");
}

void MainRadioViewModel::UpdateFftWindow(int window) {
    if (window < 0 || !controller_) {
        return;
    }
    const auto value = static_cast<FftWindowType>(window);
    // A pane with its own device path changes the window through the device, and only when it
    // differs from the model. Any other pane sets it directly on its controller.
    if (auto* device = DevicePath()) {
        if (value != device->Model().DisplayFftWindow()) {
            device->UpdateDisplayFftWindow(value);
        }
    } else {
        controller_->SetDisplayFftWindow(value);
    }
    fftWindowIndex_ = window;
    RaisePropertyChanged("FftWindowIndex");
}

void MainRadioViewModel::UpdateWaterfallPalette(int index) {
    const QStringList names = AvailableWaterfallPalettes();
    if (index < 0 || index >= names.size()) {
        return;
    }
    // The palette is handed on by name, so the index only has to be valid for the list fetched
    // just above.
    SetWaterfallPaletteKey(names[index]);
}

void MainRadioViewModel::UpdateSpectrumGradient(int index) {
    const QStringList names = AvailableSpectrumGradients();
    if (index < 0 || index >= names.size()) {
        return;
    }
    SetSpectrumGradientKey(names[index]);
}

// --- notches ---

namespace {

// Where the spectrum's offsets (from the display's centre) and the receiver's (from the tuned
// frequency) part.
int64_t TunedFromCentre(const IRadioDeviceController& c) {
    // Both values are made signed before subtracting, since a receiver tuned below the centre
    // gives a negative result. With the centre at 100,000,000 Hz and the receiver at 100,025,000
    // Hz the result is 25,000: a notch at receiver offset 1,000 is shown at 26,000, and a display
    // offset of 26,000 converts back to 1,000.
    return static_cast<int64_t>(c.DeviceTunedFrequency()) - static_cast<int64_t>(c.VirtualCenterFrequency());
}

}  // namespace

void MainRadioViewModel::SetNotchEditEnabled(bool value) {
    // An unchanged value emits nothing, which keeps a two-way binding from answering its own
    // update.
    if (value == notchEditEnabled_) {
        return;
    }
    notchEditEnabled_ = value;
    emit NotchEditEnabledChanged();
}

void MainRadioViewModel::SetSelectedNotch(uint value) {
    if (value == selectedNotch_) {
        return;
    }
    selectedNotch_ = value;
    emit SelectedNotchChanged();
}

std::map<uint32_t, MainRadioViewModel::DisplayedNotch> MainRadioViewModel::DisplayedNotches() const {
    std::map<uint32_t, DisplayedNotch> shown;
    if (!controller_) {
        return shown;
    }
    const int64_t shift = TunedFromCentre(*controller_);
    for (const auto& [id, notch] : controller_->ActiveNotches()) {
        // Only the copy is shifted to display offsets; the controller's notches stay relative to
        // the tuned frequency. The ids are kept, so a displayed notch can be passed straight to
        // MoveNotch or RemoveNotch.
        shown[id] = {notch.first + shift, notch.second};
    }
    return shown;
}

bool MainRadioViewModel::InsertNotchAt(int64_t displayOffset) {
    if (!controller_) {
        return false;
    }
    uint32_t id = 0;
    const bool added = controller_->InsertReceiverNotch(displayOffset - TunedFromCentre(*controller_),
                                                        NewNotchBandwidth, id);
    // Announced before the selection changes, so listeners can already know the new notch when its
    // id becomes the selected one. The id is used only if the controller accepted the notch.
    emit NotchesChanged();
    if (added) {
        SetSelectedNotch(id);
    }
    return added;
}

void MainRadioViewModel::RemoveNotch(uint32_t id) {
    if (!controller_) {
        return;
    }
    controller_->RemoveReceiverNotch(id);
    // Removing the selected notch moves the selection to the first one left, or to 0 when none
    // remains. This comes before NotchesChanged, so listeners do not redraw with the removed id
    // still selected.
    if (id == selectedNotch_) {
        const auto& left = controller_->ActiveNotches();
        SetSelectedNotch(left.empty() ? 0 : left.begin()->first);
    }
    emit NotchesChanged();
}

void MainRadioViewModel::MoveNotch(uint32_t id, int64_t displayOffset) {
    if (controller_ &&
        controller_->SetReceiverNotchOffset(id, displayOffset - TunedFromCentre(*controller_))) {
        emit NotchesChanged();
    }
}

void MainRadioViewModel::SetNotchBandwidth(uint32_t id, uint32_t width) {
    if (controller_ && controller_->SetReceiverNotchBandwidth(id, width)) {
        emit NotchesChanged();
    }
}

void MainRadioViewModel::ZoomIn() {
    if (!controller_) {
        return;
    }
    const uint32_t zoom = controller_->ViewZoom();
    // The highest step is 15: from 14 the signal carries 15, and at 15 nothing is sent. The zoom
    // is only requested here, not stored.
    if (zoom + 1 <= 15) {
        emit OnZoomChanged(static_cast<int>(zoom + 1));
    }
}

void MainRadioViewModel::ZoomOut() {
    if (!controller_) {
        return;
    }
    const uint32_t zoom = controller_->ViewZoom();
    // The zoom is unsigned, so subtracting from 0 would wrap to a huge value.
    if (zoom > 0) {
        emit OnZoomChanged(static_cast<int>(zoom - 1));
    }
}

void MainRadioViewModel::ToggleSpectrumVisibility() {
    // Cycles through 1, 2, 3 and back to 1: 3 % 3 + 1 gives 1.
    spectrumVisibility_ = spectrumVisibility_ % 3 + 1;
    RaisePropertyNames("SpectrumIsVisible WaterfallIsVisible");
}

void MainRadioViewModel::UpdateFilterType() {
    if (!controller_) {
        return;
    }
    const int cursor = static_cast<int>(controller_->CursorType());
    // Cursor type 1 becomes filter type 0, 2 becomes 1, and every other value becomes 2.
    const int type = cursor == 1 ? 0 : cursor == 2 ? 1 : 2;
    SetFilterType(type);
}

void MainRadioViewModel::CenterFrequencyDragged(uint64_t centre) {
    if (!controller_) {
        return;
    }
    auto* device = DevicePath();
    if (device && device->DisplayBandFrameEnabled()) {
        return;
    }
    ::RadioDeviceController* path = DeviceOrParent();
    if (!path || !path->HaveExclusiveControl()) {
        return;
    }
    const double rate = controller_->DeviceSampleRate();
    // A centre too close to 0 Hz for the sample rate is refused. At a rate of 2,400,000 the lowest
    // centre accepted is 0.85 * 1,200,000 = 1,020,000 Hz.
    if (static_cast<double>(centre) < 0.85 * rate / 2.0) {
        return;
    }
    // Read before the update below; afterwards the old centre would be gone and the shift would
    // come out as 0.
    const uint64_t old = controller_->DeviceCenterFrequency();
    if (device && centre != old) {
        device->UpdateCenterFrequency(centre);
    }
    // Signed: a drag towards 0 Hz must not wrap the receiver to the top of the range.
    const int64_t shift = static_cast<int64_t>(centre) - static_cast<int64_t>(old);
    const int64_t present = static_cast<int64_t>(controller_->DeviceTunedFrequency());
    // The receiver moves by the same amount as the centre: a drag from 100,000,000 to 100,200,000
    // takes a receiver at 100,050,000 to 100,250,000. A result below 0 is held at 0 before it
    // becomes unsigned again.
    const uint64_t tuned = static_cast<uint64_t>(std::max<int64_t>(0, present + shift));
    if (tuned != controller_->DeviceTunedFrequency()) {
        controller_->SetDeviceTunedFrequency(tuned);
    }
}

void MainRadioViewModel::SetSampleRate(double rate) {
    // A rate equal to the model's is not sent again, and a pane without a device path ignores the
    // request.
    if (auto* device = DevicePath(); device && rate != device->Model().DeviceSampleRate()) {
        device->UpdateSampleRate(rate);
    }
}
