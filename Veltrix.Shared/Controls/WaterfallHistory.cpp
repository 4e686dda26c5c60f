/*
 * Keeps a scrolling picture as a ring of pixel rows, so adding a row moves no old pixels. Resize
 * must give the ring a size before WriteRow can store anything. WriteRow fills the row at the
 * write position and steps that position up, and Place turns the same position into screen
 * coordinates for a tile. Tiles are fixed bands of the ring, so between resizes scrolling changes
 * only their placement.
 */
#include "WaterfallHistory.h"

#include <algorithm>
#include <cmath>

#include "Veltrix.Shared/SaturatingCast.h"

int WaterfallHistory::TileHeight(int tile) const {
    // The last tile takes what is left: a height of 100 gives tiles of 32, 32, 32 and 4 rows.
    return std::min(TileRows, Height() - tile * TileRows);
}

bool WaterfallHistory::Resize(int width, int height) {
    if (_image.width() == width && _image.height() == height) {
        return false;
    }
    QImage resized(width, height, QImage::Format_RGB32);
    resized.fill(Qt::black);
    if (_image.isNull() || width <= 0 || height <= 0) {
        _image = resized;
        _currentDrawY = 0;
        return true;
    }
    const int oldWidth = _image.width();
    const int oldHeight = _image.height();
    const float rowRatio = static_cast<float>(oldHeight) / static_cast<float>(height);
    const float columnRatio = static_cast<float>(oldWidth) / static_cast<float>(width);
    const int64_t lastIndex = int64_t{oldWidth} * oldHeight - 1;
    for (int y = 0; y < height; ++y) {
        const auto sourceRow = TruncateSaturating<int64_t>(std::nearbyint(static_cast<float>(y) * rowRatio));
        auto* target = reinterpret_cast<QRgb*>(resized.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto sourceColumn =
                TruncateSaturating<int64_t>(std::nearbyint(static_cast<float>(x) * columnRatio));
            // Rounding can land one past the last row or column when enlarging, so the flattened
            // index is capped to stay inside the old image.
            const int64_t index = std::min(sourceRow * oldWidth + sourceColumn, lastIndex);
            target[x] = reinterpret_cast<const QRgb*>(
                _image.constScanLine(static_cast<int>(index / oldWidth)))[index % oldWidth];
        }
    }
    int drawY = TruncateSaturating<int32_t>(std::nearbyint(
        static_cast<float>(height) * (static_cast<float>(_currentDrawY) / static_cast<float>(oldHeight))));
    // Rounding can give the height itself: position 299 of 300 shrunk to 100 rows becomes 100,
    // which wraps to 0.
    if (drawY >= height) {
        drawY -= height;
    } else if (drawY < 0) {
        drawY += height;
    }
    _image = resized;
    _currentDrawY = drawY;
    return true;
}

int WaterfallHistory::WriteRow(std::span<const float> bins, const WaterfallPaletteTable& palette,
                               float contrast, float gain) {
    // A rejected row leaves both the pixels and the write position untouched.
    if (_image.isNull() || bins.size() != static_cast<size_t>(_image.width())) {
        return -1;
    }
    const int row = _currentDrawY;
    auto* pixels = reinterpret_cast<QRgb*>(_image.scanLine(row));
    for (size_t i = 0; i < bins.size(); ++i) {
        const float v = bins[i] * contrast + gain;
        // Clamping comes before the cast, so the index stays within 0 to 255: 250 * 1.05 + 1 =
        // 263.5 becomes 255.
        const int index = v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
        const uint32_t entry = palette[static_cast<size_t>(index)];
        // Palette entries hold red in the lowest byte; the image's pixels hold it in the third.
        pixels[i] = 0xFF000000u | (entry & 0xFF) << 16 | (entry & 0xFF00) | (entry >> 16 & 0xFF);
    }
    _currentDrawY = row == 0 ? Height() - 1 : row - 1;
    return row / TileRows;
}

WaterfallHistory::Placement WaterfallHistory::Place(int tile) const {
    const int height = Height();
    // The newest row (just below the write position) goes to the top of the screen.
    const int start = _currentDrawY + 1 == height ? 0 : _currentDrawY + 1;
    const int first = tile * TileRows;
    const int rows = TileHeight(tile);
    // With height 100 and write position 9, start is 10 and tile 0 gets y = 90. Only 10 of its
    // rows fit there, so the result is {10, 90, 22}: ring rows 0 to 9, the oldest, at the bottom
    // and rows 10 to 31 at the top.
    const int y = (first - start + height) % height;
    if (y + rows <= height) {
        return {rows, y, 0};
    }
    return {height - y, y, rows - (height - y)};
}
