/*
 * Makes, stores and reads the RSA key pair of a server installation, and gathers the public keys a
 * client checks signatures against. File text enters through ReadKeyFile and leaves through
 * WriteFileAtomically; keys are compared by Fingerprint, which hashes the key itself rather than
 * its PEM text. A second store keeps a fingerprint per server name in a text file that is
 * rewritten whole. Two process-wide locks guard key creation and that file. With an empty folder
 * path, the methods that need the folder return empty or false.
 */
#include "NetworkServerClientKeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "NetworkServerClientVerify.h"
#include "NetworkServerOpenSsl.h"
#include "common/CoreRadioCommonFile.h"
#include "common/CoreRadioPlatformCommonFactory.h"

namespace {

constexpr unsigned kKeyBits = 2048;
// Larger files are not keys; never read them whole.
constexpr std::uintmax_t kMaxKeyFileSize = 64 * 1024;

// One mutex for the whole process, since separate objects may point at the same folder.
std::mutex& CreationLock() {
    static std::mutex lock;
    return lock;
}

std::string ReadKeyFile(const std::filesystem::path& path) {
    std::error_code error;
    // When file_size fails it returns the largest uintmax_t, which the size test also refuses.
    // Missing, oversized and unreadable files all come back as an empty text, the same as an empty
    // file.
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) > kMaxKeyFileSize || error) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string{};
}

// Written beside the target and renamed over it, so that no reader ever sees half a key.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    return CoreRadioCommonFile::write_file_atomically(path.string(), text, mode);
}

