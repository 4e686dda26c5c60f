#include "rds/CoreRadioRdsDecoder.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace {

constexpr uint32_t kBlockMask = (1u << 26) - 1;
constexpr uint32_t kGeneratorPolynomial = 0x5B9;  // x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1

// Rows of the parity-check matrix below its identity part: the row for information bit 15 (the
// first-received after the ten identity rows) first, the one for bit 0 last.
constexpr uint32_t kParityRows[16] = {
    0x2DC, 0x16E, 0x0B7, 0x287, 0x39F, 0x313, 0x355, 0x376,
    0x1BB, 0x201, 0x3DC, 0x1EE, 0x0F7, 0x2A7, 0x38F, 0x31B,
};

uint32_t InformationWord(uint32_t word) {
    return (word >> 10) & 0xFFFF;
}

}  // namespace

CoreRadioRdsDecoder::CoreRadioRdsDecoder() {
    Reset();
}

void CoreRadioRdsDecoder::Reset() {
    _shiftRegister = 0;
    std::fill(std::begin(_level), std::end(_level), -1.0f);
    _flywheel = false;
    _bitCount = 0;
    _lastGroupEnd = 0;
    _haveGroup = false;
    _alignment = 0;
    ResetStateMachine();
}

void CoreRadioRdsDecoder::ResetStateMachine() {
    _bitCounter = 0;
    _state = Searching;
    _expectedBlock = 0;
    _versionB = false;
    _a = _b = _c = _d = 0;
    _groupRepairs = 0;
    _groupSoftRepairs = 0;
    _groupCost = 0.0f;
    _groupsInRun = 0;
}

bool CoreRadioRdsDecoder::ExecuteBit(bool bit) {
    return ExecuteSoftBit(bit, -1.0f);
}

bool CoreRadioRdsDecoder::ExecuteSoftBit(bool bit, float level) {
    _shiftRegister = (_shiftRegister << 1) | (bit ? 1u : 0u);
    ++_bitCount;
    // Not a number counts as a bit without a level.
    _level[_bitCount & kLevelMask] = level >= 0.0f ? level : -1.0f;
    ExecuteStateMachine();
    return _state == Synchronised;
}

uint32_t CoreRadioRdsDecoder::Syndrome(uint32_t word) {
    word &= kBlockMask;
    uint32_t s = (word >> 16) & 0x3FF;
    for (int i = 0; i < 16; ++i) {
        if (word & (1u << (15 - i))) {
            s ^= kParityRows[i];
        }
    }
    return s;
}

bool CoreRadioRdsDecoder::BlockParity(uint32_t word, uint32_t expectedSyndrome, bool correct, uint32_t* out) {
    word &= kBlockMask;
    *out = word;
    const uint32_t s = Syndrome(word);
    if (s == expectedSyndrome) {
        return true;
    }
    if (!correct) {
        return false;
    }

    // Burst trapping: shift the error syndrome through the code's feedback until the burst pattern
    // sits in its top five bits, flipping the received bit at each trapped position.
    uint32_t d = (s ^ expectedSyndrome) & 0x3FF;
    uint32_t corrected = word;
    uint32_t flips = 0;
    for (int position = 25; position >= 0; --position) {
        if (d & 0x200) {
            if ((d & 0x1F) == 0) {
                corrected ^= 1u << position;
                ++flips;
                d = (d << 1) & 0x3FF;
            } else {
                d = ((d << 1) ^ kGeneratorPolynomial) & 0x3FF;
            }
        } else {
            d = (d << 1) & 0x3FF;
        }
    }
    if (flips > 0 && d == 0) {
        *out = corrected;
        return true;
    }
    return false;
}

float CoreRadioRdsDecoder::SymbolCost(uint32_t pattern, const float* levels) {
    // A wrong symbol turns the two bits decided from it (the bit it ends and the bit it
    // starts), so a pattern of wrong bits comes from exactly two patterns of wrong symbols, one
    // the other's complement: symbol q is wrong when an odd number of the bits 25 ... q are.
    float wrong = 0.0f;
    float total = levels[kBlockSymbols - 1];
    bool flipped = false;  // symbol 26, before the block, taken as right
    for (int q = 25; q >= 0; --q) {
        flipped = flipped != (((pattern >> q) & 1u) != 0);
        total += levels[q];
        wrong += flipped ? levels[q] : 0.0f;
    }
    return std::min(wrong, total - wrong);
}

