/*
 * Keeps the server's accounts in memory and mirrors them to a JSON file. A load passes through
 * ReadAccountsText, the JSON parse and a check of each entry into a local list, which replaces
 * _users only when the whole file proved usable. The methods that change accounts edit _users
 * under _mutex, release it and then call SaveUsersFile, which takes the same non-recursive mutex
 * again. _lastLoadFailed and _unsaved carry the outcome of loads and saves to the destructor,
 * which decides from them whether to write once more.
 */
#include "server/CoreRadioServerUserManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>

#include "common/CoreRadioCommonFile.h"
#include "netserver-client/protocol/NetworkServerLoginHash.h"

namespace {

using Json = nlohmann::json;

// Owner read and write only, because the saved text contains the passwords as they were set.
constexpr unsigned kUsersFileMode = 0600;
// Bounds the search for a free id in AddUser, which runs under the lock; without it a list that
// uses all 65536 values would keep the loop going forever.
constexpr int kMaxIdRedraws = 65536;

// Thrown by the two member readers below and caught in LoadUsersFile, which turns it into a load
// failure that names the entry.
struct MalformedMember {};

// Any JSON number converts, as integers wrap into the field's width. A fraction too large for any
// integer has no sensible value and counts as a member of the wrong type.
template <typename T>
T NumberMember(const Json& account, const char* name) {
    // at() throws the library's own exception for an absent name, and LoadUsersFile does not catch
    // that one, so MissingMember has to pass the entry first.
    const Json& value = account.at(name);
    if (value.is_number_unsigned()) {
        // The cast keeps the low bits: an id of 65537 read into a uint16_t becomes 1.
        return static_cast<T>(value.get<uint64_t>());
    }
    // Unsigned values have already returned, so a number parsed from the file is negative here. A
    // limit of -1 read into a uint32_t becomes 4294967295.
    if (value.is_number_integer()) {
        return static_cast<T>(static_cast<uint64_t>(value.get<int64_t>()));
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range is tested before the casts because converting a double to an integer type that
        // cannot hold it is undefined. The bounds lie just inside -2^63 and 2^64.
        if (std::isfinite(d) && d > -9.2e18 && d < 1.8e19) {
            // Fractions are cut towards zero, so 30.9 gives 30. Negative values go through int64_t
            // first, as a double of -1 or less has no defined direct conversion to an unsigned
            // type.
            return d < 0 ? static_cast<T>(static_cast<uint64_t>(static_cast<int64_t>(d)))
                         : static_cast<T>(static_cast<uint64_t>(d));
        }
    }
    throw MalformedMember{};
}

std::string StringMember(const Json& account, const char* name) {
    const Json& value = account.at(name);
    // Tested first because get() on another type would throw a library exception that the loader
    // does not catch.
    if (!value.is_string()) {
        throw MalformedMember{};
    }
    return value.get<std::string>();
}

// Why an account entry gives no usable account; empty when it does.
std::string MissingMember(const Json& element) {
    if (!element.is_object()) {
        return "is not an account";
    }
    // Only presence is tested, and the first absent member in this order is the one reported. A
    // member that is present but null passes here and is refused later as the wrong type.
    for (const char* member : {"user", "password", "session_limit", "idle_limit", "id"}) {
        if (!element.contains(member)) {
            return std::string("has no \"") + member + "\"";
        }
    }
    return {};
}

// An entry as the operator finds it in the file: its place and, where it has one, its name.
std::string EntryName(size_t index, const Json& element) {
    std::string text = "entry " + std::to_string(index + 1);
    // contains() must come before the lookup: operator[] on a const object has no defined result
    // for an absent key.
    if (element.is_object() && element.contains("user") && element["user"].is_string()) {
        std::string name;
        // Works byte by byte, and unsigned, so that bytes from 0x80 up are not taken for negative
        // values. Control characters cannot reach the log, and a two-byte UTF-8 letter shows as
        // two question marks.
        for (unsigned char c : element["user"].get<std::string>()) {
            name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        }
        text += " (\"" + name + "\")";
    }
    return text;
}

// Reads the file whole, refusing what cannot be an accounts file before reading any of it. An
// error text on failure; the file's text in `text` otherwise.
std::string ReadAccountsText(const std::string& path, std::string& text) {
    // lstat looks at the path itself and stat at what it leads to. Using both tells a path that
    // does not exist from a link whose target is gone, which would otherwise give the same error.
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        return errno == ENOENT ? "there is no such file"
                               : std::string("it cannot be read: ") + std::strerror(errno);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return S_ISLNK(link.st_mode) ? "it is a link to a file that does not exist"
                                     : std::string("it cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a folder, not a file";
    }
    // Opening a named pipe could block until a writer appears, and its size says nothing about its
    // content, so only regular files go on to be opened.
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    // Checked before the buffer is allocated from this size. A file of exactly 1048576 bytes is
    // still accepted.
    if (static_cast<uintmax_t>(st.st_size) > CoreRadioServerUserManager::kMaxFileSize) {
        return "it is larger than " + std::to_string(CoreRadioServerUserManager::kMaxFileSize / 1024) +
               " KiB, far more than any accounts file";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    // An empty file gives an empty text and no error here; the JSON parse then refuses it.
    text.assign(static_cast<size_t>(st.st_size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that grew since it was measured is read no further than its measured size.
    text.resize(static_cast<size_t>(in.gcount()));
    // Reaching the end early sets the stream's fail and eof bits but not bad, so a file that
    // shrank is passed on at the length actually read. Only a real read error ends here.
    if (in.bad()) {
        return "it cannot be read";
    }
    return {};
}

// The file keeps passwords as they were set: tell the operator when it is open to other users.
void WarnWhenOthersCanRead(const std::string& path) {
    struct stat st {};
    // Mode 0640 or 0604 gives the warning, 0600 does not. It is only a warning: the load goes on
    // whatever the mode.
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        std::cerr << path
                  << " can be read by other users; it holds passwords: restrict it to its owner (chmod 600)"
                  << std::endl;
    }
}

}  // namespace

// The two function-local statics are initialised once, in this order, even with several threads
// calling. The first caller therefore reads the file while the others wait, and a failed read
// shows through IsLoaded and GetLoadError rather than here.
CoreRadioServerUserManager& CoreRadioServerUserManager::GetInstance() {
    // Saves go to the file that was read, even after the working folder changed.
    static CoreRadioServerUserManager instance([] {
        // The overload with an error code reports failure without throwing; the relative name is
        // then used instead.
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute("users.cfg", error);
        return error ? std::string("users.cfg") : path.string();
    }());
    static const bool initialised = instance.Initialise();
    (void)initialised;
    return instance;
}

CoreRadioServerUserManager::CoreRadioServerUserManager(std::string path) : _path(std::move(path)) {}

CoreRadioServerUserManager::~CoreRadioServerUserManager() {
    // The decision is copied out so that the lock is released before SaveUsersFile takes it;
    // saving inside the block would deadlock.
    bool unsaved = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        unsaved = _unsaved && !_lastLoadFailed;
    }
    if (unsaved) {
        SaveUsersFile();
    }
}

bool CoreRadioServerUserManager::IsLoaded() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return !_lastLoadFailed;
}

