/*
 * Stands in for the radio backend in device tests by turning calls into lines of text. An override
 * passes its name and arguments to one formatter, which renders each argument, joins them and
 * appends the result to a list shared by the whole object and guarded by a mutex. Tests then read
 * that list as a copied snapshot, whole or filtered by prefix, and can empty it between phases.
 * Nothing passed to a setter feeds a later getter, so a test that needs such behaviour has to
 * derive from the class and supply it.
 */
#pragma once

// Generated once from the backend interface: every operation is recorded as "Name(arg, ...)" and
// answers the empty value. The scripted device overrides what it needs.

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Veltrix.Shared/ICoreRadioBackend.h"

namespace device_test {

using namespace veltrix;

// Serves as a base for scripted backends. A derived override replaces the recording as well as the
// answer, so it must call Record or the base method if the call is still to appear in the log. The
// mutex member makes the object neither copyable nor movable, so tests share it by reference or
// pointer.
class RecordingCoreRadioBackend : public ICoreRadioBackend {
public:
    // Returns a copy, built while the lock is still held, so the caller can walk through it while
    // other threads go on recording. The copy doesn't grow: calls made afterwards appear only in a
    // new call to Calls.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Drops the entries stored so far and nothing else. Reading with Calls and then clearing takes
    // the lock twice, so an entry recorded between the two is removed without having been seen. A
    // call that is still formatting its text on another thread can also add its entry just after
    // the clear.
    void ClearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Recorded calls whose text starts with the prefix ("SetDeviceCenterFrequency(").
    std::vector<std::string> CallsTo(const std::string& prefix) const {
        std::vector<std::string> found;
        // The loop runs over the snapshot from Calls, which lives until the loop ends. CallsTo
        // takes no lock of its own and must not: Calls locks the same non-recursive mutex, so
        // holding it here would make the thread lock it twice.
        for (const auto& call : Calls()) {
            // With a start position of 0, rfind can match only at index 0, which makes this a
            // starts-with test that doesn't scan the rest of the text. Include the opening
            // parenthesis in the prefix to pin down one method: "OpenDevice" also finds
            // OpenDeviceAsync entries, while "OpenDevice(" does not.
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

    // The window pointer appears as an underscore, giving "RegisterMainWindow(_)" for a null
    // pointer as well as a real one. Addresses differ from run to run, so leaving them out keeps
    // the text comparable with a fixed string.
    void RegisterMainWindow(void* mainWindow) override { Record("RegisterMainWindow", mainWindow); }
    // Answers a null pointer even after RegisterMainWindow, because the registered window isn't
    // kept.
    void* GetMainWindow() override {
        Record("GetMainWindow");
        return {};
    }
    // The listener is used only for the log entry and is neither stored nor called, here and in
    // the other Create methods. This class therefore puts no demand on the listener's lifetime and
    // delivers no events to it. A test that wants events has to override the Create method and
    // keep the listener itself.
    Callback CreateMainDisplayFftCallback(IMainDisplayFftListener* listener) override {
        Record("CreateMainDisplayFftCallback", listener);
        return {};
    }
    Callback CreateAuxDisplayFftCallback(IAuxDisplayFftListener* listener) override {
        Record("CreateAuxDisplayFftCallback", listener);
        return {};
    }
    Callback CreateAudioDisplayFftCallback(IReceiverAudioFftListener* listener) override {
        Record("CreateAudioDisplayFftCallback", listener);
        return {};
    }
    Callback CreateDeviceParamsChangedCallback(IDeviceParamsChangedListener* listener) override {
        Record("CreateDeviceParamsChangedCallback", listener);
        return {};
    }
    Callback CreateDeviceIqCallback(IDeviceIqListener* listener) override {
        Record("CreateDeviceIqCallback", listener);
        return {};
    }
    Callback CreateDeviceRemoteInformationCallback(IDeviceRemoteInformationListener* listener) override {
        Record("CreateDeviceRemoteInformationCallback", listener);
        return {};
    }
    Callback CreateDeviceNetworkStatisticsCallback(IDeviceNetworkStatisticsListener* listener) override {
        Record("CreateDeviceNetworkStatisticsCallback", listener);
        return {};
    }
    Callback CreateDeviceDisconnectedCallback(IDeviceDisconnectedListener* listener) override {
        Record("CreateDeviceDisconnectedCallback", listener);
        return {};
    }
    Callback CreatePowerMeasurementCallback(IPowerMeasurementListener* listener) override {
        Record("CreatePowerMeasurementCallback", listener);
        return {};
    }
    Callback CreateOverloadStatusCallback(IOverloadListener* listener) override {
        Record("CreateOverloadStatusCallback", listener);
        return {};
    }
    Callback CreateDeviceGainChangedCallback(IGainListener* listener) override {
        Record("CreateDeviceGainChangedCallback", listener);
        return {};
    }
    Callback CreateDeviceHdrStatusCallback(IHdrModeListener* listener) override {
        Record("CreateDeviceHdrStatusCallback", listener);
        return {};
    }
    Callback CreateWfmStereoStatusCallback(IWfmStereoListener* listener) override {
        Record("CreateWfmStereoStatusCallback", listener);
        return {};
    }
    Callback CreateReceiverAudioCallback(IReceiverAudioListener* listener) override {
        Record("CreateReceiverAudioCallback", listener);
        return {};
    }
    Callback CreatePlaybackStatusCallback(IPlaybackStatsListener* listener) override {
        Record("CreatePlaybackStatusCallback", listener);
        return {};
    }
    Callback CreateMpxFftCallback(IReceiverMpxFftListener* listener) override {
        Record("CreateMpxFftCallback", listener);
        return {};
    }
    Callback CreateRdsUpdateCallback(IReceiverRdsUpdateListener* listener) override {
        Record("CreateRdsUpdateCallback", listener);
        return {};
    }
    Callback CreateRdsConstellationCallback(IReceiverRdsConstellationListener* listener) override {
        Record("CreateRdsConstellationCallback", listener);
        return {};
    }
    Callback CreateReceiverSamOffsetCallback(IReceiverSamOffsetListener* listener) override {
        Record("CreateReceiverSamOffsetCallback", listener);
        return {};
    }
    // The callback is logged but not kept, so setting one here has no later effect. The entry
    // lists the device id first and the receiver id second, the order that the other
    // receiver-level methods follow too, so a prefix such as "SetMainDisplayFftCallback(1, 2, "
    // selects one receiver of one device.
    void SetMainDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                   const Callback& callback) override {
        Record("SetMainDisplayFftCallback", deviceId, receiverId, callback);
    }
    void SetAuxDisplayFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override {
        Record("SetAuxDisplayFftCallback", deviceId, receiverId, callback);
    }
    void SetAudioDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                    const Callback& callback) override {
        Record("SetAudioDisplayFftCallback", deviceId, receiverId, callback);
    }
    // This callback belongs to a device and not to a receiver, so the entry has two fields, not
    // three. A test that compares whole strings has to allow for this difference between the
    // callback setters.
    void SetDeviceParamsChangedCallback(uint64_t deviceId, const Callback& callback) override {
        Record("SetDeviceParamsChangedCallback", deviceId, callback);
    }
    void SetDeviceRemoteInformationCallback(uint64_t deviceId, const Callback& callback) override {
        Record("SetDeviceRemoteInformationCallback", deviceId, callback);
    }
    void SetDeviceNetworkStatisticsCallback(uint64_t deviceId, const Callback& callback) override {
        Record("SetDeviceNetworkStatisticsCallback", deviceId, callback);
    }
    // Search for this one with the parenthesis, "SetDeviceIqCallback(", since the bare name is
    // also the beginning of SetDeviceIqCallbackEnable.
    void SetDeviceIqCallback(uint64_t deviceId, const Callback& callback) override {
        Record("SetDeviceIqCallback", deviceId, callback);
    }
    void SetDeviceDisconnectedCallback(uint64_t deviceId, const Callback& callback) override {
        Record("SetDeviceDisconnectedCallback", deviceId, callback);
    }
    void SetPowerMeasurementCallback(uint64_t deviceId, uint64_t receiverId,
                                     const Callback& callback) override {
        Record("SetPowerMeasurementCallback", deviceId, receiverId, callback);
    }
    void SetOverloadStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                   const Callback& callback) override {
        Record("SetOverloadStatusCallback", deviceId, receiverId, callback);
    }
    void SetDeviceGainChangedCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override {
        Record("SetDeviceGainChangedCallback", deviceId, receiverId, callback);
    }
    void SetDeviceHdrStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                    const Callback& callback) override {
        Record("SetDeviceHdrStatusCallback", deviceId, receiverId, callback);
    }
    void SetReceiverWfmStereoCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override {
        Record("SetReceiverWfmStereoCallback", deviceId, receiverId, callback);
    }
    void SetReceiverAudioCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override {
        Record("SetReceiverAudioCallback", deviceId, receiverId, callback);
    }
    void SetPlaybackStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                   const Callback& callback) override {
        Record("SetPlaybackStatusCallback", deviceId, receiverId, callback);
    }
    void SetMpxFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override {
        Record("SetMpxFftCallback", deviceId, receiverId, callback);
    }
    void SetRdsUpdateCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override {
        Record("SetRdsUpdateCallback", deviceId, receiverId, callback);
    }
    void SetRdsConstellationCallback(uint64_t deviceId, uint64_t receiverId,
                                     const Callback& callback) override {
        Record("SetRdsConstellationCallback", deviceId, receiverId, callback);
    }
    void SetReceiverSamOffsetCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override {
        Record("SetReceiverSamOffsetCallback", deviceId, receiverId, callback);
    }
    // The four GetBackendSupports queries answer false, so code under test that asks first takes
    // its path for a backend without the feature. Override the query to reach the other path.
    bool GetBackendSupportsDeviceState() override {
        Record("GetBackendSupportsDeviceState");
        return {};
    }
    bool GetBackendSupportsSettingsMenu() override {
        Record("GetBackendSupportsSettingsMenu");
        return {};
    }
    bool GetBackendSupportsAuxSpectrum() override {
        Record("GetBackendSupportsAuxSpectrum");
        return {};
    }
    bool GetBackendSupportsDeviceSelection() override {
        Record("GetBackendSupportsDeviceSelection");
        return {};
    }
    // Answers an empty string for any identifier, including one for which SetDeviceStateConfig was
    // called before. Code under test therefore sees a device with no saved state unless a derived
    // class supplies some.
    std::string GetDeviceStateConfig(const std::string& deviceIdentifier) override {
        Record("GetDeviceStateConfig", deviceIdentifier);
        return {};
    }
    // Both strings go into the entry as they are, without quotes or escapes. A configuration text
    // that contains a comma or a line break keeps it, so the entry can't be split reliably at ",
    // ". Compare it with the full expected string instead.
    void SetDeviceStateConfig(const std::string& deviceIdentifier, const std::string& config) override {
        Record("SetDeviceStateConfig", deviceIdentifier, config);
    }
    std::string GetApplicationStateConfig() override {
        Record("GetApplicationStateConfig");
        return {};
    }
    void SetApplicationStateConfig(const std::string& config) override {
        Record("SetApplicationStateConfig", config);
    }
    std::string GetApplicationWindowConfig() override {
        Record("GetApplicationWindowConfig");
        return {};
    }
    void SetApplicationWindowConfig(const std::string& config) override {
        Record("SetApplicationWindowConfig", config);
    }
    std::string GetDockWindowConfig() override {
        Record("GetDockWindowConfig");
        return {};
    }
    // The version follows the configuration text, so with config "abc" and version "3" the entry
    // is "SetDockWindowConfig(abc, 3)".
    void SetDockWindowConfig(const std::string& config, const std::string& version) override {
        Record("SetDockWindowConfig", config, version);
    }
    std::string GetGlobalSettingsConfig() override {
        Record("GetGlobalSettingsConfig");
        return {};
    }
    // The returned future is default-constructed and has no shared state, so valid() is false.
    // Calling get() or wait() on it breaks their precondition. A test whose code waits for the
    // settings must override this method and return a future that holds a value.
    std::future<std::string> GetGlobalSettingsConfigAsync() override {
        Record("GetGlobalSettingsConfigAsync");
        return {};
    }
    void SetGlobalSettingsConfig(const std::string& config) override {
        Record("SetGlobalSettingsConfig", config);
    }
    std::string GetModuleSettingsConfig() override {
        Record("GetModuleSettingsConfig");
        return {};
    }
    void SetModuleSettingsConfig(const std::string& config) override {
        Record("SetModuleSettingsConfig", config);
    }
    std::string GetSettingsPath() override {
        Record("GetSettingsPath");
        return {};
    }
    // The listener isn't stored, so the configuration setters of this class notify nobody when
    // they are called.
    void SetSettingsWriteListener(ISettingsWriteListener* listener) override {
        Record("SetSettingsWriteListener", listener);
    }
    std::vector<Server> GetConfigServerList() override {
        Record("GetConfigServerList");
        return {};
    }
    // A vector is rendered as one underscore whatever it holds: no servers and five servers both
    // give "SetConfigServerList(_)". The entry proves that the call was made, not what was in the
    // list. To check the contents, override the method and keep a copy.
    void SetConfigServerList(const std::vector<Server>& configServerList) override {
        Record("SetConfigServerList", configServerList);
    }
    std::vector<std::string> GetAudioDeviceList() override {
        Record("GetAudioDeviceList");
        return {};
    }
    // Flags are written as words, so muting gives "SetAudioMasterMute(true)" and not a 1.
    void SetAudioMasterMute(bool mute) override { Record("SetAudioMasterMute", mute); }
    // The empty list means that code under test finds no device to open by enumeration.
    // RefreshDeviceList doesn't change that, since it adds nothing and reports false.
    std::vector<Device> GetDeviceList() override {
        Record("GetDeviceList");
        return {};
    }
    bool RefreshDeviceList(bool useAutoDiscovery) override {
        Record("RefreshDeviceList", useAutoDiscovery);
        return {};
    }
    // Answering false steers callers that ask away from the Async methods, which fits the
    // stateless futures those return. A derived class that answers true should also override the
    // Async methods that its test reaches.
    bool get_UseAsyncFunctions() override {
        Record("get_UseAsyncFunctions");
        return {};
    }
    // outDeviceId is an output, but here it is only read: the entry shows the value that the
    // caller's variable had on entry, and the variable keeps it. If it held 7, the text ends in ",
    // 7)" and it is still 7 afterwards. It must therefore be initialised before the call, and a
    // derived class that reports success has to assign it.
    OpenResult OpenDevice(const std::string& type, DeviceType deviceType, const std::string& id,
                          uint32_t breadcrum, uint64_t& outDeviceId) override {
        Record("OpenDevice", type, deviceType, id, breadcrum, outDeviceId);
        return {};
    }
    // There is no output id in this form, so its entry has four fields where OpenDevice has five.
    // The future has no shared state, and a test that opens a device this way needs an override
    // returning a ready one.
    std::future<OpenResult> OpenDeviceAsync(const std::string& type, DeviceType deviceType,
                                            const std::string& id, uint32_t breadcrum) override {
        Record("OpenDeviceAsync", type, deviceType, id, breadcrum);
        return {};
    }
    // False comes back for any id, whether or not OpenDevice was called with it, as no list of
    // open devices is kept. The same holds for StartDevice and StopDevice, so a test of the
    // success path must override them.
    bool CloseDevice(uint64_t deviceId) override {
        Record("CloseDevice", deviceId);
        return {};
    }
    bool StartDevice(uint64_t deviceId) override {
        Record("StartDevice", deviceId);
        return {};
    }
    bool StopDevice(uint64_t deviceId) override {
        Record("StopDevice", deviceId);
        return {};
    }
    // The entry is exactly "Start()". Filter with "Start(", since "Start" alone also matches
    // StartDevice and StartReceiver.
    bool Start() override {
        Record("Start");
        return {};
    }
    void Stop() override { Record("Stop"); }
    std::vector<std::string> GetDeviceAntennaList(uint64_t deviceId) override {
        Record("GetDeviceAntennaList", deviceId);
        return {};
    }
    void SetDeviceIqCallbackEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceIqCallbackEnable", deviceId, enable);
    }
    // The frequency is an unsigned 64-bit integer and is logged with all its digits: device 1 at
    // 100000000 gives "SetDeviceCenterFrequency(1, 100000000)". The false result tells the caller
    // that the change was not accepted, although the call is in the log.
    bool SetDeviceCenterFrequency(uint64_t deviceId, uint64_t frequency) override {
        Record("SetDeviceCenterFrequency", deviceId, frequency);
        return {};
    }
    // The correction is a double, so trailing zeros are dropped: 1.25 appears as "1.25" and 2.0 as
    // "2".
    bool SetDevicePpmCorrection(uint64_t deviceId, double correction) override {
        Record("SetDevicePpmCorrection", deviceId, correction);
        return {};
    }
    // Doubles are written with the stream's default of six significant digits, and values from a
    // million up switch to exponent form. A rate of 250000.0 is logged as "250000", 2048000.0 as
    // "2.048e+06" and 2400000.0 as "2.4e+06". Expected strings must use that form, and rates that
    // differ only beyond the sixth digit give the same text.
    bool SetDeviceSampleRate(uint64_t deviceId, double sampleRate) override {
        Record("SetDeviceSampleRate", deviceId, sampleRate);
        return {};
    }
    bool SetDeviceHdrEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceHdrEnable", deviceId, enable);
        return {};
    }
    bool SetDeviceDiversityEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceDiversityEnable", deviceId, enable);
        return {};
    }
    bool SetDeviceDiversityAmplitude(uint64_t deviceId, float amplitude) override {
        Record("SetDeviceDiversityAmplitude", deviceId, amplitude);
        return {};
    }
    // A float follows the same six-digit rule as a double, so a phase of 3.14159265 is logged as
    // "3.14159".
    bool SetDeviceDiversityPhase(uint64_t deviceId, float phase) override {
        Record("SetDeviceDiversityPhase", deviceId, phase);
        return {};
    }
    bool SetDeviceSeek(uint64_t deviceId, uint32_t timesecs) override {
        Record("SetDeviceSeek", deviceId, timesecs);
        return {};
    }
    bool SetDeviceAntennaInput(uint64_t deviceId, uint32_t input) override {
        Record("SetDeviceAntennaInput", deviceId, input);
        return {};
    }
    bool SetDeviceAgcEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceAgcEnable", deviceId, enable);
        return {};
    }
    bool SetDeviceIfGainReduction(uint64_t deviceId, uint32_t ifGr) override {
        Record("SetDeviceIfGainReduction", deviceId, ifGr);
        return {};
    }
    bool SetDeviceIfAgcAttack(uint64_t deviceId, uint32_t ifAgcAttack) override {
        Record("SetDeviceIfAgcAttack", deviceId, ifAgcAttack);
        return {};
    }
    // This name begins two others, SetDeviceIfAgcDecayDelay and SetDeviceIfAgcDecayThreshold.
    // Counting decay changes needs the prefix "SetDeviceIfAgcDecay(", or changes to the delay and
    // threshold are counted too.
    bool SetDeviceIfAgcDecay(uint64_t deviceId, uint32_t ifAgcDecay) override {
        Record("SetDeviceIfAgcDecay", deviceId, ifAgcDecay);
        return {};
    }
    bool SetDeviceIfAgcDecayDelay(uint64_t deviceId, uint32_t ifAgcDecayDelay) override {
        Record("SetDeviceIfAgcDecayDelay", deviceId, ifAgcDecayDelay);
        return {};
    }
    bool SetDeviceIfAgcDecayThreshold(uint64_t deviceId, uint32_t ifAgcDecayThreshold) override {
        Record("SetDeviceIfAgcDecayThreshold", deviceId, ifAgcDecayThreshold);
        return {};
    }
    bool SetDeviceLnaState(uint64_t deviceId, uint32_t lnaState) override {
        Record("SetDeviceLnaState", deviceId, lnaState);
        return {};
    }
    // The set point is signed, and a negative value keeps its minus sign: device 1 with -30 gives
    // "SetDeviceSetPoint(1, -30)".
    bool SetDeviceSetPoint(uint64_t deviceId, int32_t setPoint) override {
        Record("SetDeviceSetPoint", deviceId, setPoint);
        return {};
    }
    bool SetDeviceBiasTEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceBiasTEnable", deviceId, enable);
        return {};
    }
    bool SetDeviceRepeatEnable(uint64_t deviceId, bool enable) override {
        Record("SetDeviceRepeatEnable", deviceId, enable);
        return {};
    }
    bool SetDeviceRfNotch(uint64_t deviceId, bool enable) override {
        Record("SetDeviceRfNotch", deviceId, enable);
        return {};
    }
    bool SetDeviceDabNotch(uint64_t deviceId, bool enable) override {
        Record("SetDeviceDabNotch", deviceId, enable);
        return {};
    }
    bool SetDeviceRefClkOutput(uint64_t deviceId, bool enable) override {
        Record("SetDeviceRefClkOutput", deviceId, enable);
        return {};
    }
    // Answers 0.0, so code under test that divides by this rate or clamps to it is working with
    // zero. Override it with a usable rate before testing such a calculation.
    double GetDeviceMaxSampleRate(uint64_t deviceId) override {
        Record("GetDeviceMaxSampleRate", deviceId);
        return {};
    }
    uint64_t GetDeviceMaxCenterFrequency(uint64_t deviceId) override {
        Record("GetDeviceMaxCenterFrequency", deviceId);
        return {};
    }
    double GetDeviceSampleRate(uint64_t deviceId) override {
        Record("GetDeviceSampleRate", deviceId);
        return {};
    }
    double GetDevicePpmCorrection(uint64_t deviceId) override {
        Record("GetDevicePpmCorrection", deviceId);
        return {};
    }
    // Stays 0 after SetDeviceCenterFrequency, because setters leave no trace except in the log. A
    // test in which code sets a value and reads it back needs a derived class that overrides both
    // methods and shares a field between them.
    uint64_t GetDeviceCenterFrequency(uint64_t deviceId) override {
        Record("GetDeviceCenterFrequency", deviceId);
        return {};
    }
    uint32_t GetDeviceAntennaInput(uint64_t deviceId) override {
        Record("GetDeviceAntennaInput", deviceId);
        return {};
    }
    bool GetDeviceBiasTEnabled(uint64_t deviceId) override {
        Record("GetDeviceBiasTEnabled", deviceId);
        return {};
    }
    bool GetDeviceRepeatEnabled(uint64_t deviceId) override {
        Record("GetDeviceRepeatEnabled", deviceId);
        return {};
    }
    bool GetDeviceDabNotchEnabled(uint64_t deviceId) override {
        Record("GetDeviceDabNotchEnabled", deviceId);
        return {};
    }
    bool GetDeviceRfNotchEnabled(uint64_t deviceId) override {
        Record("GetDeviceRfNotchEnabled", deviceId);
        return {};
    }
    bool GetDeviceRefClkOutputEnabled(uint64_t deviceId) override {
        Record("GetDeviceRefClkOutputEnabled", deviceId);
        return {};
    }
    uint32_t GetDeviceIfGainReduction(uint64_t deviceId) override {
        Record("GetDeviceIfGainReduction", deviceId);
        return {};
    }
    uint32_t GetDeviceLnaState(uint64_t deviceId) override {
        Record("GetDeviceLnaState", deviceId);
        return {};
    }
    int32_t GetDeviceSetPoint(uint64_t deviceId) override {
        Record("GetDeviceSetPoint", deviceId);
        return {};
    }
    bool GetDeviceHdrEnable(uint64_t deviceId) override {
        Record("GetDeviceHdrEnable", deviceId);
        return {};
    }
    bool GetDeviceAgcEnable(uint64_t deviceId) override {
        Record("GetDeviceAgcEnable", deviceId);
        return {};
    }
    uint32_t GetDeviceIfAgcAttack(uint64_t deviceId) override {
        Record("GetDeviceIfAgcAttack", deviceId);
        return {};
    }
    uint32_t GetDeviceIfAgcDecay(uint64_t deviceId) override {
        Record("GetDeviceIfAgcDecay", deviceId);
        return {};
    }
    uint32_t GetDeviceIfAgcDecayDelay(uint64_t deviceId) override {
        Record("GetDeviceIfAgcDecayDelay", deviceId);
        return {};
    }
    uint32_t GetDeviceIfAgcDecayThreshold(uint64_t deviceId) override {
        Record("GetDeviceIfAgcDecayThreshold", deviceId);
        return {};
    }
    // From here to GetDeviceSupportsMpxFft the capability queries answer false, which describes a
    // device without optional features. Each query is itself an entry, so a test that compares the
    // full list from Calls must expect these reads among the setters; CallsTo avoids that.
    bool GetDeviceSupportsNetworkStatistics(uint64_t deviceId) override {
        Record("GetDeviceSupportsNetworkStatistics", deviceId);
        return {};
    }
    bool GetDeviceSupportsRemoteInformation(uint64_t deviceId) override {
        Record("GetDeviceSupportsRemoteInformation", deviceId);
        return {};
    }
    bool GetDeviceSupportsFullIq(uint64_t deviceId) override {
        Record("GetDeviceSupportsFullIq", deviceId);
        return {};
    }
    bool GetDeviceSupportsDiversity(uint64_t deviceId) override {
        Record("GetDeviceSupportsDiversity", deviceId);
        return {};
    }
    bool GetDeviceSupportsHdrMode(uint64_t deviceId) override {
        Record("GetDeviceSupportsHdrMode", deviceId);
        return {};
    }
    bool GetDeviceSupportsMultipleVrx(uint64_t deviceId) override {
        Record("GetDeviceSupportsMultipleVrx", deviceId);
        return {};
    }
    bool GetDeviceSupportsZeroIfMode(uint64_t deviceId) override {
        Record("GetDeviceSupportsZeroIfMode", deviceId);
        return {};
    }
    bool GetDeviceCanSetDisplayFftSize(uint64_t deviceId) override {
        Record("GetDeviceCanSetDisplayFftSize", deviceId);
        return {};
    }
    bool GetDeviceHasMultipleAntennas(uint64_t deviceId) override {
        Record("GetDeviceHasMultipleAntennas", deviceId);
        return {};
    }
    bool GetDeviceSupportsPpmCorrection(uint64_t deviceId) override {
        Record("GetDeviceSupportsPpmCorrection", deviceId);
        return {};
    }
    bool GetDeviceSupportsWidebandNoiseBlanker(uint64_t deviceId) override {
        Record("GetDeviceSupportsWidebandNoiseBlanker", deviceId);
        return {};
    }
    bool GetDeviceHasBiasT(uint64_t deviceId) override {
        Record("GetDeviceHasBiasT", deviceId);
        return {};
    }
    bool GetDeviceSupportsStreamSeeking(uint64_t deviceId) override {
        Record("GetDeviceSupportsStreamSeeking", deviceId);
        return {};
    }
    bool GetDeviceHasRfNotch(uint64_t deviceId) override {
        Record("GetDeviceHasRfNotch", deviceId);
        return {};
    }
    bool GetDeviceHasDabNotch(uint64_t deviceId) override {
        Record("GetDeviceHasDabNotch", deviceId);
        return {};
    }
    bool GetDeviceHasRefClkOutput(uint64_t deviceId) override {
        Record("GetDeviceHasRefClkOutput", deviceId);
        return {};
    }
    bool GetDeviceHaveExclusiveControl(uint64_t deviceId) override {
        Record("GetDeviceHaveExclusiveControl", deviceId);
        return {};
    }
    bool GetDeviceSupportsAuxDisplayFft(uint64_t deviceId) override {
        Record("GetDeviceSupportsAuxDisplayFft", deviceId);
        return {};
    }
    bool GetDeviceSupportsAudioFft(uint64_t deviceId) override {
        Record("GetDeviceSupportsAudioFft", deviceId);
        return {};
    }
    bool GetDeviceSupportsMpxFft(uint64_t deviceId) override {
        Record("GetDeviceSupportsMpxFft", deviceId);
        return {};
    }
    // The result is a zero of type uint8_t, but the two logged arguments are 64-bit integers and
    // appear as plain numbers. The frequency is part of the entry, so a test can check for which
    // frequency the limit was asked.
    uint8_t GetDeviceAntennaMax(uint64_t deviceId, uint64_t centerFrequency) override {
        Record("GetDeviceAntennaMax", deviceId, centerFrequency);
        return {};
    }
    uint32_t GetDeviceLnaStateMax(uint64_t deviceId, uint64_t centerFrequency) override {
        Record("GetDeviceLnaStateMax", deviceId, centerFrequency);
        return {};
    }
    // The minimum takes a sample rate while GetDeviceSetPointMax takes none, so the two entries
    // differ in shape. Both answer 0, which leaves a range that holds only zero, and a clamp to it
    // turns any set point into 0. The minimum and maximum display FFT rates form the same kind of
    // range.
    int32_t GetDeviceSetPointMin(uint64_t deviceId, double sampleRate) override {
        Record("GetDeviceSetPointMin", deviceId, sampleRate);
        return {};
    }
    int32_t GetDeviceSetPointMax(uint64_t deviceId) override {
        Record("GetDeviceSetPointMax", deviceId);
        return {};
    }
    uint32_t GetDeviceDisplayFftRateMin(uint64_t deviceId) override {
        Record("GetDeviceDisplayFftRateMin", deviceId);
        return {};
    }
    uint32_t GetDeviceDisplayFftRateMax(uint64_t deviceId) override {
        Record("GetDeviceDisplayFftRateMax", deviceId);
        return {};
    }
    uint32_t GetDeviceDisplayFftDefault(uint64_t deviceId) override {
        Record("GetDeviceDisplayFftDefault", deviceId);
        return {};
    }
    // Reports false and leaves outReceiverId as it was, and the entry shows the value on entry,
    // not a new id. With device 1 and a variable holding 0 the text is "AddReceiver(1, 0)". An
    // override that returns true must assign the id, or the caller goes on with its old value.
    bool AddReceiver(uint64_t deviceId, uint64_t& outReceiverId) override {
        Record("AddReceiver", deviceId, outReceiverId);
        return {};
    }
    // Answers false for any pair of ids, as no set of receivers is kept. Ids that were never
    // handed out are logged in the same way as others.
    bool RemoveReceiver(uint64_t deviceId, uint64_t receiverId) override {
        Record("RemoveReceiver", deviceId, receiverId);
        return {};
    }
    void StartReceiver(uint64_t deviceId, uint64_t receiverId) override {
        Record("StartReceiver", deviceId, receiverId);
    }
    void StopReceiver(uint64_t deviceId, uint64_t receiverId) override {
        Record("StopReceiver", deviceId, receiverId);
    }
    double GetReceiverMaxDemodBandwidth(uint64_t deviceId, uint64_t receiverId) override {
        Record("GetReceiverMaxDemodBandwidth", deviceId, receiverId);
        return {};
    }
    // The offset is signed and comes before the zoom: device 1, receiver 2, offset -5000 and zoom
    // 4 give "SetReceiverMainDisplayCenterOffset(1, 2, -5000, 4)". SetReceiverMainDisplayOffset is
    // a separate operation without a zoom, and neither name is a prefix of the other.
    void SetReceiverMainDisplayCenterOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                            uint32_t zoom) override {
        Record("SetReceiverMainDisplayCenterOffset", deviceId, receiverId, offset, zoom);
    }
    void SetReceiverMainDisplayOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset) override {
        Record("SetReceiverMainDisplayOffset", deviceId, receiverId, offset);
    }
    // Unlike the other display setters, this one returns a number, here 0.0. A caller that uses
    // the result as a bandwidth or divides by it needs an override. In the entry the integer
    // offset is exact, while the bandwidth follows the six-digit rule, so 1536000.0 reads
    // "1.536e+06".
    double SetReceiverMainDisplayPrescaleEnable(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                                double desiredBandwidth) override {
        Record("SetReceiverMainDisplayPrescaleEnable", deviceId, receiverId, offset, desiredBandwidth);
        return {};
    }
    void SetReceiverMainDisplayPrescaleDisable(uint64_t deviceId, uint64_t receiverId) override {
        Record("SetReceiverMainDisplayPrescaleDisable", deviceId, receiverId);
    }
    void SetReceiverTuneOffset(uint64_t deviceId, uint64_t receiverId, int64_t frequency) override {
        Record("SetReceiverTuneOffset", deviceId, receiverId, frequency);
    }
    void SetReceiverSelectionFilterLower(uint64_t deviceId, uint64_t receiverId, int32_t lower) override {
        Record("SetReceiverSelectionFilterLower", deviceId, receiverId, lower);
    }
    void SetReceiverSelectionFilterUpper(uint64_t deviceId, uint64_t receiverId, int32_t upper) override {
        Record("SetReceiverSelectionFilterUpper", deviceId, receiverId, upper);
    }
    // Returns the value-initialised Demodulator whatever SetReceiverDemodulator was given, so code
    // that switches mode and then reads it back doesn't see its change.
    Demodulator GetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId) override {
        Record("GetReceiverDemodulator", deviceId, receiverId);
        return {};
    }
    void SetReceiverDemodulator(uint64_t deviceId, uint64_t receiverId, Demodulator demodulator) override {
        Record("SetReceiverDemodulator", deviceId, receiverId, demodulator);
    }
    void SetReceiverBandwidth(uint64_t deviceId, uint64_t receiverId, uint32_t bandwidth) override {
        Record("SetReceiverBandwidth", deviceId, receiverId, bandwidth);
    }
    void SetReceiverAuxDisplayCenterOffset(uint64_t deviceId, uint64_t receiverId, int64_t offset,
                                           uint32_t zoom) override {
        Record("SetReceiverAuxDisplayCenterOffset", deviceId, receiverId, offset, zoom);
    }
    void SetReceiverAuxDisplayPrefilterEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAuxDisplayPrefilterEnable", deviceId, receiverId, enable);
    }
    void SetReceiverAuxDisplayFftSize(uint64_t deviceId, uint64_t receiverId, uint32_t fftSize) override {
        Record("SetReceiverAuxDisplayFftSize", deviceId, receiverId, fftSize);
    }
    void SetReceiverAuxDisplayFftRate(uint64_t deviceId, uint64_t receiverId, uint32_t fftRate) override {
        Record("SetReceiverAuxDisplayFftRate", deviceId, receiverId, fftRate);
    }
    void SetReceiverAuxDisplayFftWindow(uint64_t deviceId, uint64_t receiverId,
                                        FftWindowType fftWindow) override {
        Record("SetReceiverAuxDisplayFftWindow", deviceId, receiverId, fftWindow);
    }
    void SetReceiverAuxDisplayTopLevel(uint64_t deviceId, uint64_t receiverId, int32_t topLevel) override {
        Record("SetReceiverAuxDisplayTopLevel", deviceId, receiverId, topLevel);
    }
    void SetReceiverAuxDisplayBottomLevel(uint64_t deviceId, uint64_t receiverId,
                                          int32_t bottomLevel) override {
        Record("SetReceiverAuxDisplayBottomLevel", deviceId, receiverId, bottomLevel);
    }
    void SetMainDisplayFftSize(uint64_t deviceId, uint32_t fftSize) override {
        Record("SetMainDisplayFftSize", deviceId, fftSize);
    }
    void SetMainDisplayFftWindow(uint64_t deviceId, FftWindowType fftWindow) override {
        Record("SetMainDisplayFftWindow", deviceId, fftWindow);
    }
    void SetMainDisplayFftRate(uint64_t deviceId, uint32_t fftRate) override {
        Record("SetMainDisplayFftRate", deviceId, fftRate);
    }
    void SetReceiverDisplayTopLevel(uint64_t deviceId, uint64_t receiverId, int32_t topLevel) override {
        Record("SetReceiverDisplayTopLevel", deviceId, receiverId, topLevel);
    }
    void SetReceiverDisplayBottomLevel(uint64_t deviceId, uint64_t receiverId, int32_t bottomLevel) override {
        Record("SetReceiverDisplayBottomLevel", deviceId, receiverId, bottomLevel);
    }
    void SetReceiverPowerMeasurementMode(uint64_t deviceId, uint64_t receiverId,
                                         PowerMeasurementMode measurementMode) override {
        Record("SetReceiverPowerMeasurementMode", deviceId, receiverId, measurementMode);
    }
    // The attack, release, hold and maximum gain are floats, so 0.1f is logged as "0.1" and 500.0f
    // as "500". A whole number in the entry therefore doesn't show that the argument was an
    // integer.
    void SetReceiverAgcAttack(uint64_t deviceId, uint64_t receiverId, float attack) override {
        Record("SetReceiverAgcAttack", deviceId, receiverId, attack);
    }
    void SetReceiverAgcRelease(uint64_t deviceId, uint64_t receiverId, float release) override {
        Record("SetReceiverAgcRelease", deviceId, receiverId, release);
    }
    void SetReceiverAgcHold(uint64_t deviceId, uint64_t receiverId, float hold) override {
        Record("SetReceiverAgcHold", deviceId, receiverId, hold);
    }
    void SetReceiverAgcMaxGain(uint64_t deviceId, uint64_t receiverId, float maxGain) override {
        Record("SetReceiverAgcMaxGain", deviceId, receiverId, maxGain);
    }
    void SetReceiverAgcRefLevel(uint64_t deviceId, uint64_t receiverId, uint32_t refLevel) override {
        Record("SetReceiverAgcRefLevel", deviceId, receiverId, refLevel);
    }
    void SetReceiverAgcEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAgcEnable", deviceId, receiverId, enable);
    }
    void SetReceiverAudioFilterEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAudioFilterEnable", deviceId, receiverId, enable);
    }
    void SetReceiverAudioLimitersEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAudioLimitersEnable", deviceId, receiverId, enable);
    }
    void SetReceiverWfmStereoEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverWfmStereoEnable", deviceId, receiverId, enable);
    }
    void SetReceiverAudioWfmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) override {
        Record("SetReceiverAudioWfmLowCut", deviceId, receiverId, lowCut);
    }
    void SetReceiverAudioWfmHighCut(uint64_t deviceId, uint64_t receiverId, uint32_t highCut) override {
        Record("SetReceiverAudioWfmHighCut", deviceId, receiverId, highCut);
    }
    void SetReceiverAudioWfmDeemphasisIndex(uint64_t deviceId, uint64_t receiverId,
                                            WfmDeemphasisTimeConstant timeConstant) override {
        Record("SetReceiverAudioWfmDeemphasisIndex", deviceId, receiverId, timeConstant);
    }
    void SetReceiverAudioAmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) override {
        Record("SetReceiverAudioAmLowCut", deviceId, receiverId, lowCut);
    }
    void SetReceiverAudioSsbLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) override {
        Record("SetReceiverAudioSsbLowCut", deviceId, receiverId, lowCut);
    }
    void SetReceiverAudioNfmLowCut(uint64_t deviceId, uint64_t receiverId, uint32_t lowCut) override {
        Record("SetReceiverAudioNfmLowCut", deviceId, receiverId, lowCut);
    }
    void SetReceiverAudioRouting(uint64_t deviceId, uint64_t receiverId, AudioRoutingMode routing) override {
        Record("SetReceiverAudioRouting", deviceId, receiverId, routing);
    }
    // The device number is signed, so a negative one such as -1 is logged as "-1" and does not
    // wrap to a large unsigned value.
    void SetReceiverAudioOutputDevice(uint64_t deviceId, uint64_t receiverId, int32_t audioDevice) override {
        Record("SetReceiverAudioOutputDevice", deviceId, receiverId, audioDevice);
    }
    void SetReceiverSquelchEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverSquelchEnable", deviceId, receiverId, enable);
    }
    void SetReceiverSquelchThreshold(uint64_t deviceId, uint64_t receiverId, float threshold) override {
        Record("SetReceiverSquelchThreshold", deviceId, receiverId, threshold);
    }
    void SetReceiverAudioVolume(uint64_t deviceId, uint64_t receiverId, uint32_t volume) override {
        Record("SetReceiverAudioVolume", deviceId, receiverId, volume);
    }
    void SetReceiverAudioMute(uint64_t deviceId, uint64_t receiverId, bool mute) override {
        Record("SetReceiverAudioMute", deviceId, receiverId, mute);
    }
    // notchId is an output placed in the middle of the arguments, and the entry keeps that order
    // with the value it had on entry. Device 1, receiver 2, an id variable of 0, bandwidth 500 and
    // offset -1200 give "AddReceiverNotch(1, 2, 0, 500, -1200)". The variable isn't changed, so a
    // scripted success has to assign it.
    bool AddReceiverNotch(uint64_t deviceId, uint64_t receiverId, uint32_t& notchId, uint32_t bandwidth,
                          int32_t offset) override {
        Record("AddReceiverNotch", deviceId, receiverId, notchId, bandwidth, offset);
        return {};
    }
    bool RemoveReceiverNotch(uint64_t deviceId, uint64_t receiverId, uint32_t notchId) override {
        Record("RemoveReceiverNotch", deviceId, receiverId, notchId);
        return {};
    }
    // The notch id is the third field here and in SetReceiverNotchBandwidth, so a prefix such as
    // "SetReceiverNotchOffset(1, 2, 3, " picks out the moves of one notch. False is returned even
    // for a notch that AddReceiverNotch was asked for.
    bool SetReceiverNotchOffset(uint64_t deviceId, uint64_t receiverId, uint32_t notchId,
                                int32_t offset) override {
        Record("SetReceiverNotchOffset", deviceId, receiverId, notchId, offset);
        return {};
    }
    bool SetReceiverNotchBandwidth(uint64_t deviceId, uint64_t receiverId, uint32_t notchId,
                                   uint32_t bandwidth) override {
        Record("SetReceiverNotchBandwidth", deviceId, receiverId, notchId, bandwidth);
        return {};
    }
    void SetReceiverMainDisplayOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                           uint32_t outputWidth) override {
        Record("SetReceiverMainDisplayOutputWidth", deviceId, receiverId, outputWidth);
    }
    void SetReceiverAuxDisplayFftOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                             uint32_t outputWidth) override {
        Record("SetReceiverAuxDisplayFftOutputWidth", deviceId, receiverId, outputWidth);
    }
    void SetReceiverAudioFftOutputWidth(uint64_t deviceId, uint64_t receiverId,
                                        uint32_t outputWidth) override {
        Record("SetReceiverAudioFftOutputWidth", deviceId, receiverId, outputWidth);
    }
    void SetReceiverMpxFftOutputWidth(uint64_t deviceId, uint64_t receiverId, uint32_t outputWidth) override {
        Record("SetReceiverMpxFftOutputWidth", deviceId, receiverId, outputWidth);
    }
    void SetReceiverAudioFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAudioFftEnable", deviceId, receiverId, enable);
    }
    void SetReceiverMpxFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverMpxFftEnable", deviceId, receiverId, enable);
    }
    void SetReceiverAuxDisplayFftEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverAuxDisplayFftEnable", deviceId, receiverId, enable);
    }
    void ResetReceiverRdsDecoder(uint64_t deviceId, uint64_t receiverId) override {
        Record("ResetReceiverRdsDecoder", deviceId, receiverId);
    }
    void SetReceiverRdsDecoderEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverRdsDecoderEnable", deviceId, receiverId, enable);
    }
    // The log uses the spelling of the method name, "Rdsb", and not that of the parameter. A
    // prefix passed to CallsTo must match it letter for letter.
    void SetReceiverIsRdsbStandard(uint64_t deviceId, uint64_t receiverId, bool isRbds) override {
        Record("SetReceiverIsRdsbStandard", deviceId, receiverId, isRbds);
    }
    void SetReceiverCwShiftFrequencyOffset(uint64_t deviceId, uint64_t receiverId, int32_t offset) override {
        Record("SetReceiverCwShiftFrequencyOffset", deviceId, receiverId, offset);
    }
    void SetReceiverSamReportOffsetEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverSamReportOffsetEnable", deviceId, receiverId, enable);
    }
    void SetReceiverNarrowbandNoiseBlankerEnable(uint64_t deviceId, uint64_t receiverId,
                                                 bool enable) override {
        Record("SetReceiverNarrowbandNoiseBlankerEnable", deviceId, receiverId, enable);
    }
    void SetReceiverNarrowbandNoiseBlankerThreshold(uint64_t deviceId, uint64_t receiverId,
                                                    uint32_t threshold) override {
        Record("SetReceiverNarrowbandNoiseBlankerThreshold", deviceId, receiverId, threshold);
    }
    void SetReceiverNoiseReductionEnable(uint64_t deviceId, uint64_t receiverId, bool enable) override {
        Record("SetReceiverNoiseReductionEnable", deviceId, receiverId, enable);
    }
    void SetWidebandNoiseBlankerEnable(uint64_t deviceId, bool enable) override {
        Record("SetWidebandNoiseBlankerEnable", deviceId, enable);
    }
    void SetWidebandNoiseBlankerThreshold(uint64_t deviceId, uint32_t threshold) override {
        Record("SetWidebandNoiseBlankerThreshold", deviceId, threshold);
    }
    // Only the fact of the call is recorded: the argument vector becomes one underscore, and no
    // process is started.
    void ExecuteServer(const std::vector<std::string>& arguments) override {
        Record("ExecuteServer", arguments);
    }
    std::string GetBuildHash() override {
        Record("GetBuildHash");
        return {};
    }

