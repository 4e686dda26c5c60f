/*
 * Builds RDS groups from a station's settings, turns them into a stream of checked 26-bit blocks,
 * and shapes that stream into samples on a 57 kHz subcarrier. Data is pulled from the far end:
 * AddMpx asks for symbols, each new symbol takes one bit, and the first bit of a group fetches the
 * group from the queue or the cycle. Bits read directly and bits turned into samples therefore use
 * up the same sequence. ConfigureMpx must come before any samples are made.
 */
#include "testing/RdsEncoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace veltrix::testing {

namespace {

constexpr uint16_t kGeneratorPolynomial = 0x5B9;  // x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1
constexpr int kSymbolSpan = 6;                    // shaped symbol kept to ±6 bit periods
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Impulse response of the data-shaping filter cos(π f T / 4), |f| ≤ 2/T, with t in bit periods.
double ShapingFilter(double tau) {
    // Zero at |tau| = 1/8, where the cosine is zero too. The symbol table steps by 1/4096 and
    // lands exactly on that point (512/4096), so without the branch below it would hold 0/0 or a
    // badly rounded quotient.
    const double denominator = 1.0 - 64.0 * tau * tau;
    if (std::fabs(denominator) < 1e-9) {
        return std::numbers::pi / 4.0;  // limit at |tau| = 1/8
    }
    return std::cos(4.0 * std::numbers::pi * tau) / denominator;
}

// A biphase symbol is a positive impulse followed half a bit later by a negative one, both
// filtered. It crosses zero at tau = 0.25, midway between them.
double RawSymbol(double tau) {
    return ShapingFilter(tau) - ShapingFilter(tau - 0.5);
}

// Searches tau from -2 to 2 in steps of 0.001 for the largest magnitude, once per program;
// SymbolShape divides by it.
double SymbolPeak() {
    static const double peak = [] {
        double best = 0.0;
        for (int i = -2000; i <= 2000; ++i) {
            best = std::max(best, std::fabs(RawSymbol(i / 1000.0)));
        }
        return best;
    }();
    return peak;
}

char RadioTextChar(const RdsStation& station, unsigned index) {
    const std::string& text = station.radioText;
    if (index < text.size() && index < 64) {
        return text[index];
    }
    // With the end mark on, "ABC" gives a carriage return at index 3 and spaces after it. A text
    // of 64 or more characters has no room for the mark and gets none.
    if (station.radioTextEndMark && text.size() < 64 && index == text.size()) {
        return '\r';
    }
    return ' ';
}

}  // namespace

RdsEncoder::RdsEncoder(RdsStation station) : _station(std::move(station)) {}

std::string RdsEncoder::ExpectedPs() const {
    std::string ps = _station.ps.substr(0, 8);
    ps.resize(8, ' ');
    return ps;
}

std::string RdsEncoder::ExpectedRadioText() const {
    std::string rt = _station.radioText.substr(0, 64);
    rt.resize(64, ' ');
    return rt;
}

uint16_t RdsEncoder::CheckWord(uint16_t info) {
    // Remainder of info(x) · x^10 divided by the generator polynomial.
    uint32_t reg = static_cast<uint32_t>(info) << 10;
    // Long division over GF(2): each pass clears the highest remaining bit, leaving the low ten as
    // remainder. For info 1, reg starts as 0x400 and becomes 0x400 ^ 0x5B9 = 0x1B9.
    for (int bit = 25; bit >= 10; --bit) {
        if (reg & (1u << bit)) {
            reg ^= static_cast<uint32_t>(kGeneratorPolynomial) << (bit - 10);
        }
    }
    return static_cast<uint16_t>(reg & 0x3FF);
}

uint32_t RdsEncoder::EncodeBlock(uint16_t info, uint16_t offset) {
    // Info 1 with kOffsetA gives 0x1B9 ^ 0x0FC = 0x145, so the whole block is 0x545.
    return (static_cast<uint32_t>(info) << 10) | ((CheckWord(info) ^ offset) & 0x3FF);
}

RdsEncoder::Group RdsEncoder::MakeGroup0A(unsigned segment) const {
    segment &= 3;
    const std::string ps = ExpectedPs();
    Group g;
    g.blocks[0] = _station.pi;
    // The four identification bits go out one per segment, highest first, so the default di of 0x1
    // shows up only in segment 3. The default station's second block there is 0x54F.
    const unsigned diBit = (_station.di >> (3 - segment)) & 1;
    g.blocks[1] = static_cast<uint16_t>((0u << 12) | (0u << 11) | (unsigned(_station.tp) << 10) |
                                        ((_station.pty & 0x1Fu) << 5) | (unsigned(_station.ta) << 4) |
                                        (unsigned(_station.ms) << 3) | (diBit << 2) | segment);
    g.blocks[2] = 0xE0CD;  // alternative frequencies: none, filler
    // The casts to uint8_t matter: a signed char of 0x80 or above would sign-extend and overwrite
    // the other character's bits.
    g.blocks[3] = static_cast<uint16_t>((static_cast<uint8_t>(ps[2 * segment]) << 8) |
                                        static_cast<uint8_t>(ps[2 * segment + 1]));
    g.versionB = false;
    return g;
}

