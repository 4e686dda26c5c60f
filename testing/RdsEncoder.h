#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace veltrix::testing {

// What a generated RDS station broadcasts.
struct RdsStation {
    uint16_t pi = 0xD3C2;
    uint8_t pty = 10;             // programme type, 0..31
    bool tp = true;               // traffic programme
    bool ta = false;              // traffic announcement
    bool ms = true;               // music (true) or speech
    uint8_t di = 0x1;             // decoder identification, 4 bits (0x1 = stereo)
    std::string ps = "VELTRIX ";  // programme service name, padded/cut to 8 characters
    std::string radioText = "Veltrix test station: radio text in sixteen 2A groups of four chars";
    bool radioTextB = false;        // RadioText A/B flag
    bool radioTextEndMark = false;  // a text shorter than 64 ends with 0x0D and sends only the
                                    // segments it needs; otherwise it is padded with spaces
};

// RDS encoder written from the published standard (IEC 62106 / EN 50067): groups 0A (programme
// service name, four segments of two characters) and 2A (RadioText, sixteen segments of four
// characters), 26-bit blocks of 16 information bits plus a 10-bit check word (generator
// x^10+x^8+x^7+x^5+x^4+x^3+1) with the offset word of the block's place added; a bit stream, and
// at baseband the differentially coded, biphase-shaped 1187.5 bit/s signal on a 57 kHz subcarrier
// locked to the third harmonic of the 19 kHz pilot, as multiplex samples.
//
// The bit stream is one sequence: the bit API and the multiplex generator both draw from it.
// Bit positions count from 0 at the first bit of the first group; group g starts at bit 104 g and
// its block j (A=0, B=1, C=2, D=3) at 104 g + 26 j.
class RdsEncoder {
public:
    // One group's four information words and its version (B when true).
    struct Group {
        std::array<uint16_t, 4> blocks{};
        bool versionB = false;
    };

    static constexpr uint16_t kOffsetA = 0x0FC;
    static constexpr uint16_t kOffsetB = 0x198;
    static constexpr uint16_t kOffsetC = 0x168;
    static constexpr uint16_t kOffsetCPrime = 0x350;
    static constexpr uint16_t kOffsetD = 0x1B4;
    static constexpr double kBitRate = 1187.5;
    static constexpr double kPilotHz = 19000.0;
    static constexpr uint32_t kBitsPerGroup = 104;

    explicit RdsEncoder(RdsStation station = {});

    // --- Station content (takes effect from the next group built) ---
    void SetStation(const RdsStation& station) { _station = station; }
    const RdsStation& Station() const { return _station; }
    // The programme service name and RadioText exactly as a receiver shows them once complete
    // (8 and 64 characters).
    std::string ExpectedPs() const;
    std::string ExpectedRadioText() const;

    // --- Block and group coding ---
    static uint16_t CheckWord(uint16_t info);                     // 10-bit CRC, no offset
    static uint32_t EncodeBlock(uint16_t info, uint16_t offset);  // 26 bits, first-sent bit in bit 25
    Group MakeGroup0A(unsigned segment) const;
    Group MakeGroup2A(unsigned segment) const;
    // Number of 2A segments the current RadioText needs (16, fewer with an end mark).
    unsigned RadioTextSegments() const;

    // The default cycle: 0A and 2A groups alternating, PS segment i % 4 and RT segment i % n,
    // until the RadioText has been sent once (at least the four PS segments).
    std::vector<Group> DefaultCycle() const;
    // Replaces the repeating cycle (empty: back to the default cycle).
    void SetCycle(std::vector<Group> cycle);
    // Sends these groups once, before the cycle resumes.
    void EnqueueGroup(const Group& group) { _pending.push_back(group); }
    // The groups sent so far (one entry per group whose first bit has been produced).
    const std::vector<Group>& SentGroups() const { return _sent; }

    // --- Bit stream ---
    bool NextBit();
    std::vector<uint8_t> NextBits(size_t n);
    uint64_t BitPosition() const { return _bitPosition; }

    // --- Error injection (positions in the bit stream; bits already produced are not changed) ---
    void FlipBit(uint64_t position) { _flips.insert(position); }
    // Flips the bits of a burst starting at position: bit i of pattern (from its most significant
    // set bit down) for length bits; pattern 0 means all length bits.
    void FlipBurst(uint64_t position, unsigned length, uint32_t pattern = 0);
    static uint64_t BlockStart(uint64_t group, unsigned block) { return group * kBitsPerGroup + block * 26u; }

    // --- Baseband multiplex ---
    // Sample rate fs, the pilot's phase at sample 0 (the pilot being sin(2π·19000·t + phase)), and
    // the injection level as a fraction of full multiplex deviation (0.04 = 3 kHz of 75 kHz). The
    // subcarrier is sin(3·(2π·19000·t + phase)), in phase with the pilot's third harmonic.
    void ConfigureMpx(double sampleRate, double pilotPhase = 0.0, double injection = 0.04);
    // Adds n multiplex samples of the RDS signal into mpx; successive calls continue the signal.
    void AddMpx(float* mpx, size_t n);
    std::vector<float> GenerateMpx(size_t n);
    // Multiplex samples produced so far.
    uint64_t MpxSample() const { return _mpxSample; }

    // Shaped biphase symbol at time tau (in bit periods), peak normalised to 1.
    static double SymbolShape(double tau);

private:
    const Group& CurrentGroup();
    void AdvanceGroup();
    double SymbolAmplitude(int64_t symbol);

    RdsStation _station;
    std::vector<Group> _cycle;
    size_t _cycleIndex = 0;
    std::deque<Group> _pending;
    std::vector<Group> _sent;
    Group _group;
    bool _haveGroup = false;
    uint32_t _bitInGroup = 0;
    uint64_t _bitPosition = 0;
    std::set<uint64_t> _flips;

    // Baseband
    double _fs = 0.0;
    double _pilotPhase = 0.0;
    double _injection = 0.04;
    uint64_t _mpxSample = 0;
    bool _diffState = false;
    int64_t _firstSymbol = 0;    // index of _symbols.front()
    std::deque<float> _symbols;  // ±1 differentially coded symbol amplitudes
};

}  // namespace veltrix::testing