NetworkServerKey LoadPrivateKey(const std::string& pem) {
    NetworkServerBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    return NetworkServerKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

std::string PemOf(EVP_PKEY* key, bool privateHalf) {
    NetworkServerBio bio(BIO_new(BIO_s_mem()));
    if (!bio) {
        return {};
    }
    const int ok = privateHalf
                       ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio.get(), key);
    char* data = nullptr;
    // The pointer refers to memory the BIO owns, so the text is copied out before the BIO goes.
    const long length = BIO_get_mem_data(bio.get(), &data);
    if (ok != 1 || length <= 0 || data == nullptr) {
        return {};
    }
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace

NetworkServerClientKeys::NetworkServerClientKeys()
    : folder_(CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath()) {}

NetworkServerClientKeys::NetworkServerClientKeys(std::filesystem::path settingsFolder)
    : folder_(std::move(settingsFolder)) {}

std::string NetworkServerClientKeys::RecoverPr() {
    if (folder_.empty()) {
        return {};
    }
    // Held from the existence check to the last write, so that two threads cannot each make a pair
    // and overwrite the other's.
    std::lock_guard<std::mutex> lock(CreationLock());
    const std::filesystem::path privatePath = folder_ / kPrivateKeyFile;
    const std::filesystem::path publicPath = folder_ / kPublicKeyFile;
    std::error_code error;
    if (std::filesystem::exists(privatePath, error)) {
        // An existing file is the installation's identity: never replaced, even when unreadable.
        std::string pem = ReadKeyFile(privatePath);
        auto key = LoadPrivateKey(pem);
        if (!key) {
            return {};
        }
        // Clients are given the public file: one that holds another key, or none, would have
        // them check the server against the wrong key.
        const std::string publicPem = PemOf(key.get(), false);
        // A missing or unparsable public file has an empty fingerprint and so differs. Comparing
        // fingerprints rather than texts leaves a file alone when only its PEM layout differs.
        if (!publicPem.empty() && Fingerprint(ReadKeyFile(publicPath)) != Fingerprint(publicPem)) {
            WriteFileAtomically(publicPath, publicPem, 0644);
        }
        return pem;
    }
    std::filesystem::create_directories(folder_, error);
    NetworkServerKey key(EVP_RSA_gen(kKeyBits));
    if (!key) {
        return {};
    }
    std::string privatePem = PemOf(key.get(), true);
    const std::string publicPem = PemOf(key.get(), false);
    // The public file goes first because the private file marks the pair as made: if the first
    // write fails, the private one is not attempted and the next call starts over with a new pair.
    if (privatePem.empty() || publicPem.empty() || !WriteFileAtomically(publicPath, publicPem, 0644) ||
        !WriteFileAtomically(privatePath, privatePem, 0600)) {
        return {};
    }
    return privatePem;
}

std::string NetworkServerClientKeys::PublicOf(const std::string& privatePem) {
    if (privatePem.empty()) {
        return {};
    }
    auto key = LoadPrivateKey(privatePem);
    return key ? PemOf(key.get(), false) : std::string{};
}

std::string NetworkServerClientKeys::Fingerprint(const std::string& publicPem) {
    NetworkServerBio bio(BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size())));
    if (!bio) {
        return {};
    }
    NetworkServerKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        return {};
    }
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer. It is freed before the hash result is looked
    // at, so a failed hash does not leak it.
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0 || der == nullptr) {
        return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool hashed =
        EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    if (!hashed) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text = "SHA256:";
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High nibble first: 0xA7 becomes "a7". The 32 digest bytes give 64 digits, 71 characters
        // with the prefix.
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

std::string NetworkServerClientKeys::RecoverPu() {
    if (folder_.empty()) {
        return {};
    }
    return ReadKeyFile(folder_ / kPublicKeyFile);
}

std::vector<std::string> NetworkServerClientKeys::TrustedPublicKeys() {
    std::vector<std::string> keys;
    if (folder_.empty()) {
        return keys;
    }
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A missing folder sets error and the loop does not run, which leaves just the installation's
    // own key.
    for (std::filesystem::directory_iterator it(folder_ / kTrustedFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".pem") {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting fixes which key is tried first.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string pem = ReadKeyFile(file);
        if (!pem.empty()) {
            keys.push_back(std::move(pem));
        }
    }
    std::string own = RecoverPu();
    if (!own.empty()) {
        keys.push_back(std::move(own));
    }
    return keys;
}

bool NetworkServerClientKeys::VerifyTrusted(const uint8_t* message, size_t size,
                                            const std::string& signature) {
    return !TrustedKeyThatVerifies(message, size, signature).empty();
}

// Reads the key files again on each call, so an added key counts at once. Keys are tried in file
// order with the installation's own last, and a text that is no public key fails Verify and is
// passed over.
std::string NetworkServerClientKeys::TrustedKeyThatVerifies(const uint8_t* message, size_t size,
                                                            const std::string& signature) {
    for (std::string& key : TrustedPublicKeys()) {
        if (NetworkServerClientVerify::Verify(key, message, size, signature)) {
            return std::move(key);
        }
    }
    return {};
}

namespace {

std::mutex& KnownServersLock() {
    static std::mutex lock;
    return lock;
}

// The kept lines, in file order; lines that are not "server fingerprint" are dropped.
std::vector<std::pair<std::string, std::string>> ReadKnownServers(const std::filesystem::path& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream lines(ReadKeyFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string server;
        std::string fingerprint;
        if (fields >> server >> fingerprint) {
            entries.emplace_back(std::move(server), std::move(fingerprint));
        }
    }
    return entries;
}

}  // namespace

std::string NetworkServerClientKeys::KnownFingerprint(const std::string& server) {
    if (folder_.empty()) {
        return {};
    }
    std::lock_guard<std::mutex> lock(KnownServersLock());
    for (const auto& [name, fingerprint] : ReadKnownServers(folder_ / kKnownServersFile)) {
        if (name == server) {
            return fingerprint;
        }
    }
    return {};
}

// Rebuilds the file from the other servers' entries and appends this one, so a changed server
// moves to the end: with "a:1 F1" and "b:2 F2" kept, remembering F3 for a:1 leaves "b:2 F2", then
// "a:1 F3".
bool NetworkServerClientKeys::RememberServer(const std::string& server, const std::string& fingerprint) {
    // A space, tab or newline in the name would break the line format: "a b" would read back as
    // server "a" with fingerprint "b".
    if (folder_.empty() || server.empty() || fingerprint.empty() ||
        server.find_first_of(" \t\n") != std::string::npos) {
        return false;
    }
    // The lock spans reading and writing; otherwise two threads could each write back a list
    // without the other's entry.
    std::lock_guard<std::mutex> lock(KnownServersLock());
    const std::filesystem::path path = folder_ / kKnownServersFile;
    auto entries = ReadKnownServers(path);
    bool same = false;
    std::string text;
    for (const auto& [name, kept] : entries) {
        if (name == server) {
            same = kept == fingerprint;
            continue;
        }
        text += name + " " + kept + "\n";
    }
    // An unchanged fingerprint needs no write.
    if (same) {
        return true;
    }
    text += server + " " + fingerprint + "\n";
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    return WriteFileAtomically(path, text, 0644);
}