bool CoreRadioServerUserManager::Initialise() {
    return LoadUsersFile();
}

bool CoreRadioServerUserManager::LoadUsersFile() {
    // Takes _mutex itself, so it must be called without the lock held. It leaves _users alone:
    // after a failed reload the accounts loaded earlier stay in force.
    const auto fail = [this](const std::string& message, const std::string& reason) {
        std::cerr << message << ": " << reason << std::endl;
        std::lock_guard<std::mutex> lock(_mutex);
        _lastLoadFailed = true;
        _loadError = reason;
        return false;
    };
    std::string text;
    if (std::string error = ReadAccountsText(_path, text); !error.empty()) {
        return fail("Failed to read users file", error);
    }
    // The false argument turns parse exceptions off; bad syntax comes back as a discarded value
    // instead.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return fail("Failed to parse users file", "it is not valid JSON");
    }
    WarnWhenOthersCanRead(_path);

    // Only a file that is not there means no accounts: one that is there and gives no account, or
    // leaves one out, would otherwise let in everyone the accounts were meant to keep out.
    if (!document.is_object() || !document.contains("users")) {
        return fail("Failed to parse users file", "it has no \"users\" list");
    }
    const Json& list = document["users"];
    // null and an empty object count as an empty list, since looping over either visits nothing.
    // An object with members is refused because the loop would take each member's value for an
    // account.
    if (!list.is_array() && !list.is_null() && !(list.is_object() && list.empty())) {
        return fail("Failed to parse users file", "\"users\" is not a list");
    }
    std::vector<CoreRadioServerUserManagerUser_t> accounts;
    size_t index = 0;
    for (const Json& element : list) {
        const std::string entry = EntryName(index++, element);
        if (const std::string missing = MissingMember(element); !missing.empty()) {
            return fail("Failed to parse users file", entry + " " + missing);
        }
        CoreRadioServerUserManagerUser_t account;
        try {
            account.user = StringMember(element, "user");
            account.password = StringMember(element, "password");
            account.session_limit = NumberMember<uint32_t>(element, "session_limit");
            account.idle_limit = NumberMember<uint32_t>(element, "idle_limit");
            account.id = NumberMember<uint16_t>(element, "id");
        } catch (const MalformedMember&) {
            return fail("Failed to parse users file", entry + " has a member of the wrong type");
        }
        // size() counts bytes, not characters: 16 pass and 17 are refused, and a non-ASCII letter
        // uses up more than one.
        if (account.user.size() > kMaxUserNameLength) {
            // The login carries no more than this: such an account could never log in.
            return fail("Failed to parse users file", entry + ": the user name is longer than " +
                                                          std::to_string(kMaxUserNameLength) + " bytes");
        }
        accounts.push_back(std::move(account));
    }

    // Locked only now, after all file work, so readers are not held up by the disk and see either
    // the old list or the complete new one.
    std::lock_guard<std::mutex> lock(_mutex);
    _users = std::move(accounts);
    _lastLoadFailed = false;
    _loadError.clear();
    std::cerr << "Loaded " << _users.size() << " user(s)" << std::endl;
    return true;
}

