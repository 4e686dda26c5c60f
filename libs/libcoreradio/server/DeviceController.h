#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "interfaces/ICoreRadioSource.h"
#include "server/DeviceControllerClock.h"
#include "server/IDeviceControllerObserver.h"
#include "server/IRadioDeviceIqListener.h"

// The server's single holder of the served source. Fans the source's IQ blocks out to its IQ
// listeners, keeps the last reported device state, applies device settings under one device lock,
// starts the source for its first user and stops it after its last, and tells its observers about
// every change.
//
// A source that asks for blocking input (a recording) delivers as fast as it is taken; the
// controller releases its blocks at the source's sample rate, so that the server's fixed pools see
// a real-time stream. Stopping the source or destroying the controller ends a wait at once.
//
// Locks: the device lock may be held while the observer lock is taken, never the reverse; the
// state lock is released before the observer lock is taken. Observers and IQ listeners run with
// the controller's locks held and must not register or unregister from inside their calls.
class DeviceController : public ICoreRadioSourceIqListener,
                         public ICoreRadioSourceGainCorrectionListener,
                         public ICoreRadioSourceOverloadListener,
                         public ICoreRadioSourceGainListener,
                         public ICoreRadioSourceDisconnectedListener,
                         public IRadioDeviceIqProvider {
public:
    // Registers on the source's IQ, gain-correction, overload, gain and disconnected lists. The
    // clock paces a blocking source; null uses the system's steady clock.
    explicit DeviceController(ICoreRadioSource& source,
                              std::shared_ptr<DeviceControllerClock> clock = nullptr);
    // Unregisters from the same lists in the same order.
    ~DeviceController() override;

    DeviceController(const DeviceController&) = delete;
    DeviceController& operator=(const DeviceController&) = delete;

    void OnIqReady(complex_t* samples, uint32_t count) override;
    void OnGainCorrectionReady(float db) override;
    void OnOverloadReady(bool overload) override;
    void OnGainReady(float gain, uint32_t value) override;
    void OnDisconnectedReady(uint32_t reason) override;

    void AddIqListener(IRadioDeviceIqListener* listener);
    void RemoveIqListener(IRadioDeviceIqListener* listener);
    void AddObserver(IDeviceControllerObserver* observer);
    void RemoveObserver(IDeviceControllerObserver* observer);

    // The first user starts the source; the user that brings the count to 0 stops it.
    void AcquireSource();
    void ReleaseSource();
    int32_t GetUseCount();
    bool IsStreaming();

    float GetGainCorrection();
    bool GetOverload();
    float GetGain();
    uint32_t GetGainValue();
    bool GetHdrEnable();

    // Any reading call into the source, made under the device lock.
    template <typename Query>
    auto QuerySource(Query query) {
        std::lock_guard<std::mutex> lock(_deviceMutex);
        return query(_source);
    }

    // Stops a streaming source around the change. The observers hear DeviceParametersChanged,
    // then DeviceSampleRateChanged with the rate the source reports afterwards (a refused rate
    // leaves the old one). Returns the source's result.
    bool SetSampleRate(double rate, uint16_t deviceId, void* originator);
    bool SetCenterFrequency(uint64_t hz, uint16_t deviceId, void* originator);
    bool SetPpmCorrection(double ppm, uint16_t deviceId, void* originator);
    bool SetBiasTEnable(bool enable, uint16_t deviceId, void* originator);
    bool SetAntenna(uint32_t antenna, uint16_t deviceId, void* originator);
    bool SetRfNotchEnable(bool enable, uint16_t deviceId, void* originator);
    bool SetDabNotchEnable(bool enable, uint16_t deviceId, void* originator);
    bool SetHdrEnable(bool enable, uint16_t deviceId, void* originator);
    bool SetIfGainReduction(uint32_t db, uint16_t deviceId, void* originator);
    bool SetSetPoint(int32_t dbfs, uint16_t deviceId, void* originator);
    bool SetIfAgcAttack(uint32_t ms, uint16_t deviceId, void* originator);
    bool SetIfAgcDecay(uint32_t ms, uint16_t deviceId, void* originator);
    bool SetIfAgcDecayDelay(uint32_t ms, uint16_t deviceId, void* originator);
    bool SetIfAgcDecayThreshold(uint32_t db, uint16_t deviceId, void* originator);
    bool SetLnaState(uint32_t state, uint16_t deviceId, void* originator);
    bool SetAgcEnable(bool enable, uint16_t deviceId, void* originator);
    bool SetRefClkOutputEnable(bool enable, uint16_t deviceId, void* originator);

    void NotifyDeviceChange(uint16_t deviceId, void* originator);

private:
    // Under the device lock: the source's setter, then the observers.
    template <typename Setter>
    bool ApplySetting(Setter setter, uint16_t deviceId, void* originator) {
        std::lock_guard<std::mutex> lock(_deviceMutex);
        const bool result = setter(_source);
        NotifyDeviceChange(deviceId, originator);
        return result;
    }

    template <typename Call>
    void NotifyObservers(Call call) {
        std::lock_guard<std::mutex> lock(_observerMutex);
        for (IDeviceControllerObserver* observer : _observers) {
            call(*observer);
        }
    }

    // Under the device lock.
    void StartSourceLocked();
    void StopSourceLocked();
    // Holds back one block of a blocking source until its time; false when the wait was ended by
    // a stop (the block is then dropped).
    bool PaceBlock(uint32_t count);

    std::mutex _iqListenerMutex;
    std::list<IRadioDeviceIqListener*> _iqListeners;
    std::mutex _observerMutex;
    std::list<IDeviceControllerObserver*> _observers;
    ICoreRadioSource& _source;
    std::mutex _deviceMutex;
    int32_t _useCount = 0;
    bool _streaming = false;

    std::mutex _stateMutex;
    bool _overload = false;
    float _gainCorrection = 0.0f;
    bool _hdrEnabled = false;
    float _gain = 0.0f;
    uint32_t _gainValue = 0;

    // Pacing of a blocking source. The origin and sample count restart with every start.
    std::shared_ptr<DeviceControllerClock> _clock;
    std::mutex _pacingMutex;
    std::condition_variable _pacingCondition;
    bool _pacingEnabled = false;
    bool _pacingInterrupted = true;
    bool _destroying = false;
    double _pacingRate = 0.0;
    bool _pacingOriginSet = false;
    DeviceControllerClock::Duration _pacingOrigin{};
    uint64_t _pacedSamples = 0;
};
