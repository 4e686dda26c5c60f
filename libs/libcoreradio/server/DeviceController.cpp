/*
 * Shares one radio source among several users, starting it when it is first acquired and stopping
 * it when the last user releases it. Sample blocks arrive on the source's thread, pass PaceBlock,
 * which may hold them back to the device sample rate, and go on to the IQ listeners. Gain,
 * correction and overload reports are stored under _stateMutex and then passed to the observers.
 * _deviceMutex guards the use count and stream state, while _pacingMutex and its condition let a
 * stop or the destructor wake a waiting source thread.
 */
#include "server/DeviceController.h"

#include <cmath>
#include <utility>

// A null clock selects the steady clock. The source is held by reference and must outlive this
// object, because the destructor still unregisters from it.
DeviceController::DeviceController(ICoreRadioSource& source, std::shared_ptr<DeviceControllerClock> clock)
    : _source(source), _clock(clock ? std::move(clock) : std::make_shared<DeviceControllerSteadyClock>()) {
    _source.iqListeners.Register(this);
    _source.gainCorrectionListeners.Register(this);
    _source.overloadListeners.Register(this);
    _source.gainListeners.Register(this);
    _source.disconnectedListeners.Register(this);
}

DeviceController::~DeviceController() {
    {
        // A source thread held in a pacing wait must leave it before the lists can be unregistered.
        std::lock_guard<std::mutex> lock(_pacingMutex);
        // Set under the mutex so that a waiter cannot test its condition, miss the change and then
        // sleep through the notification.
        _destroying = true;
    }
    _pacingCondition.notify_all();
    _source.iqListeners.Unregister(this);
    _source.gainCorrectionListeners.Unregister(this);
    _source.overloadListeners.Unregister(this);
    _source.gainListeners.Unregister(this);
    _source.disconnectedListeners.Unregister(this);
}

void DeviceController::AddIqListener(IRadioDeviceIqListener* listener) {
    std::lock_guard<std::mutex> lock(_iqListenerMutex);
    _iqListeners.push_back(listener);
}

// Blocks are delivered under the same mutex, so once this returns no ProcessIq call on the
// listener is still running. For that reason a listener must not add or remove listeners from
// inside ProcessIq, which would deadlock.
void DeviceController::RemoveIqListener(IRadioDeviceIqListener* listener) {
    std::lock_guard<std::mutex> lock(_iqListenerMutex);
    // Removes every matching entry, so a listener added twice is gone after one call.
    _iqListeners.remove(listener);
}

void DeviceController::AddObserver(IDeviceControllerObserver* observer) {
    std::lock_guard<std::mutex> lock(_observerMutex);
    _observers.push_back(observer);
}

void DeviceController::RemoveObserver(IDeviceControllerObserver* observer) {
    std::lock_guard<std::mutex> lock(_observerMutex);
    _observers.remove(observer);
}

void DeviceController::AcquireSource() {
    std::lock_guard<std::mutex> lock(_deviceMutex);
    ++_useCount;
    if (!_streaming) {
        StartSourceLocked();
    }
}

void DeviceController::ReleaseSource() {
    std::lock_guard<std::mutex> lock(_deviceMutex);
    // The count before the decrement decides: going from 2 to 1 leaves the stream running, going
    // from 1 to 0 stops it.
    const int32_t before = _useCount--;
    if (before == 1 && _streaming) {
        StopSourceLocked();
    }
}

int32_t DeviceController::GetUseCount() {
    std::lock_guard<std::mutex> lock(_deviceMutex);
    return _useCount;
}

bool DeviceController::IsStreaming() {
    std::lock_guard<std::mutex> lock(_deviceMutex);
    return _streaming;
}

