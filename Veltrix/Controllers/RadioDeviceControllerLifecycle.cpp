// The device list and the open/start/stop/close road of a device path, and the two settings
// sections it writes.

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include "Veltrix.Module/IModuleControllerEvent.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Models/HardwareSettingsModel.h"
#include "Veltrix/Shell/CryptoSha256.h"

namespace {

constexpr const char* kFileSource = "FILE";
constexpr const char* kNetworkTolvanSource = "NETWORK-Tolvan";

// Device-list refreshes waiting for a pool thread, one per task started.
std::mutex& RefreshJobsGuard() {
    static std::mutex guard;
    return guard;
}

std::deque<std::function<void()>>& RefreshJobs() {
    static std::deque<std::function<void()>> jobs;
    return jobs;
}

}  // namespace

void RadioDeviceController::RefreshDeviceList() {
    AvailableDeviceModel placeholder;
    placeholder.SetDisplayName(std::string("Refreshing..."));
    Devices_ = {placeholder};
    SetRefreshDevicesComplete(false);
    Close();

    Backend* backend = &_backend;
    auto finish = [this](const std::vector<Backend::Device>& list) {
        Devices_.clear();
        for (const auto& device : list) {
            AvailableDeviceModel entry;
            entry.SetDisplayName(device.displayName);
            entry.SetId(device.id);
            entry.SetType(device.type);
            entry.SetBreadcrum(device.breadcrum);
            entry.SetDeviceType(static_cast<AvailableDeviceModel::DeviceTypeNumber>(device.deviceType));
            entry.SetHasSecondaryReceiver(device.hasSecondaryReceiver);
            entry.SetAutoDiscovered(device.autoDiscovered);
            entry.SetTolvanN(device.tolvanN);
            Devices_.push_back(std::move(entry));
        }
        Notify("Devices");
        SetRefreshDevicesComplete(true);
        if (_moduleController) {
            _moduleController->PostEvent(
                IModuleControllerEvent(IModuleControllerEvent::EventType::SourceReady, DeviceId_));
        }
    };
    if (!refreshLink_) {
        refreshLink_ = std::make_shared<RefreshLink>();
        refreshLink_->owner = this;
    }
    // The list comes back through this controller's posted calls rather than a QFuture
    // continuation: that one is handed over inside Qt, where the thread sanitizer cannot see it.
    // For the same reason the job itself goes to the pool thread through a queue of our own: the
    // task Qt runs captures nothing, so nothing of ours crosses inside Qt's (futex) hand-over.
    {
        std::lock_guard lock(RefreshJobsGuard());
        RefreshJobs().push_back([backend, link = refreshLink_, finish] {
            std::vector<Backend::Device> list;
            try {
                backend->RefreshDeviceList(true);
                list = backend->GetDeviceList();
            } catch (...) {
                // An engine that failed to list its devices leaves an empty list, not a refresh
                // that never ends.
                list.clear();
            }
            std::lock_guard ownerLock(link->guard);
            if (link->owner != nullptr) {
                link->owner->Post([finish, list = std::move(list)] { finish(list); });
            }
        });
    }
    QThreadPool::globalInstance()->start([] {
        std::function<void()> job;
        {
            std::lock_guard lock(RefreshJobsGuard());
            if (RefreshJobs().empty()) {
                return;
            }
            job = std::move(RefreshJobs().front());
            RefreshJobs().pop_front();
        }
        job();
    });
}

void RadioDeviceController::Start(int32_t deviceIndex) {
    // A Start that is still waiting for the file dialog or the version query owns the open:
    // a second one would open a second device and lose the first.
    if (startPending_) {
        return;
    }
    if (Started_) {
        StopAllVirtualReceivers();
        Stop();
        TellSecondaryDevice();
        return;
    }
    std::string presetFile = std::exchange(nextIqFile_, std::string());
    if (!presetFile.empty() && !std::filesystem::is_regular_file(presetFile)) {
        presetFile.clear();
    }
    if (_deviceHandle != 0) {
        if (FileDeviceOpen() && !presetFile.empty()) {
            if (presetFile == IQFilename_) {
                StartDevice();
                return;
            }
            const int32_t index = SelectedDeviceIndex_;
            Close();
            SetIQFilename(presetFile);
            playedIqFile_.clear();
            StartClosed(index);
            return;
        }
        if (FileDeviceOpen() && onRequestIqFileDialog_.HasSubscribers() && !unattended_) {
            RestartStoppedFile();
            return;
        }
        StartDevice();
        return;
    }
    if (!presetFile.empty() && deviceIndex >= 0 && static_cast<size_t>(deviceIndex) < Devices_.size() &&
        Devices_[static_cast<size_t>(deviceIndex)].Type().value_or("") == kFileSource) {
        // Played as if just chosen in the picker.
        SetIQFilename(presetFile);
        playedIqFile_.clear();
    }
    StartClosed(deviceIndex);
}

