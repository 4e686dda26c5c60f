#pragma once

// A Tolvan front end behind the simulated bridge: it decodes what the service writes (tuner
// words through register 9, the sample-rate synthesiser in registers 3 and 4, the packet format
// in register 7, the GPIO configuration in register 8 and the GPIO extenders), confirms the
// synthesiser, rate and gain writes by flipping the packet headers' toggle bits a set number of
// packets later, and streams an RF scene as the decoded tuner would receive it (the two-tuner
// model at a low IF: each tuner's real signal, tuner A on I and tuner B on Q).

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "testing/SimUsbHost.h"

namespace veltrix::testing {

class SimTolvanFrontEnd : public SimTolvanDevice {
public:
    enum class Toggle { Gain, Rf, Fs };
    static constexpr uint64_t kNever = UINT64_MAX;

    // What one tuner was told through register 9.
    struct Tuner {
        // Band word (tuner register 0).
        uint32_t bandWord = 0;
        int32_t bandType = -1;  // 0-5 from the word's base; 0 also for the AM-port base
        bool amPort = false;
        uint32_t ifField = 0;  // bits 12-13: 0 2048 kHz, 1 1620 kHz, 2 450 kHz, 3 zero IF
        uint32_t bwField = 0;  // bits 14-16
        uint32_t loField = 0;  // bits 17-19
        // Synthesiser.
        uint32_t intVal = 0, afc = 0, frac = 0;
        uint32_t syncField = 0;
        double synthHz = 0.0;  // after the band's LO multiplier is taken out
        // Gain word.
        uint32_t gRset = 0, dcMode = 0, dcSpeedUp = 0;
        uint32_t gainWords = 0;
        // DC tracking word.
        uint32_t trackTime = 0, refreshRateTime = 0;
        int32_t loMultiplier() const;
        // The up-conversion LO the band word implies (Hz, signed as the synthesiser adds it).
        double loOffsetHz() const;
    };

    struct Rate {
        uint32_t frac = 0, intVal = 0, divider = 0, setting = 0, reCal = 0;
        double fsHz = 0.0;
    };

    // The scene, in dB relative to ADC full scale before the front end's gain reduction.
    struct Carrier {
        double hz;
        double dBFS;
        double amToneHz = 0.0;  // AM station: modulating tone and depth
        double amDepth = 0.0;
    };

    SimTolvanFrontEnd();
    explicit SimTolvanFrontEnd(Identity identity);

    void setToggleDelay(Toggle toggle, uint64_t packets);
    // The two-tuner model: tuner words go to the tuner that extender 0 register 19 selects.
    void setTwoTuners(bool twoTuners);

    void addCarrier(Carrier carrier);
    // White noise at the converters, after the gain reduction. A carrier that the gain reduction
    // in force (59 dB until the AGC or the user lowers it) brings below the converter's step,
    // with noise too weak to dither it, leaves only rounding residue: no level, no phase.
    void setNoise(double dBFS);
    void setDcOffset(double i, double q);
    // Amplitude error of Q against I (linear) and its phase error (radians).
    void setIqError(double gain, double phase);
    // Until the rate registers are written.
    void setSampleRate(double hz);
    // The two-tuner model: tuner B receives every carrier phaseDegrees behind tuner A (at RF) and
    // levelDb stronger, as a second antenna a little further away would.
    void setSecondTunerPath(double phaseDegrees, double levelDb);

    Tuner tuner(int index) const;  // 0 tuner A, 1 tuner B
    Rate rate() const;
    std::map<uint8_t, uint32_t> registerValues() const;   // by register number, sync field removed
    uint8_t extender(uint8_t reg) const;                  // single-extender models
    uint8_t dualExtender(int device, uint8_t reg) const;  // TolvanE
    // The three toggles the stream shows now: bit 0 gain, 1 RF, 2 rate.
    uint32_t toggles() const;
    // The gain reduction (dB) the decoded gain word applies.
    static double gainReductionDb(const Tuner& t);

protected:
    void onWrite(uint8_t request, uint16_t value, uint16_t index) override;
    uint32_t headerControl(uint64_t packet) override;

private:
    struct Flip {
        uint64_t at;
        Toggle toggle;
    };
    void schedule(Toggle toggle);
    void tunerWord(Tuner& t, uint32_t word);
    void produce(uint32_t sampNum, uint8_t* payload);
    std::vector<int> selectedTuners() const;

    // Guarded by the device lock.
    Tuner _tuners[2];
    Rate _rate;
    std::map<uint8_t, uint32_t> _registers;
    std::map<uint8_t, uint8_t> _ext;
    std::map<uint8_t, uint8_t> _dual[2];
    uint64_t _delay[3] = {2, 2, 2};
    bool _twoTuners = false;
    uint32_t _toggles = 0;
    std::vector<Flip> _flips;
    std::vector<Carrier> _carriers;
    double _noise = -200.0;
    double _dcI = 0.0, _dcQ = 0.0;
    double _iqGain = 1.0, _iqPhase = 0.0;
    double _secondPhase = 0.0;  // radians
    double _secondGain = 1.0;
    double _defaultRate = 2e6;
    std::mt19937 _rng{7};
};

}  // namespace veltrix::testing
