/*
 * Enciphers and deciphers 8-byte blocks in place with XTEA. Encipher and Decipher hand their block
 * function to one shared loop, which loads two words, transforms them and stores them back, so
 * both directions agree on the byte order. No block depends on another.
 */
#include "CoreRadioCryptoXTea.h"

#include "NetworkServerRandom.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 32;

inline uint32_t LoadLe(const uint8_t* p) {
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24
    // does not fit. Bytes 01 02 03 04 load as 0x04030201.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void StoreLe(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Each block's two words are read and written back little-endian.
template <void (*Block)(uint32_t*, const uint32_t*)>
void ForEachBlock(uint8_t* data, size_t blocks, const uint32_t key[4]) {
    for (size_t b = 0; b < blocks; ++b, data += CoreRadioCryptoXTea::kBlockSize) {
        uint32_t v[2] = {LoadLe(data), LoadLe(data + 4)};
        Block(v, key);
        StoreLe(data, v[0]);
        StoreLe(data + 4, v[1]);
    }
}

}  // namespace

std::vector<uint32_t> CoreRadioCryptoXTea::GenerateKey() {
    std::vector<uint32_t> key(4);
    NetworkServerRandom::Fill(key.data(), key.size() * sizeof(uint32_t));
    return key;
}

void CoreRadioCryptoXTea::EncipherBlock(uint32_t v[2], const uint32_t key[4]) {
    uint32_t v0 = v[0];
    uint32_t v1 = v[1];
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        // In the first cycle sum is 0 and picks key[0]; after kDelta is added, bits 11 and 12 of
        // sum pick key[3].
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void CoreRadioCryptoXTea::DecipherBlock(uint32_t v[2], const uint32_t key[4]) {
    uint32_t v0 = v[0];
    uint32_t v1 = v[1];
    // Starts from the sum enciphering ends with, 32 * kDelta modulo 2^32 = 0xC6EF3720, and undoes
    // the steps in reverse: v1 first, then sum, then v0.
    uint32_t sum = kDelta * static_cast<uint32_t>(kCycles);
    for (int i = 0; i < kCycles; ++i) {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void CoreRadioCryptoXTea::Encipher(uint8_t* data, size_t blocks, const uint32_t key[4]) {
    ForEachBlock<EncipherBlock>(data, blocks, key);
}

void CoreRadioCryptoXTea::Decipher(uint8_t* data, size_t blocks, const uint32_t key[4]) {
    ForEachBlock<DecipherBlock>(data, blocks, key);
}