std::string CoreRadioServerUserManager::GetLoadError() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _loadError;
}

// Holds _mutex through the write as well, so saves from two threads follow each other and each
// writes the list as it stands at that moment. Callers must have released the lock.
bool CoreRadioServerUserManager::SaveUsersFile() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string text;
    // dump() throws when a name or password is not valid UTF-8, which would otherwise escape to
    // whoever changed an account.
    try {
        Json users = Json::array();
        for (const CoreRadioServerUserManagerUser_t& account : _users) {
            Json entry = Json::object();
            entry["user"] = account.user;
            entry["password"] = account.password;
            entry["session_limit"] = account.session_limit;
            entry["idle_limit"] = account.idle_limit;
            entry["id"] = account.id;
            users.push_back(std::move(entry));
        }
        Json document = Json::object();
        document["users"] = std::move(users);
        text = document.dump();
    } catch (const Json::exception&) {
        // The library's message may quote bytes of a password: say no more than that it failed.
        std::cerr << "Failed to save users file" << std::endl;
        // The change stays in memory; this flag makes the destructor try the write again.
        _unsaved = true;
        return false;
    }
    if (!CoreRadioCommonFile::write_file_atomically(_path, text, kUsersFileMode)) {
        std::cerr << "Failed to save users file" << std::endl;
        _unsaved = true;
        return false;
    }
    _unsaved = false;
    return true;
}

// Hands out a copy, so the caller can go through it without the lock and does not see later
// changes.
std::vector<CoreRadioServerUserManagerUser_t> CoreRadioServerUserManager::GetUsers() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _users;
}

