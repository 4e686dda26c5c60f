/*
 * Keeps four in-memory collections (sources by name, modules, menu entries, settings) and connects
 * them to the outside by events. Property changes of sources and global settings, posted events
 * and sample blocks go through FanOut, which calls the modules one by one and throws if the module
 * list changes meanwhile. Modules, menu providers and source controllers are held as bare pointers
 * and never deleted here, so each must be unregistered before it dies. Settings are read from the
 * store at construction, changed in memory by the setters, and written back by SaveModuleSettings,
 * which the destructor also calls.
 */
#include "Veltrix/Controllers/ModuleController.h"

#include <QtCore/QLoggingCategory>
#include <algorithm>
#include <memory>

#include "Veltrix/Controllers/ModuleSettingText.h"

namespace {
Q_LOGGING_CATEGORY(lcModules, "veltrix.modules")

// By value on purpose: a provider may drop the completion that holds the caller's copies while
// this still runs.
// NOLINTBEGIN(performance-unnecessary-value-param)
void RunMenuProviders(std::shared_ptr<const std::vector<IModuleMenuItemProvider*>> providers, size_t index,
                      IModuleMenuItemProvider::Completion done) {
    // NOLINTEND(performance-unnecessary-value-param)
    if (index >= providers->size()) {
        // The end of the list, reached at once when it is empty. With two providers, index runs 0,
        // 1, 2, and 2 reports success. The completion may be empty, and calling an empty one would
        // throw.
        if (done) {
            done(nullptr);
        }
        return;
    }
    // Turns an exception that leaves Execute into an error for the completion, so both ways of
    // failing reach the caller alike.
    try {
        (*providers)[index]->Execute([providers, index, done](const std::exception_ptr& error) {
            if (error) {
                if (done) {
                    done(error);
                }
                return;
            }
            // The next provider starts only from the previous one's completion, which keeps them
            // strictly in sequence even when a provider finishes later.
            RunMenuProviders(providers, index + 1, done);
        });
    } catch (...) {
        if (done) {
            done(std::current_exception());
        }
    }
}
}  // namespace

// The subscription captures this, so its token is kept for the destructor to end it.
ModuleController::ModuleController(Services services) : services_(services) {
    LoadModuleSettings();
    globalSettingsToken_ = services_.globalSettings.PropertyChanged().Subscribe(
        [this](IGlobalSettingsProvider*, const std::string& name) { OnGlobalSettingChanged(name); });
}

// The handlers capture this, so all subscriptions end before anything else. Controllers still
// registered are dereferenced here and must therefore outlive this object.
ModuleController::~ModuleController() {
    services_.globalSettings.PropertyChanged().Unsubscribe(globalSettingsToken_);
    for (auto& [name, source] : _activeSources) {
        source.controller->PropertyChanged().Unsubscribe(source.token);
    }
    // An exception leaving a destructor would terminate the process, so a failed save is only
    // logged.
    try {
        SaveModuleSettings();
    } catch (const std::exception& e) {
        qCWarning(lcModules) << "The module settings could not be saved:" << e.what();
    }
}

// The names come in the map's sorted order, not in order of registration: "B" registered before
// "A" is still listed second.
std::vector<std::string> ModuleController::ActiveSources() const {
    std::vector<std::string> names;
    names.reserve(_activeSources.size());
    for (const auto& [name, source] : _activeSources) {
        names.push_back(name);
    }
    return names;
}

// Looks the name up without adding it; an unknown name gives null.
IRadioDeviceController* ModuleController::operator[](const std::string& displayName) const {
    const auto it = _activeSources.find(displayName);
    return it == _activeSources.end() ? nullptr : it->second.controller;
}

void ModuleController::Register(IModule* module) {
    if (!module || std::find(_modules.begin(), _modules.end(), module) != _modules.end()) {
        return;
    }
    _modules.push_back(module);
    // Makes a FanOut in progress throw before its next call. If the first of two modules registers
    // a third from its callback, the second is not called for that event.
    ++modulesVersion_;
}

// Erasing moves later modules down one place, so a running FanOut would skip one by index; the new
// version stops it instead. An unknown module changes nothing and leaves the version alone.
void ModuleController::Unregister(IModule* module) {
    const auto it = std::find(_modules.begin(), _modules.end(), module);
    if (it != _modules.end()) {
        _modules.erase(it);
        ++modulesVersion_;
    }
}

// Names are not checked for uniqueness on registration; of two equal ones the module registered
// first is found.
IModule* ModuleController::GetModuleByName(const std::string& name) const {
    for (IModule* module : _modules) {
        if (module->Name() == name) {
            return module;
        }
    }
    return nullptr;
}

