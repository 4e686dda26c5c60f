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

    // Blocks of the group just delivered (or being collected) that passed only after repair.
    // Read from the group function.
    uint32_t GetGroupRepairs() const { return _groupRepairs; }

    // Whether the group just delivered can be taken as it stands. Where a block has more errors
    // than the code corrects, burst trapping still finds a "burst" for about two blocks in five,
    // and the wrong repair passes the check: at 12 dB CNR one delivered group in six is wrong,
    // nearly all of them repaired. A repaired group is therefore taken at once only when the
    // decoder has held synchronisation over the kSettledGroups groups before it, which a stream
    // with that many errors seldom does; otherwise the group decoder waits for its content to
    // come again.
    bool IsGroupReliable() const { return _groupRepairs == 0 || _groupsInRun > kSettledGroups; }

    static constexpr uint32_t kSettledGroups = 8;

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
    uint32_t _groupRepairs = 0;
    uint32_t _groupsInRun = 0;  // groups delivered since synchronisation was last gained
    GroupFunction _groupFunction;
};
