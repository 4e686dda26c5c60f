#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "audioproc/CoreRadioAgc.h"
#include "dsp/CoreRadioFirDecim.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Turns blocks of the FM multiplex signal into RDS data bits (1187.5 bit/s), each with the level
// of its symbol, and constellation points. Chain: the discriminator's clicks drawn over, the
// multiplex mixed down by the nominal 57 kHz, half-band decimation to at
// least 8000 Hz with the band-pass around the subcarrier (57000 ... 59500 Hz) before the last
// stage, level AGC, carrier loop that takes out the subcarrier's remaining offset and phase, the
// imaginary part through a biphase matched filter, a bit clock from the squared filter output
// through a narrow band-pass at 1187.5 Hz, and differential decoding of the symbol signs taken
// at the clock's maxima. Every step after the mixing runs at the lower rates; what the chain
// gives is that of band-pass, AGC, analytic band-pass and loop at the channel rate followed by
// the decimation, to far below the noise of any received signal.
//
// Runs on one thread (the RDS worker); nothing works before Configure.
class CoreRadioRdsDemodulator {
public:
    using BitFunction = std::function<void(bool bit)>;
    // A bit with the level of the symbol it was decided with (the newer of its two): the symbol
    // value's magnitude in units of the running mean of those magnitudes (0: a guess, about 1:
    // a typical symbol). A bit is as sure as the weaker of its two symbols.
    using SoftBitFunction = std::function<void(bool bit, float level)>;
    using ConstellationFunction = std::function<void(CoreRadioBuffer<complex_t>& points, uint32_t count)>;

    static constexpr double kBitRate = 1187.5;
    static constexpr double kSubcarrierHz = 57000.0;
    static constexpr uint32_t kDecimatorTaps = 23;
    static constexpr uint32_t kBandPassTaps = 101;
    static constexpr double kBandPassLowHz = 57000.0;
    static constexpr double kBandPassHighHz = 59500.0;
    static constexpr uint32_t kConstellationPoints = 100;
    // The symbol is read this many bit periods before the clock's maximum, where the eye opens
    // widest: measured on generated stations, the errors are fewest from 0.06 to 0.12 and 70 %
    // more at 0 (12 dB CNR: 4.8 % against 8.1 % of the bits).
    static constexpr double kDecisionAdvanceBits = 0.09;
    static constexpr uint32_t kSymbolTail = 8;
    // Longest period of the mixing's phasors kept as a table.
    static constexpr uint64_t kMaxMixPeriod = 8192;
    // Lowest rate the decimator aims for.
    static constexpr double kMinDecimatedRate = 8000.0;
    // The multiplex per radian per sample of the WFM discriminator that feeds the chain, the
    // deviation beyond which a sample is taken as part of a click (a little above a station's
    // full 75 kHz; the peaks of a station that overmodulates are drawn over too, which costs the
    // subcarrier a few samples), and the samples on either side taken with it.
    static constexpr double kDiscriminatorScale = 0.25 * std::numbers::pi;
    static constexpr double kClickDeviationHz = 80000.0;
    static constexpr uint32_t kClickReach = 1;
    // Weight of each new symbol magnitude in the running mean that scales the levels
    // (about 60 bits: quick against the AGC, slow against the noise of one bit).
    static constexpr float kMagnitudeSmoothing = 1.0f / 64.0f;

    CoreRadioRdsDemodulator();
    ~CoreRadioRdsDemodulator();

    CoreRadioRdsDemodulator(const CoreRadioRdsDemodulator&) = delete;
    CoreRadioRdsDemodulator& operator=(const CoreRadioRdsDemodulator&) = delete;

    void SetBitFunction(BitFunction function) { _bitFunction = std::move(function); }
    // When set, each bit goes here with its symbol level instead of to the bit function.
    void SetSoftBitFunction(SoftBitFunction function) { _softBitFunction = std::move(function); }
    void SetConstellationFunction(ConstellationFunction function) {
        _constellationFunction = std::move(function);
    }

    // Designs everything for the multiplex rate fs. A rate that is not finite and positive is
    // rejected (false) and the previous configuration stays.
    bool Configure(double fs);
    void ConfigurePll(double fs);
    void ResetPll();
    // De-rotates in into out (may be the same block), one carrier-loop step per sample.
    void ExecutePll(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<complex_t>& out);
    // The biphase matched filter for the given rate (odd-symmetric, normalised to a sum of absolute
    // values of 1). False and taps empty for a rate that is not finite and positive.
    static bool CreateMatchedFilter(std::vector<float>& taps, double rate);
    // The subcarrier band-pass (57000 ... 59500 Hz at fs) as it runs on the signal mixed down by
    // 57 kHz, after all but the last of the given number of half-band stages: complex taps at
    // fs / 2^(stages - 1). False and taps empty for a rate that is not finite and positive.
    static bool CreateDecimatedBandPass(std::vector<complex_t>& taps, double fs, uint32_t stages);