// A provider has at most one entry, so a second header for it is ignored. Several providers may
// share a header, and the add request is then raised for each of them.
void ModuleController::RegisterMenu(IModuleMenuItemProvider* module, const std::string& header) {
    const auto known = std::find_if(_modulesMenuItems.begin(), _modulesMenuItems.end(),
                                    [&](const auto& item) { return item.first == module; });
    if (!module || known != _modulesMenuItems.end()) {
        return;
    }
    _modulesMenuItems.emplace_back(module, header);
    onRequestAddToMenu_.Raise(header);
}

void ModuleController::UnregisterMenu(IModuleMenuItemProvider* module) {
    const auto it = std::find_if(_modulesMenuItems.begin(), _modulesMenuItems.end(),
                                 [&](const auto& item) { return item.first == module; });
    if (it == _modulesMenuItems.end()) {
        return;
    }
    // Copied because erasing the entry destroys the string, and the event is raised only once the
    // entry is gone.
    const std::string header = it->second;
    _modulesMenuItems.erase(it);
    onRequestRemoveFromMenu_.Raise(header);
}

// Works on a copy of the matching providers, so menu registrations made during the run do not
// alter it. The pointers stay in use until the last provider finishes.
void ModuleController::OpenMenu(const std::string& header, IModuleMenuItemProvider::Completion done) {
    auto providers = std::make_shared<std::vector<IModuleMenuItemProvider*>>();
    for (const auto& [provider, itemHeader] : _modulesMenuItems) {
        if (itemHeader == header) {
            providers->push_back(provider);
        }
    }
    RunMenuProviders(std::move(providers), 0, std::move(done));
}

// Both outputs are always written, with None for an unknown name.
bool ModuleController::FindSource(const std::string& displayName, DeviceIdentifier& deviceId,
                                  VrxIdentifier& vrxId) const {
    const auto it = _activeSources.find(displayName);
    if (it == _activeSources.end()) {
        deviceId = DeviceIdentifier::None;
        vrxId = VrxIdentifier::None;
        return false;
    }
    deviceId = it->second.controller->DeviceId();
    vrxId = it->second.controller->VrxId();
    return true;
}

// Exceptions from a module, and ModuleListChangedError, pass through to the caller; the modules
// after it are not called.
void ModuleController::PostEvent(const IModuleControllerEvent& ev) {
    FanOut([&](IModule& module) { module.OnModuleControllerEvent(ev); });
}

void ModuleController::PostScheduledEvent(const ModuleScheduledEvent& ev) {
    FanOut([&](IModule& module) { module.OnModuleScheduledEvent(ev); });
}

void ModuleController::ReceiverAudioReady(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                          std::span<const float> samples, bool squelchMuted) {
    // The try surrounds the whole fan-out, so a failing module costs the later ones this block
    // only; the next block starts again from the first module. ModuleListChangedError is logged
    // here too.
    try {
        FanOut([&](IModule& module) {
            module.OnReceiverAudioAvailable(deviceId, vrxId, samples, squelchMuted);
        });
    } catch (const std::exception& e) {
        qCWarning(lcModules) << "A module failed on a block of receiver audio:" << e.what();
    } catch (...) {
        qCWarning(lcModules) << "A module failed on a block of receiver audio";
    }
}

void ModuleController::DeviceIqReady(DeviceIdentifier deviceId, std::span<const float> samples) {
    try {
        FanOut([&](IModule& module) { module.OnDeviceIqAvailable(deviceId, samples); });
    } catch (const std::exception& e) {
        qCWarning(lcModules) << "A module failed on a block of device IQ:" << e.what();
    } catch (...) {
        qCWarning(lcModules) << "A module failed on a block of device IQ";
    }
}

// An unset folder and an unknown property both give an empty string, so callers cannot tell them
// apart.
std::string ModuleController::GetProperty(const std::string& property) const {
    if (property == "RecordingFolder") {
        return services_.globalSettings.RecordingFolder().value_or(std::string());
    }
    return std::string();
}

std::string ModuleController::GetSettingsPath() {
    return services_.store.GetSettingsPath();
}

// Only raises the request; the closing itself is left to the subscribers.
void ModuleController::CloseApplication() {
    onRequestToClose_.Raise();
}

void ModuleController::ChangeDevice(int32_t deviceIndex) {
    onRequestChangeDevice_.Raise(deviceIndex);
}

// A taken name keeps its first controller. The token is stored beside the controller because
// UnregisterSource and the destructor need both to unsubscribe.
void ModuleController::RegisterSource(const std::string& displayName, IRadioDeviceController* controller) {
    if (!controller || _activeSources.contains(displayName)) {
        return;
    }
    Source source{controller, 0};
    source.token = controller->PropertyChanged().Subscribe(
        [this](IRadioDeviceController* sender, const std::string& name) {
            OnSourcePropertyChanged(sender, name);
        });
    _activeSources.emplace(displayName, source);
}

