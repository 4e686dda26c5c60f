#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks a server's answer to an authenticity challenge (the form NetworkServerClientSign writes).
class NetworkServerClientVerify {
public:
    // True only when the key loads, the Base64 text decodes to something and the signature
    // verifies over the message bytes.
    static bool Verify(const std::string& publicKeyPem, const uint8_t* message, size_t size,
                       const std::string& signature);
};
