#include "config/CoreRadioCommonConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "common/CoreRadioCommonDefaultConfig.h"
#include "common/CoreRadioCommonFile.h"
#include "common/CoreRadioPlatformCommonFactory.h"

namespace {

constexpr char kConfigFileName[] = "config.json";
constexpr char kCompanionSuffix[] = "-new";
constexpr char kNetworkServers[] = "networkserver_sources";
constexpr char kNetradio[] = "netradio_sources";
constexpr char kDeviceStatePrefix[] = "device_";

// A settings file larger than this is not read: it cannot be one that this store wrote.
constexpr std::streamoff kMaxConfigFileBytes = 64 * 1024 * 1024;

// Settings nest a handful of levels. Deeper values are refused wherever they come from: the JSON
// library copies, compares and prints recursively (a deep enough value overflows the stack), and
// indented text grows with the square of the depth. Counted in containers from the document
// (level 1), so a section's own value starts at level 2.
constexpr int kMaxNestingLevels = 32;
// Longest section text taken; with the level bound this keeps the written file well below the
// load limit for any realistic content (and the store checks the written size anyway).
constexpr size_t kMaxSectionTextBytes = 4 * 1024 * 1024;

constexpr int kReaderIndent = 3;
constexpr int kFileIndent = 4;

// One line on standard error. Callers pass fixed texts and section names only, never content.
void Report(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Writes the whole text, retrying short writes and interrupted calls.
bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Creates (or truncates) a file readable and writable by its owner only, whatever the umask and
// whatever mode an earlier file of that name had. With `fresh`, an existing file is unlinked
// first and the new one created exclusively, so nobody who opened the old one can read the new
// content.
int OpenOwnerOnly(const std::string& path, bool fresh) {
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    if (fresh) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return -1;
        }
        flags |= O_EXCL;
    }
    int fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return -1;
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

using Json = CoreRadioCommonConfig::Json;

bool IsContainerStart(Json::parse_event_t event) {
    return event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
}

// Parses `text` as exactly one JSON value holding at most `levels` levels of containers; a
// discarded value when it is not valid JSON, too long or too deep. The parser itself keeps its
// own stack, so any depth of input is safe to read.
Json ParseSectionText(const std::string& text, int levels) {
    if (text.size() > kMaxSectionTextBytes) {
        return Json(Json::value_t::discarded);
    }
    bool tooDeep = false;
    Json::parser_callback_t limit = [&tooDeep, levels](int depth, Json::parse_event_t event, Json&) {
        if (IsContainerStart(event) && depth >= levels) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    Json value = Json::parse(text, limit, false, false);
    if (tooDeep) {
        return Json(Json::value_t::discarded);
    }
    return value;
}

// Whether `value` holds at most `levels` levels of containers, without recursion.
bool NestingWithin(const Json& value, int levels) {
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [item, level] = pending.back();
        pending.pop_back();
        if (!item->is_structured()) {
            continue;
        }
        if (level >= levels) {
            return false;
        }
        for (const Json& child : *item) {
            pending.emplace_back(&child, level + 1);
        }
    }
    return true;
}

// Reads the first JSON value of a settings file (text after it is ignored, as it always was). A
// section nested too deeply is left out; the others load as they are.
bool ParseSettingsFile(const std::string& text, Json& document, int& droppedSections) {
    bool inDeepSection = false;
    int dropped = 0;
    Json::parser_callback_t limit = [&](int depth, Json::parse_event_t event, Json&) {
        if (IsContainerStart(event) && depth >= kMaxNestingLevels) {
            inDeepSection = true;
            return false;
        }
        const bool sectionEnds = depth == 1 && (event == Json::parse_event_t::object_end ||
                                                event == Json::parse_event_t::array_end);
        if (sectionEnds && inDeepSection) {
            inDeepSection = false;
            ++dropped;
            return false;
        }
        return true;
    };
    Json parsed;
    nlohmann::detail::json_sax_dom_callback_parser<Json> builder(parsed, limit, false);
    const bool ok =
        Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, false, false);
    if (!ok || builder.is_errored() || parsed.is_discarded() || inDeepSection) {
        return false;
    }
    // The parser leaves a dropped array in its object as a discarded value.
    if (parsed.is_object()) {
        for (auto it = parsed.begin(); it != parsed.end();) {
            it = it->is_discarded() ? parsed.erase(it) : std::next(it);
        }
    }
    if (dropped > 0) {
        Report("Settings sections nested too deeply were not loaded: " + std::to_string(dropped));
    }
    droppedSections = dropped;
    document = std::move(parsed);
    return true;
}

