/*
 * Runs local receivers on channels that the server cuts from the device's spectrum. Adding a
 * receiver reserves an id, an audio input and a server channel; ConfigureReceiver then picks the
 * decimation and tells both ends about it. Starting the device starts each receiver's server and
 * local halves, then the source, whose notifications are routed by receiver id or, for front-end
 * news, sent to every receiver. The receiver map and the started flag are shared state guarded by
 * _receiversMutex, and the functions ending in Locked expect it to be held already.
 */
#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"

#include <cmath>

#include "device/CoreRadioIqDeviceBase.h"
#include "interfaces/CoreRadioCallbackInvoke.h"

using ChannelReceiver = CoreRadioNetworkChannelIqReceiver;

CoreRadioNetworkChannelIqDevice::CoreRadioNetworkChannelIqDevice(ICoreRadioSource& source,
                                                                 uint32_t bufferLengthMs)
    : CoreRadioNetworkReceiverDevice(source, bufferLengthMs) {
    RegisterListeners();
}

CoreRadioNetworkChannelIqDevice::~CoreRadioNetworkChannelIqDevice() {
    // Off every list first: an unregister waits for a running notification, so afterwards no
    // source thread can reach a receiver.
    UnregisterListeners();
    // Receivers left registered would keep demodulating into this device's sink after it is gone.
    DeleteAllReceivers();
}

template <typename Apply>
void CoreRadioNetworkChannelIqDevice::ForEachListenerList(Apply&& apply) {
    // Registering and unregistering both walk this one sequence, so a list added here is covered
    // on both sides and cannot keep a pointer to a destroyed device. The last three lists rely on
    // listener interfaces that come in through the base class.
    apply(_source.paramsChangeListeners);
    apply(_source.overloadListeners);
    apply(_source.remoteMainDisplayListeners);
    apply(_source.gainListeners);
    apply(_source.gainCorrectionListeners);
    apply(_source.remotePowerMeasurementListeners);
    apply(_source.remoteChannelIqListeners);
    apply(_source.remoteCompressedChannelIqListeners);
    apply(_source.remoteNoiseFloorListeners);
    apply(_source.networkStatisticsListeners);
    apply(_source.remoteInformationListeners);
    // Every device kind reports a lost server; without this a dropped session went silent.
    apply(_source.disconnectedListeners);
}

void CoreRadioNetworkChannelIqDevice::RegisterListeners() {
    // The lambda is generic because the lists hold different listener types; this converts to the
    // matching interface for each one.
    ForEachListenerList([this](auto& list) { list.Register(this); });
}

void CoreRadioNetworkChannelIqDevice::UnregisterListeners() {
    ForEachListenerList([this](auto& list) { list.Unregister(this); });
}

// ---- lifecycle --------------------------------------------------------------------------------------

uint32_t CoreRadioNetworkChannelIqDevice::Open(const std::string& id, uint32_t option) {
    return OpenWithPermission(id, option, &CoreRadioSourceRemoteOptions::allowChannelIq, kOpenModeNotAllowed);
}

bool CoreRadioNetworkChannelIqDevice::ConfigureReceiver(CoreRadioNetworkChannelIqReceiver& receiver) {
    // The wanted bandwidth can depend on the demodulator, so the demodulator must be set before
    // this runs. The device rate is read afresh, which is why a rate change has to be followed by
    // another pass through here.
    const double bandwidth = receiver.GetDesiredInputBandwidth(true);
    const double rate = _source.GetDeviceSampleRate();
    const uint32_t exponent = CoreRadioIqDeviceBase::CalculateDecimationExponent(rate, bandwidth);
    const auto id = static_cast<uint64_t>(receiver.GetReceiverId());
    _source.SetRemoteReceiverDecimation(id, exponent);
    // The server delivers the channel at exactly rate / 2^n; the receiver resamples locally.
    _source.SetRemoteReceiverResamplerRate(id, 0.0);
    // With a device rate of 2400000 and an exponent of 3, ldexp gives 2400000 / 8 = 300000 as the
    // receiver's input rate. It must match the decimation sent above, or the receiver would treat
    // the samples as having the wrong rate.
    receiver.Configure(rate, std::ldexp(rate, -static_cast<int>(exponent)), kAudioSampleRate,
                       _audioBufferLength, 0, false);
    // Gain correction arrives only as a notification, so the last known value is replayed to a
    // receiver that may have been created after it.
    receiver.OnDeviceGainCorrectionReady(_gainCorrection);
    return true;
}

void CoreRadioNetworkChannelIqDevice::ConfigureAllReceivers() {
    ForEachReceiver([&](ChannelReceiver& r) { ConfigureReceiver(r); });
}

