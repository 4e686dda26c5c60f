#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The server's answer to an authenticity challenge: RSA-SHA256 (PKCS #1 v1.5) over the challenge
// bytes, Base64 in lines of at most 64 characters, each ending in a newline.
class NetworkServerClientSign {
public:
    // False when the key does not load or any signing step fails.
    static bool Sign(const std::string& privateKeyPem, const uint8_t* message, size_t size,
                     std::string& signature);
};