// UTC to the microsecond, so that the names of kept copies sort in the order they were made.
std::string UtcStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char date[32];
    std::strftime(date, sizeof(date), "%Y%m%dT%H%M%S", &utc);
    char micro[16];
    std::snprintf(micro, sizeof(micro), "%06d", static_cast<int>((now.tv_nsec / 1000) % 1000000));
    return std::string(date) + "." + micro + "Z";
}

// Renames without replacing anything that already has the new name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies what `from` reads as (following a link) into the new owner-only file `to`.
bool CopyInto(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, S_IRUSR | S_IWUSR) == 0;
    std::string chunk(1 << 16, '\0');
    while (ok) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, chunk.substr(0, static_cast<size_t>(n)));
    }
    ::close(in);
    if (::close(out) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(to.c_str());
    }
    return ok;
}

// Makes a kept file or folder readable by its owner only, without following a link.
void MakeOwnerOnly(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        ::fchmod(fd, S_ISDIR(st.st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR));
    }
    ::close(fd);
}

// Removes the oldest kept copies beyond the bound. The names sort by their time stamps. Kept
// folders are left alone: removing a tree of the user's is not this store's to do.
void PruneKeptFiles(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".bad-";
    std::vector<fs::path> kept;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            !fs::is_directory(fs::symlink_status(entry.path(), ec))) {
            kept.push_back(entry.path());
        }
    }
    if (kept.size() <= CoreRadioCommonConfig::kMaxKeptFiles) {
        return;
    }
    std::sort(kept.begin(), kept.end());
    kept.resize(kept.size() - CoreRadioCommonConfig::kMaxKeptFiles);
    for (const fs::path& old : kept) {
        fs::remove(old, ec);
    }
}

}  // namespace

CoreRadioCommonConfig* CoreRadioCommonConfig::GetInstance(const char* path) {
    static CoreRadioCommonConfig instance(path != nullptr ? std::string(path) : std::string());
    return &instance;
}

std::string CoreRadioCommonConfig::GetConfigFileName() {
    std::string folder = CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath();
    if (folder.empty()) {
        return {};
    }
    CoreRadioCommonFile::make_dirs(folder);  // a failure leaves the store working in memory
    return folder + kConfigFileName;
}

CoreRadioCommonConfig::CoreRadioCommonConfig(std::string path) : path_(std::move(path)) {
    std::lock_guard<std::mutex> lock(mutex_);
    LoadConfigFileLocked();
}

CoreRadioCommonConfig::~CoreRadioCommonConfig() = default;

bool CoreRadioCommonConfig::LoadConfigFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return LoadConfigFileLocked();
}

