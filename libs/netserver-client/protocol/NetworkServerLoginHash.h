#pragma once

#include <string>
#include <string_view>

// The login proves knowledge of a password without sending it: both ends hash the session's nonce
// followed by the password.
class NetworkServerLoginHash {
public:
    // SHA-256 of the text's bytes as 64 lowercase hexadecimal characters.
    static std::string Sha256Hex(std::string_view text);

    static std::string Compute(std::string_view nonce, std::string_view password);

    // Whether a received hash is the one for this nonce and stored password. An empty hash, nonce
    // or password never matches; the comparison takes the same time wherever the texts differ.
    static bool Matches(std::string_view receivedHash, std::string_view nonce, std::string_view password);
};