void RadioDeviceController::StartUnattended(int32_t deviceIndex) {
    if (Started_) {
        return;
    }
    unattended_ = true;
    Start(deviceIndex);
    unattended_ = false;
}

bool RadioDeviceController::FileDeviceOpen() const {
    return _deviceHandle != 0 && _openedType == kFileSource;
}

void RadioDeviceController::AskForIqFile(std::function<void(std::optional<std::string>)> answered) {
    startPending_ = true;
    QPointer<QObject> self(this);
    auto once = std::make_shared<std::atomic<bool>>(false);
    IqFileDialogCompletion done = [this, self, once,
                                   answered = std::move(answered)](std::optional<std::string> path) {
        if (once->exchange(true) || !self) {
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [this, answered, path = std::move(path)] {
                startPending_ = false;
                answered(path);
            },
            Qt::QueuedConnection);
    };
    onRequestIqFileDialog_.Raise(done);
}

void RadioDeviceController::RestartStoppedFile() {
    AskForIqFile([this](std::optional<std::string> path) {
        // A cancelled dialog leaves the recording stopped where it was.
        if (!path || Started_) {
            return;
        }
        if (FileDeviceOpen() && *path == IQFilename_) {
            StartDevice();
            return;
        }
        const int32_t index = SelectedDeviceIndex_;
        Close();
        IQFilename_ = *path;
        playedIqFile_.clear();
        StartClosed(index);
    });
}

void RadioDeviceController::StartClosed(int32_t index) {
    PickedDevice picked{index, {}};
    if (DeviceId_ == DeviceIdentifier::Primary) {
        if (index < 0 || static_cast<size_t>(index) >= Devices_.size()) {
            return;
        }
        picked.entry = Devices_[static_cast<size_t>(index)];
    } else {
        if (!_primaryDevice) {
            return;
        }
        const auto list = _primaryDevice->Devices();
        if (index < 0 || static_cast<size_t>(index) >= list.size()) {
            return;
        }
        picked.entry = list[static_cast<size_t>(index)];
    }

    const std::string type = picked.entry.Type().value_or("");
    if (type == kFileSource) {
        // A recording that was played (or none yet) is asked for again: Start is how another one
        // is opened. One just chosen in the device list plays at once.
        if (!unattended_ && onRequestIqFileDialog_.HasSubscribers() &&
            (IQFilename_.empty() || IQFilename_ == playedIqFile_)) {
            AskForIqFile([this, picked](std::optional<std::string> path) {
                // A cancelled dialog opens nothing.
                if (!path) {
                    return;
                }
                SetIQFilename(*path);
                playedIqFile_.clear();
                StartWithFile(picked);
            });
            return;
        }
        if (unattended_ && IQFilename_.empty()) {
            // Nobody is there to pick one (a timed recording after a restart): the recording
            // played last, while it is still there, rather than an open of no file at all.
            const std::string last = _device.LastIqFilename().value_or("");
            if (!last.empty() && std::filesystem::is_regular_file(last)) {
                SetIQFilename(last);
            }
        }
        StartWithFile(std::move(picked));
        return;
    }
    if (type == kNetworkTolvanSource && picked.entry.AutoDiscovered()) {
        startPending_ = true;
        PerformTolvanNVersionCheck(picked.entry.Id().value_or(""))
            .then(this, [this, picked](bool noticeShown) {
                startPending_ = false;
                if (!noticeShown) {
                    OpenPicked(picked);
                }
            });
        return;
    }
    OpenPicked(picked);
}

void RadioDeviceController::StartWithFile(PickedDevice picked) {
    if (picked.index >= 0 && static_cast<size_t>(picked.index) < Devices_.size()) {
        Devices_[static_cast<size_t>(picked.index)].SetId(IQFilename_);
    }
    picked.entry.SetId(IQFilename_);
    SetShowFileControls(true);
    OpenPicked(picked);
}

void RadioDeviceController::OpenPicked(const PickedDevice& picked) {
    if (_deviceHandle != 0) {
        return;
    }
    const auto& entry = picked.entry;
    const std::string type = entry.Type().value_or("");
    const std::string id = entry.Id().value_or("");
    std::string openId = id;
    if (type == kNetworkTolvanSource && !UserName_.empty() && !Password_.empty() &&
        id.find("user=") == std::string::npos && id.find("password=") == std::string::npos) {
        // The password itself never leaves the controller, only its digest.
        openId += ";user=" + UserName_ + ";password=" + CryptoSha256::Sha256(Password_);
    }
    uint64_t handle = 0;
    const auto result = _backend.OpenDevice(type, static_cast<Backend::DeviceType>(entry.DeviceType()),
                                            openId, entry.Breadcrum(), handle);
    if (result != Backend::OpenResult::NoFailure) {
        HandleOpenFailure(entry, result);
        if (type == kFileSource) {
            SetIQFilename(std::string());
        }
        return;
    }
    _deviceHandle = handle;
    _openedType = type;
    if (type == kFileSource) {
        playedIqFile_ = IQFilename_;
    }
    if (DeviceId_ == DeviceIdentifier::Primary) {
        // The next program start selects this device again, and offers this recording first.
        _device.SetLastDeviceName(entry.DisplayName());
        if (type == kFileSource) {
            _device.SetLastIqFilename(id);
        }
    }
    SelectedDeviceIndex_ = picked.index;
    _deviceIdentifier = id;
    Opened_ = true;
    if (DeviceId_ == DeviceIdentifier::Primary && _moduleController) {
        _moduleController->PostEvent(
            IModuleControllerEvent(IModuleControllerEvent::EventType::SourceChanged, DeviceId_));
    }
    StartDevice();
}

