#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "interfaces/ICoreRadioSourceDisconnectedListener.h"
#include "interfaces/ICoreRadioSourceNetworkStatisticsListener.h"
#include "interfaces/ICoreRadioSourceParamsChangeListener.h"
#include "interfaces/ICoreRadioSourceRemoteInformationListener.h"

// What the compact audio and the channel-IQ network devices share: the server, not this side,
// holds the front end and the main display, so device settings, device getters and display
// settings are forwarded to the source; receiver ids are handed out per device, lowest free first.
class CoreRadioNetworkDeviceBase : public ICoreRadioDevice,
                                   public ICoreRadioReceiverAudioSink,
                                   public ICoreRadioSourceRemoteInformationListener,
                                   public ICoreRadioSourceNetworkStatisticsListener,
                                   public ICoreRadioSourceDisconnectedListener {
public:
    static constexpr double kAudioSampleRate = 48000.0;
    // Ids are searched up to here; this one itself is never handed out.
    static constexpr receiverid_t kNoFreeId = 0xffff;
    // 16-bit samples were scaled by 32767.5 on the server; this is the nearest float to its inverse.
    static constexpr float kSampleScale = 1.0f / 32767.5f;

    CoreRadioNetworkDeviceBase(ICoreRadioSource& source, uint32_t bufferLengthMs)
        : ICoreRadioDevice(source, bufferLengthMs) {}

    uint64_t GetDeviceCenterFrequency() override { return _source.GetDeviceCenterFrequency(); }
    double GetDeviceSampleRate() override { return _source.GetDeviceSampleRate(); }
    bool Close() override { return _source.Close(); }

    void SetMainDisplayFftSize(uint32_t size) override;
    void SetMainDisplayFftPerSecond(uint32_t rate) override { _source.SetRemoteDisplayFftRate(rate); }
    void SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType) override {}
    void SetMainDisplayTopLevel(uint64_t client, int db) override;
    void SetMainDisplayBottomLevel(uint64_t client, int db) override;
    void SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) override;
    void SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) override;
    void SetMainDisplayOffset(uint64_t client, int64_t hz) override;
    double SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz, double bandwidthHz) override;
    void SetMainDisplayPrescaleDisable(uint64_t client) override;
    void SetWidebandNoiseBlankEnable(bool) override {}
    void SetWidebandNoiseBlankThreshold(uint32_t) override {}

    bool SetDeviceCenterFrequency(uint64_t hz) override { return _source.SetCenterFrequency(hz); }
    bool SetDeviceSampleRate(double rate) override { return _source.SetSampleRate(rate); }
    bool SetDeviceAntennaInput(uint32_t antenna) override { return _source.SetAntenna(antenna); }
    bool SetDeviceLnaState(uint32_t state) override { return _source.SetLnaState(state); }
    bool SetDeviceSetPoint(int dbfs) override { return _source.SetSetPoint(dbfs); }
    bool SetDeviceIfAgcAttack(uint32_t value) override { return _source.SetIfAgcAttack(value); }
    bool SetDeviceIfAgcDecay(uint32_t value) override { return _source.SetIfAgcDecay(value); }
    bool SetDeviceIfAgcDecayDelay(uint32_t value) override { return _source.SetIfAgcDecayDelay(value); }
    bool SetDeviceIfAgcDecayThreshold(uint32_t value) override {
        return _source.SetIfAgcDecayThreshold(value);
    }
    bool SetDeviceIfGainReduction(uint32_t db) override { return _source.SetIfGainReduction(db); }
    bool SetDeviceAgcEnable(bool enable) override { return _source.SetAgcEnable(enable); }
    bool SetDeviceDabNotch(bool enable) override { return _source.SetDabNotchEnable(enable); }
    bool SetDeviceRfNotch(bool enable) override { return _source.SetRfNotchEnable(enable); }
    bool SetDeviceLowIfEnable(bool enable) override { return _source.SetLowIfEnable(enable); }
    bool SetDeviceBiasTEnable(bool enable) override { return _source.SetBiasTEnable(enable); }
    bool SetDeviceRefClkOutput(bool enable) override { return _source.SetRefClkOutputEnable(enable); }
    bool SetDeviceHdrEnable(bool enable) override { return _source.SetHdrEnable(enable); }
    bool SetDeviceDiversityEnable(bool) override { return false; }
    bool SetDeviceDiversityAmplitude(float) override { return false; }
    bool SetDeviceDiversityPhase(float) override { return false; }
    bool SetDeviceDiversityAutoEnable(bool) override { return false; }
    bool SetDeviceDiversityAutoBandwidth(uint32_t) override { return false; }
    bool SetDeviceDiversityAutoVfoFrequency(int64_t) override { return false; }
    bool SetDeviceRepeatEnable(bool) override { return false; }
    bool SetDeviceSeek(uint32_t) override { return false; }
    bool SetDevicePpmCorrection(double) override { return false; }

    double GetDevicePpmCorrection() override { return _source.GetDevicePpmCorrection(); }
    uint32_t GetDeviceAntennaInput() override { return _source.GetAntenna(); }
    uint32_t GetDeviceAntennaMax(uint64_t frequency) override { return _source.GetAntennaMax(frequency); }
    uint32_t GetDeviceLnaState() override { return _source.GetLnaState(); }
    uint32_t GetDeviceLnaStateMax(uint64_t frequency) override { return _source.GetLnaStateMax(frequency); }
    int GetDeviceSetPoint() override { return _source.GetSetPoint(); }
    int GetDeviceSetPointMin(double sampleRate) override { return _source.GetSetPointMin(sampleRate); }
    int GetDeviceSetPointMax() override { return _source.GetSetPointMax(); }
    uint32_t GetDeviceIfAgcAttack() override { return _source.GetIfAgcAttack(); }
    uint32_t GetDeviceIfAgcDecay() override { return _source.GetIfAgcDecay(); }
    uint32_t GetDeviceIfAgcDecayDelay() override { return _source.GetIfAgcDecayDelay(); }
    uint32_t GetDeviceIfAgcDecayThreshold() override { return _source.GetIfAgcDecayThreshold(); }
    uint32_t GetDeviceIfGainReduction() override { return _source.GetIfGainReduction(); }
    bool GetDeviceAgcEnable() override { return _source.GetAgcEnable(); }
    bool GetDeviceRfNotchEnabled() override { return _source.GetRfNotchEnable(); }
    bool GetDeviceDabNotchEnabled() override { return _source.GetDabNotchEnable(); }
    bool GetDeviceLowIfEnabled() override { return _source.GetLowIfEnable(); }
    bool GetDeviceBiasTEnabled() override { return _source.GetBiasTEnable(); }
    bool GetDeviceHdrModeEnabled() override { return _source.GetHdrEnable(); }
    bool GetDeviceRefClkOutputEnabled() override { return _source.GetRefClkOutputEnable(); }
    bool GetDeviceRepeatEnabled() override { return false; }

    bool GetCanSetCenterFrequency() override { return _source.GetCanSetCenterFrequency(); }
    bool GetCanSetSampleRate() override { return true; }
    bool GetSupportsZeroIfMode() override { return _source.GetSupportsZeroIfMode(); }
    bool GetCanSetDisplayFftSize() override { return false; }
    bool GetCanSetDisplayFftRate() override { return false; }
    bool GetSupportsMultipleVrx() override { return _multipleReceivers; }
    bool GetSupportsHdr() override { return _source.GetSupportsHdr(); }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsFullIQ() override { return false; }
    bool GetSupportsRemoteInformation() override { return true; }
    bool GetSupportsNetworkStatistics() override { return true; }
    double GetDeviceMaxSampleRate() override { return _source.GetDeviceMaxSampleRate(); }
    uint64_t GetDeviceMaxCenterFrequency() override { return _source.GetDeviceMaxCenterFrequency(); }
    bool GetHaveExclusiveControl() override { return _source.GetHaveExclusiveControl(); }
    bool GetHasMultipleAntennas() override { return _source.GetHasMultipleAntennas(); }
    bool GetHasBiasT() override { return _source.GetHasBiasT(); }
    bool GetHasRfNotch() override { return _source.GetHasRfNotch(); }
    bool GetHasDabNotch() override { return _source.GetHasDabNotch(); }
    bool GetHasRefClkOutput() override { return _source.GetHasRefClkOutput(); }
    std::list<std::string> GetAvailableAntennas() override { return _source.GetAvailableAntennas(); }
    bool GetSupportsPpmCorrection() override { return _source.GetSupportsPpmCorrection(); }
    bool GetSupportsWidebandNoiseBlanker() override { return false; }
    bool SupportsStreamSeeking() override { return false; }
    uint32_t GetDisplayFftRateMin() override { return 1; }
    uint32_t GetDisplayFftRateMax() override { return 20; }
    uint32_t GetDisplayFftRateDefault() override { return _source.GetRemoteDisplayFftRate(); }
    bool GetSupportsAuxDisplayFft() override { return false; }
    bool GetSupportsAudioFft() override { return true; }
    bool GetSupportsMpxFft() override { return false; }

    // Decoded receiver audio and the server's session reports go straight to the callbacks.
    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override;
    void OnRemoteInformationReady(const CoreRadioSourceRemoteInformation& information) override;
    void OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) override;
    void OnDisconnectedReady(uint32_t reason) override;