bool CoreRadioCommonConfig::LoadConfigFileLocked() {
    document_ = CoreRadioCommonDefaultConfig::GetDefaultConfig();
    writePath_ = path_;
    if (path_.empty()) {
        return true;
    }
    struct stat entry {};
    if (::lstat(path_.c_str(), &entry) != 0) {
        if (errno == ENOENT) {
            WriteDefaultConfigFile(path_);
        }
        return true;
    }
    const bool isLink = S_ISLNK(entry.st_mode);
    // A link is written through only to a regular file of the user running this: a config.json
    // that someone else could point elsewhere (a folder shared with, or owned by, another user)
    // must never make this process overwrite a file of their choosing.
    bool followLink = false;
    if (isLink) {
        struct stat target {};
        if (::stat(path_.c_str(), &target) != 0) {
            return true;  // a dangling link: written over as a missing file would be
        }
        followLink = S_ISREG(target.st_mode) && target.st_uid == ::geteuid();
        if (!followLink) {
            Report("Settings file " + path_ +
                   " links to a file that is not the user's own settings file; it is not written through");
        }
    } else if (!S_ISREG(entry.st_mode)) {
        // A folder (or anything else that cannot be replaced by a file) is moved aside whole, so
        // that the settings can be saved at all.
        Report("Failed to parse config. Using Defaults");
        if (!KeepDamagedLocked(false, false).empty()) {
            WriteDefaultConfigFile(path_);
        }
        return true;
    }

    bool loaded = false;
    int dropped = 0;
    try {
        std::ifstream in(path_, std::ios::binary);
        if (in) {
            in.seekg(0, std::ios::end);
            std::streamoff size = in.tellg();
            in.seekg(0, std::ios::beg);
            if (size > 0 && size <= kMaxConfigFileBytes) {
                std::string text(static_cast<size_t>(size), '\0');
                Json parsed;
                // Only an object (or null) can hold sections.
                if (in.read(text.data(), size) && ParseSettingsFile(text, parsed, dropped) &&
                    (parsed.is_object() || parsed.is_null())) {
                    document_ = std::move(parsed);
                    loaded = true;
                }
            }
        }
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        Report("Failed to parse config. Using Defaults");
        document_ = CoreRadioCommonDefaultConfig::GetDefaultConfig();
    }
    if (isLink && followLink && loaded) {
        char* resolved = ::realpath(path_.c_str(), nullptr);
        if (resolved != nullptr) {
            writePath_ = resolved;
            std::free(resolved);
        }
    }
    if (loaded && dropped == 0) {
        return true;
    }
    // The next write would lose what could not be loaded: keep it first. A link's target stays
    // where it is (a copy is kept as well); the link itself is then replaced by the new file.
    if (KeepDamagedLocked(isLink, loaded).empty()) {
        return true;
    }
    if (!isLink || !loaded) {
        std::string text;
        if (loaded && SerializeForWrite(document_, text)) {
            WriteTextLocked(text);
        } else if (!isLink) {
            WriteDefaultConfigFile(path_);
        }
    }
    return true;
}

std::string CoreRadioCommonConfig::KeepDamagedLocked(bool copyTarget, bool partlyLoaded) {
    const std::string base = path_ + ".bad-" + UtcStamp();
    std::string kept;
    for (int attempt = 0; attempt < 100 && kept.empty(); ++attempt) {
        const std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        const bool done = copyTarget ? CopyInto(path_, name) : RenameNoReplace(path_, name);
        if (done) {
            kept = name;
        } else if (errno != EEXIST && errno != ENOTEMPTY) {
            break;
        }
    }
    if (kept.empty()) {
        Report("The settings file " + path_ + " could not be kept aside (" + std::strerror(errno) +
               "); it is left as it is and settings are not saved over it");
        // Nothing is written over a file that is not kept.
        writePath_.clear();
        return {};
    }
    if (!copyTarget) {
        MakeOwnerOnly(kept);
    }
    PruneKeptFiles(path_);
    keptFile_ = kept;
    // Lines of their own: the desktop's message box does not wrap.
    loadNotice_ = "The settings file " + path_ +
                  (partlyLoaded ? " could only be read in part." : " could not be read.") +
                  "\nIt was kept as " + kept +
                  (partlyLoaded ? "\nand Veltrix started with the settings that could be read."
                                : "\nand Veltrix started with default settings.");
    Report(loadNotice_);
    return kept;
}

std::string CoreRadioCommonConfig::GetLoadNotice() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loadNotice_;
}

std::string CoreRadioCommonConfig::GetKeptFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptFile_;
}

std::string CoreRadioCommonConfig::ReadSectionLocked(const std::string& key) {
    try {
        // The document is always null or an object; indexing a null makes it an object.
        Json& value = document_[key];
        return value.dump(kReaderIndent, ' ', false, Json::error_handler_t::replace);
    } catch (...) {
        Report("Failed to read settings section \"" + key + "\": out of memory");
        return "null";
    }
}

std::string CoreRadioCommonConfig::GetApplicationStateConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked("application_state");
}

std::string CoreRadioCommonConfig::GetApplicationWindowConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked("application_window");
}

std::string CoreRadioCommonConfig::GetDockWindowConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked("dock_window");
}

std::string CoreRadioCommonConfig::GetGlobalSettingsConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked("global_settings");
}

