#pragma once

#include <cstdint>
#include <string>

// The session nonce that a server announces in its Hello and that the login hash covers.
class NonceGenerator {
public:
    static uint64_t GenerateRandom();
    // 64 lowercase hexadecimal characters.
    static std::string GenerateNonce();
};
