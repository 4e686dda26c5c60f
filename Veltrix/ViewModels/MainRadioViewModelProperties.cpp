// The receiver pane's properties: those forwarded to the controller and those the pane keeps.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <type_traits>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModelShared.h"

using namespace main_radio_shared;

// --- the forwarded and read properties ---

#define MRV_DEFINE_FORWARD(Type, Name, Source, Raises)                       \
    Type MainRadioViewModel::Name() const {                                  \
        return controller_ ? ToQt<Type>(controller_->Source()) : Type{};     \
    }                                                                        \
    void MainRadioViewModel::Set##Name(const Type& value) {                  \
        if (!controller_ || Same(value, Name())) {                           \
            return;                                                          \
        }                                                                    \
        using Native = std::remove_cvref_t<decltype(controller_->Source())>; \
        controller_->Set##Source(FromQt<Native>(value));                     \
        RaisePropertyNames(Raises);                                          \
    }
// The pane keeps no copy of a forwarded property: the getter converts the controller's current
// value and the setter writes to the controller. Without a controller, reads give a
// value-initialised result and writes do nothing. The setter compares in the Qt type first, so a
// view echoing the value it was just given causes no further write or notification. The native
// type is taken from the controller's getter with const and reference stripped, and the names are
// raised after the write so that listeners reading back get what the controller then holds.
MAIN_RADIO_FORWARDED_PROPERTIES(MRV_DEFINE_FORWARD)
#undef MRV_DEFINE_FORWARD

#define MRV_DEFINE_READ(Type, Name, Source)                              \
    Type MainRadioViewModel::Name() const {                              \
        return controller_ ? ToQt<Type>(controller_->Source()) : Type{}; \
    }
MAIN_RADIO_READ_PROPERTIES(MRV_DEFINE_READ)
#undef MRV_DEFINE_READ

// --- the pane's own values ---

int MainRadioViewModel::SelectedDeviceIndex() const {
    return selectedDeviceIndex_;
}

// A negative index is stored only while the device count is zero, which includes having no
// controller. Otherwise it is replaced: with three devices and index 1 selected, -1 turns back
// into 1, while a previous index of 5 is out of range and gives 0. DeviceIndexChanged runs last,
// when the field already holds the new index.
void MainRadioViewModel::SetSelectedDeviceIndex(const int& value) {
    if (value == selectedDeviceIndex_) {
        return;
    }
    const size_t count = controller_ ? controller_->Devices().size() : 0;
    const int previous = selectedDeviceIndex_;
    int index = value;
    if (count != 0 && value < 0) {
        // The list control loses its selection while the list is rebuilt.
        index = previous >= 0 && static_cast<size_t>(previous) < count ? previous : 0;
    }
    // The replacement above can lead back to the previous index, so the first comparison is not
    // enough; without this one DeviceIndexChanged would run for a selection that did not move.
    if (index == previous) {
        return;
    }
    selectedDeviceIndex_ = index;
    RaisePropertyChanged("SelectedDeviceIndex");
    DeviceIndexChanged();
}

int MainRadioViewModel::SampleRateIndex() const {
    return sampleRateIndex_;
}

void MainRadioViewModel::SetSampleRateIndex(const int& value) {
    if (value < 0 || value == sampleRateIndex_) {
        return;
    }
    const double rate = IndexToSampleRate(value);
    // The device is updated only if its model reports a different rate, so showing a rate the
    // device already has does not set it again. With no device path, just the index changes.
    if (auto* device = DevicePath(); device && rate != device->Model().DeviceSampleRate()) {
        device->UpdateSampleRate(rate);
    }
    sampleRateIndex_ = value;
    RaisePropertyChanged("SampleRateIndex");
}

int MainRadioViewModel::FftSizeIndex() const {
    return fftSizeIndex_;
}

void MainRadioViewModel::SetFftSizeIndex(const int& value) {
    if (value != fftSizeIndex_) {
        UpdateFftSize(value);
    }
}

int MainRadioViewModel::FftWindowIndex() const {
    return fftWindowIndex_;
}

void MainRadioViewModel::SetFftWindowIndex(const int& value) {
    if (value != fftWindowIndex_ && value >= 0) {
        UpdateFftWindow(value);
    }
}

int MainRadioViewModel::WaterfallPaletteIndex() const {
    return waterfallPaletteIndex_;
}

// The index is stored before the update call, so anything UpdateWaterfallPalette runs already
// reads the new one from WaterfallPaletteIndex(). The gradient setter keeps the same order.
void MainRadioViewModel::SetWaterfallPaletteIndex(const int& value) {
    if (value != waterfallPaletteIndex_) {
        waterfallPaletteIndex_ = value;
        UpdateWaterfallPalette(value);
    }
}

