#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One account that may log in to the server. The limits are minutes; 0 means no limit.
struct CoreRadioServerUserManagerUser_t {
    uint16_t id = 0;
    std::string user;
    std::string password;
    uint32_t session_limit = 0;
    uint32_t idle_limit = 0;
};

// The server's accounts, kept in "users.cfg" in the working folder. Every change rewrites the file
// at once (a change whose save failed is tried again at exit); the file is read only when the
// instance is created.
class CoreRadioServerUserManager {
public:
    // Longest login name an account may have, in bytes.
    static constexpr size_t kMaxUserNameLength = 16;
    // Largest accounts file read; thousands of accounts fit in it.
    static constexpr size_t kMaxFileSize = 1024 * 1024;

    static CoreRadioServerUserManager& GetInstance();

    // An instance over another file; the process-wide one uses "users.cfg". Reads nothing yet.
    explicit CoreRadioServerUserManager(std::string path);
    ~CoreRadioServerUserManager();

    CoreRadioServerUserManager(const CoreRadioServerUserManager&) = delete;
    CoreRadioServerUserManager& operator=(const CoreRadioServerUserManager&) = delete;

    bool Initialise();
    bool LoadUsersFile();
    // False after a read of a file that exists but could not be used.
    bool IsLoaded() const;
    // Why the last read failed: the file's state or the entry that gives no usable account.
    std::string GetLoadError() const;
    bool SaveUsersFile();

    std::vector<CoreRadioServerUserManagerUser_t> GetUsers() const;
    // Fills user, password and both limits of the first account of that name; leaves out.id alone.
    bool GetUser(const std::string& name, CoreRadioServerUserManagerUser_t& out) const;
    bool AddUser(const std::string& name, const std::string& password, uint32_t sessionLimit,
                 uint32_t idleLimit);
    bool UpdateUser(const std::string& name, uint32_t sessionLimit, uint32_t idleLimit);
    bool SetPassword(const std::string& name, const std::string& password);
    bool RemoveUser(const std::string& name);
    bool Reset();

    // Whether a login hash is the lower-case hex SHA-256 of the nonce followed by the password, or
    // by the password's own lower-case hex SHA-256 digest (the form the desktop sends).
    static bool ValidatePassword(const std::string& hash, const std::string& nonce,
                                 const std::string& password);
    static uint16_t GenerateRandom();

private:
    std::vector<CoreRadioServerUserManagerUser_t>::iterator FindLocked(const std::string& name);

    const std::string _path;
    mutable std::mutex _mutex;
    std::vector<CoreRadioServerUserManagerUser_t> _users;
    // A file that could not be read must not be replaced by what little was read of it at exit.
    bool _lastLoadFailed = false;
    std::string _loadError;
    // A change whose save failed; the file is written once more at exit only then, so that an
    // instance whose file (or folder) has gone meanwhile does not report a failure for nothing.
    bool _unsaved = false;
};