std::string RadioDeviceController::RecordingOpenFailureMessage(const std::string& path,
                                                               Backend::OpenResult result) {
    // The engine's reason for this thread's last open, asked before anything else opens.
    std::string reason;
    try {
        reason = _backend.GetLastOpenError();
    } catch (const std::exception&) {
        // An engine without the reason still gets its failure shown.
    }
    const std::string generic = Backend::GetOpenFailureMessage(result);
    const std::string named = path + ": " + (reason.empty() ? generic : reason);
    // Also for a user who started the program from a terminal, or whose window is gone.
    std::cerr << "Cannot open recording " << named << std::endl;
    // The box does not wrap and grows with its longest line: the file and its reason go on a line
    // of their own, and a long path is broken after a "/" so that the box stays in the window.
    constexpr size_t kLineLength = 90;
    if (named.size() <= kLineLength) {
        return generic + "\n" + named;
    }
    std::string lines = generic;
    std::string line;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start + 1);
        end = end == std::string::npos ? path.size() : end;
        const std::string part = path.substr(start, end - start);
        if (!line.empty() && line.size() + part.size() > kLineLength) {
            lines += "\n" + line;
            line.clear();
        }
        line += part;
        start = end;
    }
    return lines + "\n" + line + ":\n" + (reason.empty() ? generic : reason);
}

void RadioDeviceController::HandleOpenFailure(const AvailableDeviceModel& entry, Backend::OpenResult result) {
    if (entry.Type().value_or("") == kFileSource) {
        const std::string message = RecordingOpenFailureMessage(entry.Id().value_or(""), result);
        if (onOpenFailure_.HasSubscribers()) {
            onOpenFailure_.Raise(message);
        }
        return;
    }
    switch (result) {
        case Backend::OpenResult::SourceAuthenticationRequired:
            if (onAuthenticationRequired_.HasSubscribers()) {
                onAuthenticationRequired_.Raise(false);
            }
            break;
        case Backend::OpenResult::SourceAuthenticationFailure:
            // Rejected credentials are not sent again with the next Start.
            Password_.clear();
            UserName_.clear();
            if (onAuthenticationRequired_.HasSubscribers()) {
                onAuthenticationRequired_.Raise(true);
            }
            break;
        case Backend::OpenResult::SourceServerNotTrusted:
        case Backend::OpenResult::SourceServerKeyChanged:
            if (onOpenFailure_.HasSubscribers()) {
                onOpenFailure_.Raise(UntrustedServerMessage(result));
            }
            break;
        case Backend::OpenResult::SourceRemoteServerNotResponding:
        case Backend::OpenResult::SourceRemoteServerClosed:
        case Backend::OpenResult::SourceConnectionRefused:
            if (onOpenFailure_.HasSubscribers()) {
                // The engine's text names the address and port tried.
                const std::string notice = NetworkNotice();
                onOpenFailure_.Raise(notice.empty() ? Backend::GetOpenFailureMessage(result) : notice);
            }
            break;
        default:
            if (onOpenFailure_.HasSubscribers()) {
                onOpenFailure_.Raise(Backend::GetOpenFailureMessage(result));
            }
            break;
    }
}

std::string RadioDeviceController::NetworkNotice() {
    try {
        return _backend.GetNetworkNotice();
    } catch (const std::exception&) {
        return {};
    }
}

std::string RadioDeviceController::UntrustedServerMessage(Backend::OpenResult result) {
    // The engine says which case it is (never trusted, or a key that changed) and shows the
    // fingerprint the server presented.
    std::string notice = NetworkNotice();
    if (!notice.empty()) {
        return notice;
    }
    if (result == Backend::OpenResult::SourceServerKeyChanged) {
        return Backend::GetOpenFailureMessage(result) + ".";
    }
    std::string folder = "~/.veltrix/trusted-servers";
    try {
        const std::string settings = _backend.GetSettingsPath();
        if (!settings.empty()) {
            folder = (std::filesystem::path(settings) / "trusted-servers").string();
        }
    } catch (const std::exception&) {
        // The usual place is still the right advice.
    }
    // The box does not wrap: the lines are broken here.
    return std::string(Backend::kServerNotTrustedText) +
           ".\nIf it is your server, copy its public key (server-key.pub.pem in the .veltrix folder\n"
           "of the account that runs it; the server shows the key's fingerprint when it starts)\n"
           "into " +
           folder + "\nand press Start again.";
}

