#pragma once

#include <cstdint>
#include <functional>

// RDS data-link layer: finds block and group boundaries in the bit stream, checks each 26-bit
// block (16 information bits and a 10-bit check word plus offset word) against the offset word
// expected at its place, corrects error bursts of up to five bits, and hands each complete group
// (blocks A, B, C or C', D) to the group function. Single-threaded.
class CoreRadioRdsDecoder {
public:
    using GroupFunction = std::function<void(uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB)>;

    enum State : int32_t { Searching = 0, Confirming = 1, Synchronised = 2 };

    // Syndromes of the offset words A, B, C, C' and D.
    static constexpr uint32_t kSyndromeA = 0x3D8;
    static constexpr uint32_t kSyndromeB = 0x3D4;
    static constexpr uint32_t kSyndromeC = 0x25C;
    static constexpr uint32_t kSyndromeCPrime = 0x3CC;
    static constexpr uint32_t kSyndromeD = 0x258;

    CoreRadioRdsDecoder();

    void SetGroupFunction(GroupFunction function) { _groupFunction = std::move(function); }

    void Reset();
    void ResetStateMachine();

    // Feeds one received bit; true while synchronised.
    bool ExecuteBit(bool bit);

    // Checks one block (low 26 bits of word, first-received bit in bit 25) against the expected
    // syndrome; with correct set, repairs an error burst of up to five bits. out receives the
    // corrected word on success, the received word otherwise.
    static bool BlockParity(uint32_t word, uint32_t expectedSyndrome, bool correct, uint32_t* out);

    static uint32_t Syndrome(uint32_t word);

    State GetState() const { return static_cast<State>(_state); }

private:
    void HandleNewBlock(uint32_t info);
    void ExecuteStateMachine();

    uint32_t _shiftRegister = 0;
    uint32_t _bitCounter = 0;
    int32_t _state = Searching;
    int32_t _expectedBlock = 0;
    bool _versionB = false;
    uint32_t _a = 0;
    uint32_t _b = 0;
    uint32_t _c = 0;
    uint32_t _d = 0;
    GroupFunction _groupFunction;
};
