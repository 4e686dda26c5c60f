/*
 * Fills buffers with random bytes from OpenSSL, chunk by chunk; the word helpers are fixed-size
 * calls of the same routine.
 */
#include "NetworkServerRandom.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <random>

void NetworkServerRandom::Fill(void* data, size_t size) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (size > 0) {
        // RAND_bytes takes an int length, so a large request is split: 2.5 MiB goes as 1, 1 and
        // 0.5 MiB.
        const int chunk = size > 1u << 20 ? 1 << 20 : static_cast<int>(size);
        if (RAND_bytes(bytes, chunk) != 1) {
            std::random_device device;
            // The last copy is trimmed to the chunk: 10 bytes take 4, 4 and 2.
            for (int i = 0; i < chunk; i += 4) {
                const uint32_t word = device();
                std::memcpy(bytes + i, &word, static_cast<size_t>(std::min(4, chunk - i)));
            }
        }
        bytes += chunk;
        size -= static_cast<size_t>(chunk);
    }
}

uint32_t NetworkServerRandom::Word() {
    uint32_t value = 0;
    Fill(&value, sizeof value);
    return value;
}

uint64_t NetworkServerRandom::Word64() {
    uint64_t value = 0;
    Fill(&value, sizeof value);
    return value;
}