void RadioDeviceController::InstallCallbacks() {
    const uint64_t d = _deviceHandle;
    const uint64_t r = _receiverHandle;
    _backend.SetDeviceParamsChangedCallback(d, callbacks_[ParamsChanged]);
    _backend.SetDeviceIqCallback(d, callbacks_[DeviceIq]);
    _backend.SetDeviceRemoteInformationCallback(d, callbacks_[RemoteInformation]);
    _backend.SetDeviceNetworkStatisticsCallback(d, callbacks_[NetworkStatistics]);
    _backend.SetDeviceDisconnectedCallback(d, callbacks_[Disconnected]);
    _backend.SetDeviceGainChangedCallback(d, r, callbacks_[GainChanged]);
    _backend.SetDeviceHdrStatusCallback(d, r, callbacks_[HdrStatus]);
    _backend.SetMainDisplayFftCallback(d, r, callbacks_[MainFft]);
    _backend.SetAuxDisplayFftCallback(d, r, callbacks_[AuxFft]);
    _backend.SetAudioDisplayFftCallback(d, r, callbacks_[AudioFft]);
    _backend.SetPowerMeasurementCallback(d, r, callbacks_[PowerMeasurement]);
    _backend.SetOverloadStatusCallback(d, r, callbacks_[Overload]);
    _backend.SetReceiverWfmStereoCallback(d, r, callbacks_[WfmStereo]);
    _backend.SetReceiverAudioCallback(d, r, callbacks_[ReceiverAudio]);
    _backend.SetPlaybackStatusCallback(d, r, callbacks_[PlaybackStatus]);
    _backend.SetMpxFftCallback(d, r, callbacks_[MpxFft]);
    _backend.SetRdsConstellationCallback(d, r, callbacks_[RdsConstellation]);
    _backend.SetRdsUpdateCallback(d, r, callbacks_[RdsUpdate]);
    _backend.SetReceiverSamOffsetCallback(d, r, callbacks_[SamOffset]);
}

