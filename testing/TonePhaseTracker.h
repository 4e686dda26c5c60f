#pragma once

// How steadily one tone runs through a stream: its phase and level measured on consecutive
// pieces of the stream as the samples come.
//
// Each piece is correlated with the tone at its exact frequency, counted from the stream's first
// sample, so the measured phase stays put for as long as no sample is lost, repeated or late.
// A gap of d seconds turns it by 2*pi*f*d: a tone whose frequency times the length of a likely
// gap (one block of the path under test) is a whole number cannot show that gap; pick one
// whose product ends in a half. Other components should fall on whole cycles of the piece
// (relative to the tone) to stay out of the measurement. Real samples are taken as complex ones
// with a zero imaginary part: then twice the tone's frequency must also fit the piece.
//
//     TonePhaseTracker tone(48000.0, 725.0, 0.02, 1.0);   // 20 ms pieces, first second left out
//     tone.Add(audio);                                     // as often as samples come
//     EXPECT_LT(tone.LargestJump(), 0.3);
//     EXPECT_LT(tone.LevelSpreadDb(), 3.0);
//
// Not thread-safe: feed one tracker from one thread at a time.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "threading/CoreRadioComplex.h"

namespace veltrix::testing {

class TonePhaseTracker {
public:
    // pieceSeconds: the length of the pieces compared; settleSeconds: the start left out (filters
    // and AGC settling).
    TonePhaseTracker(double sampleRate, double toneHz, double pieceSeconds = 0.01,
                     double settleSeconds = 0.0);

    void Add(std::span<const complex_t> samples);
    void Add(std::span<const float> samples);

    // The largest change of the tone's phase from one piece to the next, in radians (0 to pi).
    double LargestJump() const { return _largestJump; }
    // Where that jump was: seconds from the stream's first sample to the start of the piece
    // after it.
    double LargestJumpSeconds() const { return _largestJumpSeconds; }
    // Where the phase jumped by more than `radians`, in seconds as above.
    std::vector<double> JumpsOver(double radians) const;
    // The tone's level over the measured pieces, strongest over weakest, in dB (0 with fewer
    // than two pieces).
    double LevelSpreadDb() const;
    // Complete pieces measured (after the settling time).
    size_t Pieces() const { return _pieces; }

private:
    void AddSample(double re, double im);

    double _sampleRate;
    double _toneHz;
    uint64_t _pieceLength;
    uint64_t _settle;
    uint64_t _index = 0;
    std::complex<double> _rotation{1.0, 0.0};
    std::complex<double> _step;
    std::complex<double> _sum{0.0, 0.0};
    uint64_t _filled = 0;
    size_t _pieces = 0;
    double _previousPhase = 0.0;
    double _largestJump = 0.0;
    double _largestJumpSeconds = 0.0;
    std::vector<std::pair<double, double>> _jumps;  // seconds, radians
    double _weakest = 0.0;
    double _strongest = 0.0;
};

// The largest phase jump of a carrier between consecutive 10 ms pieces of a stream of IQ.
double LargestPhaseJump(std::span<const complex_t> iq, double sampleRate, double carrierHz);

}  // namespace veltrix::testing
