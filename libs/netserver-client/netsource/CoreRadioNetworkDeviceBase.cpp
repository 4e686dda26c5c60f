/*
 * Carries out what network devices share: opening a source under a permission check, passing its
 * events to the registered callbacks, handing out receiver ids and forwarding display settings.
 * Calls from the application go down to the source, and the source's reports come back up through
 * the On... methods. Receiver ids have a mutex of their own, separate from the receiver table's.
 * The display width set with the FFT size is kept here because the prescale calculation needs it
 * later.
 */
#include "netserver-client/netsource/CoreRadioNetworkDeviceBase.h"

#include <algorithm>
#include <cmath>

#include "device/CoreRadioIqDeviceBase.h"
#include "interfaces/CoreRadioCallbackInvoke.h"

uint32_t CoreRadioNetworkDeviceBase::OpenWithPermission(const std::string& id, uint32_t option,
                                                        bool CoreRadioSourceRemoteOptions::*permission,
                                                        uint32_t refusal) {
    const uint32_t result = CoreRadioIqDeviceBase::MapSourceOpenResult(_source.Open(id, option));
    if (result != CoreRadioIqDeviceBase::kOpenSuccess) {
        return result;
    }
    // The options are read only after a successful open. The member pointer lets each device name
    // the one flag it depends on.
    const CoreRadioSourceRemoteOptions options = _source.GetRemoteOptions();
    if (!(options.*permission)) {
        // The source is already open at this point, so a refusal has to close it again;
        // _multipleReceivers keeps its earlier value.
        _source.Close();
        return refusal;
    }
    _multipleReceivers = options.allowVirtualReceivers;
    return CoreRadioIqDeviceBase::kOpenSuccess;
}

void CoreRadioNetworkDeviceBase::PassParamsChanged(
    ICoreRadioSourceParamsChangeListener::ParamsChangedType type, uint32_t highest) {
    // With highest at 17, kinds 1 to 9 and 11 to 17 pass, while 18 is dropped.
    if (type == 0 || type == 10 || type > highest) {
        return;
    }
    // The cast keeps the number, so both enums must number their kinds alike.
    CoreRadioInvokeCallback(_paramsChangedCallback,
                            static_cast<ICoreRadioDeviceParamsChangedCallback::ChangedParamType>(type));
}

void CoreRadioNetworkDeviceBase::OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) {
    if (_audio) {
        _audio(inputId, samples, frames);
    }
}

void CoreRadioNetworkDeviceBase::OnRemoteInformationReady(
    const CoreRadioSourceRemoteInformation& information) {
    CoreRadioInvokeCallback(_remoteInformationCallback, information.connectedClients,
                            information.queuePosition, information.information1, information.information2);
}

void CoreRadioNetworkDeviceBase::OnNetworkStatisticsReady(
    const CoreRadioSourceNetworkStatistics& statistics) {
    CoreRadioInvokeCallback(_networkStatisticsCallback, statistics.receivedRate, statistics.roundTripTime);
}

void CoreRadioNetworkDeviceBase::OnDisconnectedReady(uint32_t reason) {
    CoreRadioInvokeCallback(_disconnectedCallback, reason);
}

// Tries ids upward from 1, and the insert both tests and claims one under the lock. With 1, 2 and
// 4 taken it returns 3, so a released id is soon used again.
receiverid_t CoreRadioNetworkDeviceBase::TakeReceiverId() {
    std::lock_guard<std::mutex> lock(_idMutex);
    for (receiverid_t candidate = 1; candidate < kNoFreeId; ++candidate) {
        if (_ids.insert(candidate).second) {
            return candidate;
        }
    }
    return 0;
}

// The receiver table calls this with its own mutex held, so code holding _idMutex must not go on
// to take the receiver mutex. Releasing an id that is not taken does nothing.
void CoreRadioNetworkDeviceBase::ReleaseReceiverId(receiverid_t receiverId) {
    std::lock_guard<std::mutex> lock(_idMutex);
    _ids.erase(receiverId);
}

void CoreRadioNetworkDeviceBase::ReleaseAllReceiverIds() {
    std::lock_guard<std::mutex> lock(_idMutex);
    _ids.clear();
}

// ---- main display -----------------------------------------------------------------------------------

void CoreRadioNetworkDeviceBase::SetMainDisplayFftSize(uint32_t size) {
    _source.SetRemoteDisplayFftBins(size);
    _displayWidth = size;
}
void CoreRadioNetworkDeviceBase::SetMainDisplayTopLevel(uint64_t client, int db) {
    _source.SetRemoteReceiverDisplayTopLevel(static_cast<uint32_t>(client), db);
}
void CoreRadioNetworkDeviceBase::SetMainDisplayBottomLevel(uint64_t client, int db) {
    _source.SetRemoteReceiverDisplayBottomLevel(static_cast<uint32_t>(client), db);
}
void CoreRadioNetworkDeviceBase::SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) {
    _source.SetRemoteReceiverMainDisplayWidth(static_cast<uint32_t>(client), pixels);
}
void CoreRadioNetworkDeviceBase::SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) {
    _source.SetRemoteReceiverDisplayZoom(static_cast<uint32_t>(client), hz, zoom);
}
void CoreRadioNetworkDeviceBase::SetMainDisplayOffset(uint64_t client, int64_t hz) {
    // A negative offset keeps its bit pattern in the unsigned argument: -1000 is passed as 2^64 -
    // 1000.
    _source.SetRemoteReceiverDisplayOffset(static_cast<uint32_t>(client), static_cast<uint64_t>(hz));
}
void CoreRadioNetworkDeviceBase::SetMainDisplayPrescaleDisable(uint64_t client) {
    _source.SetRemoteReceiverDisplayPrescaleDisable(static_cast<uint32_t>(client));
}

// Sends the requested bandwidth to the source as it is and returns the width rounded to whole
// display bins, or 0 when that cannot be worked out.
double CoreRadioNetworkDeviceBase::SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz,
                                                                double bandwidthHz) {
    const double rate = _source.GetDeviceSampleRate();
    // Read once, so the zero check and the division use the same value even if the FFT size
    // changes meanwhile.
    const uint32_t width = _displayWidth;
    _source.SetRemoteReceiverDisplayPrescaleEnable(static_cast<uint32_t>(client), offsetHz, bandwidthHz);
    // Before the width is known there are no bins to snap to.
    if (width == 0 || !(rate > 0.0) || !std::isfinite(bandwidthHz)) {
        return 0.0;
    }
    // At a rate of 2,000,000 and a width of 1000 a bin is 2000 Hz, so 45,300 Hz is 22.65 bins,
    // rounds to 23 and returns 46,000. The clamp keeps the result between 0 and the full rate.
    const double bin = rate / width;
    const double bins = std::clamp(std::round(bandwidthHz / bin), 0.0, static_cast<double>(width));
    return bins * bin;
}
