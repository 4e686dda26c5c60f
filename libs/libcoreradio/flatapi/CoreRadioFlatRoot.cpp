// Flat entries of the engine root and of the headless-server front end.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"
#include "root/CoreRadio.h"
#include "server/CoreRadioServerManager.h"

using namespace kestrune::flat;

namespace {

// What CoreRadio_OpenDevice gives when the open itself failed in an unexpected way.
constexpr unsigned int kOpenDeviceFailed = 1;

// Root entries take their reference from here, so a null root is reported with one wording. Most
// of them call it before touching any text, which makes a null root the first thing reported.
CoreRadio& Root(CoreRadio* root) {
    return Self(root, "CoreRadio * is null");
}

// A settings text: present and one valid JSON document. Invalid JSON is the caller's error and
// is reported as such; nothing is stored.
std::string JsonText(const std::string& text, const char* parameter) {
    // accept checks the whole text without building a value or throwing a parse error. {"a":1}
    // passes, and so does a bare 5, while {"a":1} x fails because of what follows the document.
    if (!nlohmann::json::accept(text)) {
        throw ArgumentReport{"invalid JSON text", parameter};
    }
    // The text goes on unchanged, so the host's spacing and key order reach the root as written.
    return text;
}

// Compares all eight fields that the flat device accessors expose. A field added to the record
// must be added here too, or a change in that field alone would leave the old copy in use.
bool SameDevice(const coreradio_device_t& a, const coreradio_device_t& b) {
    return a.type == b.type && a.deviceType == b.deviceType && a.displayName == b.displayName &&
           a.id == b.id && a.breadcrum == b.breadcrum && a.hasSecondaryReceiver == b.hasSecondaryReceiver &&
           a.autoDiscovered == b.autoDiscovered && a.tolvanN == b.tolvanN;
}

// The size test has to come first: this form of std::equal walks b for as long as a lasts and
// would run past the end of a shorter b. Order counts, so the same devices in another order are a
// changed list.
bool SameList(const DeviceList& a, const DeviceList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameDevice);
}

// The device list that CoreRadio_GetDeviceList hands out: an engine-owned copy of the root's
// list per root. The root itself only gives copies (a refresh may run on another thread), so the
// flat layer keeps the copy alive for the host. A copy is replaced only when the root's list has
// changed; the replaced copies stay allocated for a while (the last kRetired of them) so that a
// host still walking one while another thread refreshes does not touch freed memory. All of
// them go with the root.
class DeviceListCopies {
public:
    // Gives the same pointer for as long as the root's list stays equal to the copy, so repeated
    // calls cost a comparison but do not invalidate what the host holds.
    DeviceList* Current(CoreRadio& root) {
        // Fetched before the lock is taken, so _mutex is not held while the root works and one
        // slow root does not hold up callers of another.
        DeviceList fresh = root.GetDeviceList();
        std::lock_guard<std::mutex> lock(_mutex);
        // The first call for a root creates its entry here with current still null, so both tests
        // below are skipped and the first copy is made.
        auto& copies = _roots[&root];
        if (copies.current && SameList(*copies.current, fresh)) {
            return copies.current.get();
        }
        // Moving the unique_ptr hands over ownership but leaves the list at its address, so a
        // pointer the host already has stays usable.
        if (copies.current) {
            copies.retired.push_back(std::move(copies.current));
            // One list at most is added per call, so removing one is enough. A list stays
            // allocated through the 16 replacements that follow it and is freed by the 17th, when
            // the queue would reach 17.
            if (copies.retired.size() > kRetired) {
                copies.retired.pop_front();
            }
        }
        copies.current = std::make_unique<DeviceList>(std::move(fresh));
        return copies.current.get();
    }

    // Frees the current and the retired lists together, which ends every list pointer handed out
    // for this root. A root whose list was never asked for has no entry, and the erase does
    // nothing.
    void Forget(CoreRadio* root) {
        std::lock_guard<std::mutex> lock(_mutex);
        _roots.erase(root);
    }

private:
    static constexpr size_t kRetired = 16;

    struct Copies {
        // Null until the first Current call for the root, and for a moment during a replacement,
        // under the lock.
        std::unique_ptr<DeviceList> current;
        // Oldest list at the front, so pop_front drops the one replaced longest ago.
        std::deque<std::unique_ptr<DeviceList>> retired;
    };

    // Guards _roots and the lists' owners inside it; the contents of a list already handed out are
    // read by the host without it.
    std::mutex _mutex;
    // Keyed by address alone, which is why an entry has to go when its root does: a later root
    // could be allocated at the same address.
    std::map<const CoreRadio*, Copies> _roots;
};

// One store for all roots, built on the first call; the language makes that construction
// thread-safe.
DeviceListCopies& DeviceLists() {
    static DeviceListCopies copies;
    return copies;
}

}  // namespace

// Lifecycle