void RadioDeviceController::StartDevice() {
    const uint64_t d = _deviceHandle;
    // Before the stream runs: a recording that ended (played with repeat off) and is started
    // again with repeat on would otherwise read its end once more and stop at once.
    if (_openedType == kFileSource && repeatChosen_) {
        _backend.SetDeviceRepeatEnable(d, _device.RepeatEnabled());
    }
    if (!_backend.StartDevice(d)) {
        return;
    }
    if (_receiverHandle == 0 && !_backend.AddReceiver(d, _receiverHandle)) {
        return;
    }
    const uint64_t r = _receiverHandle;
    OpenAllVirtualReceivers();
    InstallCallbacks();
    readingDeviceBack_ = true;
    struct ReadBack {
        bool& flag;
        ~ReadBack() { flag = false; }
    } readBack{readingDeviceBack_};

    _backend.SetReceiverSamReportOffsetEnable(d, r, false);
    ReportSamOffsetEnable_ = false;
    _backend.SetReceiverMainDisplayCenterOffset(d, r, _device.ViewOffset(), _device.ViewZoom());
    _backend.SetReceiverAuxDisplayFftEnable(d, r, true);
    _backend.SetReceiverAudioFftEnable(d, r, true);
    _backend.SetReceiverMpxFftEnable(d, r, true);
    _backend.SetReceiverMainDisplayPrescaleDisable(d, r);
    _displayPrescaleEnabled = false;

    const double maxSampleRate = _backend.GetDeviceMaxSampleRate(d);
    const uint64_t maxCenterFrequency = _backend.GetDeviceMaxCenterFrequency(d);
    const double maxDemodBandwidth = _backend.GetReceiverMaxDemodBandwidth(d, r);
    double sampleRate = _backend.GetDeviceSampleRate(d);
    uint64_t centerFrequency = _backend.GetDeviceCenterFrequency(d);
    double ppmCorrection = _backend.GetDevicePpmCorrection(d);
    uint32_t antenna = _backend.GetDeviceAntennaInput(d);
    bool biasT = _backend.GetDeviceBiasTEnabled(d);
    // Repeat is the user's choice, made while stopped as well as while playing, and kept with the
    // receiver's state: the device's own default (on) read back here switched it on again at every
    // Start. Only a first start with no choice known yet takes the device's default.
    const bool repeat = repeatChosen_ ? _device.RepeatEnabled() : _backend.GetDeviceRepeatEnabled(d);
    bool dabNotch = _backend.GetDeviceDabNotchEnabled(d);
    bool rfNotch = _backend.GetDeviceRfNotchEnabled(d);
    bool refClkOutput = _backend.GetDeviceRefClkOutputEnabled(d);
    uint32_t ifGr = _backend.GetDeviceIfGainReduction(d);
    uint32_t lnaState = _backend.GetDeviceLnaState(d);
    const bool hdr = _backend.GetDeviceHdrEnable(d);
    int32_t setPoint = _backend.GetDeviceSetPoint(d);
    bool deviceAgc = _backend.GetDeviceAgcEnable(d);
    uint32_t ifAgcAttack = _backend.GetDeviceIfAgcAttack(d);
    uint32_t ifAgcDecay = _backend.GetDeviceIfAgcDecay(d);
    uint32_t ifAgcDecayDelay = _backend.GetDeviceIfAgcDecayDelay(d);
    uint32_t ifAgcDecayThreshold = _backend.GetDeviceIfAgcDecayThreshold(d);
    const bool supportsWidebandNoiseBlanker = _backend.GetDeviceSupportsWidebandNoiseBlanker(d);
    const bool supportsPpmCorrection = _backend.GetDeviceSupportsPpmCorrection(d);
    const bool supportsFullIq = _backend.GetDeviceSupportsFullIq(d);
    const bool supportsDiversity = _backend.GetDeviceSupportsDiversity(d);
    const bool supportsHdr = _backend.GetDeviceSupportsHdrMode(d);
    const bool supportsMultipleVrx = _backend.GetDeviceSupportsMultipleVrx(d);
    const bool supportsZeroIf = _backend.GetDeviceSupportsZeroIfMode(d);
    const bool canSetDisplayFftSize = _backend.GetDeviceCanSetDisplayFftSize(d);
    const bool hasMultipleAntennas = _backend.GetDeviceHasMultipleAntennas(d);
    const uint32_t displayFftRateMin = _backend.GetDeviceDisplayFftRateMin(d);
    const uint32_t displayFftRateMax = _backend.GetDeviceDisplayFftRateMax(d);
    const uint32_t displayFftRateDefault = _backend.GetDeviceDisplayFftDefault(d);
    const bool hasBiasT = _backend.GetDeviceHasBiasT(d);
    const bool supportsStreamSeeking = _backend.GetDeviceSupportsStreamSeeking(d);
    const bool hasRfNotch = _backend.GetDeviceHasRfNotch(d);
    const bool hasDabNotch = _backend.GetDeviceHasDabNotch(d);
    const bool hasRefClkOutput = _backend.GetDeviceHasRefClkOutput(d);
    const bool exclusive = _backend.GetDeviceHaveExclusiveControl(d);
    const bool supportsAuxFft = _backend.GetDeviceSupportsAuxDisplayFft(d);
    const bool supportsAudioFft = _backend.GetDeviceSupportsAudioFft(d);
    const bool supportsMpxFft = _backend.GetDeviceSupportsMpxFft(d);
    const bool supportsNetworkStatistics = _backend.GetDeviceSupportsNetworkStatistics(d);
    const bool supportsRemoteInformation = _backend.GetDeviceSupportsRemoteInformation(d);

    if (exclusive && !_deviceStateLoaded) {
        std::optional<HardwareSettingsModel> saved;
        try {
            saved = HardwareSettingsModel::FromJson(_backend.GetDeviceStateConfig(_deviceIdentifier));
        } catch (const std::exception&) {
            // A damaged section is as good as none: the device keeps its own values.
        }
        if (saved) {
            // A section without them reads 0, which no front end can run at.
            if (saved->DeviceSampleRate() > 0) {
                sampleRate = std::min(saved->DeviceSampleRate(), maxSampleRate);
            }
            if (saved->DeviceCenterFrequency() != 0) {
                centerFrequency = saved->DeviceCenterFrequency();
            }
            ppmCorrection = saved->DevicePpmCorrection();
            antenna = saved->SelectedAntenna();
            deviceAgc = saved->DeviceAgcEnable();
            rfNotch = saved->RfNotchEnabled();
            dabNotch = saved->DabNotchEnabled();
            biasT = saved->BiasTEnabled();
            ifGr = saved->IfGr();
            lnaState = saved->LnaState();
            setPoint = saved->SetPoint();
            refClkOutput = saved->RefClkOutputEnabled();
            ifAgcAttack = saved->IfAgcAttack();
            ifAgcDecay = saved->IfAgcDecay();
            ifAgcDecayDelay = saved->IfAgcDecayDelay();
            ifAgcDecayThreshold = saved->IfAgcDecayThreshold();
        }
        _deviceStateLoaded = true;
    }

    // What the receiver model holds from the last start (or from the store) comes back below.
    const uint64_t storedTuned = _device.DeviceTunedFrequency();
    const uint32_t storedZoom = _device.ViewZoom();
    const int64_t storedOffset = _device.ViewOffset();
    const uint32_t storedFftRate = _device.DisplayFftRate();

    AntennaMax_ = _backend.GetDeviceAntennaMax(d, centerFrequency);
    Notify("AntennaMax");
    BuildAvailableAntennasList();
    Notify("AvailableAntennas");

    SetStarted(true);
    SendDisplayWidths();

    WfmStereoStatus_ = false;
    StationIdentifier_.clear();
    RemoteUsersCount_ = 0;
    RemoteUserQueuePosition_ = 0;
    RemoteEthernetLinkSpeed_ = 0;
    RemoteWifiRssi_ = 0;
    NetworkBitrate_ = 0;
    NetworkRtt_ = 0;
    LnaStateMin_ = 0;
    LnaStateMax_ = _backend.GetDeviceLnaStateMax(d, centerFrequency);
    SetPointMin_ = _backend.GetDeviceSetPointMin(d, sampleRate);
    SetPointMax_ = _backend.GetDeviceSetPointMax(d);

    SetViewZoom(storedZoom);
    SetViewOffset(storedOffset);
    if (DisplayBandFrameEnabled_) {
        DisplayBandFrameEnabled_ = false;
        Notify("DisplayBandFrameEnabled");
    }

    SetHaveExclusiveControl(exclusive);
    SetSupportsHdrMode(supportsHdr);
    SetSupportsFullIQ(supportsFullIq);
    SetSupportsDiversity(supportsDiversity);
    SetSupportsMultipleVrx(supportsMultipleVrx);
    SetSupportsAuxDisplayFft(supportsAuxFft);
    SetSupportsAudioFft(supportsAudioFft);
    SetSupportsMpxFft(supportsMpxFft);
    SetSupportsZeroIfMode(supportsZeroIf);
    SetSupportsStreamSeeking(supportsStreamSeeking);
    SetSupportsPpmCorrection(supportsPpmCorrection);
    SetSupportsWidebandNoiseBlanker(supportsWidebandNoiseBlanker);
    SetSupportsNetworkStatistics(supportsNetworkStatistics);
    SetSupportsRemoteInformation(supportsRemoteInformation);
    SetCanSetDisplayFftSize(canSetDisplayFftSize);
    SetHasMultipleAntennas(hasMultipleAntennas);
    SetHasBiasT(hasBiasT);
    SetHasRfNotch(hasRfNotch);
    SetHasRefClkOutput(hasRefClkOutput);
    SetHasDabNotch(hasDabNotch);
    SetDeviceMaxSampleRate(maxSampleRate);
    SetDeviceMaxCenterFrequency(maxCenterFrequency);
    SetDeviceSampleRate(sampleRate);
    UpdateDevicePpmCorrection(ppmCorrection);
    SetVirtualSampleRate(sampleRate);
    SetDeviceCenterFrequency(centerFrequency);
    SetVirtualCenterFrequency(centerFrequency);
    SetSelectedAntenna(antenna);
    // The main receiver comes back to where it was when the device's band still holds it (a
    // Stop and Start, the same recording, the same front end); otherwise it starts on the centre.
    const double halfBand = sampleRate * 0.5;
    const bool tunedInBand =
        storedTuned != 0 &&
        static_cast<double>(storedTuned) >= static_cast<double>(centerFrequency) - halfBand &&
        static_cast<double>(storedTuned) <= static_cast<double>(centerFrequency) + halfBand;
    UpdateTunedFrequency(tunedInBand ? storedTuned : centerFrequency);
    SetDeviceAgcEnable(deviceAgc);
    SetLnaState(lnaState);
    SetSetPoint(setPoint);
    SetIfGr(ifGr);
    SetIfAgcAttack(ifAgcAttack);
    SetIfAgcDecay(ifAgcDecay);
    SetIfAgcDecayDelay(ifAgcDecayDelay);
    SetIfAgcDecayThreshold(ifAgcDecayThreshold);
    SetDabNotchEnabled(dabNotch);
    SetRfNotchEnabled(rfNotch);
    SetBiasTEnabled(biasT);
    SetRepeatEnabled(repeat);
    SetRefClkOutputEnabled(refClkOutput);
    SetDemodSampleRate(maxDemodBandwidth);
    SetDisplayFftRateMin(displayFftRateMin);
    SetDisplayFftRateMax(displayFftRateMax);
    const bool storedRateFits = storedFftRate >= displayFftRateMin && storedFftRate <= displayFftRateMax;
    SetDisplayFftRate(storedRateFits ? storedFftRate : displayFftRateDefault);

    CanSetSampleRate_ = true;
    CanSetAntennaInput_ = true;
    _device.SetWidebandNoiseBlankerEnable(false);
    _device.SetHdrModeActive(hdr);
    if (hdr && exclusive) {
        UpdateHdrEnable(false);
    }
    if (_device.SupportsDiversity() && _device.DiversityEnabled()) {
        UpdateDiversityEnabled(false);
    }

    for (const char* name : {"DeviceMaxCenterFrequency",
                             "DeviceSampleRate",
                             "DeviceCenterFrequency",
                             "VirtualSampleRate",
                             "VirtualCenterFrequency",
                             "DeviceTunedFrequency",
                             "CanSetDisplayFftSize",
                             "HasMultipleAntennas",
                             "SelectedAntenna",
                             "DeviceAgcEnable",
                             "LnaState",
                             "SetPoint",
                             "IfAgcAttack",
                             "IfAgcDecay",
                             "IfAgcDecayDelay",
                             "IfAgcDecayThreshold",
                             "IfGr",
                             "DabNotchEnabled",
                             "RfNotchEnabled",
                             "BiasTEnabled",
                             "HdrModeActive",
                             "RepeatEnabled",
                             "RefClkOutputEnabled",
                             "HasBiasT",
                             "SupportsStreamSeeking",
                             "HasRfNotch",
                             "HasDabNotch",
                             "HasRefClkOutput",
                             "SupportsMultipleVrx",
                             "SupportsZeroIfMode",
                             "SupportsPpmCorrection",
                             "SupportsWidebandNoiseBlanker",
                             "WidebandNoiseBlankerEnable",
                             "WfmStereoStatus",
                             "SupportsDiversity",
                             "DiversityEnabled",
                             "SupportsFullIQ",
                             "SupportsAuxDisplayFft",
                             "SupportsAudioFft",
                             "SupportsMpxFft",
                             "SupportsRemoteInformation",
                             "SupportsNetworkStatistics",
                             "DeviceMaxSampleRate",
                             "CanSetSampleRate",
                             "CanSetAntennaInput",
                             "HaveExclusiveControl",
                             "IsActiveAudioDisplaySource",
                             "LnaStateMin",
                             "LnaStateMax",
                             "SetPointMin",
                             "SetPointMax",
                             "IQFilename",
                             "ShowFileControls",
                             "RemoteEthernetLinkSpeed",
                             "RemoteWifiRssi",
                             "RemoteUsersCount",
                             "RemoteUserQueuePosition",
                             "NetworkBitrate",
                             "NetworkRtt"}) {
        Notify(name);
    }

    // The window shown now: the stored one, or where a pane's display moved it while the device
    // came up (a recording on another centre).
    const int64_t shownOffset = _device.ViewOffset();
    ApplyDeviceSettings();
    ApplyReceiverSettings();
    ApplyDisplaySettings();
    ApplyAudioSettings();
    // Started only now, with its settings in place: a recording waits for its first receiver, so
    // that receiver plays it from its first sample, through the sound output it is meant for and
    // not muted, instead of spending its first second before the settings arrive.
    _backend.StartReceiver(d, r);
    // Applying the sample rate resets the view: the zoom it had comes back over it (a pane's
    // display then re-centres on the receiver and reports its window).
    const bool viewReset = _device.ViewZoom() != storedZoom || _device.ViewOffset() != shownOffset;
    const uint64_t offsetCallsBefore = viewOffsetCalls_;
    SetViewZoom(storedZoom);
    if (viewReset && viewOffsetCalls_ == offsetCallsBefore) {
        SetViewOffset(shownOffset);
    }
    SendDisplayView();
    StartAllVirtualReceivers();
    TellSecondaryDevice();
}

