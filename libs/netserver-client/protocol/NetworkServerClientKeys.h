#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Where the authenticity keys live. Nothing is built in: a key that shipped with every copy would
// let anyone answer challenges. A server installation makes its own RSA key on first use, in the
// settings folder; a client trusts the public keys it has been given (trusted-servers/*.pem in the
// settings folder) and the public half of its own installation's key.
class NetworkServerClientKeys {
public:
    static constexpr char kPrivateKeyFile[] = "server-key.pem";
    static constexpr char kPublicKeyFile[] = "server-key.pub.pem";
    static constexpr char kTrustedFolder[] = "trusted-servers";
    // Client end: "address:port fingerprint" per line, the key each server last proved itself with,
    // so that a key that changes is told apart from a server never trusted.
    static constexpr char kKnownServersFile[] = "known-servers";

    // The user's settings folder (none when no home folder is known).
    NetworkServerClientKeys();
    explicit NetworkServerClientKeys(std::filesystem::path settingsFolder);

    // Server end: this installation's private key (PEM). Made on first use, together with its
    // public half; empty when it can be neither read nor made. A public file that is missing or
    // does not hold the private key's public half is written again from the private key.
    std::string RecoverPr();
    // The public half (PEM) of a private key (PEM); empty for a text that holds no private key.
    static std::string PublicOf(const std::string& privatePem);
    // This installation's own public key (PEM), empty when there is none.
    std::string RecoverPu();
    // Client end: every public key a server may prove itself with.
    std::vector<std::string> TrustedPublicKeys();
    // "SHA256:" and the lower-case hex SHA-256 of a public key's DER form, by which an operator
    // tells a copied key file from another; empty for a text that holds no public key.
    static std::string Fingerprint(const std::string& publicPem);
    const std::filesystem::path& GetFolder() const { return folder_; }
    // Whether any trusted key verifies the signature over the message.
    bool VerifyTrusted(const uint8_t* message, size_t size, const std::string& signature);
    // The trusted key (PEM) that verifies the signature over the message; empty when none does.
    std::string TrustedKeyThatVerifies(const uint8_t* message, size_t size, const std::string& signature);

    // The fingerprint a server ("address:port") last proved itself with; empty when none is kept.
    std::string KnownFingerprint(const std::string& server);
    // Keeps the fingerprint for the server, replacing what was kept for it.
    bool RememberServer(const std::string& server, const std::string& fingerprint);

private:
    std::filesystem::path folder_;
};