KESTRUNE_ENTRY CoreRadio* new_CoreRadio() {
    return KESTRUNE_CALL({ return new CoreRadio(); });
}

// Forget runs before the delete. The other way round, another thread could create a root at the
// freed address and have its fresh entry erased. The early return keeps a null root away from both
// steps.
KESTRUNE_ENTRY void delete_CoreRadio(CoreRadio* root) {
    KESTRUNE_CALL({
        if (root == nullptr) {
            return;
        }
        DeviceLists().Forget(root);
        delete root;
    });
}

KESTRUNE_ENTRY unsigned int CoreRadio_Start(CoreRadio* root) {
    return KESTRUNE_CALL({ return Flag(Root(root).Start()); });
}

KESTRUNE_ENTRY void CoreRadio_Stop(CoreRadio* root) {
    KESTRUNE_CALL({ Root(root).Stop(); });
}

// Devices

// A null text is reported and gives the bad-argument code, never 0 (which means success).
KESTRUNE_ENTRY unsigned int CoreRadio_OpenDevice(CoreRadio* root, const char* kind, unsigned int deviceType,
                                                 const char* id, unsigned int option, uint64_t* handle) {
    // Starts as the bad-argument code, so a call that stops in Root or Text returns it. Once both
    // texts are converted it becomes kOpenDeviceFailed, and that value stays if OpenDevice throws,
    // because the final assignment is then never reached. Otherwise the root's own code replaces
    // it.
    unsigned int result = CoreRadio::kOpenBadArgument;
    KESTRUNE_CALL({
        auto& r = Root(root);
        const std::string kindText = Text(kind);
        const std::string idText = Text(id);
        result = kOpenDeviceFailed;
        result = r.OpenDevice(kindText, static_cast<CoreRadioDeviceType>(deviceType), idText, option, handle);
    });
    // Returned outside the block so that the code set so far still reaches the host when the block
    // is cut short.
    return result;
}

