#pragma once

#include <QtGui/QImage>
#include <cstdint>
#include <span>

#include "WaterfallPalette.h"

// The waterfall's history: a ring of coloured rows, one pixel per column, the newest row just
// above the previous one (wrapping at the top). It is cut into tiles of TileRows rows so that a new
// row changes one tile only, and it is shown in at most two slices, the newest row at the top.
class WaterfallHistory {
public:
    static constexpr int TileRows = 32;

    // Where a tile's rows go on screen: its first `firstRows` rows at y, the rest (when the tile
    // holds the wrap point) at the top.
    struct Placement {
        int firstRows = 0;
        int y = 0;
        int secondRows = 0;
    };

    const QImage& Image() const { return _image; }
    int Width() const { return _image.width(); }
    int Height() const { return _image.height(); }
    int CurrentDrawY() const { return _currentDrawY; }
    int TileCount() const { return (Height() + TileRows - 1) / TileRows; }
    int TileHeight(int tile) const;

    // Creates the ring, or resamples the old one into the new size (nearest row and column) with
    // the write position kept in proportion. Returns whether the size changed.
    bool Resize(int width, int height);

    // Colours one row into the ring at the write position and moves the position up; returns the
    // tile it wrote into, or -1 when the row's length is not the ring's width.
    int WriteRow(std::span<const float> bins, const WaterfallPaletteTable& palette, float contrast,
                 float gain);

    Placement Place(int tile) const;

private:
    QImage _image;
    int _currentDrawY = 0;
};