void RadioDeviceController::SendDisplayView() {
    if (!Started_) {
        return;
    }
    // The setters send only what changed, and the engine's display may have been made after the
    // model took its values (a new recording, a restart with a stored view): the engine gets the
    // whole view here, whatever the model held before.
    const float scale = static_cast<float>(std::pow(10.0, 0.15 * static_cast<double>(_device.ViewZoom())));
    if (_device.ViewScale() != scale) {
        _device.SetViewScale(scale);
        Notify("ViewScale");
    }
    _backend.SetReceiverMainDisplayCenterOffset(_deviceHandle, _receiverHandle, _device.ViewOffset(),
                                                _device.ViewZoom());
    SendDisplayWidths();
}

void RadioDeviceController::SendDisplayWidths() {
    if (!Started_) {
        return;
    }
    _backend.SetReceiverMainDisplayOutputWidth(_deviceHandle, _receiverHandle,
                                               WholePixels(MainDisplayWidth_));
    _backend.SetReceiverAuxDisplayFftOutputWidth(_deviceHandle, _receiverHandle,
                                                 WholePixels(AuxDisplayWidth_));
    _backend.SetReceiverAudioFftOutputWidth(_deviceHandle, _receiverHandle, WholePixels(AudioDisplayWidth_));
    _backend.SetReceiverMpxFftOutputWidth(_deviceHandle, _receiverHandle, WholePixels(MpxDisplayWidth_));
}

