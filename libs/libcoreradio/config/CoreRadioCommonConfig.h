#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ApplicationStateConfig.h"
#include "config/ICoreRadioCommonConfigChangeListener.h"
#include "config/NetradioSourceConfig.h"
#include "config/NetworkServerSourceConfig.h"

// The engine's persistent settings: one JSON document of named sections, kept in memory and
// saved whole as config.json in the settings folder after every change.
//
// The file and its companion "-new" are owner-only (0600); the file is replaced in one step by
// renaming a completely written companion over it, so a crash never leaves a half-written
// config.json. Every operation runs under one mutex. Operations never throw: bad input is a
// false result and a line on standard error, and the document and file then stay as they were.
// The server list holds passwords: nothing here ever prints a section's content.
class CoreRadioCommonConfig {
public:
    using Json = nlohmann::ordered_json;

    // The one store of the process, created from the path (full path of config.json) on the
    // first call; later calls ignore the argument. A null or empty path gives a store that works
    // in memory only.
    static CoreRadioCommonConfig* GetInstance(const char* path);

    // The full path of config.json in the user's settings folder, creating the folder (0700)
    // when it is missing; empty when no home folder can be found.
    static std::string GetConfigFileName();

    // Loads the file at `path` (empty: in memory only).
    explicit CoreRadioCommonConfig(std::string path);
    ~CoreRadioCommonConfig();

    CoreRadioCommonConfig(const CoreRadioCommonConfig&) = delete;
    CoreRadioCommonConfig& operator=(const CoreRadioCommonConfig&) = delete;

    // Reads config.json into the document; a missing file is created with the default content,
    // one that cannot be parsed (or whose top level is neither an object nor null) is reported
    // once and leaves the document null. A section nested too deeply is left out (and reported);
    // the other sections load. A file that could not be loaded whole is kept beside, as
    // config.json.bad-<UTC time>, before anything is written over it (see GetLoadNotice). A
    // config.json that links to a regular file of the user's own is written through to it. Always
    // true.
    bool LoadConfigFile();

    // Section readers: the section as JSON text indented by three spaces, "null" when unset. A
    // section asked for that does not exist is added as null.
    std::string GetApplicationStateConfig();
    std::string GetApplicationWindowConfig();
    std::string GetDockWindowConfig();
    std::string GetGlobalSettingsConfig();
    std::string GetModuleSettingsConfig();
    std::string GetDeviceStateConfig(const std::string& deviceKey);

    // Section writers: parse the text as one JSON value and store it whole under the section's
    // key, then rewrite the file. False when the text is not valid JSON, longer than 4 MiB or
    // nested more than 32 containers deep counting the document's own two levels, or when the
    // file would grow past what loading accepts (in all these cases nothing changes), or when
    // config.json could not be replaced (the document keeps the change).
    bool SetApplicationStateConfig(const std::string& text);
    bool SetApplicationWindowConfig(const std::string& text);
    bool SetGlobalSettingsConfig(const std::string& text);
    bool SetModuleSettingsConfig(const std::string& text);
    bool SetDeviceStateConfig(const std::string& deviceKey, const std::string& text);
    // "dock_window" becomes {"version": version as a string, "layout": parsed layout}.
    bool SetDockWindowConfig(const std::string& layout, const std::string& version);

    // The stored servers in document order; an entry that cannot be read is skipped.
    std::vector<NetworkServerSourceConfig> GetNetworkServerConfig();
    // Replaces the server list (an empty list stores null) and rewrites the file.
    bool SetNetworkServerConfig(const std::vector<NetworkServerSourceConfig>& servers);
    std::vector<NetradioSourceConfig> GetNetradioConfig();

    // A copy of the whole document; the flag has no effect.
    Json GetConfig(bool flag = false);
    // Replaces the whole document (which must be an object or null), rewrites the file and tells
    // every change listener, in name order, the patch from the old document to the new one.
    bool SetConfig(const Json& document, bool flag = false);

    // Listeners are not owned. A second listener of the same name replaces the first.
    void AddChangeListener(const std::string& name, ICoreRadioCommonConfigChangeListener* listener);
    void RemoveChangeListener(const std::string& name);

    // Rewrites config.json from the document; true when the file was replaced.
    bool WriteConfigFile();
    // Creates the default file (owner-only) at `path`; true when it was written.
    bool WriteDefaultConfigFile(const std::string& path);
    // Hook applied to the copy of the document about to be written; leaves it unchanged.
    void FilterForWrite(Json& document);

    const std::string& GetPath() const { return path_; }

    // What the user should be told about the load, once: a settings file that could not be used
    // and the name it was kept under. Empty when the file loaded (or there was none).
    std::string GetLoadNotice();
    // Where a damaged settings file was kept; empty when none was.
    std::string GetKeptFile();

    // How many kept copies of damaged settings files stay beside config.json; older ones go.
    static constexpr size_t kMaxKeptFiles = 5;

private:
    bool LoadConfigFileLocked();
    // Moves (or, for a link, copies the target of) a settings file that could not be used (or
    // only in part) to a new owner-only name beside config.json and tells the user; the name, or
    // empty on failure, when nothing is written over the file for the life of the store.
    std::string KeepDamagedLocked(bool copyTarget, bool partlyLoaded);
    std::string ReadSectionLocked(const std::string& key);
    bool SetSectionFromText(const std::string& key, const std::string& text);
    // Serialises `candidate`; when that succeeds it becomes the document and the file is
    // rewritten. When it fails the document stays as it was and `taken` (if given) is false.
    bool CommitLocked(Json candidate, bool* taken = nullptr);
    // The file text of a document, or false (with a message) when it cannot be produced.
    bool SerializeForWrite(const Json& document, std::string& text);
    bool WriteTextLocked(const std::string& text);

    std::map<std::string, ICoreRadioCommonConfigChangeListener*> listeners_;
    const std::string path_;
    // Where writes go: config.json itself, or the file it links to when that is the user's own
    // settings file.
    std::string writePath_;
    std::string keptFile_;
    std::string loadNotice_;
    std::mutex mutex_;
    Json document_;
};
