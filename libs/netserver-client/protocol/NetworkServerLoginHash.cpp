/*
 * Hashes nonce and password into lowercase hex and checks a received hash against a freshly
 * computed one. A failed digest shows up as an empty string, which Matches turns into a refusal.
 */
#include "NetworkServerLoginHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

std::string NetworkServerLoginHash::Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &digestLength, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digestLength);
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

std::string NetworkServerLoginHash::Compute(std::string_view nonce, std::string_view password) {
    std::string input;
    input.reserve(nonce.size() + password.size());
    input.append(nonce);
    input.append(password);
    return Sha256Hex(input);
}

bool NetworkServerLoginHash::Matches(std::string_view receivedHash, std::string_view nonce,
                                     std::string_view password) {
    if (receivedHash.empty() || nonce.empty() || password.empty()) {
        return false;
    }
    const std::string expected = Compute(nonce, password);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be equal
    // first. Case counts too: uppercase hex does not match.
    if (expected.empty() || receivedHash.size() != expected.size()) {
        return false;
    }
    return CRYPTO_memcmp(receivedHash.data(), expected.data(), expected.size()) == 0;
}
