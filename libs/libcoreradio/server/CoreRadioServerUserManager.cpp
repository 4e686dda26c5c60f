#include "server/CoreRadioServerUserManager.h"

#include <sys/stat.h>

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

constexpr unsigned kUsersFileMode = 0600;
constexpr int kMaxIdRedraws = 65536;

struct MalformedMember {};

// Any JSON number converts, as integers wrap into the field's width. A fraction too large for any
// integer has no sensible value and counts as a member of the wrong type.
template <typename T>
T NumberMember(const Json& account, const char* name) {
    const Json& value = account.at(name);
    if (value.is_number_unsigned()) {
        return static_cast<T>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) {
        return static_cast<T>(static_cast<uint64_t>(value.get<int64_t>()));
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d > -9.2e18 && d < 1.8e19) {
            return d < 0 ? static_cast<T>(static_cast<uint64_t>(static_cast<int64_t>(d)))
                         : static_cast<T>(static_cast<uint64_t>(d));
        }
    }
    throw MalformedMember{};
}

std::string StringMember(const Json& account, const char* name) {
    const Json& value = account.at(name);
    if (!value.is_string()) {
        throw MalformedMember{};
    }
    return value.get<std::string>();
}

bool HasAllMembers(const Json& element) {
    if (!element.is_object()) {
        return false;
    }
    for (const char* member : {"user", "password", "session_limit", "idle_limit", "id"}) {
        if (!element.contains(member)) {
            return false;
        }
    }
    return true;
}

// The file keeps passwords as they were set: tell the operator when it is open to other users.
void WarnWhenOthersCanRead(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        std::cerr << path
                  << " can be read by other users; it holds passwords: restrict it to its owner (chmod 600)"
                  << std::endl;
    }
}

}  // namespace

CoreRadioServerUserManager& CoreRadioServerUserManager::GetInstance() {
    // Saves go to the file that was read, even after the working folder changed.
    static CoreRadioServerUserManager instance([] {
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
    Json document;
    {
        std::ifstream in(_path, std::ios::binary);
        document = in ? Json::parse(in, nullptr, false) : Json(Json::value_t::discarded);
    }
    if (document.is_discarded()) {
        std::cerr << "Failed to parse users file." << std::endl;
        std::lock_guard<std::mutex> lock(_mutex);
        _lastLoadFailed = true;
        return false;
    }
    WarnWhenOthersCanRead(_path);

    std::lock_guard<std::mutex> lock(_mutex);
    if (document.is_object() && document.contains("users")) {
        _users.clear();
        try {
            const Json& users = document["users"];
            if (!users.is_array() && !users.is_null() && !(users.is_object() && users.empty())) {
                throw MalformedMember{};
            }
            for (const Json& element : users) {
                if (!HasAllMembers(element)) {
                    continue;
                }
                CoreRadioServerUserManagerUser_t account;
                account.user = StringMember(element, "user");
                account.password = StringMember(element, "password");
                account.session_limit = NumberMember<uint32_t>(element, "session_limit");
                account.idle_limit = NumberMember<uint32_t>(element, "idle_limit");
                account.id = NumberMember<uint16_t>(element, "id");
                _users.push_back(std::move(account));
            }
        } catch (const MalformedMember&) {
            _lastLoadFailed = true;
            std::cerr << "Failed to parse users file" << std::endl;
            return false;
        }
    }
    _lastLoadFailed = false;
    std::cerr << "Loaded " << _users.size() << " user(s)" << std::endl;
    return true;
}

bool CoreRadioServerUserManager::SaveUsersFile() {
    std::lock_guard<std::mutex> lock(_mutex);
    std::string text;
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

std::vector<CoreRadioServerUserManagerUser_t> CoreRadioServerUserManager::GetUsers() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _users;
}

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

std::vector<CoreRadioServerUserManagerUser_t>::iterator CoreRadioServerUserManager::FindLocked(
    const std::string& name) {
    return std::find_if(_users.begin(), _users.end(), [&](const CoreRadioServerUserManagerUser_t& account) {
        return account.user == name;
    });
}

bool CoreRadioServerUserManager::AddUser(const std::string& name, const std::string& password,
                                         uint32_t sessionLimit, uint32_t idleLimit) {
    if (name.size() > kMaxUserNameLength || password.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (FindLocked(name) != _users.end()) {
            return false;
        }
        uint16_t id = GenerateRandom();
        auto taken = [&](uint16_t candidate) {
            return std::any_of(
                _users.begin(), _users.end(),
                [&](const CoreRadioServerUserManagerUser_t& account) { return account.id == candidate; });
        };
        for (int redraws = 0; taken(id) && redraws < kMaxIdRedraws; ++redraws) {
            id = GenerateRandom();
        }
        _users.push_back({id, name, password, sessionLimit, idleLimit});
    }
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

uint16_t CoreRadioServerUserManager::GenerateRandom() {
    std::random_device device("default");
    std::mt19937 generator(device());
    std::uniform_int_distribution<uint32_t> distribution(0, 65535);
    return static_cast<uint16_t>(distribution(generator));
}