protected:
    // The source's result mapped as for every IQ device; a server that does not grant `permission`
    // is closed again and gives `refusal`.
    uint32_t OpenWithPermission(const std::string& id, uint32_t option,
                                bool CoreRadioSourceRemoteOptions::*permission, uint32_t refusal);
    // Passes kinds 1 to `highest` (10 is never raised) to the params-changed callback.
    void PassParamsChanged(ICoreRadioSourceParamsChangeListener::ParamsChangedType type, uint32_t highest);
    // 0 when every id is taken.
    receiverid_t TakeReceiverId();
    void ReleaseReceiverId(receiverid_t receiverId);
    void ReleaseAllReceiverIds();

    std::atomic<uint32_t> _displayWidth{0};
    bool _multipleReceivers = false;

private:
    std::mutex _idMutex;
    std::set<receiverid_t> _ids;
};

// The receiver table both network devices keep: receivers by id under one mutex, and what every
// device does with it the same way. `Receiver` is the device's own receiver class.
template <typename Receiver>
class CoreRadioNetworkReceiverDevice : public CoreRadioNetworkDeviceBase {
public:
    using CoreRadioNetworkDeviceBase::CoreRadioNetworkDeviceBase;

    void StartReceiver(receiverid_t receiverId) override {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        if (Receiver* receiver = Find(receiverId)) {
            receiver->Start();
            _source.StartRemoteReceiver(static_cast<uint32_t>(receiverId));
        }
    }