void RadioDeviceController::Stop() {
    if (!Started_) {
        return;
    }
    if (_deviceHandle != 0) {
        _backend.StopDevice(_deviceHandle);
    }
    _device.SetOverloadActive(false);
    Notify("OverloadActive");
    SetStarted(false);
    if (_openedType == kNetworkTolvanSource) {
        CloseRemoteSession();
    }
}

void RadioDeviceController::CloseRemoteSession() {
    // A stopped listener that kept its session would hold one of the server's few places (and
    // its idle time) for nothing: Stop ends the session, and the next Start logs in again with
    // the name and password given for it, without asking.
    CloseEngineObjects();
    ActiveNotches_.clear();
    if (DeviceId_ == DeviceIdentifier::Primary) {
        SaveDeviceState();
        _deviceStateLoaded = false;
    }
    SetOpened(false);
}

void RadioDeviceController::CloseEngineObjects() {
    if (_deviceHandle == 0) {
        return;
    }
    CloseAllVirtualReceivers();
    if (_receiverHandle != 0) {
        _backend.StopReceiver(_deviceHandle, _receiverHandle);
        _backend.RemoveReceiver(_deviceHandle, _receiverHandle);
        _receiverHandle = 0;
    }
    _backend.StopDevice(_deviceHandle);
    _backend.CloseDevice(_deviceHandle);
    _deviceHandle = 0;
    _openedType.clear();
}

