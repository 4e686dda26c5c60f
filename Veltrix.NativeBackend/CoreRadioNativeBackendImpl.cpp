/*
 * Carries out backend calls by finding the device or receiver through the engine root and passing
 * its handle to a flat entry of the binding table. The operations of BackendOperations.inc, the
 * callback factories and the callback setters are generated by macros, while lists, settings and
 * device opening are written out by hand. A Create method wraps a listener in an adapter token,
 * and the matching Set method checks the adapter's type before the engine gets it. Settings writes
 * end in SettingsWritten, which reports a failure.
 */
#include "CoreRadioNativeBackendImpl.h"

#include <cstdio>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "CoreRadioCallbackAdapters.h"
#include "CoreRadioServerList.h"
#include "CoreRadioStringList.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

namespace {

// Turns an argument into the form the flat entries take: true becomes 1u, an enumerator becomes
// its int32_t number, and other values pass unchanged. Only the branch that fits T is compiled,
// which is why the deduced return type can differ from one T to the next.
template <typename T>
auto Flat(T value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1u : 0u;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<int32_t>(value);
    } else {
        return value;
    }
}

// The way back from Flat, for results. Any nonzero number reads as true, so 2 counts as much as 1.
// An enumeration is cast to its underlying type first, so an unsigned 4294967295 becomes -1 when
// that type is int32_t.
template <typename R, typename F>
R FromFlat(F value) {
    if constexpr (std::is_same_v<R, bool>) {
        return value != 0;
    } else if constexpr (std::is_enum_v<R>) {
        return static_cast<R>(static_cast<std::underlying_type_t<R>>(value));
    } else {
        return static_cast<R>(value);
    }
}

// Calls one flat entry with the handle first and the flattened arguments after it. A void result
// needs its own branch, because there is no value to hand to FromFlat.
template <typename R, typename Entry, typename... A>
R Call(Entry entry, void* object, A... arguments) {
    if constexpr (std::is_void_v<R>) {
        entry(object, Flat(arguments)...);
    } else {
        return FromFlat<R>(entry(object, Flat(arguments)...));
    }
}

// The adapter the token holds, when it is exactly of the kind expected.
template <typename Adapter>
Adapter& Expect(const ICoreRadioBackend::Callback& callback) {
    // The Set methods call this before they look up the handle, so a wrong token throws even when
    // the device or receiver id is unknown. With a fitting token and an unknown id they do nothing
    // and report nothing.
    auto* adapter = callback.NativeObject.get();
    // The null test has to come first, since typeid on a dereferenced null pointer would throw
    // std::bad_typeid instead. The types must be equal, so an adapter class derived from Adapter
    // is refused as well.
    if (adapter == nullptr || typeid(*adapter) != typeid(Adapter)) {
        throw std::invalid_argument("Invalid callback type");
    }
    // The cast itself checks nothing; it relies on the type comparison above.
    return static_cast<Adapter&>(*adapter);
}

}  // namespace

CoreRadioNativeBackendImpl::CoreRadioNativeBackendImpl(UiDispatcherFactory dispatchers)
    : dispatchers_(std::move(dispatchers)), backlog_(std::make_shared<SampleBacklog>()) {}

CoreRadioNativeBackendImpl::~CoreRadioNativeBackendImpl() = default;

// Null means that the engine has no such device, and callers must test for it before they pass the
// handle on.
void* CoreRadioNativeBackendImpl::ResolveDevice(uint64_t deviceId) {
    return B::CoreRadio_GetDevice(_coreRadio.Address(), deviceId);
}

void* CoreRadioNativeBackendImpl::ResolveReceiver(uint64_t deviceId, uint64_t receiverId) {
    void* device = ResolveDevice(deviceId);
    // An unknown device ends the search here, so the engine is not asked for a receiver of a null
    // device.
    return device ? B::ICoreRadioDevice_GetReceiver(device, receiverId) : nullptr;
}

// Runs an entry on the device handle. A missing device and a real answer of false or 0 look the
// same to the caller, so an operation that must tell them apart cannot rely on this route.
template <typename R, typename Entry, typename... A>
R CoreRadioNativeBackendImpl::OnDevice(Entry entry, uint64_t deviceId, A... arguments) {
    void* device = ResolveDevice(deviceId);
    if (device == nullptr) {
        // R() gives false, 0 or an empty object, and it is valid for void too, so this one line
        // serves every result type.
        return R();
    }
    return Call<R>(entry, device, arguments...);
}

