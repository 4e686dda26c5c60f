#pragma once

#include <string>

class CryptoSha256 {
public:
    // The SHA-256 digest of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static std::string Sha256(const std::string& text);
};
