#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/CoreRadioComplexNco.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "threading/CoreRadioComplex.h"

// One channel notch: the oscillator moves the notch frequency (an offset from the tuned
// frequency) to zero, three identical high-pass sections (sixth order, corner at half the notch
// bandwidth, Q 1.02) remove the band around zero from the real and the imaginary parts, and the
// conjugate oscillator moves the band back to its place.
class CoreRadioNotchFilter {
public:
    static constexpr uint32_t kSections = 3;
    // Narrowest bandwidth a notch is given (a corner of 1 Hz); narrower ones are widened to it.
    static constexpr uint32_t kMinBandwidth = 2;

    CoreRadioNotchFilter() = default;

    // (Re)builds the notch for the channel rate: new sections with cleared state and the
    // oscillator restarted at phase zero. The corner is bandwidth / 2 (integer division), kept
    // above zero and below half the rate; returns false when it had to be moved, or when the
    // rate is not usable (the notch then passes samples unchanged).
    bool Configure(double sampleRate, uint32_t bandwidth, int32_t offset);

    // Runs the notch over count samples in place. The oscillator block grows to the largest count
    // seen and is kept.
    void Process(complex_t* data, uint32_t count);

    double GetSampleRate() const { return sampleRate_; }
    uint32_t GetBandwidth() const { return bandwidth_; }
    int32_t GetOffset() const { return offset_; }
    // The corner frequency the sections were designed with (Hz).
    float GetCorner() const { return sections_[0].first.frequency; }
    const CoreRadioSecondOrderSection& GetSection(uint32_t index, bool imaginary) const {
        return imaginary ? sections_[index].second : sections_[index].first;
    }

private:
    CoreRadioComplexNco nco_;
    std::vector<complex_t> oscillator_;
    // (I section, Q section) per stage.
    std::array<std::pair<CoreRadioSecondOrderSection, CoreRadioSecondOrderSection>, kSections> sections_{};
    double sampleRate_ = 0.0;
    uint32_t bandwidth_ = 0;
    int32_t offset_ = 0;
};
