#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZSTD_CCtx_s;

// One zstd compression context at a fixed level with an output buffer that grows to the bound of
// the largest input seen and is then reused.
class ClientZstdCompressor {
public:
    explicit ClientZstdCompressor(int level);
    ~ClientZstdCompressor();

    ClientZstdCompressor(const ClientZstdCompressor&) = delete;
    ClientZstdCompressor& operator=(const ClientZstdCompressor&) = delete;

    bool IsValid() const { return _context != nullptr; }
    // Compresses one block into Data(); the frame's size, or 0 when there is no context or zstd
    // reports an error.
    size_t Compress(const void* data, size_t length);
    const uint8_t* Data() const { return _output.data(); }

private:
    ZSTD_CCtx_s* _context;
    int _level;
    std::vector<uint8_t> _output;
};