bool CoreRadioRdsDecoder::BlockParitySoft(uint32_t word, uint32_t expectedSyndrome, const float* levels,
                                          float maxCost, uint32_t* out, float* cost) {
    word &= kBlockMask;
    *out = word;
    *cost = 0.0f;
    if (Syndrome(word) == expectedSyndrome) {
        return true;
    }
    // The weakest symbols, by a partial selection of the 27.
    uint32_t order[kBlockSymbols];
    for (uint32_t i = 0; i < kBlockSymbols; ++i) {
        order[i] = i;
    }
    std::partial_sort(order, order + kSoftTrials, order + kBlockSymbols,
                      [levels](uint32_t x, uint32_t y) { return levels[x] < levels[y]; });
    // The bits each of them turns: symbol q ends bit q and starts bit q - 1.
    uint32_t turns[kSoftTrials];
    for (uint32_t k = 0; k < kSoftTrials; ++k) {
        const uint32_t q = order[k];
        turns[k] = ((1u << q) | (q > 0 ? 1u << (q - 1) : 0u)) & kBlockMask;
    }
    bool found = false;
    float best = maxCost;
    uint32_t bestWord = word;
    for (uint32_t trial = 0; trial < (1u << kSoftTrials); ++trial) {
        uint32_t tried = word;
        for (uint32_t k = 0; k < kSoftTrials; ++k) {
            if (trial & (1u << k)) {
                tried ^= turns[k];
            }
        }
        uint32_t repaired = 0;
        if (!BlockParity(tried, expectedSyndrome, true, &repaired)) {
            continue;
        }
        const float c = SymbolCost(repaired ^ word, levels);
        if (c < best) {
            best = c;
            bestWord = repaired;
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    *out = bestWord;
    *cost = best;
    return true;
}

bool CoreRadioRdsDecoder::CheckBlock(uint32_t expectedSyndrome, uint32_t* corrected, float* cost,
                                     bool* soft) {
    // Symbol q of the block is the one decided with word bit q; symbol 26 came with the bit
    // before the block.
    float levels[kBlockSymbols];
    float weakest = kSureLevel;
    for (uint32_t q = 0; q < kBlockSymbols; ++q) {
        levels[q] = _level[(_bitCount - q) & kLevelMask];
        weakest = std::min(weakest, levels[q]);
    }
    *cost = 0.0f;
    *soft = false;
    // Without levels, or where every symbol came out sure, the levels cannot tell where the
    // errors are (a click, or a burst the stream was given), and the code repairs what it can.
    if (weakest >= kSureLevel || weakest < 0.0f) {
        return BlockParity(_shiftRegister, expectedSyndrome, true, corrected);
    }
    // What the group's blocks may cost together is bounded too: noise that passes as a group
    // needs a costly repair in most of its blocks.
    const float spent = _expectedBlock == 0 || _state == Searching ? 0.0f : _groupCost;
    const float budget = std::min(kMaxSoftCost, kMaxGroupCost - spent);
    const bool pass = BlockParitySoft(_shiftRegister, expectedSyndrome, levels, budget, corrected, cost);
    *soft = pass && *corrected != (_shiftRegister & kBlockMask);
    return pass;
}

void CoreRadioRdsDecoder::LoseSynchronisation() {
    // The block that failed ended at this bit; the next block A of the same alignment ends
    // 26 bits after each block still to come in this group.
    _flywheel = _level[_bitCount & kLevelMask] >= 0.0f;
    _sinceLoss = 0;
    _lostPhase = static_cast<uint32_t>(26 * (4 - _expectedBlock)) % kGroupBits;
    ResetStateMachine();
}

void CoreRadioRdsDecoder::HandleNewBlock(uint32_t info) {
    switch (_expectedBlock) {
        case 0:
            _a = info;
            _expectedBlock = 1;
            break;
        case 1:
            _b = info;
            _versionB = ((info >> 11) & 1) != 0;
            _expectedBlock = 2;
            break;
        case 2:
            _c = info;
            _expectedBlock = 3;
            break;
        default:
            _d = info;
            // The first group of a run continues the time line of the groups before it only
            // where it keeps their alignment.
            if (_groupsInRun == 0 && (!_haveGroup || (_bitCount - _lastGroupEnd) % kGroupBits != 0)) {
                ++_alignment;
            }
            _haveGroup = true;
            _lastGroupEnd = _bitCount;
            ++_groupsInRun;
            _state = Synchronised;
            _expectedBlock = 0;
            if (_groupFunction) {
                _groupFunction(_a, _b, _c, _d, _versionB);
            }
            break;
    }
}

void CoreRadioRdsDecoder::ExecuteStateMachine() {
    uint32_t corrected = 0;
    float cost = 0.0f;
    bool soft = false;
    if (_state == Searching) {
        bool found = BlockParity(_shiftRegister, kSyndromeA, false, &corrected);
        if (_flywheel) {
            ++_sinceLoss;
            if (_sinceLoss > kGroupBits * kFlywheelGroups) {
                _flywheel = false;
            } else if (!found && _sinceLoss % kGroupBits == _lostPhase) {
                found = CheckBlock(kSyndromeA, &corrected, &cost, &soft);
            }
        }
        if (found) {
            _flywheel = false;
            _a = InformationWord(corrected);
            _groupRepairs = corrected != (_shiftRegister & kBlockMask) ? 1 : 0;
            _groupSoftRepairs = soft ? 1 : 0;
            _groupCost = cost;
            _shiftRegister = corrected;
            _expectedBlock = 1;
            _bitCounter = 0;
            _state = Confirming;
        }
        return;
    }

    if (++_bitCounter <= 25) {
        return;
    }
    _bitCounter = 0;
    static constexpr uint32_t kExpected[4] = {kSyndromeA, kSyndromeB, kSyndromeC, kSyndromeD};
    uint32_t syndrome = kExpected[_expectedBlock & 3];
    if (_expectedBlock == 2 && _versionB) {
        syndrome = kSyndromeCPrime;
    }
    if (CheckBlock(syndrome, &corrected, &cost, &soft)) {
        if (_expectedBlock == 0) {
            _groupRepairs = 0;
            _groupSoftRepairs = 0;
            _groupCost = 0.0f;
        }
        if (corrected != (_shiftRegister & kBlockMask)) {
            ++_groupRepairs;
            _groupSoftRepairs += soft ? 1 : 0;
            _groupCost += cost;
        }
        _shiftRegister = corrected;
        HandleNewBlock(InformationWord(corrected));
    } else {
        LoseSynchronisation();
    }
}