RdsEncoder::Group RdsEncoder::MakeGroup2A(unsigned segment) const {
    segment &= 0xF;
    auto ch = [&](unsigned i) { return static_cast<uint8_t>(RadioTextChar(_station, 4 * segment + i)); };
    Group g;
    g.blocks[0] = _station.pi;
    g.blocks[1] =
        static_cast<uint16_t>((2u << 12) | (0u << 11) | (unsigned(_station.tp) << 10) |
                              ((_station.pty & 0x1Fu) << 5) | (unsigned(_station.radioTextB) << 4) | segment);
    g.blocks[2] = static_cast<uint16_t>((ch(0) << 8) | ch(1));
    g.blocks[3] = static_cast<uint16_t>((ch(2) << 8) | ch(3));
    g.versionB = false;
    return g;
}

unsigned RdsEncoder::RadioTextSegments() const {
    const size_t len = _station.radioText.size();
    if (_station.radioTextEndMark && len < 64) {
        // Counts the end mark as a character and rounds up: 11 characters fit in 3 segments, while
        // 12 need a fourth just for the mark.
        return static_cast<unsigned>((len + 1 + 3) / 4);
    }
    return 16;
}

std::vector<RdsEncoder::Group> RdsEncoder::DefaultCycle() const {
    const unsigned rtSegments = RadioTextSegments();
    // At least four rounds, so that a short text still lets all four name segments out; with 3
    // text segments the 2A groups run 0, 1, 2, 0.
    const unsigned rounds = std::max(rtSegments, 4u);
    std::vector<Group> cycle;
    cycle.reserve(2 * rounds);
    for (unsigned i = 0; i < rounds; ++i) {
        cycle.push_back(MakeGroup0A(i % 4));
        cycle.push_back(MakeGroup2A(i % rtSegments));
    }
    return cycle;
}

void RdsEncoder::SetCycle(std::vector<Group> cycle) {
    // A group already under way is finished first, and queued groups still go before the new
    // cycle.
    _cycle = std::move(cycle);
    _cycleIndex = 0;
}

const RdsEncoder::Group& RdsEncoder::CurrentGroup() {
    if (!_haveGroup) {
        if (!_pending.empty()) {
            _group = _pending.front();
            _pending.pop_front();
        } else {
            // Built from the station as it is now, so content changes apply from the next group.
            const std::vector<Group> cycle = _cycle.empty() ? DefaultCycle() : _cycle;
            // The modulo is needed because the default cycle is rebuilt for each group and may
            // have become shorter than the saved index after a station change. Queued groups leave
            // the index alone, so the cycle resumes where it stopped.
            _group = cycle[_cycleIndex % cycle.size()];
            _cycleIndex = (_cycleIndex + 1) % cycle.size();
        }
        _haveGroup = true;
        _sent.push_back(_group);
    }
    return _group;
}

bool RdsEncoder::NextBit() {
    const Group& g = CurrentGroup();
    const unsigned block = _bitInGroup / 26;
    const unsigned bitInBlock = _bitInGroup % 26;
    static constexpr uint16_t kOffsets[4] = {kOffsetA, kOffsetB, kOffsetC, kOffsetD};
    uint16_t offset = kOffsets[block];
    if (block == 2 && g.versionB) {
        offset = kOffsetCPrime;
    }
    const uint32_t word = EncodeBlock(g.blocks[block], offset);
    // Highest bit first: bit 30 of a group is bit 4 of block 1, read from bit 21 of the word.
    bool bit = ((word >> (25 - bitInBlock)) & 1) != 0;
    // Flips hit the finished block, after its check word is computed, so a receiver sees them as
    // transmission errors.
    if (auto it = _flips.find(_bitPosition); it != _flips.end()) {
        bit = !bit;
        _flips.erase(it);
    }
    ++_bitPosition;
    if (++_bitInGroup == kBitsPerGroup) {
        _bitInGroup = 0;
        _haveGroup = false;
    }
    return bit;
}

std::vector<uint8_t> RdsEncoder::NextBits(size_t n) {
    std::vector<uint8_t> bits(n);
    for (auto& b : bits) {
        b = NextBit() ? 1 : 0;
    }
    return bits;
}

