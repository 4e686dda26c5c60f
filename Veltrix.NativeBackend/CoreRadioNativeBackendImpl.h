/*
 * Declares the backend that the application sees and the backlog settings that its sample adapters
 * share. A Create method comes first and gives a token for a listener; the matching Set method
 * then attaches it to a device or receiver by id. The main window, the settings listener and the
 * backlog values are atomics, while a mutex keeps reading and refreshing the device list apart.
 * BackendOperations.inc supplies the declarations of the remaining operations.
 */
#pragma once

// The one implementation of ICoreRadioBackend: a thin translation onto the engine's flat entries
// through the binding table. It keeps the engine root and the main window and nothing else; every
// device or receiver operation looks its handle up anew, and an unknown handle or receiver id
// answers false, 0 or empty without calling the engine.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "CoreRadio.h"
#include "IUiDispatcher.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"

namespace veltrix::native {

// What the sample-block adapters share: how much copied data may wait for the user-interface
// thread before whole blocks are dropped, and how many were.
struct SampleBacklog {
    // 64u << 20 is 64 * 1,048,576 = 67,108,864 bytes, or 64 MiB.
    static constexpr size_t kDefaultLimitBytes = 64u << 20;
    // Atomic, so that it can be changed while adapters are at work. It holds the limit alone, not
    // the amount that is waiting.
    std::atomic<size_t> limitBytes{kDefaultLimitBytes};
    // Counts blocks and not bytes. Nothing in this class sets it back to 0, so the losses over a
    // period are the difference of two readings.
    std::atomic<uint64_t> droppedBlocks{0};
};

// Takes ids and not engine handles. A void operation with an unknown id simply does nothing, so
// callers get no sign that a setting or callback was not applied.
class CoreRadioNativeBackendImpl final : public ICoreRadioBackend {
public:
    // dispatchers makes the user-interface dispatcher of each adapter that posts.
    explicit CoreRadioNativeBackendImpl(UiDispatcherFactory dispatchers);
    ~CoreRadioNativeBackendImpl() override;

    // Works once: when a window is stored, a further call throws std::runtime_error, even with the
    // same pointer.
    void RegisterMainWindow(void* mainWindow) override;
    void* GetMainWindow() override;

    // Each token fits only the Set method that expects the same adapter, and the names do not
    // always match: the token from CreateWfmStereoStatusCallback belongs to
    // SetReceiverWfmStereoCallback.
    Callback CreateMainDisplayFftCallback(IMainDisplayFftListener* listener) override;
    Callback CreateAuxDisplayFftCallback(IAuxDisplayFftListener* listener) override;
    Callback CreateAudioDisplayFftCallback(IReceiverAudioFftListener* listener) override;
    Callback CreateDeviceParamsChangedCallback(IDeviceParamsChangedListener* listener) override;
    Callback CreateDeviceIqCallback(IDeviceIqListener* listener) override;
    Callback CreateDeviceRemoteInformationCallback(IDeviceRemoteInformationListener* listener) override;
    Callback CreateDeviceNetworkStatisticsCallback(IDeviceNetworkStatisticsListener* listener) override;
    Callback CreateDeviceDisconnectedCallback(IDeviceDisconnectedListener* listener) override;
    Callback CreatePowerMeasurementCallback(IPowerMeasurementListener* listener) override;
    Callback CreateOverloadStatusCallback(IOverloadListener* listener) override;
    Callback CreateDeviceGainChangedCallback(IGainListener* listener) override;
    Callback CreateDeviceHdrStatusCallback(IHdrModeListener* listener) override;
    Callback CreateWfmStereoStatusCallback(IWfmStereoListener* listener) override;
    Callback CreateReceiverAudioCallback(IReceiverAudioListener* listener) override;
    Callback CreatePlaybackStatusCallback(IPlaybackStatsListener* listener) override;
    Callback CreateMpxFftCallback(IReceiverMpxFftListener* listener) override;
    Callback CreateRdsUpdateCallback(IReceiverRdsUpdateListener* listener) override;
    Callback CreateRdsConstellationCallback(IReceiverRdsConstellationListener* listener) override;
    Callback CreateReceiverSamOffsetCallback(IReceiverSamOffsetListener* listener) override;

    // The callback setters throw std::invalid_argument for an empty token or one of another kind,
    // so passing an empty token is not a way to remove a callback.
    void SetMainDisplayFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetAuxDisplayFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetAudioDisplayFftCallback(uint64_t deviceId, uint64_t receiverId,
                                    const Callback& callback) override;
    void SetDeviceParamsChangedCallback(uint64_t deviceId, const Callback& callback) override;
    void SetDeviceRemoteInformationCallback(uint64_t deviceId, const Callback& callback) override;
    void SetDeviceNetworkStatisticsCallback(uint64_t deviceId, const Callback& callback) override;
    void SetDeviceIqCallback(uint64_t deviceId, const Callback& callback) override;
    void SetDeviceDisconnectedCallback(uint64_t deviceId, const Callback& callback) override;
    void SetPowerMeasurementCallback(uint64_t deviceId, uint64_t receiverId,
                                     const Callback& callback) override;
    void SetOverloadStatusCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    // Set on the receiver in spite of the name, as is SetDeviceHdrStatusCallback, so both need the
    // two ids.
    void SetDeviceGainChangedCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override;
    void SetDeviceHdrStatusCallback(uint64_t deviceId, uint64_t receiverId,
                                    const Callback& callback) override;
    void SetReceiverWfmStereoCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override;
    void SetReceiverAudioCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetPlaybackStatusCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetMpxFftCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetRdsUpdateCallback(uint64_t deviceId, uint64_t receiverId, const Callback& callback) override;
    void SetRdsConstellationCallback(uint64_t deviceId, uint64_t receiverId,
                                     const Callback& callback) override;
    void SetReceiverSamOffsetCallback(uint64_t deviceId, uint64_t receiverId,
                                      const Callback& callback) override;