void ModuleController::UnregisterSource(const std::string& displayName) {
    const auto it = _activeSources.find(displayName);
    if (it == _activeSources.end()) {
        return;
    }
    // Must come before the erase, which destroys the token.
    it->second.controller->PropertyChanged().Unsubscribe(it->second.token);
    _activeSources.erase(it);
}

void ModuleController::OnSourcePropertyChanged(IRadioDeviceController* sender,
                                               const std::string& propertyName) {
    if (!sender) {
        return;
    }
    // The identifiers and display name are read anew for each module, straight from the sender.
    FanOut([&](IModule& module) {
        module.OnReceiverPropertyChanged(sender->DeviceId(), sender->VrxId(), sender->DisplayName(),
                                         propertyName);
    });
}

void ModuleController::OnGlobalSettingChanged(const std::string& propertyName) {
    FanOut([&](IModule& module) { module.OnGlobalSettingsPropertyChanged(propertyName); });
}

void ModuleController::LoadModuleSettings() {
    // Cleared first, so a missing or unreadable section leaves no settings rather than old ones.
    _moduleSettings.clear();
    const auto model =
        ModuleSettingsModel::FromJson(services_.store.GetSection(SettingsSections::ModuleSettings));
    if (!model || !model->ModuleSettings()) {
        return;
    }
    // The stored version is not read: every save writes this host's own.
    _moduleSettings = *model->ModuleSettings();
}

void ModuleController::SaveModuleSettings() {
    ModuleSettingsModel model;
    model.SetVersion(_version);
    model.SetModuleSettings(_moduleSettings);
    const auto text = ModuleSettingsModel::ToJson(model);
    // Returning before SetSection leaves the section already in the store as it was.
    if (!text) {
        qCWarning(lcModules) << "The module settings have no JSON form and were not saved";
        return;
    }
    services_.store.SetSection(SettingsSections::ModuleSettings, *text);
}

// The pointer refers into the vector, so it holds only until a setting is appended or the list is
// reloaded.
const ModuleSettingModel* ModuleController::FindSetting(const std::string& key) const {
    for (const auto& setting : _moduleSettings) {
        if (setting.Key() == key) {
            return &setting;
        }
    }
    return nullptr;
}

ModuleSettingModel* ModuleController::FindSetting(const std::string& key) {
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting const away is valid because the object is not const here.
    return const_cast<ModuleSettingModel*>(std::as_const(*this).FindSetting(key));
}

// Changes memory only. A known key keeps its place in the list and a new one goes to the end.
void ModuleController::StoreSetting(const std::string& key, std::string text) {
    if (auto* setting = FindSetting(key)) {
        setting->SetValue(std::move(text));
        return;
    }
    // Tested after the lookup: an entry with an empty key that came from the store can still be
    // updated, but none is created.
    if (key.empty()) {
        return;
    }
    ModuleSettingModel setting;
    setting.SetKey(key);
    setting.SetValue(std::move(text));
    _moduleSettings.push_back(std::move(setting));
}

std::optional<std::string> ModuleController::Get(const std::string& key,
                                                 const std::optional<std::string>& defaultValue) const {
    const auto* setting = FindSetting(key);
    // A setting that exists without a value gives nothing, not the default, unlike in the typed
    // overloads below.
    return setting ? setting->Value() : defaultValue;
}

int32_t ModuleController::Get(const std::string& key, int32_t defaultValue) const {
    const auto* setting = FindSetting(key);
    if (!setting || !setting->Value()) {
        return defaultValue;
    }
    // Text that does not parse counts as missing: with a default of 7, the caller gets 7, and the
    // stored text stays unchanged.
    return module_setting_text::ParseInt(*setting->Value()).value_or(defaultValue);
}

double ModuleController::Get(const std::string& key, double defaultValue) const {
    const auto* setting = FindSetting(key);
    if (!setting || !setting->Value()) {
        return defaultValue;
    }
    return module_setting_text::ParseDouble(*setting->Value()).value_or(defaultValue);
}

bool ModuleController::Get(const std::string& key, bool defaultValue) const {
    const auto* setting = FindSetting(key);
    if (!setting || !setting->Value()) {
        return defaultValue;
    }
    return module_setting_text::ParseBool(*setting->Value()).value_or(defaultValue);
}

void ModuleController::Set(const std::string& key, const std::string& value) {
    StoreSetting(key, value);
}

// Only the text is kept, not the type, so a number stored here can be read back through the string
// overload, and the typed getters parse it again on each call.
void ModuleController::Set(const std::string& key, int32_t value) {
    StoreSetting(key, module_setting_text::FormatInt(value));
}

void ModuleController::Set(const std::string& key, double value) {
    StoreSetting(key, module_setting_text::FormatDouble(value));
}

void ModuleController::Set(const std::string& key, bool value) {
    StoreSetting(key, module_setting_text::FormatBool(value));
}