// Names are compared exactly, including case, and out is left untouched when none matches.
bool CoreRadioServerUserManager::GetUser(const std::string& name,
                                         CoreRadioServerUserManagerUser_t& out) const {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const CoreRadioServerUserManagerUser_t& account : _users) {
        if (account.user == name) {
            out.user = account.user;
            out.password = account.password;
            out.session_limit = account.session_limit;
            out.idle_limit = account.idle_limit;
            return true;
        }
    }
    return false;
}

// The iterator points into _users, so the caller must hold _mutex from before the call until it
// has finished with the result.
std::vector<CoreRadioServerUserManagerUser_t>::iterator CoreRadioServerUserManager::FindLocked(
    const std::string& name) {
    return std::find_if(_users.begin(), _users.end(), [&](const CoreRadioServerUserManagerUser_t& account) {
        return account.user == name;
    });
}

bool CoreRadioServerUserManager::AddUser(const std::string& name, const std::string& password,
                                         uint32_t sessionLimit, uint32_t idleLimit) {
    // The same byte limit as in LoadUsersFile; a longer name saved here would make the whole file
    // unusable at the next load.
    if (name.size() > kMaxUserNameLength || password.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (FindLocked(name) != _users.end()) {
            return false;
        }
        uint16_t id = GenerateRandom();
        // Reads _users directly and so relies on the lock taken above. If id 7 is in use, a draw
        // of 7 is thrown away and another is made.
        auto taken = [&](uint16_t candidate) {
            return std::any_of(
                _users.begin(), _users.end(),
                [&](const CoreRadioServerUserManagerUser_t& account) { return account.id == candidate; });
        };
        for (int redraws = 0; taken(id) && redraws < kMaxIdRedraws; ++redraws) {
            id = GenerateRandom();
        }
        // The values follow the member order of the struct. The two limits have the same type, so
        // swapping them there would go unnoticed by the compiler.
        _users.push_back({id, name, password, sessionLimit, idleLimit});
    }
    // A false from here differs from the ones above: the account exists in memory and only the
    // write failed. The other changing methods return false in the same two cases.
    return SaveUsersFile();
}

bool CoreRadioServerUserManager::UpdateUser(const std::string& name, uint32_t sessionLimit,
                                            uint32_t idleLimit) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto account = FindLocked(name);
        if (account == _users.end()) {
            return false;
        }
        // Edited in place, so the account keeps its id, its password and its position in the list.
        account->session_limit = sessionLimit;
        account->idle_limit = idleLimit;
    }
    return SaveUsersFile();
}

bool CoreRadioServerUserManager::SetPassword(const std::string& name, const std::string& password) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto account = FindLocked(name);
        if (account == _users.end()) {
            return false;
        }
        account->password = password;
    }
    return SaveUsersFile();
}

bool CoreRadioServerUserManager::RemoveUser(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto account = FindLocked(name);
        if (account == _users.end()) {
            return false;
        }
        _users.erase(account);
    }
    return SaveUsersFile();
}

// Writes an empty "users" array rather than deleting the file; a later load accepts that as a
// valid list of no accounts.
bool CoreRadioServerUserManager::Reset() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _users.clear();
    }
    return SaveUsersFile();
}

bool CoreRadioServerUserManager::ValidatePassword(const std::string& hash, const std::string& nonce,
                                                  const std::string& password) {
    // The desktop never keeps a typed password: it logs in with the password's SHA-256 digest in
    // its place, from the login box and from the stored servers alike. Other clients hash the
    // password itself. Both prove knowledge of the same account password.
    return NetworkServerLoginHash::Matches(hash, nonce, password) ||
           (!password.empty() &&
            NetworkServerLoginHash::Matches(hash, nonce, NetworkServerLoginHash::Sha256Hex(password)));
}

// Builds its generator afresh on every call and so shares no state between threads. Both ends of
// the range are included, so 0 is a possible id and the cast loses nothing.
uint16_t CoreRadioServerUserManager::GenerateRandom() {
    std::random_device device("default");
    std::mt19937 generator(device());
    std::uniform_int_distribution<uint32_t> distribution(0, 65535);
    return static_cast<uint16_t>(distribution(generator));
}