// The receiver handle serves only as a test here. The entry gets the device handle, with
// receiverId as the first argument after it, so the device is looked up twice: once for the test
// and once in OnDevice.
template <typename R, typename Entry, typename... A>
R CoreRadioNativeBackendImpl::OnDeviceReceiver(Entry entry, uint64_t deviceId, uint64_t receiverId,
                                               A... arguments) {
    // The device decides where the setting goes, but only for a receiver it has.
    if (ResolveReceiver(deviceId, receiverId) == nullptr) {
        return R();
    }
    return OnDevice<R>(entry, deviceId, receiverId, arguments...);
}

// Runs an entry on the receiver handle itself. Unlike in OnDeviceReceiver, both ids are used up by
// the lookup and the entry sees only the operation's own arguments.
template <typename R, typename Entry, typename... A>
R CoreRadioNativeBackendImpl::OnReceiver(Entry entry, uint64_t deviceId, uint64_t receiverId,
                                         A... arguments) {
    void* receiver = ResolveReceiver(deviceId, receiverId);
    if (receiver == nullptr) {
        return R();
    }
    return Call<R>(entry, receiver, arguments...);
}

// Placed in front of a parenthesised list, this strips the parentheses and adds a leading comma
// only when the list has content: (value) becomes ", value" and () becomes nothing, so an
// operation without arguments leaves no stray comma.
#define BACKEND_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
// One macro for each route, naming the ids that its On helper takes ahead of the operation's
// arguments. A new route needs a macro here and an On helper with the same suffix.
#define BACKEND_IDS_Device deviceId
#define BACKEND_IDS_DeviceReceiver deviceId, receiverId
#define BACKEND_IDS_Receiver deviceId, receiverId
// Turns an entry of BackendOperations.inc into a method body. With the route Receiver it calls
// OnReceiver<Result>(B::Entry, deviceId, receiverId, ...), so the parameter list must use exactly
// those id names. The trailing return type is looked up in class scope, which lets Result name a
// nested type without a qualifier. The header reads the same list for its declarations, so an
// operation is added in one place.
#define BACKEND_OP(Result, Operation, Route, Entry, Parameters, Arguments)                   \
    auto CoreRadioNativeBackendImpl::Operation Parameters->Result {                          \
        return On##Route<Result>(B::Entry, BACKEND_IDS_##Route BACKEND_ARGUMENTS Arguments); \
    }
#include "BackendOperations.inc"
#undef BACKEND_OP

void CoreRadioNativeBackendImpl::RegisterMainWindow(void* mainWindow) {
    void* none = nullptr;
    // The exchange succeeds only while the stored pointer is null, so when two threads register at
    // once, one wins and the other gets the exception. Registering null before a window is set
    // changes nothing and does not throw.
    if (!_mainWindow.compare_exchange_strong(none, mainWindow)) {
        throw std::runtime_error("Mainwindow already set");
    }
}

void* CoreRadioNativeBackendImpl::GetMainWindow() {
    return _mainWindow.load();
}

// Makes a factory method that builds the adapter round the listener and returns it in a token.
// Arguments after Adapter go on to its constructor: dispatchers_() runs anew for each adapter,
// while backlog_ is the same object every time. This class keeps no copy of the token, so how long
// the adapter lives is up to the caller.
#define CREATE_CALLBACK(Operation, Listener, Adapter, ...)                                         \
    ICoreRadioBackend::Callback CoreRadioNativeBackendImpl::Operation(Listener* listener) {        \
        return Callback{std::make_shared<adapters::Adapter>(listener __VA_OPT__(, ) __VA_ARGS__)}; \
    }
// Adapters listed with a listener alone get no dispatcher. Those for device IQ, receiver audio and
// the RDS constellation get a dispatcher and the shared backlog, and those for disconnection, RDS
// updates and the SAM offset get a dispatcher only.
CREATE_CALLBACK(CreateMainDisplayFftCallback, IMainDisplayFftListener, ReceiverMainDisplayFftCallback)
CREATE_CALLBACK(CreateAuxDisplayFftCallback, IAuxDisplayFftListener, ReceiverFftCallback)
CREATE_CALLBACK(CreateAudioDisplayFftCallback, IReceiverAudioFftListener, ReceiverAudioFftCallback)
CREATE_CALLBACK(CreateMpxFftCallback, IReceiverMpxFftListener, ReceiverMpxFftCallback)
CREATE_CALLBACK(CreateDeviceParamsChangedCallback, IDeviceParamsChangedListener, DeviceParamsChangedCallback)
CREATE_CALLBACK(CreateDeviceRemoteInformationCallback, IDeviceRemoteInformationListener,
                DeviceRemoteInformationCallback)