int MainRadioViewModel::SpectrumGradientIndex() const {
    return spectrumGradientIndex_;
}

void MainRadioViewModel::SetSpectrumGradientIndex(const int& value) {
    if (value != spectrumGradientIndex_) {
        spectrumGradientIndex_ = value;
        UpdateSpectrumGradient(value);
    }
}

int MainRadioViewModel::DemodulatorIndex() const {
    return demodulatorIndex_;
}

// demodulatorIndex_ is written by UpdateDemodulator and not here, so without a controller the old
// index stays in place.
void MainRadioViewModel::SetDemodulatorIndex(const int& value) {
    if (value >= 0 && value != demodulatorIndex_) {
        UpdateDemodulator(value);
    }
}

int MainRadioViewModel::StepSizeIndex() const {
    return stepSizeIndex_;
}

// UpdateTuningStep clamps the index, stores it and raises the notification, and does none of this
// without a controller.
void MainRadioViewModel::SetStepSizeIndex(const int& value) {
    if (value >= 0 && value != stepSizeIndex_) {
        UpdateTuningStep(value);
    }
}

int MainRadioViewModel::FilterType() const {
    return filterType_;
}

void MainRadioViewModel::SetFilterType(const int& value) {
    if (value != filterType_) {
        filterType_ = value;
        RaisePropertyChanged("FilterType");
    }
}

int MainRadioViewModel::AudioAgcProfileIndex() const {
    return audioAgcProfileIndex_;
}

// The pane's index changes even without a controller. Indexes 1 and 2 select the profile of the
// same number and other values select Slow; the controller is written only if its profile differs.
void MainRadioViewModel::SetAudioAgcProfileIndex(const int& value) {
    if (value == audioAgcProfileIndex_) {
        return;
    }
    audioAgcProfileIndex_ = value;
    const auto profile = AgcAudioIndexToProfile(value);
    if (controller_ && profile != controller_->AudioAgcProfile()) {
        controller_->SetAudioAgcProfile(profile);
    }
}

int MainRadioViewModel::WfmDeemphasisIndex() const {
    return wfmDeemphasisIndex_;
}

void MainRadioViewModel::SetWfmDeemphasisIndex(const int& value) {
    if (value == wfmDeemphasisIndex_) {
        return;
    }
    wfmDeemphasisIndex_ = value;
    const auto mode = IndexToDeemphasisTimeConstant(value);
    if (controller_ && mode != controller_->WfmDeemphasisMode()) {
        controller_->SetWfmDeemphasisMode(mode);
    }
}

int MainRadioViewModel::AudioRoutingModeIndex() const {
    return audioRoutingIndex_;
}

// A negative index is dropped before it reaches IndexToAudioRoutingMode, which would otherwise
// turn it into Both and change the routing.
void MainRadioViewModel::SetAudioRoutingModeIndex(const int& value) {
    if (value < 0 || value == audioRoutingIndex_) {
        return;
    }
    audioRoutingIndex_ = value;
    const auto mode = IndexToAudioRoutingMode(value);
    if (controller_ && mode != controller_->SelectedAudioRoutingMode()) {
        controller_->SetSelectedAudioRoutingMode(mode);
    }
}

int MainRadioViewModel::PowerMeasurementModeIndex() const {
    return powerMeasurementModeIndex_;
}

void MainRadioViewModel::SetPowerMeasurementModeIndex(const int& value) {
    if (value == powerMeasurementModeIndex_) {
        return;
    }
    powerMeasurementModeIndex_ = value;
    const auto mode = PowerMeasurementModeIndexToEnum(value);
    if (controller_ && mode != controller_->PowerMeasurementMode()) {
        controller_->SetPowerMeasurementMode(mode);
    }
}

bool MainRadioViewModel::CanSetDecimation() const {
    return canSetDecimation_;
}

void MainRadioViewModel::SetCanSetDecimation(const bool& value) {
    if (value != canSetDecimation_) {
        canSetDecimation_ = value;
        RaisePropertyChanged("CanSetDecimation");
    }
}

QString MainRadioViewModel::FilterSizeItem() const {
    return filterSizeItem_;
}

// A null text is ignored, so losing the selection in a list does not change the filter.
// UpdateFilterSizeItem stores the text and applies the width.
void MainRadioViewModel::SetFilterSizeItem(const QString& value) {
    if (!value.isNull() && value != filterSizeItem_) {
        UpdateFilterSizeItem(value);
    }
}

uint MainRadioViewModel::AudioVolumePercent() const {
    return controller_ ? controller_->AudioVolumePercent() : 0;
}

