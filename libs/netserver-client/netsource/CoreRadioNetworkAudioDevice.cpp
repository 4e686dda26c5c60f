/*
 * Links one source to receivers whose signal processing runs on the server. Settings go down from
 * the setters to the source, or to the local receiver or its audio input, and results come back
 * through the listener callbacks, which find the receiver by id and pass the data on. The receiver
 * map and the raw audio buffer are shared between callers and source threads under
 * _receiversMutex. The device is on the source's listener lists from the end of construction to
 * the start of destruction, so the source has to outlive it.
 */
#include "netserver-client/netsource/CoreRadioNetworkAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interfaces/CoreRadioCallbackInvoke.h"

// Registration sits in the constructor body, when the base classes and _rawAudio already exist,
// because a notification may arrive as soon as the first list knows this object.
CoreRadioNetworkAudioDevice::CoreRadioNetworkAudioDevice(ICoreRadioSource& source, uint32_t bufferLengthMs)
    : CoreRadioNetworkReceiverDevice(source, bufferLengthMs) {
    RegisterListeners();
}

CoreRadioNetworkAudioDevice::~CoreRadioNetworkAudioDevice() {
    // Off every list first: an unregister waits for a running notification, so afterwards no
    // source thread can reach a receiver.
    UnregisterListeners();
    // Receivers left registered would keep decoding into this device's sink after it is gone.
    DeleteAllReceivers();
}

// The one place that names the lists, so registering and unregistering always cover the same set.
// The lists may differ in type, which is why the callers pass generic lambdas. A new listener
// interface needs a line here, or its callbacks never arrive.
template <typename Apply>
void CoreRadioNetworkAudioDevice::ForEachListenerList(Apply&& apply) {
    apply(_source.paramsChangeListeners);
    apply(_source.overloadListeners);
    apply(_source.remoteAudioListeners);
    apply(_source.remoteRawAudioListeners);
    apply(_source.remoteMainDisplayListeners);
    apply(_source.gainListeners);
    apply(_source.remotePowerMeasurementListeners);
    apply(_source.disconnectedListeners);
    apply(_source.remoteWfmStereoListeners);
    apply(_source.remoteRdsUpdateListeners);
    apply(_source.remoteInformationListeners);
    apply(_source.networkStatisticsListeners);
}

void CoreRadioNetworkAudioDevice::RegisterListeners() {
    ForEachListenerList([this](auto& list) { list.Register(this); });
}

void CoreRadioNetworkAudioDevice::UnregisterListeners() {
    ForEachListenerList([this](auto& list) { list.Unregister(this); });
}

// ---- lifecycle --------------------------------------------------------------------------------------

uint32_t CoreRadioNetworkAudioDevice::Open(const std::string& id, uint32_t option) {
    // The shared open path gets the permission to look at as a member pointer, together with this
    // device's own code 4.
    return OpenWithPermission(id, option, &CoreRadioSourceRemoteOptions::allowAudio, kOpenModeNotAllowed);
}

bool CoreRadioNetworkAudioDevice::Start() {
    // Read anew at each start, before any receiver or the source itself is started.
    _displayWidth = _source.GetRemoteDisplayFftSize();
    {
        // The lock covers only the walk over the map and is released before the source starts, so
        // the source is not started with the mutex held that its audio callbacks need.
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (const auto& entry : _receivers) {
            _source.StartRemoteReceiver(static_cast<uint32_t>(entry.first));
        }
    }
    // The result is the source's alone; what the single receivers returned does not enter it.
    return _source.Start();
}

bool CoreRadioNetworkAudioDevice::Stop() {
    {
        // Same order as in Start: the receivers first, under the lock, then the source without it.
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (const auto& entry : _receivers) {
            _source.StopRemoteReceiver(static_cast<uint32_t>(entry.first));
        }
    }
    return _source.Stop();
}

// ---- receivers --------------------------------------------------------------------------------------

bool CoreRadioNetworkAudioDevice::AddReceiver(receiverid_t* receiverId) {
    // Held to the end, so the id, the audio input and the map entry appear as one step to other
    // threads. The mutex is not recursive: neither the audio functions nor the source may call
    // back on this thread into a method that locks it.
    std::lock_guard<std::mutex> lock(_receiversMutex);
    if (receiverId == nullptr) {
        return false;
    }
    const receiverid_t id = TakeReceiverId();
    // Id 0 means that none could be taken, so 0 is never a valid receiver.
    if (id == 0) {
        return false;
    }
    audioinput_t input = 0;
    // Without a local audio input the receiver would have nowhere to play. The id goes back, so a
    // failed attempt does not use it up.
    if (!_createAudioInput || !_createAudioInput(input, false)) {
        ReleaseReceiverId(id);
        return false;
    }
    // The server applies this receiver's volume; the local input passes it unchanged.
    if (_audioOutputGainEnabled) {
        _audioOutputGainEnabled(input, false);
    }
    auto* receiver = new CoreRadioNetworkAudioReceiver(*this, id, input);
    receiver->Configure(0, 0, kAudioSampleRate, _audioBufferLength, 0, false);
    // The source is asked last among the steps that can fail, so a refusal leaves only local
    // things to undo: the audio input, the id and the object.
    if (!_source.AddRemoteReceiver(static_cast<uint32_t>(id))) {
        if (_removeAudioInput) {
            _removeAudioInput(input);
        }
        ReleaseReceiverId(id);
        delete receiver;
        return false;
    }
    // Entered only after the source has agreed, so AddReceiver never leaves a refused receiver in
    // the map. The caller's variable is likewise written only on success.
    _receivers[id] = receiver;
    *receiverId = id;
    return true;
}