void RdsEncoder::FlipBurst(uint64_t position, unsigned length, uint32_t pattern) {
    if (length > 32) {
        throw std::invalid_argument("RdsEncoder::FlipBurst: a burst spans at most 32 bits");
    }
    for (unsigned i = 0; i < length; ++i) {
        // Bit length - 1 of the pattern falls on the first position: length 5 with pattern 0b10011
        // flips offsets 0, 3 and 4. The 32-bit limit keeps this shift within the pattern's width.
        if (pattern == 0 || ((pattern >> (length - 1 - i)) & 1)) {
            FlipBit(position + i);
        }
    }
}

void RdsEncoder::ConfigureMpx(double sampleRate, double pilotPhase, double injection) {
    // Written as a negation so that NaN is refused too.
    if (!(sampleRate > 0.0)) {
        throw std::invalid_argument("RdsEncoder::ConfigureMpx: sample rate must be positive");
    }
    _fs = sampleRate;
    _pilotPhase = pilotPhase;
    _injection = injection;
    // Restarts the sample clock and the differential coding but not the bit stream: symbol 0 takes
    // whichever bit comes next.
    _mpxSample = 0;
    _diffState = false;
    _firstSymbol = 0;
    _symbols.clear();
}

double RdsEncoder::SymbolShape(double tau) {
    if (tau < -kSymbolSpan || tau > kSymbolSpan + 0.5) {
        return 0.0;
    }
    // Tabulated finely enough that linear interpolation stays within 1e-5 of the exact shape.
    constexpr int kPointsPerBit = 4096;
    constexpr double kStart = -kSymbolSpan;
    // The range runs to 6.5 because the symbol's second half sits half a bit later. The two extra
    // points keep table[i + 1] valid at tau = 6.5, where i is 51200 of 51202 entries.
    constexpr int kPoints = static_cast<int>((2 * kSymbolSpan + 0.5) * kPointsPerBit) + 2;
    static const std::vector<double> table = [] {
        std::vector<double> t(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            t[i] = RawSymbol(kStart + static_cast<double>(i) / kPointsPerBit) / SymbolPeak();
        }
        return t;
    }();
    const double x = (tau - kStart) * kPointsPerBit;
    const int i = std::min(static_cast<int>(x), kPoints - 2);
    const double f = x - i;
    return table[i] + f * (table[i + 1] - table[i]);
}

double RdsEncoder::SymbolAmplitude(int64_t symbol) {
    // Nothing was sent before symbol 0, so the signal builds up from silence.
    if (symbol < 0) {
        return 0.0;
    }
    while (_firstSymbol + static_cast<int64_t>(_symbols.size()) <= symbol) {
        // Differential coding: the transmitted symbol changes sign for a 1 and keeps it for a 0.
        _diffState = _diffState != NextBit();
        _symbols.push_back(_diffState ? 1.0f : -1.0f);
    }
    return _symbols[static_cast<size_t>(symbol - _firstSymbol)];
}

void RdsEncoder::AddMpx(float* mpx, size_t n) {
    if (_fs <= 0.0) {
        throw std::logic_error("RdsEncoder::AddMpx: ConfigureMpx first");
    }
    for (size_t i = 0; i < n; ++i, ++_mpxSample) {
        // Time comes from the sample count rather than a running sum, so rounding errors do not
        // build up and successive calls join without a step.
        const long double t = static_cast<long double>(_mpxSample) / static_cast<long double>(_fs);
        const long double bitTime = t * static_cast<long double>(kBitRate);
        const int64_t centre = static_cast<int64_t>(std::floor(bitTime));

        // Forget symbols that no longer reach the current sample.
        while (!_symbols.empty() && _firstSymbol < centre - kSymbolSpan - 1) {
            _symbols.pop_front();
            ++_firstSymbol;
        }

        double baseband = 0.0;
        // Sums the neighbours whose shapes overlap this sample. Looking ahead six symbols means
        // the very first sample already draws seven bits, so BitPosition and SentGroups run ahead
        // of the samples.
        for (int64_t k = centre - kSymbolSpan - 1; k <= centre + kSymbolSpan; ++k) {
            if (k < 0) {
                continue;
            }
            baseband += SymbolAmplitude(k) * SymbolShape(static_cast<double>(bitTime - k));
        }

        long double cycles = t * static_cast<long double>(3.0 * kPilotHz);
        // Keeping only the fraction of a cycle preserves the sine's precision in long runs. At
        // 228000 samples/s, sample 5 is 1.25 cycles, reduced to 0.25.
        cycles -= std::floor(cycles);
        const double carrier = std::sin(static_cast<double>(2.0L * kPi * cycles) + 3.0 * _pilotPhase);
        // Adds to what the buffer holds, so the caller can mix in other signals; GenerateMpx
        // starts from zeros for that reason.
        mpx[i] += static_cast<float>(_injection * baseband * carrier);
    }
}

std::vector<float> RdsEncoder::GenerateMpx(size_t n) {
    std::vector<float> mpx(n, 0.0f);
    AddMpx(mpx.data(), n);
    return mpx;
}

}  // namespace veltrix::testing
