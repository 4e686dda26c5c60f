#pragma once

#include <cstddef>
#include <cstdint>

// Unpredictable bytes for session keys, masks, nonces and challenges: all of them must not be
// guessable by a peer, so they come from OpenSSL's CSPRNG (the system's random device when that
// ever fails).
class NetworkServerRandom {
public:
    static void Fill(void* data, size_t size);
    static uint32_t Word();
    static uint64_t Word64();
};