CREATE_CALLBACK(CreateDeviceNetworkStatisticsCallback, IDeviceNetworkStatisticsListener,
                DeviceNetworkStatisticsCallback)
CREATE_CALLBACK(CreatePowerMeasurementCallback, IPowerMeasurementListener, ReceiverPowerMeasurementCallback)
CREATE_CALLBACK(CreateOverloadStatusCallback, IOverloadListener, ReceiverOverloadCallback)
CREATE_CALLBACK(CreateDeviceGainChangedCallback, IGainListener, ReceiverGainCallback)
CREATE_CALLBACK(CreateDeviceHdrStatusCallback, IHdrModeListener, ReceiverHdrModeCallback)
CREATE_CALLBACK(CreateWfmStereoStatusCallback, IWfmStereoListener, RecieverWfmStereoCallback)
CREATE_CALLBACK(CreatePlaybackStatusCallback, IPlaybackStatsListener, ReceiverPlaybackStatsCallback)
CREATE_CALLBACK(CreateDeviceIqCallback, IDeviceIqListener, DeviceIqCallback, dispatchers_(), backlog_)
CREATE_CALLBACK(CreateReceiverAudioCallback, IReceiverAudioListener, ReceiverAudioCallback, dispatchers_(),
                backlog_)
CREATE_CALLBACK(CreateRdsConstellationCallback, IReceiverRdsConstellationListener,
                ReceiverRdsConstellationCallback, dispatchers_(), backlog_)
CREATE_CALLBACK(CreateDeviceDisconnectedCallback, IDeviceDisconnectedListener, DeviceDisconnectedCallback,
                dispatchers_())
CREATE_CALLBACK(CreateRdsUpdateCallback, IReceiverRdsUpdateListener, ReceiverRdsUpdateCallback,
                dispatchers_())
CREATE_CALLBACK(CreateReceiverSamOffsetCallback, IReceiverSamOffsetListener, ReceiverSamOffsetCallback,
                dispatchers_())
#undef CREATE_CALLBACK

#define SET_DEVICE_CALLBACK(Operation, Adapter, Entry)                                        \
    void CoreRadioNativeBackendImpl::Operation(uint64_t deviceId, const Callback& callback) { \
        auto& adapter = Expect<adapters::Adapter>(callback);                                  \
        if (void* device = ResolveDevice(deviceId)) {                                         \
            B::Entry(device, adapters::Adapter::getCPtr(&adapter));                           \
        }                                                                                     \
    }
SET_DEVICE_CALLBACK(SetDeviceParamsChangedCallback, DeviceParamsChangedCallback,
                    ICoreRadioDevice_SetParamsChangedCallback)
SET_DEVICE_CALLBACK(SetDeviceRemoteInformationCallback, DeviceRemoteInformationCallback,
                    ICoreRadioDevice_SetRemoteInformationCallback)
SET_DEVICE_CALLBACK(SetDeviceNetworkStatisticsCallback, DeviceNetworkStatisticsCallback,
                    ICoreRadioDevice_SetNetworkStatisticsCallback)
SET_DEVICE_CALLBACK(SetDeviceIqCallback, DeviceIqCallback, ICoreRadioDevice_SetIqCallback)
SET_DEVICE_CALLBACK(SetDeviceDisconnectedCallback, DeviceDisconnectedCallback,
                    ICoreRadioDevice_SetDisconnectedCallback)
#undef SET_DEVICE_CALLBACK

#define SET_RECEIVER_CALLBACK(Operation, Adapter, Entry)                               \
    void CoreRadioNativeBackendImpl::Operation(uint64_t deviceId, uint64_t receiverId, \
                                               const Callback& callback) {             \
        auto& adapter = Expect<adapters::Adapter>(callback);                           \
        if (void* receiver = ResolveReceiver(deviceId, receiverId)) {                  \
            B::Entry(receiver, adapters::Adapter::getCPtr(&adapter));                  \
        }                                                                              \
    }