protected:
    // Builds the text in a local stream and takes the lock only for the append, so slow formatting
    // doesn't hold up other threads. Entries are thus in the order in which threads reached the
    // lock, which may differ from the order in which their calls began. It is protected so that a
    // derived override can log as well. The name must be a non-null string and should equal the
    // method name, since tests search for it.
    template <typename... Args>
    void Record(const char* name, const Args&... args) {
        std::ostringstream text;
        text << name << "(";
        // Counts the arguments already written, so that a separator precedes all but the first.
        // The comma fold works from left to right: for 1 and true, index 0 gives no separator and
        // writes "1", then index 1 writes ", " and "true". With no arguments the fold does nothing
        // and the entry is just "Name()".
        int index = 0;
        ((text << (index++ ? ", " : "") << Show(args)), ...);
        text << ")";
        // Must stay after the formatting and before the append. calls_ may reallocate while it
        // grows, so an unlocked push_back could clash with a copy being made in Calls.
        std::lock_guard lock(mutex_);
        calls_.push_back(text.str());
    }

private:
    // Chooses the text by static type, and the order of the branches matters: bool and uint8_t are
    // arithmetic too, so they have to be tested before the general arithmetic case. With if
    // constexpr the branches not chosen aren't instantiated, so types without a stream operator
    // still compile.
    template <typename T>
    static std::string Show(const T& value) {
        std::ostringstream text;
        // Scoped enums have no stream output and no implicit conversion to a number, so the value
        // is cast first. Entries show the number and not the enumerator's name, and renumbering an
        // enum changes the expected strings.
        if constexpr (std::is_enum_v<T>) {
            text << static_cast<long long>(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            // Without this branch a bool would be streamed as 1 or 0 and look like an integer
            // argument.
            text << (value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            // A uint8_t is normally an unsigned char, which a stream writes as a character: 65
            // would come out as "A". The cast to int gives "65".
            text << static_cast<int>(value);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            // Integers are written in full, floating-point values with six significant digits, and
            // strings unchanged. Each call uses a fresh stream, so no formatting state carries
            // over from one argument to the next.
            text << value;
        } else {
            // Catches pointers, vectors and other types without a rule above, so they need no
            // stream operator. String literals and char pointers land here too, because only
            // std::string is recognised as text; a derived class that calls Record should pass a
            // std::string if the words are to be seen.
            text << "_";
        }
        return text.str();
    }

    // Guards calls_ and is mutable because the const method Calls has to lock it.
    mutable std::mutex mutex_;
    // Holds one finished text per recorded call, oldest first, and grows until ClearCalls is
    // called. Touch it only while holding mutex_.
    std::vector<std::string> calls_;
};

}  // namespace device_test