bool CoreRadioNetworkChannelIqDevice::StartLocked() {
    _displayWidth = _source.GetRemoteDisplayFftSize();
    // Configuring is a separate pass, so each receiver knows its input rate before the first one
    // is started. The loops use the map directly because the caller holds the mutex.
    for (auto& entry : _receivers) {
        ConfigureReceiver(*entry.second);
    }
    for (auto& entry : _receivers) {
        _source.StartRemoteReceiver(static_cast<uint32_t>(entry.first));
        entry.second->Start();
    }
    _started = true;
    // The source comes last, when the receivers are already running and can take what it delivers.
    return _source.Start();
}

bool CoreRadioNetworkChannelIqDevice::StopLocked() {
    // The local half stops before its server channel, and the source only after every receiver,
    // the reverse of the order in StartLocked.
    for (auto& entry : _receivers) {
        entry.second->Stop();
        _source.StopRemoteReceiver(static_cast<uint32_t>(entry.first));
    }
    _started = false;
    return _source.Stop();
}

bool CoreRadioNetworkChannelIqDevice::Start() {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    return StartLocked();
}

bool CoreRadioNetworkChannelIqDevice::Stop() {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    return StopLocked();
}

bool CoreRadioNetworkChannelIqDevice::SetDeviceSampleRate(double rate) {
    // Every channel is cut from the device rate, so a running device is restarted around it.
    std::lock_guard<std::mutex> lock(_receiversMutex);
    // Remembered first because StopLocked clears _started. The Locked variants are needed here:
    // std::mutex is not recursive, so calling Stop or Start would lock it twice.
    const bool wasStarted = _started;
    if (wasStarted) {
        StopLocked();
    }
    const bool result = _source.SetSampleRate(rate);
    // The restart happens even if the source refused the rate, so a running device resumes on
    // whatever rate the source then reports. A stopped device needs nothing here, as its next
    // start configures the receivers. The caller gets the answer to the rate change, not to the
    // restart.
    if (wasStarted) {
        StartLocked();
    }
    return result;
}

// ---- receivers --------------------------------------------------------------------------------------

bool CoreRadioNetworkChannelIqDevice::AddReceiver(receiverid_t* receiverId) {
    if (receiverId == nullptr) {
        return false;
    }
    const receiverid_t id = TakeReceiverId();
    // Zero is not a usable id; it means that none could be taken.
    if (id == 0) {
        return false;
    }
    audioinput_t input = 0;
    if (!_createAudioInput || !_createAudioInput(input, false)) {
        // The id was reserved before the audio input was asked for, so it has to be given back on
        // this path or it would stay taken with no receiver behind it.
        ReleaseReceiverId(id);
        return false;
    }
    // A server that does not make the channel still leaves a working receiver that hears nothing.
    _source.AddRemoteRawReceiver(static_cast<uint32_t>(id));
    auto* receiver = new CoreRadioNetworkChannelIqReceiver(*this, id, input);
    // Held over both configuring and inserting, so a start or rate change on another thread finds
    // either no entry or a configured receiver. The map holds a plain pointer, and the device has
    // to delete the receiver itself.
    std::lock_guard<std::mutex> lock(_receiversMutex);
    ConfigureReceiver(*receiver);
    _receivers[id] = receiver;
    *receiverId = id;
    return true;
}

bool CoreRadioNetworkChannelIqDevice::RemoveReceiver(receiverid_t receiverId) {
    // Taking the pointer out of the map first means later lookups cannot find a receiver that is
    // about to be deleted.
    CoreRadioNetworkChannelIqReceiver* receiver = TakeReceiver(receiverId);
    if (receiver == nullptr) {
        return false;
    }
    const bool removed = _source.RemoveRemoteReceiver(static_cast<uint32_t>(receiverId));
    // Deleted whatever the server answered, so a false result can mean an unknown id or a refusal
    // by the server with the local receiver gone all the same.
    DeleteReceiver(receiver);
    return removed;
}

bool CoreRadioNetworkChannelIqDevice::SetReceiverTuneOffset(receiverid_t id, int64_t hz) {
    const auto centre = static_cast<int64_t>(_source.GetDeviceCenterFrequency());
    std::lock_guard<std::mutex> lock(_receiversMutex);
    CoreRadioNetworkChannelIqReceiver* receiver = Find(id);
    if (receiver == nullptr) {
        return false;
    }
    // The server centres the channel on the frequency; locally it is an offset from the centre.
    receiver->SetTuneOffset(hz - centre);
    // The argument is an absolute frequency. With a centre of 100000000 and hz at 100200000, the
    // receiver is given 200000 while the server is sent 100200000. The local offset is already in
    // place if the server call returns false.
    return _source.SetRemoteReceiverTunedOffset(static_cast<uint32_t>(id), hz);
}