SET_RECEIVER_CALLBACK(SetMainDisplayFftCallback, ReceiverMainDisplayFftCallback,
                      ICoreRadioReceiver_SetMainDisplayFftCallback)
SET_RECEIVER_CALLBACK(SetAuxDisplayFftCallback, ReceiverFftCallback, ICoreRadioReceiver_SetDisplayFftCallback)
SET_RECEIVER_CALLBACK(SetAudioDisplayFftCallback, ReceiverAudioFftCallback,
                      ICoreRadioReceiver_SetAudioFftCallback)
SET_RECEIVER_CALLBACK(SetPowerMeasurementCallback, ReceiverPowerMeasurementCallback,
                      ICoreRadioReceiver_SetPowerMeasurementCallback)
SET_RECEIVER_CALLBACK(SetOverloadStatusCallback, ReceiverOverloadCallback,
                      ICoreRadioReceiver_SetOverloadCallback)
SET_RECEIVER_CALLBACK(SetDeviceGainChangedCallback, ReceiverGainCallback, ICoreRadioReceiver_SetGainCallback)
SET_RECEIVER_CALLBACK(SetDeviceHdrStatusCallback, ReceiverHdrModeCallback,
                      ICoreRadioReceiver_SetHdrModeCallback)
SET_RECEIVER_CALLBACK(SetReceiverWfmStereoCallback, RecieverWfmStereoCallback,
                      ICoreRadioReceiver_SetWfmStereoCallback)
SET_RECEIVER_CALLBACK(SetReceiverAudioCallback, ReceiverAudioCallback, ICoreRadioReceiver_SetAudioCallback)
SET_RECEIVER_CALLBACK(SetPlaybackStatusCallback, ReceiverPlaybackStatsCallback,
                      ICoreRadioReceiver_SetPlaybackStatsCallback)
SET_RECEIVER_CALLBACK(SetMpxFftCallback, ReceiverMpxFftCallback, ICoreRadioReceiver_SetMpxFftCallback)
SET_RECEIVER_CALLBACK(SetRdsUpdateCallback, ReceiverRdsUpdateCallback,
                      ICoreRadioReceiver_SetRdsUpdateCallback)
SET_RECEIVER_CALLBACK(SetRdsConstellationCallback, ReceiverRdsConstellationCallback,
                      ICoreRadioReceiver_SetRdsConstellationCallback)
SET_RECEIVER_CALLBACK(SetReceiverSamOffsetCallback, ReceiverSamOffsetCallback,
                      ICoreRadioReceiver_SetSamOffsetCallback)
#undef SET_RECEIVER_CALLBACK

// The engine answers false when it could not replace its settings file; the setters of the
// interface return nothing, so this is where the loss becomes visible. The section's text may
// hold personal data and never reaches the log.
void CoreRadioNativeBackendImpl::SettingsWritten(bool written, const char* section) {
    if (written) {
        return;
    }
    std::fprintf(stderr, "veltrix: warning: the settings section \"%s\" could not be written\n", section);
    // Loaded once into a local, so the test and the call use the same pointer even if another
    // thread changes the listener in between.
    if (auto* listener = settingsWriteListener_.load()) {
        listener->OnSettingsWriteFailed(section);
    }
}

// The listener is borrowed and must stay alive while it is set. Null turns the notification off,
// but the line on stderr is still written. The listener is called on the thread that ran the
// failed setter, before that setter returns.
void CoreRadioNativeBackendImpl::SetSettingsWriteListener(ISettingsWriteListener* listener) {
    settingsWriteListener_.store(listener);
}

