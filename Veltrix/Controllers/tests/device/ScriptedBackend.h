/*
 * Stands in for the radio engine in controller tests, so a test can steer the device's answers by
 * editing one struct between calls. The setters for centre frequency and sample rate write into
 * that struct and the getters read it at the moment of the call, so a change takes effect at once,
 * even on a started device. The overrides that change state also call the recording base class,
 * which lets a test look the calls up afterwards; the one-line getters skip it. Numeric device and
 * receiver ids select nothing here: all devices and receivers share one state.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Veltrix/Controllers/tests/device/RecordingCoreRadioBackend.h"

namespace device_test {

// A backend with one scripted hardware front end: its limits follow the centre frequency and
// the sample rate as a real tuner's would, and it can refuse what a test wants refused.
class ScriptedBackend : public RecordingCoreRadioBackend {
public:
    // The defaults describe a willing device: opening, starting and tuning succeed. A centre of
    // 100 MHz with a rate of 2 MHz gives a band from 99 to 101 MHz, which the tuning limits
    // expected by the tests are worked out from.
    struct Script {
        bool exclusive = true;
        double maxSampleRate = 10'000'000;
        uint64_t maxCentre = 2'000'000'000;
        double sampleRate = 2'000'000;
        uint64_t centre = 100'000'000;
        double maxDemodBandwidth = 250'000;
        std::vector<std::string> antennas{"Antenna A", "Antenna B", "Antenna C"};
        // Functions rather than plain numbers, so that a test can make a limit change with the
        // centre or the rate; the defaults ignore their argument. They must not be left empty,
        // since calling an empty std::function throws.
        std::function<uint8_t(uint64_t)> antennaMax = [](uint64_t) { return uint8_t{2}; };
        std::function<uint32_t(uint64_t)> lnaStateMax = [](uint64_t) { return 9u; };
        std::function<int32_t(double)> setPointMin = [](double) { return -40; };
        int32_t setPointMax = -10;
        bool supportsDiversity = false;
        bool supportsMultipleVrx = false;
        OpenResult openResult = OpenResult::NoFailure;
        // How many StartDevice calls succeed; the rest are refused.
        int startsAllowed = 1'000'000;
        bool acceptNotches = true;
        // The front end keeps its centre whatever is asked (a remote server refusing it).
        bool keepCentre = false;
    };

    Script script;
    std::vector<Device> devices;
    std::map<std::string, std::string> deviceStates;
    std::string applicationState = "null";
    // Borrowed: the listener last handed over, so that a test can raise a parameter change itself.
    // Nothing here resets it, so it may be used only while that listener lives.
    veltrix::IDeviceParamsChangedListener* paramsListener = nullptr;

    Callback CreateDeviceParamsChangedCallback(veltrix::IDeviceParamsChangedListener* listener) override {
        paramsListener = listener;
        return RecordingCoreRadioBackend::CreateDeviceParamsChangedCallback(listener);
    }
    // Runs on the refresh's background task before the list is read: a test holds the refresh there.
    std::function<void()> beforeDeviceList;

    std::vector<Device> GetDeviceList() override {
        // The base is called for its record only; its result is dropped. The hook runs before the
        // copy of the list is made, so devices it adds or removes still show in this refresh.
        RecordingCoreRadioBackend::GetDeviceList();
        if (beforeDeviceList) {
            beforeDeviceList();
        }
        return devices;
    }
    OpenResult OpenDevice(const std::string& type, DeviceType deviceType, const std::string& id,
                          uint32_t breadcrum, uint64_t& outDeviceId) override {
        RecordingCoreRadioBackend::OpenDevice(type, deviceType, id, breadcrum, outDeviceId);
        // The id is written only on success; on a failure the caller's variable keeps whatever the
        // base call left in it. Two successful opens both get id 1.
        if (script.openResult == OpenResult::NoFailure) {
            outDeviceId = 1;
        }
        return script.openResult;
    }
    bool StartDevice(uint64_t deviceId) override {
        RecordingCoreRadioBackend::StartDevice(deviceId);
        // The count is compared before it drops. With 1 allowed, the first call sees 1 and
        // succeeds, the second sees 0 and is refused. Refused calls lower it further, so a test
        // that wants more starts sets a new value.
        return script.startsAllowed-- > 0;
    }
    bool AddReceiver(uint64_t deviceId, uint64_t& outReceiverId) override {
        RecordingCoreRadioBackend::AddReceiver(deviceId, outReceiverId);
        // Written after the base call so that this value stands. It is the same for each receiver,
        // and not 0, which is the handle a closed receiver reports.
        outReceiverId = 7;
        return true;
    }
    std::string GetDeviceStateConfig(const std::string& id) override {
        RecordingCoreRadioBackend::GetDeviceStateConfig(id);
        auto it = deviceStates.find(id);
        // An id that was never saved gives the text "null", not an empty string, matching the
        // initial application state.
        return it == deviceStates.end() ? "null" : it->second;
    }
    void SetDeviceStateConfig(const std::string& id, const std::string& config) override {
        RecordingCoreRadioBackend::SetDeviceStateConfig(id, config);
        deviceStates[id] = config;
    }
    std::string GetApplicationStateConfig() override {
        RecordingCoreRadioBackend::GetApplicationStateConfig();
        return applicationState;
    }
    void SetApplicationStateConfig(const std::string& config) override {
        RecordingCoreRadioBackend::SetApplicationStateConfig(config);
        applicationState = config;
    }

    bool SetDeviceCenterFrequency(uint64_t deviceId, uint64_t frequency) override {
        RecordingCoreRadioBackend::SetDeviceCenterFrequency(deviceId, frequency);
        // A refusal is still recorded by the base, but leaves the centre alone. An accepted
        // frequency is stored unchecked, even above maxCentre, so keeping within the limit is up
        // to the caller.
        if (script.keepCentre) {
            return false;
        }
        script.centre = frequency;
        return true;
    }
    bool SetDeviceSampleRate(uint64_t deviceId, double rate) override {
        RecordingCoreRadioBackend::SetDeviceSampleRate(deviceId, rate);
        script.sampleRate = rate;
        return true;
    }
    void SetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId, Demodulator demodulator) override {
        RecordingCoreRadioBackend::SetReceiverDemodulator(deviceId, receiverId, demodulator);
        // One value for all receivers: the getter returns what was set last, whichever receiver it
        // was set for.
        demodulator_ = demodulator;
    }
    Demodulator GetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId) override {
        RecordingCoreRadioBackend::GetReceiverDemodulator(deviceId, receiverId);
        return demodulator_;
    }
    bool AddReceiverNotch(uint64_t deviceId, uint64_t receiverId, uint32_t& notchId, uint32_t bandwidth,
                          int32_t offset) override {
        RecordingCoreRadioBackend::AddReceiverNotch(deviceId, receiverId, notchId, bandwidth, offset);
        // A refused notch uses up an id too: if the first request is refused, it took 1 and the
        // next one gets 2. Callers must go by the return value, not by the id.
        notchId = ++lastNotch_;
        return script.acceptNotches;
    }
    bool SetReceiverNotchOffset(uint64_t deviceId, uint64_t receiverId, uint32_t notchId,
                                int32_t offset) override {
        RecordingCoreRadioBackend::SetReceiverNotchOffset(deviceId, receiverId, notchId, offset);
        return script.acceptNotches;
    }

    double GetDeviceMaxSampleRate(uint64_t) override { return script.maxSampleRate; }
    uint64_t GetDeviceMaxCenterFrequency(uint64_t) override { return script.maxCentre; }
    double GetReceiverMaxDemodBandwidth(uint64_t, uint64_t) override { return script.maxDemodBandwidth; }
    double GetDeviceSampleRate(uint64_t) override { return script.sampleRate; }
    uint64_t GetDeviceCenterFrequency(uint64_t) override { return script.centre; }
    bool GetDeviceHaveExclusiveControl(uint64_t) override { return script.exclusive; }
    bool GetDeviceSupportsDiversity(uint64_t) override { return script.supportsDiversity; }
    bool GetDeviceSupportsMultipleVrx(uint64_t) override { return script.supportsMultipleVrx; }
    // The limit is worked out for the centre passed in, not for script.centre, so a caller can ask
    // about a frequency before tuning to it.
    uint8_t GetDeviceAntennaMax(uint64_t, uint64_t centre) override { return script.antennaMax(centre); }
    uint32_t GetDeviceLnaStateMax(uint64_t, uint64_t centre) override { return script.lnaStateMax(centre); }
    int32_t GetDeviceSetPointMin(uint64_t, double rate) override { return script.setPointMin(rate); }
    int32_t GetDeviceSetPointMax(uint64_t) override { return script.setPointMax; }
    std::vector<std::string> GetDeviceAntennaList(uint64_t) override { return script.antennas; }
    // The gain, AGC and display values from here on are constants outside the script, so they read
    // the same whatever has been set before.
    uint32_t GetDeviceIfGainReduction(uint64_t) override { return 40; }
    uint32_t GetDeviceIfAgcAttack(uint64_t) override { return 500; }
    uint32_t GetDeviceIfAgcDecay(uint64_t) override { return 500; }
    uint32_t GetDeviceIfAgcDecayDelay(uint64_t) override { return 200; }
    uint32_t GetDeviceIfAgcDecayThreshold(uint64_t) override { return 5; }
    int32_t GetDeviceSetPoint(uint64_t) override { return -30; }
    uint32_t GetDeviceDisplayFftRateMin(uint64_t) override { return 1; }
    uint32_t GetDeviceDisplayFftRateMax(uint64_t) override { return 60; }
    uint32_t GetDeviceDisplayFftDefault(uint64_t) override { return 25; }

private:
    Demodulator demodulator_ = Demodulator::WFM;
    // Raised before use, so the first notch gets id 1.
    uint32_t lastNotch_ = 0;
};

}  // namespace device_test