std::string CoreRadioCommonConfig::GetModuleSettingsConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked("module_settings");
}

std::string CoreRadioCommonConfig::GetDeviceStateConfig(const std::string& deviceKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ReadSectionLocked(kDeviceStatePrefix + deviceKey);
}

bool CoreRadioCommonConfig::SetSectionFromText(const std::string& key, const std::string& text) {
    try {
        // One whole value, no comments, nothing after it.
        Json value = ParseSectionText(text, kMaxNestingLevels - 1);
        if (value.is_discarded()) {
            Report("Failed to store settings section \"" + key +
                   "\": the text is not valid JSON, too long or nested too deeply");
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        Json candidate = document_;
        candidate[key] = std::move(value);
        return CommitLocked(std::move(candidate));
    } catch (...) {
        Report("Failed to store settings section \"" + key + "\": out of memory");
        return false;
    }
}

bool CoreRadioCommonConfig::SetApplicationStateConfig(const std::string& text) {
    return SetSectionFromText("application_state", text);
}

bool CoreRadioCommonConfig::SetApplicationWindowConfig(const std::string& text) {
    return SetSectionFromText("application_window", text);
}

bool CoreRadioCommonConfig::SetGlobalSettingsConfig(const std::string& text) {
    return SetSectionFromText("global_settings", text);
}

bool CoreRadioCommonConfig::SetModuleSettingsConfig(const std::string& text) {
    return SetSectionFromText("module_settings", text);
}

bool CoreRadioCommonConfig::SetDeviceStateConfig(const std::string& deviceKey, const std::string& text) {
    return SetSectionFromText(kDeviceStatePrefix + deviceKey, text);
}

bool CoreRadioCommonConfig::SetDockWindowConfig(const std::string& layout, const std::string& version) {
    try {
        Json parsed = ParseSectionText(layout, kMaxNestingLevels - 2);
        if (parsed.is_discarded() || version.size() > kMaxSectionTextBytes) {
            Report(
                "Failed to store settings section \"dock_window\": the layout is not valid JSON, too long "
                "or nested too deeply");
            return false;
        }
        Json section = Json::object();
        section["version"] = version;
        section["layout"] = std::move(parsed);

        std::lock_guard<std::mutex> lock(mutex_);
        Json candidate = document_;
        candidate["dock_window"] = std::move(section);
        return CommitLocked(std::move(candidate));
    } catch (...) {
        Report("Failed to store settings section \"dock_window\": out of memory");
        return false;
    }
}

std::vector<NetworkServerSourceConfig> CoreRadioCommonConfig::GetNetworkServerConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json& section = document_[kNetworkServers];

    std::vector<NetworkServerSourceConfig> servers;
    auto readEntry = [&servers](const Json& entry) {
        NetworkServerSourceConfig server;
        try {
            from_json(entry, server);
        } catch (const Json::exception&) {
            // The entry's content is not printed: it may hold a password.
            Report("Skipping a stored server entry that cannot be read");
            return;
        }
        servers.push_back(std::move(server));
    };
    if (section.is_null()) {
        return servers;
    }
    if (section.is_array() || section.is_object()) {
        for (const Json& entry : section) {
            readEntry(entry);
        }
    } else {
        readEntry(section);
    }
    return servers;
}

bool CoreRadioCommonConfig::SetNetworkServerConfig(const std::vector<NetworkServerSourceConfig>& servers) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        Json candidate = document_;
        Json& section = candidate[kNetworkServers];
        section = nullptr;
        for (const NetworkServerSourceConfig& server : servers) {
            section.push_back(Json(server));
        }
        return CommitLocked(std::move(candidate));
    } catch (...) {
        Report("Failed to store the server list: out of memory");
        return false;
    }
}

std::vector<NetradioSourceConfig> CoreRadioCommonConfig::GetNetradioConfig() {
    std::lock_guard<std::mutex> lock(mutex_);
    const Json& section = document_[kNetradio];

    std::vector<NetradioSourceConfig> sources;
    auto readEntry = [&sources](const Json& entry) {
        NetradioSourceConfig source;
        try {
            from_json(entry, source);
        } catch (const Json::exception&) {
            Report("Skipping a stored net radio entry that cannot be read");
            return;
        }
        sources.push_back(std::move(source));
    };
    if (section.is_null()) {
        return sources;
    }
    if (section.is_array() || section.is_object()) {
        for (const Json& entry : section) {
            readEntry(entry);
        }
    } else {
        readEntry(section);
    }
    return sources;
}

