#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// XTEA with 32 cycles over 8-byte blocks. The two words of a block are read little-endian, unlike
// the big-endian payload fields around them; both ends of the protocol rely on that.
class CoreRadioCryptoXTea {
public:
    static constexpr size_t kBlockSize = 8;

    // Four fresh random key words.
    static std::vector<uint32_t> GenerateKey();

    static void EncipherBlock(uint32_t v[2], const uint32_t key[4]);
    static void DecipherBlock(uint32_t v[2], const uint32_t key[4]);

    // Each of `blocks` consecutive 8-byte blocks in place.
    static void Encipher(uint8_t* data, size_t blocks, const uint32_t key[4]);
    static void Decipher(uint8_t* data, size_t blocks, const uint32_t key[4]);
};
