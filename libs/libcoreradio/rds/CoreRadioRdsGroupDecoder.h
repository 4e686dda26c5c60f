#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Turns RDS/RBDS groups (the four 16-bit blocks A, B, C, D) into updates: programme
// identification (PI), programme service name (PS), RadioText (RT) with its A/B flag, and the
// programme type (PTY) as a name from the RDS or the RBDS list.
//
// A PI is taken only when two groups in a row carry it: while the demodulator settles (after a
// reset, or a receiver started again) noise now and then passes as a group (an error-free block A
// by chance, the other blocks after burst correction), and the PI of such a group would stay
// until the next reset. The first group after a reset therefore waits for the next one; when that
// confirms its PI, the PI is reported and both groups are decoded in their order.
//
// Every confirmation by a repeat is bounded in time, counted in group periods of the bit stream
// (failed groups count as they pass), and holds only within one alignment of the block decoder:
// a looped recording brings the same noise groups again each pass, and a repeat from an earlier
// pass, or from before synchronisation was found somewhere else, vouches for nothing.
//
// Driven by one thread (the RDS worker); the update callback runs on that thread. Only the
// RBDS-names flag may be set from another thread.
class CoreRadioRdsGroupDecoder {
public:
    // Scoped so that Reset does not collide with the operation of the same name.
    enum class RdsUpdateType : int32_t {
        Reset = 0,      // all text cleared
        PiCode = 1,     // programme identification received
        Ps = 2,         // programme service name changed
        RadioText = 3,  // RadioText changed
        Pty = 4,        // programme type changed
    };

    using UpdateCallback = std::function<void(RdsUpdateType type, uint16_t pi, const std::string& ps,
                                              const std::string& rt, const std::string& ptyName, bool flag)>;

    // When a group came: the group period of the bit stream it ended in, and the block decoder's
    // alignment (a number that changes whenever synchronisation is found at another place in the
    // stream than the groups before it).
    struct GroupTime {
        uint64_t period = 0;
        uint32_t alignment = 0;
    };

    // How far a repeat may come after the reception it confirms, in group periods (11.4 a
    // second). A station sends each name segment at least once a second, so a doubtful one is
    // matched within a few seconds or was noise; RadioText cycles through up to 16 segments
    // and some stations send it slowly. A PI is confirmed only by the very next group period.
    static constexpr uint64_t kPsRepeatPeriods = 64;
    static constexpr uint64_t kRadioTextRepeatPeriods = 192;

    CoreRadioRdsGroupDecoder();

    void SetUpdateCallback(UpdateCallback callback);
    void SetIsRbdsPtyStandard(bool isRbds);
    void Reset();
    void ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d, bool versionB);
    // reliable false: a group whose blocks needed more repair than a clean stream shows (the block
    // decoder's count). A wrong repair passes the check word as often as a right one, so such a
    // group must carry the known PI, and its name or text segment is taken only once another
    // such group of that segment has brought the same content (one of the last two) within the
    // segment's repeat window. Without a time each group counts as the one period after the
    // group before it.
    void ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d, bool versionB,
                      bool reliable);
    void ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d, bool versionB,
                      bool reliable, GroupTime time);
    static unsigned int GetProgramType(unsigned int b);

private:
    struct Group {
        unsigned int a, b, c, d;
        bool reliable;
        GroupTime time;
    };
    // A doubtful group's segment as received, to be matched by a later one. The last two are
    // kept: at the edge of reception a wrong repair often falls between two right receptions.
    struct Candidate {
        unsigned int b, c, d;
        GroupTime time;
        bool valid;
    };

    // Whether later came within periods group periods after earlier, in the same alignment.
    static bool IsRepeatInTime(GroupTime earlier, GroupTime later, uint64_t periods);

    void DecodeGroup(const Group& group);
    bool ConfirmedByRepeat(const Group& group);
    void HandlePsText(unsigned int a, unsigned int b, unsigned int c, unsigned int d);
    void HandleRadioText64(unsigned int a, unsigned int b, unsigned int c, unsigned int d);
    void HandleRadioText32(unsigned int a, unsigned int b, unsigned int c, unsigned int d);
    void NotifyUpdate(RdsUpdateType type, uint16_t pi, const std::string& ps, const std::string& rt,
                      const std::string& ptyName, bool flag);
    const char* ProgramTypeName(unsigned int pty) const;

    char _ps[8 + 1];
    char _rt[64 + 1];
    uint32_t _pi = 0;  // 0: no PI received yet
    // The group that waits for its PI to be confirmed by the next one.
    std::optional<Group> _unconfirmed;
    // PS segments 0..3, then 2A RadioText segments 0..15, then 2B segments 0..15.
    Candidate _candidates[4 + 16 + 16] = {};
    Candidate _olderCandidates[4 + 16 + 16] = {};
    GroupTime _lastTime;  // of the last group, for the callers that give none
    uint8_t _pty = 0;
    uint8_t _rtFlag = 0;
    std::atomic<bool> _isRbds{false};
    std::string _lastRtSent;
    std::string _lastPsSent;
    UpdateCallback _updateCallback;
};

#include "rds/CoreRadioRdsGroupDecoderUpdate.h"