KESTRUNE_ENTRY char* CoreRadio_GetLastOpenError(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetLastOpenError()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_CloseDevice(CoreRadio* root, uint64_t handle) {
    return KESTRUNE_CALL({ return Flag(Root(root).CloseDevice(handle)); });
}

KESTRUNE_ENTRY ICoreRadioDevice* CoreRadio_GetDevice(CoreRadio* root, uint64_t handle) {
    return KESTRUNE_CALL({ return Root(root).GetDevice(handle); });
}

KESTRUNE_ENTRY double CoreRadio_GetDeviceSampleRate(CoreRadio* root, uint64_t handle) {
    return KESTRUNE_CALL({ return Root(root).GetDeviceSampleRate(handle); });
}

// Does not alter a list the host already holds; the refreshed devices show up with the next
// CoreRadio_GetDeviceList.
KESTRUNE_ENTRY unsigned int CoreRadio_RefreshDeviceList(CoreRadio* root, unsigned int discover) {
    return KESTRUNE_CALL({ return Flag(Root(root).RefreshDeviceList(discover != 0)); });
}

// The host must not delete the result: it belongs to DeviceLists and goes away with the root at
// the latest.
KESTRUNE_ENTRY DeviceList* CoreRadio_GetDeviceList(CoreRadio* root) {
    return KESTRUNE_CALL({ return DeviceLists().Current(Root(root)); });
}

// Servers

KESTRUNE_ENTRY unsigned int CoreRadio_CreateServer(CoreRadio* root, const char* kind, const char* id,
                                                   unsigned int option, uint64_t* handle) {
    // The texts are converted in separate statements because C++ does not fix the order of
    // function arguments; this way a null kind is always reported before a null id. The result is
    // a flag, not an open code as in CoreRadio_OpenDevice.
    return KESTRUNE_CALL({
        auto& r = Root(root);
        const std::string kindText = Text(kind);
        const std::string idText = Text(id);
        return Flag(r.CreateServer(kindText, idText, option, handle));
    });
}

KESTRUNE_ENTRY unsigned int CoreRadio_DestroyServer(CoreRadio* root, uint64_t handle) {
    return KESTRUNE_CALL({ return Flag(Root(root).DestroyServer(handle)); });
}

KESTRUNE_ENTRY ICoreRadioServer* CoreRadio_GetServer(CoreRadio* root, uint64_t handle) {
    return KESTRUNE_CALL({ return Root(root).GetServer(handle); });
}

KESTRUNE_ENTRY CoreRadioServerManager* CoreRadio_GetServerManager(CoreRadio* root) {
    return KESTRUNE_CALL({ return Root(root).GetServerManager(); });
}

// Audio

KESTRUNE_ENTRY CoreRadioAudioManager* CoreRadio_GetAudioManager(CoreRadio* root) {
    return KESTRUNE_CALL({ return Root(root).GetAudioManager(); });
}

KESTRUNE_ENTRY void CoreRadio_SetAudioMasterMute(CoreRadio* root, unsigned int mute) {
    KESTRUNE_CALL({ Root(root).SetAudioMasterMute(mute != 0); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_GetAudioMasterMute(CoreRadio* root) {
    return KESTRUNE_CALL({ return Flag(Root(root).GetAudioMasterMute()); });
}

KESTRUNE_ENTRY void CoreRadio_SetAudioMasterGain(CoreRadio* root, unsigned int gain) {
    KESTRUNE_CALL({ Root(root).SetAudioMasterGain(gain); });
}

// Settings

KESTRUNE_ENTRY char* CoreRadio_GetApplicationStateConfig(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetApplicationStateConfig()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetApplicationStateConfig(CoreRadio* root, const char* json) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return Flag(r.SetApplicationStateConfig(JsonText(Text(json), "json")));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetApplicationWindowConfig(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetApplicationWindowConfig()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetApplicationWindowConfig(CoreRadio* root, const char* json) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return Flag(r.SetApplicationWindowConfig(JsonText(Text(json), "json")));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetDockWindowConfig(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetDockWindowConfig()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetDockWindowConfig(CoreRadio* root, const char* layout,
                                                          const char* version) {
    // Both texts are converted before the layout is parsed, so a null version is reported ahead of
    // bad JSON in the layout. The version is passed as plain text and need not be JSON.
    return KESTRUNE_CALL({
        auto& r = Root(root);
        const std::string layoutText = Text(layout);
        const std::string versionText = Text(version);
        return Flag(r.SetDockWindowConfig(JsonText(layoutText, "layout"), versionText));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetGlobalSettingsConfig(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetGlobalSettingsConfig()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetGlobalSettingsConfig(CoreRadio* root, const char* json) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return Flag(r.SetGlobalSettingsConfig(JsonText(Text(json), "json")));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetModuleSettingsConfig(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetModuleSettingsConfig()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetModuleSettingsConfig(CoreRadio* root, const char* json) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return Flag(r.SetModuleSettingsConfig(JsonText(Text(json), "json")));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetDeviceStateConfig(CoreRadio* root, const char* deviceKey) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return MakeString(r.GetDeviceStateConfig(Text(deviceKey)));
    });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetDeviceStateConfig(CoreRadio* root, const char* deviceKey,
                                                           const char* json) {
    // Null checks on key and text come first, then the JSON check; the root is called only when
    // all have passed. The key itself is free text.
    return KESTRUNE_CALL({
        auto& r = Root(root);
        const std::string key = Text(deviceKey);
        const std::string text = Text(json);
        return Flag(r.SetDeviceStateConfig(key, JsonText(text, "json")));
    });
}

// Unlike the device list, this is a new heap copy on every call, and nothing here keeps track of
// it, so the caller has to release it. Editing it changes no setting until it is passed to
// CoreRadio_SetConfigServerList.
KESTRUNE_ENTRY ServerList* CoreRadio_GetConfigServerList(CoreRadio* root) {
    return KESTRUNE_CALL({ return new ServerList(Root(root).GetConfigServerList()); });
}

KESTRUNE_ENTRY unsigned int CoreRadio_SetConfigServerList(CoreRadio* root, const ServerList* servers) {
    return KESTRUNE_CALL({
        auto& r = Root(root);
        return Flag(r.SetConfigServerList(Ref(servers, "std::list< coreradio_server_t > const & is null")));
    });
}

KESTRUNE_ENTRY char* CoreRadio_GetSettingsPath(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetSettingsPath()); });
}

KESTRUNE_ENTRY char* CoreRadio_GetConfigLoadNotice(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetConfigLoadNotice()); });
}

KESTRUNE_ENTRY char* CoreRadio_GetNetworkNotice(CoreRadio* root) {
    return KESTRUNE_CALL({ return MakeString(Root(root).GetNetworkNotice()); });
}

// CoreRadioServerManager

KESTRUNE_ENTRY CoreRadioServerManager* new_CoreRadioServerManager(CoreRadio* root) {
    // The manager is built on a reference to the root, so the root must exist first; a null one is
    // reported before anything is constructed.
    return KESTRUNE_CALL({ return new CoreRadioServerManager(Ref(root, "CoreRadio & is null")); });
}

KESTRUNE_ENTRY void delete_CoreRadioServerManager(CoreRadioServerManager* manager) {
    KESTRUNE_CALL({ delete manager; });
}

KESTRUNE_ENTRY void CoreRadioServerManager_Execute(CoreRadioServerManager* manager, StringList* arguments) {
    KESTRUNE_CALL({
        auto& server = Self(manager, "CoreRadioServerManager * is null");
        server.Execute(Ref(arguments, "std::list< std::string > const & is null"));
    });
}

// Calls a static function, so it needs neither a manager nor a root and can run before either
// exists.
KESTRUNE_ENTRY unsigned int CoreRadioServerManager_AttachOrCreateConsole(int value) {
    return KESTRUNE_CALL({ return Flag(CoreRadioServerManager::AttachOrCreateConsole(value)); });
}
