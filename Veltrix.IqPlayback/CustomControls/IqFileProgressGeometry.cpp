/*
 * Works out the bar's shapes and maps pointer positions to seconds. PointerInput keeps the last
 * accepted position and the state of the press, which Press, Move and Release share, and SetLayout
 * must have given it a size before it accepts any position.
 */
#include "Veltrix.IqPlayback/CustomControls/IqFileProgressGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace iq_file_progress {

// A height of 100 gives a band from 22.5 to 42.5.
Band PointerBand(double height) {
    const double top = 0.5 * height - 17.5 - 10;
    return {top, top + 20};
}

RoundedRect Track(double width, double height) {
    return {QRectF(0, height / 2 - 28.5, width + 1, 21), std::min(5.0, (width + 1) / 2), 5};
}

std::optional<RoundedRect> Fill(double barLength, double height, uint32_t totalSeconds,
                                uint32_t currentSeconds, bool dragging, double dragPosition) {
    // Also keeps the division below from dividing by zero.
    if (currentSeconds == 0) {
        return std::nullopt;
    }
    // With a bar of 400, a total of 200 and 50 played, 400 / (200 / 50) gives 100. A total of 0
    // gives infinity, which the clamp cuts to the full bar.
    double length =
        dragging ? dragPosition
                 : barLength / (static_cast<double>(totalSeconds) / static_cast<double>(currentSeconds));
    length = std::clamp(length, 0.0, std::max(0.0, barLength));
    return RoundedRect{QRectF(0, height / 2 - 27.5, length, 19), std::min(5.0, length / 2), 5};
}

uint32_t PositionToSeconds(double position, double barLength, uint32_t totalSeconds) {
    // Written as a negation so that NaN ends here too.
    if (!(barLength > 0)) {
        return 0;
    }
    const double seconds = position / barLength * static_cast<double>(totalSeconds);
    if (!(seconds >= 0)) {
        return 0;
    }
    // Converting a double beyond the range of uint32_t is undefined, so it is capped first.
    if (seconds >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(seconds);
}

bool PointerInput::Accept(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    // Truncation makes x 0.9 count as 0, which is refused.
    const double X = std::trunc(x);
    const double Y = std::trunc(y);
    if (X >= 1 && X < barLength_ && Y > band_.top && Y < band_.bottom) {
        lastPosition_ = X;
        return true;
    }
    return false;
}

std::optional<uint32_t> PointerInput::Press(double x, double y, uint32_t totalSeconds) {
    // Set even when the press misses, so a drag may still enter the band later.
    dragging_ = true;
    acceptedThisPress_ = false;
    if (!Accept(x, y)) {
        return std::nullopt;
    }
    acceptedThisPress_ = true;
    return PositionToSeconds(lastPosition_, barLength_, totalSeconds);
}

std::optional<uint32_t> PointerInput::Move(double x, double y, uint32_t totalSeconds) {
    if (!dragging_ || !Accept(x, y)) {
        return std::nullopt;
    }
    acceptedThisPress_ = true;
    return PositionToSeconds(lastPosition_, barLength_, totalSeconds);
}

std::optional<uint32_t> PointerInput::Release(uint32_t totalSeconds) {
    dragging_ = false;
    if (!acceptedThisPress_) {
        return std::nullopt;
    }
    acceptedThisPress_ = false;
    return PositionToSeconds(lastPosition_, barLength_, totalSeconds);
}

}  // namespace iq_file_progress
