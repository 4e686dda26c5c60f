#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>

// The progress bar's drawing and pointer rules, without a window: lengths in device-independent
// pixels, W and H the control's size.
namespace iq_file_progress {

struct RoundedRect {
    QRectF rect;
    double radiusX = 0;
    double radiusY = 0;
};

// The strip a pointer must hit: 20 high, its top 27.5 above the middle (it lies over the bar,
// which sits above the clocks under it).
struct Band {
    double top = 0;
    double bottom = 0;
};
Band PointerBand(double height);

RoundedRect Track(double width, double height);
// Nothing at position 0. While dragging the fill follows the pointer's last accepted position;
// otherwise it is the played share of the bar (a total of 0 fills it all).
std::optional<RoundedRect> Fill(double barLength, double height, uint32_t totalSeconds,
                                uint32_t currentSeconds, bool dragging, double dragPosition);

// The second of the file at an accepted pointer position (below the total).
uint32_t PositionToSeconds(double position, double barLength, uint32_t totalSeconds);

// Press, drag and release on the bar. Both coordinates are truncated to whole pixels; a position
// is accepted from x 1 to below the bar length, strictly inside the band. Any button counts.
class PointerInput {
public:
    // What one drawing pass found (a zero-sized pass keeps the previous values).
    void SetLayout(double barLength, Band band) {
        barLength_ = barLength;
        band_ = band;
    }
    double BarLength() const { return barLength_; }
    bool Dragging() const { return dragging_; }
    double LastPosition() const { return lastPosition_; }

    // Each returns the seconds to seek to, when there are any.
    std::optional<uint32_t> Press(double x, double y, uint32_t totalSeconds);
    std::optional<uint32_t> Move(double x, double y, uint32_t totalSeconds);
    // Seeks again to the position this press or its drag accepted; a press that accepted none
    // (on the clocks under the bar, say) seeks nowhere, rather than to an older position or 0.
    std::optional<uint32_t> Release(uint32_t totalSeconds);

private:
    bool Accept(double x, double y);

    double barLength_ = 0;
    Band band_;
    double lastPosition_ = 0;
    bool dragging_ = false;
    bool acceptedThisPress_ = false;
};

}  // namespace iq_file_progress