// The caller holds _deviceMutex. The pacing state is reset before Start, since blocks may arrive
// as soon as the source runs and an interruption left over from the last stop would make a paced
// stream drop them.
void DeviceController::StartSourceLocked() {
    {
        std::lock_guard<std::mutex> lock(_pacingMutex);
        _pacingEnabled = _source.GetUseBlockingInput();
        _pacingRate = _source.GetDeviceSampleRate();
        _pacingInterrupted = false;
        _pacingOriginSet = false;
        _pacedSamples = 0;
    }
    // A front end's start switches its bias-T off whatever was set, so that it is only ever
    // powered on request: the request stored before the stream began is made again now.
    if (_source.Start() && _source.GetBiasTEnable()) {
        _source.SetBiasTEnable(true);
    }
    _streaming = true;
}

void DeviceController::StopSourceLocked() {
    {
        // The source's Stop joins its thread, which may be waiting here for its next block's time.
        std::lock_guard<std::mutex> lock(_pacingMutex);
        _pacingInterrupted = true;
    }
    _pacingCondition.notify_all();
    // Called with _pacingMutex released: a waiting source thread must take that mutex again to
    // leave its wait, and Stop waits for that thread to end.
    _source.Stop();
    _streaming = false;
}

// Returns whether the block should be delivered; false means it is dropped because the stream is
// stopping or this object is being destroyed. Without blocking input, blocks pass at once.
bool DeviceController::PaceBlock(uint32_t count) {
    std::unique_lock<std::mutex> lock(_pacingMutex);
    if (_destroying) {
        return false;
    }
    if (!_pacingEnabled) {
        return true;
    }
    if (_pacingInterrupted) {
        return false;
    }
    // Written as a negated comparison so that NaN is caught too. With no usable rate the block
    // goes out unpaced instead of being divided by zero.
    if (!(_pacingRate > 0.0) || !std::isfinite(_pacingRate)) {
        return true;
    }
    // Time counts from the first block, not from Start, so that block is due immediately however
    // long the source took to deliver it.
    if (!_pacingOriginSet) {
        _pacingOrigin = _clock->Now();
        _pacingOriginSet = true;
    }
    // The due time comes from all samples since the origin, so rounding and late blocks do not add
    // up. At 2000000 samples per second with 500000 already passed, the next block is due
    // 250000000 ns, or 250 ms, after the origin.
    const auto due = _pacingOrigin + DeviceControllerClock::Duration(static_cast<int64_t>(std::llround(
                                         static_cast<double>(_pacedSamples) * 1e9 / _pacingRate)));
    _clock->WaitUntil(due, lock, _pacingCondition, [this] { return _pacingInterrupted || _destroying; });
    // The wait ends either at the due time or through an interruption, so the flags are read again
    // to tell which.
    if (_pacingInterrupted || _destroying) {
        return false;
    }
    // Added after the wait, so a block is due at the time of its first sample, not its last.
    _pacedSamples += count;
    return true;
}

void DeviceController::OnIqReady(complex_t* samples, uint32_t count) {
    // Pacing comes before the listener lock, so listeners can be added and removed while a block
    // is waiting.
    if (!PaceBlock(count)) {
        return;
    }
    std::lock_guard<std::mutex> lock(_iqListenerMutex);
    for (IRadioDeviceIqListener* listener : _iqListeners) {
        listener->ProcessIq(0, samples, count);
    }
}

void DeviceController::OnGainCorrectionReady(float db) {
    {
        // The lock covers only the store and is released before the observers run, so an observer
        // can call GetGainCorrection without deadlocking. The overload and gain reports below work
        // the same way.
        std::lock_guard<std::mutex> lock(_stateMutex);
        _gainCorrection = db;
    }
    NotifyObservers([db](IDeviceControllerObserver& o) { o.DeviceGainCorrectionChanged(0, db); });
}

void DeviceController::OnOverloadReady(bool overload) {
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _overload = overload;
    }
    NotifyObservers([overload](IDeviceControllerObserver& o) { o.DeviceOverloadChanged(0, overload); });
}

void DeviceController::OnGainReady(float gain, uint32_t value) {
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _gain = gain;
        _gainValue = value;
    }
    NotifyObservers([gain, value](IDeviceControllerObserver& o) { o.DeviceGainChanged(0, gain, value); });
}

