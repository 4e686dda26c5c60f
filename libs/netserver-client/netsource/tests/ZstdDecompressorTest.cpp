/*
 * Runs one decompressor over a table of good and damaged zstd frames and checks each outcome, the
 * bytes it yields and the counts it keeps. The frames are built in memory from a computed byte
 * pattern, so the expected content can be computed again from its length alone. The counts are
 * compared after the loop because they add up over the rows.
 */
#include <gtest/gtest.h>

#include <zstd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "netserver-client/netsource/CoreRadioZstdDecompressor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Result = CoreRadioZstdDecompressor::Result;

Bytes Line(size_t size) {
    Bytes line(size);
    for (size_t i = 0; i < size; ++i) {
        line[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    }
    return line;
}

// ZSTD_e_end returns 0 only once the frame is complete. The buffer holds ZSTD_compressBound bytes,
// so the output fits, and the unused tail is cut off at out.pos.
Bytes Compress(const Bytes& content, bool declareSize = true) {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 12);
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, declareSize ? 1 : 0);
    Bytes frame(ZSTD_compressBound(content.size()));
    ZSTD_outBuffer out{frame.data(), frame.size(), 0};
    ZSTD_inBuffer in{content.data(), content.size(), 0};
    // Streaming without a pledged size, so that the flag alone decides whether the size is written.
    while (ZSTD_compressStream2(context, &out, &in, ZSTD_e_end) != 0) {
    }
    ZSTD_freeCCtx(context);
    frame.resize(out.pos);
    return frame;
}

TEST(ZstdDecompressor, FramesTheClientMustNotTrust) {
    constexpr size_t kCap = 65536;
    const Bytes good = Compress(Line(4096));
    // The first header declares 4096 bytes while the two frames together hold 8192, hence the
    // SizeMismatch row.
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    // A single-segment header that declares 2^60 bytes.
    Bytes absurd = {0x28, 0xb5, 0x2f, 0xfd, 0xe0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x01, 0, 0};
    const struct {
        const char* name;
        Bytes frame;
        Result result;
    } rows[] = {
        {"a display line", good, Result::Ok},
        {"the largest line", Compress(Line(kCap)), Result::Ok},
        {"unknown content size", Compress(Line(1024), false), Result::UnknownSize},
        {"absurd content size", absurd, Result::TooLarge},
        {"over the cap", Compress(Line(kCap + 1)), Result::TooLarge},
        {"not zstd", Bytes(32, 0x55), Result::ErrorSize},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         Result::Corrupt},
        {"two frames as one", twice, Result::SizeMismatch},
        {"empty", {}, Result::Corrupt},
    };
    // The same object serves the rows in turn, so a failing row must report size 0 although an
    // earlier row produced up to 65536 bytes.
    CoreRadioZstdDecompressor decompressor(kCap);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decompressor.Decompress(row.frame.data(), row.frame.size()), row.result);
        if (row.result == Result::Ok) {
            const Bytes content(decompressor.Data(), decompressor.Data() + decompressor.Size());
            EXPECT_EQ(content, Line(content.size()));
        } else {
            EXPECT_EQ(decompressor.Size(), 0u);
        }
    }
    EXPECT_EQ(decompressor.Capacity(), kCap) << "nothing the server declares grows the buffer";
    // The declared 2^60 bytes and the 65537 bytes, one past the cap.
    EXPECT_EQ(decompressor.Dropped(Result::TooLarge), 2u);
    EXPECT_EQ(decompressor.Dropped(Result::UnknownSize), 1u);
    EXPECT_EQ(decompressor.Dropped(Result::ErrorSize), 1u);
    EXPECT_EQ(decompressor.Dropped(Result::SizeMismatch), 1u);
    // The truncated frame and the empty input.
    EXPECT_EQ(decompressor.Dropped(Result::Corrupt), 2u);
}

}  // namespace
