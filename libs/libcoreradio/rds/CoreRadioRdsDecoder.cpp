#include "rds/CoreRadioRdsDecoder.h"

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
    ResetStateMachine();
}

void CoreRadioRdsDecoder::ResetStateMachine() {
    _bitCounter = 0;
    _state = Searching;
    _expectedBlock = 0;
    _versionB = false;
    _a = _b = _c = _d = 0;
    _groupRepairs = 0;
    _groupsInRun = 0;
}

bool CoreRadioRdsDecoder::ExecuteBit(bool bit) {
    _shiftRegister = (_shiftRegister << 1) | (bit ? 1u : 0u);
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
    if (_state == Searching) {
        if (BlockParity(_shiftRegister, kSyndromeA, false, &corrected)) {
            _a = InformationWord(corrected);
            _groupRepairs = 0;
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
    if (BlockParity(_shiftRegister, syndrome, true, &corrected)) {
        if (_expectedBlock == 0) {
            _groupRepairs = 0;
        }
        if (corrected != (_shiftRegister & kBlockMask)) {
            ++_groupRepairs;
        }
        _shiftRegister = corrected;
        HandleNewBlock(InformationWord(corrected));
    } else {
        ResetStateMachine();
    }
}