void RadioDeviceController::Close() {
    if (!Opened_) {
        // A remote session ended by Stop kept its login for the next Start; Close forgets it.
        UserName_.clear();
        Password_.clear();
        return;
    }
    if (_deviceHandle != 0) {
        CloseEngineObjects();
        ActiveNotches_.clear();
        UserName_.clear();
        Password_.clear();
    }
    if (DeviceId_ == DeviceIdentifier::Primary) {
        SaveDeviceState();
        _deviceStateLoaded = false;
    }
    SetStarted(false);
    SetOpened(false);
}

void RadioDeviceController::UpdateIqFileName(const std::string& fileName) {
    const bool wasStarted = Started_;
    if (wasStarted) {
        Stop();
        Close();
    }
    const bool renamed = IQFilename_ != fileName;
    IQFilename_ = fileName;
    playedIqFile_.clear();
    // Only the file source takes a path: a hardware entry keeps its id, and an empty list has
    // no entry to write.
    if (SelectedDeviceIndex_ >= 0 && static_cast<size_t>(SelectedDeviceIndex_) < Devices_.size()) {
        auto& entry = Devices_[static_cast<size_t>(SelectedDeviceIndex_)];
        if (entry.Type().value_or("") == kFileSource) {
            entry.SetId(fileName);
        }
    }
    if (renamed) {
        Notify("IQFilename");
    }
    if (wasStarted) {
        Start(SelectedDeviceIndex_);
    }
}

void RadioDeviceController::SaveApplicationState() {
    if (DeviceId_ != DeviceIdentifier::Primary) {
        return;
    }
    _backend.SetApplicationStateConfig(RadioDeviceModel::ToJson(_device));
    if (_moduleController) {
        _moduleController->SaveModuleSettings();
    }
}

void RadioDeviceController::LoadApplicationState() {
    try {
        const std::string state = _backend.GetApplicationStateConfig();
        if (auto loaded = RadioDeviceModel::FromJson(state)) {
            _device = std::move(*loaded);
            // A stored Repeat is the user's choice; a state that holds none leaves the device's.
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(state));
            repeatChosen_ =
                document.isObject() && document.object().contains(QStringLiteral("RepeatEnabled"));
        }
    } catch (const std::exception&) {
        // A damaged section leaves the defaults; it is written whole again on close.
    }
}

void RadioDeviceController::SaveDeviceState() {
    HardwareSettingsModel state;
    state.SetDeviceCenterFrequency(_device.DeviceCenterFrequency());
    state.SetDeviceTunedFrequency(_device.DeviceTunedFrequency());
    state.SetDeviceSampleRate(_device.DeviceSampleRate());
    state.SetDevicePpmCorrection(_device.DevicePpmCorrection());
    state.SetSelectedAntenna(_device.SelectedAntenna());
    state.SetIfGr(_device.IfGr());
    state.SetIfAgcAttack(_device.IfAgcAttack());
    state.SetIfAgcDecay(_device.IfAgcDecay());
    state.SetIfAgcDecayDelay(_device.IfAgcDecayDelay());
    state.SetIfAgcDecayThreshold(_device.IfAgcDecayThreshold());
    state.SetLnaState(_device.LnaState());
    state.SetSetPoint(_device.SetPoint());
    state.SetDeviceAgcEnable(_device.DeviceAgcEnable());
    state.SetBiasTEnabled(_device.BiasTEnabled());
    state.SetRepeatEnabled(_device.RepeatEnabled());
    state.SetDabNotchEnabled(_device.DabNotchEnabled());
    state.SetRfNotchEnabled(_device.RfNotchEnabled());
    state.SetRefClkOutputEnabled(_device.RefClkOutputEnabled());
    _backend.SetDeviceStateConfig(_deviceIdentifier, HardwareSettingsModel::ToJson(state));
}
