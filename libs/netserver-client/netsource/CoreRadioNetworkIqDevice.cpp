/*
 * Runs a remote source as an IQ device on top of the common IQ device base, adding what a server
 * connection needs. Opening succeeds only if the server allows full IQ, and starting or stopping
 * also switches the server's IQ stream. While the object lives it is registered with the source
 * for parameter changes, remote information and network statistics, which it passes to the device
 * callbacks.
 */
#include "netserver-client/netsource/CoreRadioNetworkIqDevice.h"

#include "interfaces/CoreRadioCallbackInvoke.h"

CoreRadioNetworkIqDevice::CoreRadioNetworkIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs)
    : CoreRadioIqDeviceBase(source, bufferLengthMs) {
    // Each cast picks the listener base that the list stores; the destructor has to unregister the
    // same pointers.
    _source.paramsChangeListeners.Register(static_cast<ICoreRadioSourceParamsChangeListener*>(this));
    _source.remoteInformationListeners.Register(
        static_cast<ICoreRadioSourceRemoteInformationListener*>(this));
    _source.networkStatisticsListeners.Register(
        static_cast<ICoreRadioSourceNetworkStatisticsListener*>(this));
}

// Unregisters before the base class is torn down, since a later event would reach a partly
// destroyed object.
CoreRadioNetworkIqDevice::~CoreRadioNetworkIqDevice() {
    _source.paramsChangeListeners.Unregister(static_cast<ICoreRadioSourceParamsChangeListener*>(this));
    _source.remoteInformationListeners.Unregister(
        static_cast<ICoreRadioSourceRemoteInformationListener*>(this));
    _source.networkStatisticsListeners.Unregister(
        static_cast<ICoreRadioSourceNetworkStatisticsListener*>(this));
}

uint32_t CoreRadioNetworkIqDevice::Open(const std::string& id, uint32_t option) {
    const uint32_t result = MapSourceOpenResult(_source.Open(id, option));
    if (result != kOpenSuccess) {
        return result;
    }
    // The permission is known only once the source is open, so a refusal closes the device again
    // through the base class.
    if (!_source.GetRemoteOptions().allowFullIq) {
        CoreRadioIqDeviceBase::Close();
        return kOpenModeNotAllowed;
    }
    return kOpenSuccess;
}

bool CoreRadioNetworkIqDevice::Start() {
    const bool started = CoreRadioIqDeviceBase::Start();
    // Sent after the base has started, and whatever its result; the return value reports the
    // base's start alone.
    _source.SetRemoteIqStreamEnable(true);
    return started;
}

bool CoreRadioNetworkIqDevice::Stop() {
    const bool stopped = CoreRadioIqDeviceBase::Stop();
    // The local side stops first, and only then is the server's stream switched off.
    _source.SetRemoteIqStreamEnable(false);
    return stopped;
}

void CoreRadioNetworkIqDevice::OnParamsChanged(ParamsChangedType type) {
    // 10 is never raised; the HDR mode (18) reaches this kind through the source's HDR listener.
    if (type == 0 || type == 10 || type > 17) {
        return;
    }
    // The kind keeps its number in the cast, so the two enums have to agree for the values let
    // through.
    CoreRadioInvokeCallback(_paramsChangedCallback,
                            static_cast<ICoreRadioDeviceParamsChangedCallback::ChangedParamType>(type));
}

void CoreRadioNetworkIqDevice::OnRemoteInformationReady(const CoreRadioSourceRemoteInformation& information) {
    CoreRadioInvokeCallback(_remoteInformationCallback, information.connectedClients,
                            information.queuePosition, information.information1, information.information2);
}

void CoreRadioNetworkIqDevice::OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) {
    CoreRadioInvokeCallback(_networkStatisticsCallback, statistics.receivedRate, statistics.roundTripTime);
}