    // Clears the decision state, the clock filter, the AGC and the carrier loop; filter histories
    // stay.
    void Reset();
    // One block of n multiplex samples.
    void Process(const float* multiplex, uint32_t n);

    double GetSampleRate() const { return _fs; }
    double GetDecimatedRate() const { return _fd; }
    uint32_t GetStageCount() const { return _stageCount; }
    uint32_t GetMatchedFilterTaps() const { return _matchedFilter.GetTapCount(); }
    // Carrier-loop frequency in radians per sample (negative: the loop turns +57 kHz down to 0).
    double GetPllFrequency() const { return _pllFrequency; }
    double GetPllUpperLimit() const { return _pllUpperLimit; }
    double GetPllLowerLimit() const { return _pllLowerLimit; }

private:
    void ConfigureMixer(double fs);
    void ConfigureBandPass(double fs);
    // The subcarrier band-pass over m mixed samples at 2 fd, in place.
    void BandPass(complex_t* data, uint64_t m);
    // The AGC over m decimated samples, in place.
    void Level(complex_t* data, uint64_t m);
    // The multiplex with its clicks drawn over (the block itself when it has none).
    const float* Unclicked(const float* multiplex, uint32_t n);
    // in times e^(j nominal phase), the subcarrier moved down by 57 kHz at fs.
    void MixDown(const float* in, uint64_t n, complex_t* out);
    // The carrier loop at fd, in place on m decimated samples.
    void ExecuteDecimatedPll(complex_t* data, uint64_t m);

    template <typename T>
    struct Block {
        std::vector<T> data;
        CoreRadioBuffer<T> View() { return {data.data(), data.size()}; }
    };

    double _fs = 0.0;
    double _fd = 0.0;
    CoreRadioAgc _agc;

    // Decimator cascade fs -> fd.
    std::vector<std::unique_ptr<CoreRadioFirDecim<complex_t>>> _stages;
    double _decimatorInputRate = 0.0;
    uint32_t _stageCount = 0;
    uint32_t _tapsPerStage = kDecimatorTaps;

    CoreRadioFirFilterReal _matchedFilter;

    // Clock band-pass at 1187.5 Hz (direct form II).
    float _clockA1 = 0.0f, _clockA2 = 0.0f, _clockB0 = 0.0f, _clockB1 = 0.0f, _clockB2 = 0.0f;
    float _clockW1 = 0.0f, _clockW2 = 0.0f;

    std::vector<complex_t> _complex;
    std::vector<float> _symbol;
    std::vector<float> _clock;
    std::vector<complex_t> _constellation;

    float _previousClock = 0.0f;
    float _previousClockSlope = 0.0f;
    float _previousSymbol = 0.0f;
    // The clock value two samples back, for the fractional place of its maximum, and the last
    // symbol samples of the previous block, for decisions that fall just before the block start.
    float _previousClock2 = 0.0f;
    float _symbolTail[kSymbolTail] = {};
    bool _previousSign = false;
    // Running mean of the decided symbol values' magnitudes.
    float _meanMagnitude = 0.0f;

    BitFunction _bitFunction;
    SoftBitFunction _softBitFunction;
    ConstellationFunction _constellationFunction;

    // Carrier loop at fs.
    double _pllPhase = 0.0;
    double _pllInitialFrequency = 0.0;
    double _pllFrequency = 0.0;
    double _pllAlpha = 0.0;
    double _pllBeta = 0.0;
    double _pllUpperLimit = 0.0;
    double _pllLowerLimit = 0.0;

    // The AGC's input (twice the magnitudes), its output, and the last gain read from them.
    std::vector<float> _envelope;
    std::vector<float> _levelled;
    float _gain = 1.0f;
    // The mixing by the loop's nominal step: one period of phasors where it is short, else the
    // phase of a rotor; carried across blocks.
    std::vector<complex_t> _mixTable;
    uint64_t _mixIndex = 0;
    double _mixPhase = 0.0;

    // Subcarrier band-pass on the mixed signal before the last half-band stage: complex taps,
    // the last taps - 1 inputs, and the working line.
    std::vector<complex_t> _bandTaps;
    std::vector<complex_t> _bandHistory;
    std::vector<complex_t> _bandLine;
    std::vector<float> _bandRe;
    std::vector<float> _bandIm;
    // Multiplex level taken as a click, and the block with its clicks taken out.
    float _clickLevel = 0.0f;
    std::vector<float> _unclicked;
};