bool CoreRadioNetworkAudioDevice::RemoveReceiver(receiverid_t receiverId) {
    // An unknown id ends here and the source is not asked.
    CoreRadioNetworkAudioReceiver* receiver = TakeReceiver(receiverId);
    if (receiver == nullptr) {
        return false;
    }
    DeleteReceiver(receiver);
    // The local receiver is already gone at this point, so false from here means that the source
    // refused, not that the receiver still exists.
    return _source.RemoveRemoteReceiver(static_cast<uint32_t>(receiverId));
}

// ---- receiver settings ------------------------------------------------------------------------------

bool CoreRadioNetworkAudioDevice::SetReceiverTuneOffset(receiverid_t id, int64_t hz) {
    // Like the other plain forwards below, this does not look the id up locally: the source
    // decides about an unknown one. The source takes 32-bit ids, hence the cast.
    return _source.SetRemoteReceiverTunedOffset(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverBandwidth(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverBandwidth(static_cast<uint32_t>(id), hz);
}

bool CoreRadioNetworkAudioDevice::SetReceiverDemodulator(receiverid_t id,
                                                         ICoreRadioReceiver::Demodulator demodulator) {
    // The demodulator is needed on both sides. The local receiver is set first, and an id it is
    // not found under stops the call before the source hears of it. If the source then returns
    // false, the local receiver keeps the new value.
    if (!WithReceiver(id, [&](CoreRadioNetworkAudioReceiver& r) { r.SetDemodulator(demodulator); })) {
        return false;
    }
    return _source.SetRemoteReceiverDemodulator(static_cast<uint32_t>(id), demodulator);
}

bool CoreRadioNetworkAudioDevice::SetReceiverAudioVolume(receiverid_t id, uint32_t percent) {
    return _source.SetRemoteReceiverAudioGainPercent(static_cast<uint32_t>(id), percent);
}

bool CoreRadioNetworkAudioDevice::SetReceiverAudioMute(receiverid_t id, bool mute) {
    // Mute, routing and output device go to the local audio functions by way of the receiver's id;
    // the source is not called, so the server does not learn of them.
    return CallAudioFunction(id, _audioInputMute, mute);
}

bool CoreRadioNetworkAudioDevice::SetReceiverAudioRouting(receiverid_t id,
                                                          CoreRadioAudioRoutingProcessor::RoutingMode mode) {
    return CallAudioFunction(id, _audioRouting, mode);
}

bool CoreRadioNetworkAudioDevice::SetReceiverAudioOutputDevice(receiverid_t id, int device) {
    return CallAudioFunction(id, _audioOutputDevice, device);
}

bool CoreRadioNetworkAudioDevice::SetReceiverAudioFilterEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverAudioFilterEnable(static_cast<uint32_t>(id), enable);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioLimitersEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverAudioLimitersEnable(static_cast<uint32_t>(id), enable);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioAmLowCut(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverAudioAmLowCut(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioSsbLowCut(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverAudioSsbLowCut(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioWfmStereoEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverAudioWfmStereoEnable(static_cast<uint32_t>(id), enable);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioWfmDeemphasisIndex(receiverid_t id, uint32_t index) {
    return _source.SetRemoteReceiverAudioWfmDeemphasisIndex(static_cast<uint32_t>(id), index);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioWfmLowCut(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverAudioWfmLowCut(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioWfmHighCut(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverAudioWfmHighCut(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAudioNfmLowCut(receiverid_t id, uint32_t hz) {
    return _source.SetRemoteReceiverAudioNfmLowCut(static_cast<uint32_t>(id), hz);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAgcEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverAgcEnable(static_cast<uint32_t>(id), enable);
}
bool CoreRadioNetworkAudioDevice::SetReceiverAgcThreshold(receiverid_t id, uint32_t threshold) {
    return _source.SetRemoteReceiverAgcThreshold(static_cast<uint32_t>(id), threshold);
}
bool CoreRadioNetworkAudioDevice::SetReceiverPowerMeasurementMode(
    receiverid_t id, ICoreRadioReceiver::PowerMeasurementMode mode) {
    return _source.SetRemoteReceiverPowerMeasurementMode(static_cast<uint32_t>(id), mode);
}
bool CoreRadioNetworkAudioDevice::SetReceiverSquelchEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverSquelchEnable(static_cast<uint32_t>(id), enable);
}
bool CoreRadioNetworkAudioDevice::SetReceiverSquelchThreshold(receiverid_t id, float threshold) {
    // Truncated toward zero; a value outside int (or NaN) has no meaning as a threshold.
    if (!std::isfinite(threshold) || std::fabs(threshold) > 2.0e9f) {
        return false;
    }
    // The range test makes this cast well defined, as 2.0e9 lies below the largest 32-bit int,
    // 2147483647. A threshold of -52.7 is sent as -52.
    return _source.SetRemoteReceiverSquelchThreshold(static_cast<uint32_t>(id), static_cast<int>(threshold));
}
bool CoreRadioNetworkAudioDevice::SetReceiverRdsDecoderEnable(receiverid_t id, bool enable) {
    return _source.SetRemoteReceiverRdsDecoderEnable(id, enable);
}
bool CoreRadioNetworkAudioDevice::ResetReceiverRdsDecoder(receiverid_t id) {
    return _source.RemoteReceiverResetRds(id);
}
bool CoreRadioNetworkAudioDevice::SetReceiverCwShiftFrequency(receiverid_t id, int hz) {
    return _source.SetRemoteReceiverCwShiftFrequencyOffset(id, hz);
}

bool CoreRadioNetworkAudioDevice::SetReceiverNoiseReductionEnable(receiverid_t id, bool enable) {
    // Applied in the local receiver only; unlike the demodulator, nothing is forwarded.
    return WithReceiver(id, [&](CoreRadioNetworkAudioReceiver& r) { r.SetNoiseReductionEnable(enable); });
}

// ---- listeners --------------------------------------------------------------------------------------

void CoreRadioNetworkAudioDevice::OnParamsChanged(ParamsChangedType type) {
    PassParamsChanged(type, 17);
}

void CoreRadioNetworkAudioDevice::OnRemoteAudioReady(uint64_t receiverId, uint8_t* packet, uint32_t length) {
    // The packet is passed on still compressed and without a copy made here.
    WithReceiverEvent(receiverId,
                      [&](CoreRadioNetworkAudioReceiver& r) { r.OnCompressedAudioReady(packet, length); });
}

void CoreRadioNetworkAudioDevice::OnRemoteRawAudioReady(uint64_t receiverId, int16_t* samples,
                                                        uint32_t count) {
    WithReceiverEvent(receiverId, [&](CoreRadioNetworkAudioReceiver& r) {
        if (samples == nullptr || count == 0) {
            return;
        }
        // The buffer only grows. After a block of 960 samples, one of 480 reuses the first 480
        // places; the old values behind them do no harm, because count goes along with the
        // pointer.
        if (_rawAudio.size() < count) {
            _rawAudio.assign(count, 0.0f);
        }
        // The samples sit at an arbitrary offset in the frame.
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t value;
            // Copying bytes avoids reading an int16_t from an odd address, which C++ does not
            // allow. Widening i first keeps the doubled index from wrapping at 32 bits.
            std::memcpy(&value, bytes + 2 * static_cast<size_t>(i), sizeof value);
            _rawAudio[i] = static_cast<float>(value) * kSampleScale;
        }
        // All receivers share this buffer, so its contents hold only until the next raw block,
        // whichever receiver that is for.
        r.OnRawAudioReady(_rawAudio.data(), count);
    });
}

void CoreRadioNetworkAudioDevice::OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row,
                                                           uint32_t length) {
    WithReceiverEvent(receiverId,
                      [&](CoreRadioNetworkAudioReceiver& r) { r.OnCompressedMainDisplayReady(row, length); });
}

void CoreRadioNetworkAudioDevice::OnRemotePowerMeasurementReady(uint64_t receiverId, float value1,
                                                                float value2, float value3) {
    // The three values keep their order and are neither scaled nor checked on the way.
    WithReceiverEvent(receiverId, [&](CoreRadioNetworkAudioReceiver& r) {
        r.OnRemotePowerMeasurementReady(value1, value2, value3);
    });
}

void CoreRadioNetworkAudioDevice::OnRemoteWfmStereoChanged(uint64_t receiverId, bool stereo) {
    WithReceiverEvent(receiverId,
                      [&](CoreRadioNetworkAudioReceiver& r) { r.OnRemoteWfmStereoStatusReady(stereo); });
}

void CoreRadioNetworkAudioDevice::OnRemoteRdsUpdateReady(uint64_t receiverId,
                                                         const CoreRadioRdsGroupDecoderUpdate& update) {
    WithReceiverEvent(receiverId,
                      [&](CoreRadioNetworkAudioReceiver& r) { r.OnRemoteRdsUpdateReady(update); });
}

void CoreRadioNetworkAudioDevice::OnOverloadReady(bool overload) {
    // An overload report carries no receiver id, since it concerns the device as a whole, so it
    // goes through the loop over the receivers instead of a lookup.
    ForEachReceiver([&](CoreRadioNetworkAudioReceiver& r) { r.OnDeviceOverloadReady(overload); });
}

void CoreRadioNetworkAudioDevice::OnGainReady(float gain, uint32_t value) {
    // Gain is likewise a device value without an id and takes the same route.
    ForEachReceiver([&](CoreRadioNetworkAudioReceiver& r) { r.OnDeviceGainReady(gain, value); });
}
