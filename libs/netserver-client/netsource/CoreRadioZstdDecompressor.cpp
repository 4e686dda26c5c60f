/*
 * Unpacks Zstandard data into one buffer allocated at construction. Decompress goes ahead only if
 * the frame header declares a size that fits; each refusal passes through Drop, which empties the
 * result and counts the reason.
 */
#include "netserver-client/netsource/CoreRadioZstdDecompressor.h"

#include <zstd.h>

CoreRadioZstdDecompressor::CoreRadioZstdDecompressor(size_t capacity)
    : _context(ZSTD_createDCtx()), _output(capacity) {}

CoreRadioZstdDecompressor::~CoreRadioZstdDecompressor() {
    ZSTD_freeDCtx(_context);
}

CoreRadioZstdDecompressor::Result CoreRadioZstdDecompressor::Drop(Result kind) {
    _size = 0;
    ++_dropped[static_cast<size_t>(kind)];
    return kind;
}

CoreRadioZstdDecompressor::Result CoreRadioZstdDecompressor::Decompress(const uint8_t* frame, size_t length) {
    if (frame == nullptr || length == 0) {
        return Drop(Result::Corrupt);
    }
    const unsigned long long declared = ZSTD_getFrameContentSize(frame, length);
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN) {
        return Drop(Result::UnknownSize);
    }
    if (declared == ZSTD_CONTENTSIZE_ERROR) {
        return Drop(Result::ErrorSize);
    }
    if (declared > _output.size()) {
        return Drop(Result::TooLarge);
    }
    // ZSTD_createDCtx gives null when it cannot allocate; that failure shows up here, as Corrupt.
    if (_context == nullptr) {
        return Drop(Result::Corrupt);
    }
    const size_t written = ZSTD_decompressDCtx(_context, _output.data(), _output.size(), frame, length);
    if (ZSTD_isError(written)) {
        return Drop(Result::Corrupt);
    }
    // ZSTD_decompressDCtx also decodes frames that follow the first, so the total can exceed the
    // size the first one declares.
    if (written != declared) {
        return Drop(Result::SizeMismatch);
    }
    _size = written;
    return Result::Ok;
}