std::string CoreRadioNativeBackendImpl::GetDeviceStateConfig(const std::string& deviceIdentifier) {
    // A missing section and an empty one both come back as an empty string, here and in the other
    // configuration getters.
    return _coreRadio.GetDeviceStateConfig(deviceIdentifier).value_or(std::string());
}
void CoreRadioNativeBackendImpl::SetDeviceStateConfig(const std::string& deviceIdentifier,
                                                      const std::string& config) {
    // An identifier of "abc" gives the section "device_abc". The joined string is a temporary that
    // lasts until SettingsWritten returns, so a listener that wants to keep the name must copy it.
    SettingsWritten(_coreRadio.SetDeviceStateConfig(deviceIdentifier, config),
                    ("device_" + deviceIdentifier).c_str());
}
std::string CoreRadioNativeBackendImpl::GetApplicationStateConfig() {
    return _coreRadio.GetApplicationStateConfig().value_or(std::string());
}
void CoreRadioNativeBackendImpl::SetApplicationStateConfig(const std::string& config) {
    SettingsWritten(_coreRadio.SetApplicationStateConfig(config), "application_state");
}
std::string CoreRadioNativeBackendImpl::GetApplicationWindowConfig() {
    return _coreRadio.GetApplicationWindowConfig().value_or(std::string());
}
void CoreRadioNativeBackendImpl::SetApplicationWindowConfig(const std::string& config) {
    SettingsWritten(_coreRadio.SetApplicationWindowConfig(config), "application_window");
}
std::string CoreRadioNativeBackendImpl::GetDockWindowConfig() {
    return _coreRadio.GetDockWindowConfig().value_or(std::string());
}
void CoreRadioNativeBackendImpl::SetDockWindowConfig(const std::string& config, const std::string& version) {
    SettingsWritten(_coreRadio.SetDockWindowConfig(config, version), "dock_window");
}
std::string CoreRadioNativeBackendImpl::GetGlobalSettingsConfig() {
    return _coreRadio.GetGlobalSettingsConfig().value_or(std::string());
}
std::future<std::string> CoreRadioNativeBackendImpl::GetGlobalSettingsConfigAsync() {
    // Thrown by the call itself and not stored in a future, so the caller meets it at once and has
    // nothing to wait on.
    throw std::logic_error("GetGlobalSettingsConfigAsync is not supported");
}
void CoreRadioNativeBackendImpl::SetGlobalSettingsConfig(const std::string& config) {
    SettingsWritten(_coreRadio.SetGlobalSettingsConfig(config), "global_settings");
}
std::string CoreRadioNativeBackendImpl::GetModuleSettingsConfig() {
    return _coreRadio.GetModuleSettingsConfig().value_or(std::string());
}
void CoreRadioNativeBackendImpl::SetModuleSettingsConfig(const std::string& config) {
    SettingsWritten(_coreRadio.SetModuleSettingsConfig(config), "module_settings");
}
std::string CoreRadioNativeBackendImpl::GetSettingsPath() {
    return _coreRadio.GetSettingsPath().value_or("");
}

std::string CoreRadioNativeBackendImpl::GetLastOpenError() {
    // Having no error text is reported as an empty string, so callers test empty() and need no
    // optional.
    return _coreRadio.GetLastOpenError().value_or("");
}

std::string CoreRadioNativeBackendImpl::GetConfigLoadNotice() {
    return _coreRadio.GetConfigLoadNotice().value_or("");
}

std::string CoreRadioNativeBackendImpl::GetNetworkNotice() {
    return _coreRadio.GetNetworkNotice().value_or("");
}

std::vector<ICoreRadioBackend::Server> CoreRadioNativeBackendImpl::GetConfigServerList() {
    std::vector<Server> servers;
    CoreRadioServerList stored = _coreRadio.GetConfigServerList();
    auto walk = stored.GetEnumerator();
    // The walk starts ahead of the first record, so Current may be read only after MoveNext has
    // answered true. An empty list skips the body and gives an empty vector.
    while (walk.MoveNext()) {
        const auto& record = walk.Current();
        Server server;
        server.displayName = record.display_name();
        server.hostName = record.host_name();
        server.ipAddress = record.ip_address();
        server.port = record.port();
        server.userName = record.user_name();
        server.password = record.password();
        server.tolvanN = record.tolvann();
        servers.push_back(std::move(server));
    }
    return servers;
}

// Builds a complete engine list from the vector, in the same order. The fields mirror those read
// in GetConfigServerList; a field added to Server has to be copied in both methods, or reading the
// list and writing it back would lose it.
void CoreRadioNativeBackendImpl::SetConfigServerList(const std::vector<Server>& configServerList) {
    CoreRadioServerList list;
    for (const auto& server : configServerList) {
        coreradio_server_t record;
        record.set_display_name(server.displayName);
        record.set_host_name(server.hostName);
        record.set_ip_address(server.ipAddress);
        record.set_port(server.port);
        record.set_user_name(server.userName);
        record.set_password(server.password);
        record.set_tolvann(server.tolvanN);
        list.AddLast(&record);
    }
    // The records hold passwords, but a failed write passes on only this section name.
    SettingsWritten(_coreRadio.SetConfigServerList(&list), "networkserver_sources");
}