// Volume and mute are kept in step: setting 0 mutes and setting a value above 0 unmutes. Going
// from 40 to 0 turns mute on, and going on to 10 turns it off again.
void MainRadioViewModel::SetAudioVolumePercent(const uint& value) {
    if (!controller_ || value == controller_->AudioVolumePercent()) {
        return;
    }
    controller_->SetAudioVolumePercent(value);
    if (value > 0 && controller_->AudioMuteEnabled()) {
        controller_->SetAudioMuteEnabled(false);
    } else if (value == 0 && !controller_->AudioMuteEnabled()) {
        controller_->SetAudioMuteEnabled(true);
    }
    // Raised on every volume change, including one from 40 to 50 that leaves the mute state as it
    // was.
    RaisePropertyChanged("AudioMuteEnabled");
}

int MainRadioViewModel::AudioDeviceIndex() const {
    return controller_ ? static_cast<int>(controller_->AudioDeviceIndex()) : 0;
}

// The controller takes an unsigned index, so negatives must be turned away before the cast: -1
// would become 4294967295.
void MainRadioViewModel::SetAudioDeviceIndex(const int& value) {
    if (!controller_ || value < 0 || value == AudioDeviceIndex()) {
        return;
    }
    controller_->SetAudioDeviceIndex(static_cast<uint32_t>(value));
    RaisePropertyChanged("AudioDeviceToolTip");
}

bool MainRadioViewModel::IsActiveAudioDisplaySource() const {
    return controller_ && controller_->IsActiveAudioDisplaySource();
}

// Only true is acted on. A pane can claim the display source through this property but cannot give
// it up by writing false.
void MainRadioViewModel::SetIsActiveAudioDisplaySource(const bool& value) {
    if (controller_ && value) {
        controller_->SetIsActiveAudioDisplaySource(true);
    }
}

QVariant MainRadioViewModel::DevicePpmCorrection() const {
    return controller_ ? QVariant(controller_->DevicePpmCorrection()) : QVariant(0.0);
}

// The new correction goes to the device path, while the getter reads the controller. With no
// device path nothing is stored, and the notification makes a bound view read the controller's
// value again.
void MainRadioViewModel::SetDevicePpmCorrection(const QVariant& value) {
    if (!controller_) {
        return;
    }
    auto* device = DevicePath();
    if (value.isNull() || !value.isValid()) {
        // A cleared entry resets the correction and shows the stored value again.
        if (device) {
            device->UpdateDevicePpmCorrection(0);
        }
        RaisePropertyChanged("DevicePpmCorrection");
        return;
    }
    // The entry is narrowed to float precision and widened again before the comparison, so 0.1 is
    // compared and sent as roughly 0.1000000015. Digits beyond float precision therefore do not
    // count as a change.
    const double rounded = static_cast<double>(static_cast<float>(value.toDouble()));
    if (rounded == controller_->DevicePpmCorrection()) {
        return;
    }
    if (device) {
        device->UpdateDevicePpmCorrection(rounded);
    }
    RaisePropertyChanged("DevicePpmCorrection");
}

QString MainRadioViewModel::SelectedAntenna() const {
    return controller_ ? AntennaIndexToString(controller_->SelectedAntenna()) : QString();
}

// A name that is null or not in the antenna list maps to index 0, so a different text does not
// always mean a different index.
void MainRadioViewModel::SetSelectedAntenna(const QString& value) {
    if (!controller_ || Same(value, SelectedAntenna())) {
        return;
    }
    const uint32_t index = AntennaStringToIndex(value);
    // On a device path an unchanged index is not sent again; otherwise the controller is given the
    // index even if it is the same.
    if (IsDevicePath()) {
        if (index != controller_->SelectedAntenna()) {
            controller_->SetSelectedAntenna(index);
        }
    } else {
        controller_->SetSelectedAntenna(index);
    }
    RaisePropertyChanged("SelectedAntenna");
}

uint MainRadioViewModel::DisplayFftRate() const {
    return controller_ ? controller_->DisplayFftRate() : 0;
}

// A rate outside the controller's limits is dropped, not clamped, and the previous rate stays.
// Both limits themselves are accepted.
void MainRadioViewModel::SetDisplayFftRate(const uint& value) {
    if (!controller_ || value < controller_->DisplayFftRateMin() ||
        value > controller_->DisplayFftRateMax()) {
        return;
    }
    controller_->SetDisplayFftRate(value);
}

quint64 MainRadioViewModel::VirtualCenterFrequency() const {
    return controller_ ? controller_->VirtualCenterFrequency() : 0;
}

// Writes have no effect; the getter goes on reporting the controller's value. VirtualSampleRate
// below behaves the same way.
void MainRadioViewModel::SetVirtualCenterFrequency(const quint64&) {}

double MainRadioViewModel::VirtualSampleRate() const {
    return controller_ ? controller_->VirtualSampleRate() : 0.0;
}

void MainRadioViewModel::SetVirtualSampleRate(const double&) {}
