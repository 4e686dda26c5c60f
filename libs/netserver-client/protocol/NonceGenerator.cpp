/*
 * Derives a nonce by hashing four random 64-bit numbers, written in decimal, together with their
 * differences.
 */
#include "NonceGenerator.h"

#include "NetworkServerLoginHash.h"
#include "NetworkServerRandom.h"

uint64_t NonceGenerator::GenerateRandom() {
    return NetworkServerRandom::Word64();
}

std::string NonceGenerator::GenerateNonce() {
    const uint64_t f = GenerateRandom();
    const uint64_t g = GenerateRandom();
    const uint64_t h = GenerateRandom();
    const uint64_t i = GenerateRandom();
    // Unsigned, so the subtraction wraps instead of overflowing; the cast below writes it signed:
    // 3 - 5 becomes "-2".
    const uint64_t fg = f - g;
    const uint64_t ih = i - h;
    std::string text = std::to_string(f) + std::to_string(g) + std::to_string(h) + std::to_string(i) +
                       std::to_string(static_cast<int64_t>(fg)) + std::to_string(static_cast<int64_t>(ih)) +
                       std::to_string(fg + ih);
    return NetworkServerLoginHash::Sha256Hex(text);
}