    // These four answers are constants that ask neither the engine nor a device, so they are the
    // same before and after Start.
    bool GetBackendSupportsDeviceState() override { return true; }
    bool GetBackendSupportsSettingsMenu() override { return true; }
    bool GetBackendSupportsAuxSpectrum() override { return true; }
    bool GetBackendSupportsDeviceSelection() override { return true; }
    std::string GetDeviceStateConfig(const std::string& deviceIdentifier) override;
    void SetDeviceStateConfig(const std::string& deviceIdentifier, const std::string& config) override;
    std::string GetApplicationStateConfig() override;
    void SetApplicationStateConfig(const std::string& config) override;
    std::string GetApplicationWindowConfig() override;
    void SetApplicationWindowConfig(const std::string& config) override;
    std::string GetDockWindowConfig() override;
    void SetDockWindowConfig(const std::string& config, const std::string& version) override;
    std::string GetGlobalSettingsConfig() override;
    std::future<std::string> GetGlobalSettingsConfigAsync() override;
    void SetGlobalSettingsConfig(const std::string& config) override;
    std::string GetModuleSettingsConfig() override;
    void SetModuleSettingsConfig(const std::string& config) override;
    std::string GetSettingsPath() override;
    std::string GetConfigLoadNotice() override;
    std::string GetLastOpenError() override;
    std::string GetNetworkNotice() override;
    void SetSettingsWriteListener(ISettingsWriteListener* listener) override;

    std::vector<Server> GetConfigServerList() override;
    void SetConfigServerList(const std::vector<Server>& configServerList) override;
    std::vector<std::string> GetAudioDeviceList() override;
    void SetAudioMasterMute(bool mute) override;
    std::vector<Device> GetDeviceList() override;
    bool RefreshDeviceList(bool useAutoDiscovery) override;
    // False goes with GetGlobalSettingsConfigAsync and OpenDeviceAsync, which both throw
    // std::logic_error; callers have to use the synchronous methods.
    bool get_UseAsyncFunctions() override { return false; }
    // The first four arguments correspond to the fields of the same names in a Device from
    // GetDeviceList.
    OpenResult OpenDevice(const std::string& type, DeviceType deviceType, const std::string& id,
                          uint32_t breadcrum, uint64_t& outDeviceId) override;
    std::future<OpenResult> OpenDeviceAsync(const std::string& type, DeviceType deviceType,
                                            const std::string& id, uint32_t breadcrum) override;
    bool CloseDevice(uint64_t deviceId) override;
    bool Start() override;
    void Stop() override;
    std::vector<std::string> GetDeviceAntennaList(uint64_t deviceId) override;
    void ExecuteServer(const std::vector<std::string>& arguments) override;
    std::string GetBuildHash() override;

#define BACKEND_OP(Result, Operation, Route, Entry, Parameters, Arguments) \
    Result Operation Parameters override;
#include "BackendOperations.inc"
#undef BACKEND_OP

    // How much copied sample data (audio, IQ, constellation) may wait for the user-interface
    // thread; past it, whole blocks are dropped and counted.
    void SetSampleBacklogLimit(size_t bytes) {
        // Changes only the stored limit; blocks that already wait are not touched here.
        backlog_->limitBytes.store(bytes);
    }
    // One total for all the adapters that share the backlog, so it does not tell which kind of
    // data was lost.
    uint64_t GetDroppedSampleBlocks() const {
        return backlog_->droppedBlocks.load();
    }

    // The enumeration conversions: every value crosses by number, also one that has no name.
    template <typename To, typename From>
    static To Convert(From value) {
        // An enumeration goes through its underlying integer and a plain number is cast directly,
        // so the same template serves values going to the engine and coming from it.
        if constexpr (std::is_enum_v<From>) {
            return static_cast<To>(static_cast<std::underlying_type_t<From>>(value));
        } else {
            return static_cast<To>(value);
        }
    }

private:
    void* ResolveDevice(uint64_t deviceId);
    void* ResolveReceiver(uint64_t deviceId, uint64_t receiverId);
    // The three On templates have their bodies in the .cpp, so only code there can instantiate
    // them.
    template <typename R, typename Entry, typename... A>
    R OnDevice(Entry entry, uint64_t deviceId, A... arguments);
    template <typename R, typename Entry, typename... A>
    R OnDeviceReceiver(Entry entry, uint64_t deviceId, uint64_t receiverId, A... arguments);
    template <typename R, typename Entry, typename... A>
    R OnReceiver(Entry entry, uint64_t deviceId, uint64_t receiverId, A... arguments);
    void SettingsWritten(bool written, const char* section);

    // The engine root: device handles are looked up from its address, and the settings calls go
    // through it.
    CoreRadio _coreRadio;
    std::atomic<void*> _mainWindow{nullptr};
    UiDispatcherFactory dispatchers_;
    // Shared ownership means that an adapter holding a copy can still read the limit and count
    // drops after this object is gone.
    std::shared_ptr<SampleBacklog> backlog_;
    std::atomic<ISettingsWriteListener*> settingsWriteListener_{nullptr};
    // A refresh rebuilds the engine's list in place, so a read must not overlap it.
    std::mutex deviceListMutex_;
};

}  // namespace veltrix::native
