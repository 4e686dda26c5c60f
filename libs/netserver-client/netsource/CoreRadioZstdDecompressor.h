#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct ZSTD_DCtx_s;

// One-shot zstd frames from a server, decompressed into a buffer of fixed capacity. The frame's
// declared content size is the server's word: a size that is unknown, an error code or above the
// capacity would have the client allocate without bound, so such frames are dropped, as is one
// whose output differs from what it declared. Each kind of drop is counted.
class CoreRadioZstdDecompressor {
public:
    enum class Result : int { Ok = 0, UnknownSize, ErrorSize, TooLarge, Corrupt, SizeMismatch, Count };

    explicit CoreRadioZstdDecompressor(size_t capacity);
    ~CoreRadioZstdDecompressor();
    CoreRadioZstdDecompressor(const CoreRadioZstdDecompressor&) = delete;
    CoreRadioZstdDecompressor& operator=(const CoreRadioZstdDecompressor&) = delete;

    // On Ok the frame's content is Data()[0 .. Size()); otherwise Size() is 0.
    Result Decompress(const uint8_t* frame, size_t length);
    const uint8_t* Data() const { return _output.data(); }
    size_t Size() const { return _size; }
    size_t Capacity() const { return _output.size(); }
    uint64_t Dropped(Result kind) const { return _dropped[static_cast<size_t>(kind)]; }

private:
    Result Drop(Result kind);

    ZSTD_DCtx_s* _context = nullptr;
    std::vector<uint8_t> _output;
    size_t _size = 0;
    std::array<uint64_t, static_cast<size_t>(Result::Count)> _dropped{};
};