bool CoreRadioNetworkChannelIqDevice::SetReceiverDemodulator(receiverid_t id,
                                                             ICoreRadioReceiver::Demodulator demodulator) {
    using R = ICoreRadioReceiver;
    CoreRadioNetworkChannelIqReceiver* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        receiver = Find(id);
        if (receiver == nullptr) {
            return false;
        }
        // True when both modes are wideband FM or neither is. Am to another narrow mode gives
        // false == false and is switched in place; Am to Wfm gives false == true and goes on to
        // the rebuild.
        if ((receiver->GetDemodulator() == R::Wfm) == (demodulator == R::Wfm)) {
            receiver->SetDemodulator(demodulator);
            return true;
        }
        // While it is out of the map, lookups by id fail, so no setting or sample reaches the
        // receiver halfway through the change. This function alone holds the pointer until it is
        // put back.
        _receivers.erase(id);
    }
    // The channel width changes: the receiver is rebuilt around a new channel.
    _source.StopRemoteReceiver(static_cast<uint32_t>(id));
    // Done with the mutex released, so calls for other receivers are not held up while this one
    // stops.
    receiver->Stop();
    std::lock_guard<std::mutex> lock(_receiversMutex);
    // The order matters: the mode decides the bandwidth, the bandwidth decides the decimation, and
    // only then may either half start. The entry returns to the map last, when the receiver is
    // complete again.
    receiver->SetDemodulator(demodulator);
    ConfigureReceiver(*receiver);
    receiver->Start();
    _source.StartRemoteReceiver(static_cast<uint32_t>(id));
    _receivers[id] = receiver;
    return true;
}

bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioVolume(receiverid_t id, uint32_t percent) {
    // Volume, mute, routing and output device go through functions held by the device, not to the
    // receiver object as the signal settings below do.
    return CallAudioFunction(id, _audioInputVolume, percent);
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioMute(receiverid_t id, bool mute) {
    return CallAudioFunction(id, _audioInputMute, mute);
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioRouting(
    receiverid_t id, CoreRadioAudioRoutingProcessor::RoutingMode mode) {
    return CallAudioFunction(id, _audioRouting, mode);
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioOutputDevice(receiverid_t id, int device) {
    return CallAudioFunction(id, _audioOutputDevice, device);
}

bool CoreRadioNetworkChannelIqDevice::SetReceiverBandwidth(receiverid_t id, uint32_t hz) {
    // This setter and those below share one pattern: WithReceiver finds the receiver and runs the
    // lambda on it. Any result of the receiver's own setter is discarded, values are passed on
    // unchecked unless noted, and nothing is sent to the server. Changing the bandwidth does not
    // choose a new channel either.
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetBandwidth(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioFilterEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAudioFilteringEnabled(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioLimitersEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAudioLimitersEnabled(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioAmLowCut(receiverid_t id, uint32_t hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAmLowCutFrequency(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioSsbLowCut(receiverid_t id, uint32_t hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetSsbLowCutFrequency(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioNfmLowCut(receiverid_t id, uint32_t hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNfmLowCutFrequency(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioWfmStereoEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetWfmStereoEnabled(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioWfmDeemphasisIndex(receiverid_t id, uint32_t index) {
    // The time constants are 0, 50 and 75 (us); a value outside what the type can hold is refused.
    if (index > 127) {
        return false;
    }
    // The number is cast straight to the enum, so a caller passes 50 for the 50 us constant, not
    // its position among the choices.
    const auto timeConstant = static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(index);
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetWFmDeemphasisMode(timeConstant); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioWfmLowCut(receiverid_t id, uint32_t hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetWfmLowCutFrequency(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAudioWfmHighCut(receiverid_t id, uint32_t hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetWfmHighCutFrequency(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAgcEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAgcEnable(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAgcThreshold(receiverid_t id, uint32_t threshold) {
    // The threshold is applied as the AGC's reference level.
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAgcRefLevel(threshold); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAgcAttack(receiverid_t id, float value) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAgcAttack(value); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAgcRelease(receiverid_t id, float value) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAgcRelease(value); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverAgcHold(receiverid_t id, float value) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetAgcHold(value); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverPowerMeasurementMode(
    receiverid_t id, ICoreRadioReceiver::PowerMeasurementMode mode) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetPowerMeasurementMode(mode); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverSquelchEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetSquelchEnable(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverSquelchThreshold(receiverid_t id, float threshold) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetSquelchThreshold(threshold); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverRdsDecoderEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetRdsDecoderEnable(enable); });
}
bool CoreRadioNetworkChannelIqDevice::AddReceiverNotch(receiverid_t id, uint32_t* notchId, uint32_t bandwidth,
                                                       int offset) {
    if (notchId == nullptr) {
        return false;
    }
    return WithReceiver(id, [&](ChannelReceiver& r) {
        // The id is produced by the receiver and copied out inside the lambda, so the caller's
        // variable keeps its old value if the lambda does not run.
        uint32_t notch = 0;
        r.AddNotch(notch, bandwidth, offset);
        *notchId = notch;
    });
}
bool CoreRadioNetworkChannelIqDevice::RemoveReceiverNotch(receiverid_t id, uint32_t notchId) {
    // Notch ids come from the receiver's own AddNotch, so one has meaning only together with the
    // receiver it was created on.
    return WithReceiver(id, [&](ChannelReceiver& r) { r.RemoveNotch(notchId); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverNotchBandwidth(receiverid_t id, uint32_t notchId,
                                                                uint32_t bandwidth) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNotchBandwidth(notchId, bandwidth); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverNotchOffset(receiverid_t id, uint32_t notchId, int offset) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNotchOffset(notchId, offset); });
}
bool CoreRadioNetworkChannelIqDevice::ResetReceiverRdsDecoder(receiverid_t id) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.ResetRdsDecoder(); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverIsRbdsStandard(receiverid_t id, bool isRbds) {
    // True selects RBDS, the North American variant of RDS, which names programme types
    // differently.
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetIsRdsbStandard(isRbds); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverCwShiftFrequency(receiverid_t id, int hz) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetCwShiftFrequencyOffset(hz); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNarrowbandNoiseBlankerEnable(enable); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t id,
                                                                                 uint32_t threshold) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNarrowbandNoiseBlankerThreshold(threshold); });
}
bool CoreRadioNetworkChannelIqDevice::SetReceiverNoiseReductionEnable(receiverid_t id, bool enable) {
    return WithReceiver(id, [&](ChannelReceiver& r) { r.SetNoiseReductionEnable(enable); });
}

// ---- listeners --------------------------------------------------------------------------------------

void CoreRadioNetworkChannelIqDevice::OnParamsChanged(ParamsChangedType type) {
    PassParamsChanged(type, 18);
}

void CoreRadioNetworkChannelIqDevice::OnRemoteChannelIqReady(uint64_t receiverId, complex_t* samples,
                                                             uint32_t count) {
    // Plain samples enter the receiver here and compressed ones through the handler below; the id
    // in the notification picks the receiver in both cases.
    WithReceiverEvent(receiverId, [&](ChannelReceiver& r) { r.OnIqReady(samples, count); });
}

void CoreRadioNetworkChannelIqDevice::OnRemoteCompressedChannelIqReady(uint64_t receiverId, uint8_t* data,
                                                                       uint32_t length) {
    WithReceiverEvent(receiverId, [&](ChannelReceiver& r) { r.OnCompressedChannelIqReady(data, length); });
}

void CoreRadioNetworkChannelIqDevice::OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row,
                                                               uint32_t length) {
    WithReceiverEvent(receiverId, [&](ChannelReceiver& r) { r.OnCompressedMainDisplayReady(row, length); });
}

void CoreRadioNetworkChannelIqDevice::OnRemotePowerMeasurementReady(uint64_t receiverId, float value1,
                                                                    float value2, float value3) {
    // The power is measured locally on the channel; the receiver ignores the server's.
    WithReceiver(receiverId,
                 [&](ChannelReceiver& r) { r.OnRemotePowerMeasurementReady(value1, value2, value3); });
}

void CoreRadioNetworkChannelIqDevice::OnRemoteNoiseFloorReady(uint64_t, float floor, uint32_t width) {
    // The floor is the front end's, so every receiver shares it whatever id it came with.
    ForEachReceiver([&](ChannelReceiver& r) { r.OnDeviceDisplayFftNoiseFloorReady(floor, width); });
}

void CoreRadioNetworkChannelIqDevice::OnOverloadReady(bool overload) {
    // Overload and gain describe the shared front end and carry no receiver id, so every receiver
    // is told.
    ForEachReceiver([&](ChannelReceiver& r) { r.OnDeviceOverloadReady(overload); });
}

void CoreRadioNetworkChannelIqDevice::OnGainReady(float gain, uint32_t value) {
    ForEachReceiver([&](ChannelReceiver& r) { r.OnDeviceGainReady(gain, value); });
}

void CoreRadioNetworkChannelIqDevice::OnGainCorrectionReady(float db) {
    // Stored before it is passed round. A receiver configured in between then reads the new value;
    // with the steps swapped, one added after the loop but before the store would keep the old
    // correction.
    _gainCorrection = db;
    ForEachReceiver([&](ChannelReceiver& r) { r.OnDeviceGainCorrectionReady(db); });
}