// Observers learn only that device 0 was disconnected; the reason is not passed on.
void DeviceController::OnDisconnectedReady(uint32_t reason) {
    NotifyObservers([](IDeviceControllerObserver& o) { o.DeviceDisconnectedChanged(0); });
}

float DeviceController::GetGainCorrection() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _gainCorrection;
}

bool DeviceController::GetOverload() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _overload;
}

float DeviceController::GetGain() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _gain;
}

uint32_t DeviceController::GetGainValue() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _gainValue;
}

bool DeviceController::GetHdrEnable() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _hdrEnabled;
}

void DeviceController::NotifyDeviceChange(uint16_t deviceId, void* originator) {
    NotifyObservers([deviceId, originator](IDeviceControllerObserver& o) {
        o.DeviceParametersChanged(deviceId, originator);
    });
}

bool DeviceController::SetSampleRate(double rate, uint16_t deviceId, void* originator) {
    bool result = false;
    double reported = 0.0;
    {
        std::lock_guard<std::mutex> lock(_deviceMutex);
        if (_streaming) {
            // Stop, change and restart happen under one hold of _deviceMutex, so no acquire or
            // release can slip in between and the use count stays as it is. The restart follows
            // even when the rate is refused, and it makes the pacing read the source's rate again.
            StopSourceLocked();
            result = _source.SetSampleRate(rate);
            StartSourceLocked();
        } else {
            result = _source.SetSampleRate(rate);
        }
        // The observers size the server's blocks and FFT worker from this: the rate the source
        // runs at, not the one asked for (which it may have refused).
        reported = _source.GetDeviceSampleRate();
    }
    // Sent after _deviceMutex is released, so observers can call back into methods that take it.
    // Both notices go out even when the source refused the rate.
    NotifyDeviceChange(deviceId, originator);
    NotifyObservers([deviceId, reported](IDeviceControllerObserver& o) {
        o.DeviceSampleRateChanged(deviceId, reported);
    });
    return result;
}

// Defines a setter that forwards to the source method of the same name through ApplySetting, so a
// name listed below must exist on ICoreRadioSource and accept that type. SetSampleRate is written
// out above because it has to stop and restart a running stream.
#define VELTRIX_DEVICE_SETTER(Name, Type)                                                                  \
    bool DeviceController::Name(Type value, uint16_t deviceId, void* originator) {                         \
        return ApplySetting([value](ICoreRadioSource& s) { return s.Name(value); }, deviceId, originator); \
    }

// Expands to DeviceController::SetCenterFrequency(uint64_t, uint16_t, void*), which calls
// SetCenterFrequency(value) on the source.
VELTRIX_DEVICE_SETTER(SetCenterFrequency, uint64_t)
VELTRIX_DEVICE_SETTER(SetPpmCorrection, double)
VELTRIX_DEVICE_SETTER(SetBiasTEnable, bool)
VELTRIX_DEVICE_SETTER(SetAntenna, uint32_t)
VELTRIX_DEVICE_SETTER(SetRfNotchEnable, bool)
VELTRIX_DEVICE_SETTER(SetDabNotchEnable, bool)
VELTRIX_DEVICE_SETTER(SetHdrEnable, bool)
VELTRIX_DEVICE_SETTER(SetIfGainReduction, uint32_t)
VELTRIX_DEVICE_SETTER(SetSetPoint, int32_t)
VELTRIX_DEVICE_SETTER(SetIfAgcAttack, uint32_t)
VELTRIX_DEVICE_SETTER(SetIfAgcDecay, uint32_t)
VELTRIX_DEVICE_SETTER(SetIfAgcDecayDelay, uint32_t)
VELTRIX_DEVICE_SETTER(SetIfAgcDecayThreshold, uint32_t)
VELTRIX_DEVICE_SETTER(SetLnaState, uint32_t)
VELTRIX_DEVICE_SETTER(SetAgcEnable, bool)
VELTRIX_DEVICE_SETTER(SetRefClkOutputEnable, bool)

#undef VELTRIX_DEVICE_SETTER
