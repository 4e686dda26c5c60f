#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioSourceParamsChangeListener.h"

// What the compact audio and the channel-IQ network devices share: the server, not this side,
// holds the front end and the main display, so device settings, device getters and display
// settings are forwarded to the source; receiver ids are handed out per device, lowest free first.
class CoreRadioNetworkDeviceBase : public ICoreRadioDevice {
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

protected:
    // The source's result mapped as for every IQ device; a server that does not grant `permission`
    // is closed again and gives `refusal`.
    uint32_t OpenWithPermission(const std::string& id, uint32_t option,
                                bool CoreRadioSourceRemoteOptions::*permission, uint32_t refusal);
    // Passes kinds 1 to `highest` (10 is never raised) to the params-changed callback.
    void PassParamsChanged(ICoreRadioSourceParamsChangeListener::ParamsChangedType type, uint32_t highest);
    // Takes every receiver out of `receivers` under `mutex`, then stops it, removes its audio
    // input and deletes it, and gives back every receiver id. For destructors, after the
    // listeners are unregistered: no source thread can reach a receiver any more.
    template <typename Receiver>
    void DeleteAllReceivers(std::map<receiverid_t, Receiver*>& receivers, std::mutex& mutex) {
        std::map<receiverid_t, Receiver*> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(receivers);
        }
        for (auto& [id, receiver] : taken) {
            receiver->Stop();
            if (_removeAudioInput) {
                _removeAudioInput(receiver->GetAudioInputId());
            }
            delete receiver;
        }
        ReleaseAllReceiverIds();
    }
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