CoreRadioCommonConfig::Json CoreRadioCommonConfig::GetConfig(bool /*flag*/) {
    std::lock_guard<std::mutex> lock(mutex_);
    return document_;
}

bool CoreRadioCommonConfig::SetConfig(const Json& document, bool /*flag*/) {
    if (!document.is_object() && !document.is_null()) {
        Report("Failed to replace the settings: the document is not an object");
        return false;
    }
    if (!NestingWithin(document, kMaxNestingLevels)) {
        Report("Failed to replace the settings: the document is nested too deeply");
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Json patch;
    bool taken = false;
    bool written = false;
    try {
        patch = Json::diff(document_, document);
        written = CommitLocked(document, &taken);
    } catch (...) {
        Report("Failed to replace the settings: no patch could be formed");
        return false;
    }
    if (!taken) {
        return false;  // the new document could not be written as text and was not taken
    }
    for (auto& [name, listener] : listeners_) {
        if (listener == nullptr) {
            continue;
        }
        try {
            listener->OnConfigChanged(patch);
        } catch (const std::exception&) {
            Report("A settings change listener failed: " + name);
        }
    }
    return written;
}

void CoreRadioCommonConfig::AddChangeListener(const std::string& name,
                                              ICoreRadioCommonConfigChangeListener* listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_[name] = listener;
}

void CoreRadioCommonConfig::RemoveChangeListener(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(name);
}

bool CoreRadioCommonConfig::WriteConfigFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    if (!SerializeForWrite(document_, text)) {
        return false;
    }
    return WriteTextLocked(text);
}

void CoreRadioCommonConfig::FilterForWrite(Json& /*document*/) {}

bool CoreRadioCommonConfig::CommitLocked(Json candidate, bool* taken) {
    std::string text;
    if (taken != nullptr) {
        *taken = false;
    }
    if (!NestingWithin(candidate, kMaxNestingLevels)) {
        Report("Failed to write config: a section is nested too deeply");
        return false;
    }
    if (!SerializeForWrite(candidate, text)) {
        return false;
    }
    document_ = std::move(candidate);
    if (taken != nullptr) {
        *taken = true;
    }
    return WriteTextLocked(text);
}

bool CoreRadioCommonConfig::SerializeForWrite(const Json& document, std::string& text) {
    try {
        Json copy = document;
        FilterForWrite(copy);
        text = copy.dump(kFileIndent, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        // The library's message may quote a byte of the offending text (possibly a password):
        // report the error id only.
        Report("Failed to write config: JSON error " + std::to_string(e.id) + " (text is not valid UTF-8)");
        return false;
    } catch (...) {
        Report("Failed to write config: out of memory");
        return false;
    }
    // A file the loader refuses would lose every setting at the next start.
    if (text.size() > static_cast<size_t>(kMaxConfigFileBytes)) {
        Report("Failed to write config: the settings would exceed the largest file that can be loaded");
        text.clear();
        return false;
    }
    return true;
}

bool CoreRadioCommonConfig::WriteTextLocked(const std::string& text) {
    if (writePath_.empty()) {
        return false;  // no settings folder (or one not to be written over): in memory only
    }
    struct stat existing {};
    if (::lstat(writePath_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return false;  // a folder cannot be replaced by the file; no companion is left behind
    }
    const std::string companion = writePath_ + kCompanionSuffix;
    int fd = OpenOwnerOnly(companion, true);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, text);
    // Make the content durable before the rename publishes it.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        ok = false;
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    if (!ok) {
        return false;  // config.json stays as it was; the next write replaces the companion
    }
    return CoreRadioCommonFile::rename_file(companion.c_str(), writePath_.c_str());
}

bool CoreRadioCommonConfig::WriteDefaultConfigFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    Json defaults = Json::object();
    defaults[kNetworkServers] = nullptr;
    const std::string text = defaults.dump(kFileIndent) + "\n";

    int fd = OpenOwnerOnly(path, false);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, text);
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}
