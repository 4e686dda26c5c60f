/*
 * Follows one tone by mixing the stream with the tone's conjugate and summing the products over
 * fixed-length pieces. Both Add overloads feed AddSample, which keeps the running sum, the
 * rotation and the sample index between calls, so the block sizes samples arrive in make no
 * difference. When a piece is full, its sum's angle is compared with the previous piece's and its
 * magnitude updates the level extremes. A last, incomplete piece counts in no result.
 */
#include "testing/TonePhaseTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrix::testing {

namespace {

// The tone's phase at a sample, wrapped before it is scaled: f * n / rate grows large over a
// long stream, and its whole cycles would eat the precision of the part that counts.
double PhaseAt(double toneHz, double sampleRate, uint64_t index) {
    const double cycles = toneHz * static_cast<double>(index) / sampleRate;
    return 2.0 * M_PI * (cycles - std::floor(cycles));
}

}  // namespace

TonePhaseTracker::TonePhaseTracker(double sampleRate, double toneHz, double pieceSeconds,
                                   double settleSeconds)
    : _sampleRate(sampleRate),
      _toneHz(toneHz),
      _pieceLength(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(pieceSeconds * sampleRate)))),
      _settle(static_cast<uint64_t>(std::llround(std::max(0.0, settleSeconds) * sampleRate))),
      _step(std::polar(1.0, -2.0 * M_PI * toneHz / sampleRate)),
      _weakest(std::numeric_limits<double>::infinity()) {}

void TonePhaseTracker::Add(std::span<const complex_t> samples) {
    for (const complex_t& s : samples) {
        AddSample(s.re, s.im);
    }
}

void TonePhaseTracker::Add(std::span<const float> samples) {
    for (const float s : samples) {
        AddSample(s, 0.0);
    }
}

void TonePhaseTracker::AddSample(double re, double im) {
    const uint64_t index = _index++;
    if (index < _settle) {
        return;
    }
    // The index counts settling samples too, so the reference phase stays tied to the stream's
    // first sample.
    if (_filled == 0) {
        // Exact at the start of every piece; the recursive rotation only spans one piece.
        _rotation = std::polar(1.0, -PhaseAt(_toneHz, _sampleRate, index));
    }
    _sum += std::complex<double>(re, im) * _rotation;
    _rotation *= _step;
    if (++_filled < _pieceLength) {
        return;
    }
    const double phase = std::arg(_sum);
    const double level = std::abs(_sum);
    if (_pieces > 0) {
        // The remainder takes the short way round the circle: 3.1 after -3.1 differs by 6.2, which
        // wraps to about 0.083.
        const double jump = std::abs(std::remainder(phase - _previousPhase, 2.0 * M_PI));
        // index is the piece's last sample: with 960-sample pieces, index 1919 gives 960, the
        // piece's start.
        const double seconds = static_cast<double>(index + 1 - _pieceLength) / _sampleRate;
        _jumps.emplace_back(seconds, jump);
        if (jump > _largestJump) {
            _largestJump = jump;
            _largestJumpSeconds = seconds;
        }
    }
    _previousPhase = phase;
    _weakest = std::min(_weakest, level);
    _strongest = std::max(_strongest, level);
    ++_pieces;
    _sum = 0.0;
    _filled = 0;
}

std::vector<double> TonePhaseTracker::JumpsOver(double radians) const {
    std::vector<double> seconds;
    for (const auto& [at, jump] : _jumps) {
        if (jump > radians) {
            seconds.push_back(at);
        }
    }
    return seconds;
}

double TonePhaseTracker::LevelSpreadDb() const {
    if (_pieces < 2) {
        return 0.0;
    }
    // A silent piece would divide by zero, so the spread is reported as infinite.
    if (_weakest <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return 20.0 * std::log10(_strongest / _weakest);
}

double LargestPhaseJump(std::span<const complex_t> iq, double sampleRate, double carrierHz) {
    TonePhaseTracker tracker(sampleRate, carrierHz, 0.01);
    tracker.Add(iq);
    return tracker.LargestJump();
}

}  // namespace veltrix::testing