    void StopReceiver(receiverid_t receiverId) override {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        if (Receiver* receiver = Find(receiverId)) {
            receiver->Stop();
            _source.StopRemoteReceiver(static_cast<uint32_t>(receiverId));
        }
    }

    ICoreRadioReceiver* GetReceiver(receiverid_t receiverId) override {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        return Find(receiverId);
    }

    void StartAllReceivers() {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (auto& [id, receiver] : _receivers) {
            receiver->Start();
            _source.StartRemoteReceiver(static_cast<uint32_t>(id));
        }
    }

    void StopAllReceivers() {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (auto& [id, receiver] : _receivers) {
            receiver->Stop();
            _source.StopRemoteReceiver(static_cast<uint32_t>(id));
        }
    }

    // Events from the server for receivers this device does not have.
    uint64_t GetUnknownReceiverEvents() const { return _unknownReceiverEvents; }

protected:
    // The receiver under the id; the receiver mutex must be held.
    Receiver* Find(uint64_t receiverId) {
        const auto it = _receivers.find(static_cast<receiverid_t>(receiverId));
        return it == _receivers.end() ? nullptr : it->second;
    }

    // Runs `apply` on the registered receiver under the receiver mutex; false for an unknown id.
    template <typename Apply>
    bool WithReceiver(uint64_t receiverId, Apply&& apply) {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        Receiver* receiver = Find(receiverId);
        if (receiver == nullptr) {
            return false;
        }
        apply(*receiver);
        return true;
    }

    // As WithReceiver for data the server sent: one for an id this device does not have is counted.
    template <typename Event>
    void WithReceiverEvent(uint64_t receiverId, Event&& event) {
        if (!WithReceiver(receiverId, std::forward<Event>(event))) {
            ++_unknownReceiverEvents;
        }
    }

    // Runs `apply` on every receiver under the receiver mutex.
    template <typename Apply>
    void ForEachReceiver(Apply&& apply) {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        for (auto& entry : _receivers) {
            apply(*entry.second);
        }
    }

    // One of the audio-input callbacks for the receiver's input; false for an unknown id or a
    // callback nobody set.
    template <typename Function, typename... Args>
    bool CallAudioFunction(receiverid_t receiverId, const Function& function, Args... args) {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        Receiver* receiver = Find(receiverId);
        return receiver != nullptr && function && function(receiver->GetAudioInputId(), args...);
    }

    // Takes the receiver out of the table and gives back its id; nullptr for an unknown id.
    Receiver* TakeReceiver(receiverid_t receiverId) {
        std::lock_guard<std::mutex> lock(_receiversMutex);
        const auto it = _receivers.find(receiverId);
        if (it == _receivers.end()) {
            return nullptr;
        }
        Receiver* receiver = it->second;
        _receivers.erase(it);
        ReleaseReceiverId(receiverId);
        return receiver;
    }

    // For a receiver out of the table: stopped before its input goes, so no block is written to
    // an input that is gone.
    void DeleteReceiver(Receiver* receiver) {
        receiver->Stop();
        if (_removeAudioInput) {
            _removeAudioInput(receiver->GetAudioInputId());
        }
        delete receiver;
    }

    // Takes every receiver out of the table, deletes each and gives back every receiver id. For
    // destructors, after the listeners are unregistered: no source thread can reach a receiver
    // any more.
    void DeleteAllReceivers() {
        std::map<receiverid_t, Receiver*> taken;
        {
            std::lock_guard<std::mutex> lock(_receiversMutex);
            taken.swap(_receivers);
        }
        for (auto& [id, receiver] : taken) {
            DeleteReceiver(receiver);
        }
        ReleaseAllReceiverIds();
    }

    std::mutex _receiversMutex;
    std::map<receiverid_t, Receiver*> _receivers;
    std::atomic<uint64_t> _unknownReceiverEvents{0};
};