std::vector<std::string> CoreRadioNativeBackendImpl::GetAudioDeviceList() {
    // The manager and the list are temporaries of this one statement, so the names are copied into
    // a vector before they go.
    return _coreRadio.GetAudioManager().GetDeviceList().ToVector();
}

void CoreRadioNativeBackendImpl::SetAudioMasterMute(bool mute) {
    _coreRadio.SetAudioMasterMute(mute);
}

std::vector<ICoreRadioBackend::Device> CoreRadioNativeBackendImpl::GetDeviceList() {
    // Held for the whole walk and not just for the fetch, because the loop still reads the
    // engine's records.
    std::lock_guard lock(deviceListMutex_);
    std::vector<Device> devices;
    CoreRadioDeviceList list = _coreRadio.GetDeviceList();
    auto walk = list.GetEnumerator();
    while (walk.MoveNext()) {
        const auto& record = walk.Current();
        Device device;
        device.id = record.id();
        device.type = record.type();
        device.displayName = record.displayName();
        device.breadcrum = record.breadcrum();
        // The result may be a number without a DeviceType name, so a switch over it needs a
        // default case.
        device.deviceType = Convert<DeviceType>(record.deviceType());
        device.hasSecondaryReceiver = record.hasSecondaryReceiver();
        device.autoDiscovered = record.autoDiscovered();
        device.tolvanN = record.tolvanN();
        devices.push_back(std::move(device));
    }
    return devices;
}

bool CoreRadioNativeBackendImpl::RefreshDeviceList(bool useAutoDiscovery) {
    // Shares its mutex with GetDeviceList, so a caller asking for the list can wait as long as a
    // refresh lasts. The mutex is not recursive: a thread that holds it must not enter either
    // method again.
    std::lock_guard lock(deviceListMutex_);
    return _coreRadio.RefreshDeviceList(useAutoDiscovery);
}

ICoreRadioBackend::OpenResult CoreRadioNativeBackendImpl::OpenDevice(const std::string& type,
                                                                     DeviceType deviceType,
                                                                     const std::string& id,
                                                                     uint32_t breadcrum,
                                                                     uint64_t& outDeviceId) {
    // The engine call gets outDeviceId by reference and nothing here gives it a value, so callers
    // should look at the result before they use the id.
    const int32_t result =
        _coreRadio.OpenDevice(type, Convert<CoreRadioDeviceType>(deviceType), id, breadcrum, outDeviceId);
    // The cast accepts any number, so the values of OpenResult must stay equal to the engine's
    // result codes.
    return static_cast<OpenResult>(result);
}

std::future<ICoreRadioBackend::OpenResult> CoreRadioNativeBackendImpl::OpenDeviceAsync(const std::string&,
                                                                                       DeviceType,
                                                                                       const std::string&,
                                                                                       uint32_t) {
    throw std::logic_error("OpenDeviceAsync is not implemented");
}

bool CoreRadioNativeBackendImpl::CloseDevice(uint64_t deviceId) {
    return _coreRadio.CloseDevice(deviceId);
}
bool CoreRadioNativeBackendImpl::Start() {
    return _coreRadio.Start();
}
void CoreRadioNativeBackendImpl::Stop() {
    _coreRadio.Stop();
}

// Not routed through OnDevice, because the entry's raw result must first be wrapped as a list and
// copied. An unknown device and a device without a list both give an empty vector.
std::vector<std::string> CoreRadioNativeBackendImpl::GetDeviceAntennaList(uint64_t deviceId) {
    void* device = ResolveDevice(deviceId);
    if (device == nullptr) {
        return {};
    }
    // The true flag makes this wrapper the owner of the returned list, so the list is released on
    // each way out below.
    CoreRadioStringList antennas(B::ICoreRadioDevice_GetAvailableAntennas(device), true);
    // A known device can still answer with no list, and this has to be ruled out before ToVector
    // reads it.
    if (antennas.IsNull()) {
        return {};
    }
    return antennas.ToVector();
}

void CoreRadioNativeBackendImpl::ExecuteServer(const std::vector<std::string>& arguments) {
    // Repacks the arguments as an engine string list, which exists only until this method returns.
    CoreRadioStringList list(arguments);
    _coreRadio.GetServerManager().Execute(&list);
}

std::string CoreRadioNativeBackendImpl::GetBuildHash() {
    return _coreRadio.GetBuildHash().value_or("");
}

}  // namespace veltrix::native
