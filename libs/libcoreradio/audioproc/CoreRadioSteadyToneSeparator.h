#pragma once

#include <cstdint>
#include <vector>

#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioComplex.h"

// Splits audio into its steady tones and the rest, hop by hop, on a short-time spectrum (windows
// of two hops, half overlapped, sine window for analysis and synthesis, so that the two parts add
// up to the input again).
//
// Why: the noise suppressor learns whatever spectrum does not change as background, and so cuts a
// tone that never stops (a test tone, a CW note, a carrier's beat) as deeply as hiss. A bin whose
// magnitude stays put from window to window is a tone; noise in a bin fluctuates (for Gaussian
// noise the squared mean magnitude is pi/4 of the mean power, for a steady tone it is all of it),
// and so does speech. The tone part bypasses the suppressor; the rest goes through it.
//
// The steadiness is averaged over about a third of a second, so a tone counts as steady after
// about 0.7 s and a keyed or spoken one, whose bins come and go, does not count at all.
//
// One hop of latency: Execute returns both parts of the hop before the one it was given.
class CoreRadioSteadyToneSeparator {
public:
    explicit CoreRadioSteadyToneSeparator(uint32_t hop);
    CoreRadioSteadyToneSeparator(const CoreRadioSteadyToneSeparator&) = delete;
    CoreRadioSteadyToneSeparator& operator=(const CoreRadioSteadyToneSeparator&) = delete;

    // False when no transform of two hops could be planned; Execute then passes everything as rest.
    bool IsReady() const { return ready_; }
    uint32_t GetHop() const { return hop_; }

    // in: hop new samples. tones, rest: hop samples each, for the previous hop; tones + rest is
    // the input of the previous hop (to rounding).
    void Execute(const float* in, float* tones, float* rest);
    // Forgets the history: the next hop starts as from silence.
    void Reset();

    // Share of a bin given to the tone part, from the bin's steadiness (1 for a pure tone, about
    // 0.785 for Gaussian noise): none up to kSteadyFrom, all from kSteadyTo.
    static constexpr float kSteadyFrom = 0.90f;
    static constexpr float kSteadyTo = 0.96f;
    static float ToneShare(float steadiness);

private:
    uint32_t hop_;
    uint32_t size_;
    bool ready_ = false;

    CoreRadioFft forward_;
    CoreRadioFft inverse_;
    std::vector<float> window_;
    std::vector<float> history_;  // the previous hop of input
    std::vector<complex_t> spectrum_;
    std::vector<complex_t> toneSpectrum_;
    std::vector<float> toneTail_;  // second half of the last tone window, for the overlap-add
    // Per bin (0 .. hop): the averaged power and the averaged magnitude.
    std::vector<float> meanPower_;
    std::vector<float> meanMagnitude_;
};
