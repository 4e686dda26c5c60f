/*
 * Compresses one block per call as a complete zstd frame; calls on one object must not overlap,
 * since they share its context and output buffer.
 */
#include "server/ClientZstdCompressor.h"

#include <zstd.h>

ClientZstdCompressor::ClientZstdCompressor(int level) : _context(ZSTD_createCCtx()), _level(level) {}

ClientZstdCompressor::~ClientZstdCompressor() {
    ZSTD_freeCCtx(_context);
}

size_t ClientZstdCompressor::Compress(const void* data, size_t length) {
    if (_context == nullptr) {
        return 0;
    }
    // With the bound reserved, even input that does not shrink fits.
    const size_t bound = ZSTD_compressBound(length);
    if (_output.size() < bound) {
        _output.resize(bound);
    }
    const size_t result = ZSTD_compressCCtx(_context, _output.data(), _output.size(), data, length, _level);
    return ZSTD_isError(result) ? 0 : result;
}
