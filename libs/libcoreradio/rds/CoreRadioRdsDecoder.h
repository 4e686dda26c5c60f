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
    // Feeds one bit with the level of the symbol it was decided with (the newer of its two; in
    // units of the symbols' mean level, see CoreRadioRdsDemodulator::SoftBitFunction); a
    // negative level counts as none. True while synchronised. A block made only of such bits,
    // with a weak symbol among them (below kSureLevel), is repaired by the likeliest wrong
    // symbols that give its offset word (see BlockParitySoft).
    // After a failed block the decoder looks for the next block A at the place the lost
    // synchronisation puts it, where it may be repaired too.
    bool ExecuteSoftBit(bool bit, float level);

    // Checks one block (low 26 bits of word, first-received bit in bit 25) against the expected
    // syndrome; with correct set, repairs an error burst of up to five bits. out receives the
    // corrected word on success, the received word otherwise.
    static bool BlockParity(uint32_t word, uint32_t expectedSyndrome, bool correct, uint32_t* out);

    static uint32_t Syndrome(uint32_t word);

    // Repairs one block from the levels of its symbols (levels[q] for the symbol decided with bit
    // q of word, levels[26] for the one before the block). Each bit is the change between two
    // symbols, so one weak symbol turns two neighbouring bits; the cost of a pattern of wrong bits
    // is the level of the symbols that must be wrong to give it (SymbolCost). Of the patterns that
    // give the expected syndrome, among those made of a burst of up to five bits after turning
    // any choice of the kSoftTrials weakest symbols, the cheapest is taken, and only when its
    // cost stays below maxCost: a block with more errors than the code corrects still meets a
    // pattern that fits, but one that turns symbols the demodulator was sure of. out receives
    // the repaired word and cost its cost on success (0 for a block that needs no repair); on
    // failure out holds the received word.
    static bool BlockParitySoft(uint32_t word, uint32_t expectedSyndrome, const float* levels, float maxCost,
                                uint32_t* out, float* cost);
    // Level of the wrong symbols behind a pattern of wrong bits of one block (the cheaper of the
    // pattern's two symbol patterns).
    static float SymbolCost(uint32_t pattern, const float* levels);

    static constexpr uint32_t kBlockSymbols = 27;
    // Weakest symbols of a block tried in every combination by the soft repair.
    static constexpr uint32_t kSoftTrials = 6;
    // Highest cost of a soft repair of one block, and of the soft repairs of one group together.
    // Measured at 9 dB CNR: of the right groups that pass the bound of each block, nine in ten
    // cost less than the group's bound together, of the groups noise alone makes pass that way
    // about one in thirty.
    static constexpr float kMaxSoftCost = 2.5f;
    static constexpr float kMaxGroupCost = 3.5f;
    // A block whose symbols are all at least this sure is repaired by the code alone.
    static constexpr float kSureLevel = 0.3f;
    // Groups after a failed block during which the next block A is looked for where the lost
    // synchronisation puts it.
    static constexpr uint32_t kFlywheelGroups = 8;

    State GetState() const { return static_cast<State>(_state); }

    // Blocks of the group just delivered (or being collected) that passed only after repair.
    // Read from the group function.
    uint32_t GetGroupRepairs() const { return _groupRepairs; }
    // Of those, the ones repaired from the symbols' levels, and the total cost of their repairs.
    uint32_t GetGroupSoftRepairs() const { return _groupSoftRepairs; }
    float GetGroupRepairCost() const { return _groupCost; }

    // Whether the group just delivered can be taken as it stands. Where a block has more errors
    // than the code corrects, burst trapping still finds a "burst" for about two blocks in five,
    // and the wrong repair passes the check: at 12 dB CNR one delivered group in six is wrong,
    // nearly all of them repaired. A repaired group is therefore taken at once only when the
    // decoder has held synchronisation over the kSettledGroups groups before it, which a stream
    // with that many errors seldom does; otherwise the group decoder waits for its content to
    // come again.
    //
    // A soft repair (see ExecuteSoftBit) stays doubtful even there: with the symbol levels the
    // decoder keeps synchronisation through streams with far more errors, where a settled run no
    // longer vouches for its groups (at 11 dB CNR, 15 of 36 wrong groups came in one), so each of
    // their segments waits for its content to come again.
    bool IsGroupReliable() const {
        return _groupRepairs == 0 || (_groupsInRun > kSettledGroups && _groupSoftRepairs == 0);
    }

    static constexpr uint32_t kSettledGroups = 8;

    // Group periods (104 bits) since the last reset, failed groups included: the one the newest
    // bit falls in. Read from the group function, it tells when the group came.
    uint64_t GetGroupPeriod() const { return _bitCount / kGroupBits; }
    // Changes whenever a run of groups starts at another place in the stream than the groups
    // before it (a slipped clock, noise taken for a block A, a loop in the recording): groups of
    // one alignment stand in one time line, which a repeat may be checked against.
    uint32_t GetAlignment() const { return _alignment; }

    static constexpr uint32_t kGroupBits = 104;

private:
    void HandleNewBlock(uint32_t info);
    void ExecuteStateMachine();
    // Checks (and repairs) the block that ends at the newest bit; soft tells whether the
    // levels repaired it.
    bool CheckBlock(uint32_t expectedSyndrome, uint32_t* corrected, float* cost, bool* soft);
    void LoseSynchronisation();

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
    uint32_t _groupSoftRepairs = 0;
    float _groupCost = 0.0f;
    uint32_t _groupsInRun = 0;  // groups delivered since synchronisation was last gained
    // Symbol levels of the last 32 bits (the newest at _bitCount & kLevelMask); negative for a
    // bit that came without one.
    static constexpr uint32_t kLevelMask = 31;
    float _level[kLevelMask + 1] = {};
    // Bits since synchronisation was lost, and how many bits after the loss each block A of the
    // lost alignment ends (mod 104); no look-out once it passes the flywheel's reach.
    uint32_t _sinceLoss = 0;
    uint32_t _lostPhase = 0;
    bool _flywheel = false;
    uint64_t _bitCount = 0;      // bits since the last reset
    uint64_t _lastGroupEnd = 0;  // _bitCount at the end of the last group delivered
    bool _haveGroup = false;     // a group was delivered since the last reset
    uint32_t _alignment = 0;
    GroupFunction _groupFunction;
};
