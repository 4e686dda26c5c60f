// Little-endian bytes for hand-made WAV and RF64 files: a builder of its own, independent of the
// reader and the writers under test, so that a test can write any header, a lying one included.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrix::testing::wav_bytes {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
inline void Put64(Bytes& b, uint64_t v) {
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}
inline void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

}  // namespace veltrix::testing::wav_bytes
