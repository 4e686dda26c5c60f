/*
 * Groups enter through ExecuteGroup, whose shorter forms fill in the missing reliability and time
 * and end in the longest one. That one drops damaged or foreign groups, holds the first group
 * until its PI is confirmed, and passes the rest to DecodeGroup, where a doubtful segment must
 * also match an earlier reception. Accepted segments are written into text buffers that persist
 * between groups, and an update goes out only when the assembled result differs from the last one
 * sent. Reset returns the reception state to its start, but the callback and the choice of name
 * list survive it.
 */
#include "rds/CoreRadioRdsGroupDecoder.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* kRdsPtyNames[32] = {
    "Undefined",
    "News",
    "Current Affairs",
    "Information",
    "Sport",
    "Education",
    "Drama",
    "Culture",
    "Science",
    "Varied",
    "Pop Music",
    "Rock Music",
    "Easy Listening",
    "Light Classical",
    "Serious Classical",
    "Other Music",
    "Weather",
    "Finance",
    "Children's Programmes",
    "Social Affairs",
    "Religion",
    "Phone-In",
    "Travel",
    "Leisure",
    "Jazz Music",
    "Country Music",
    "National Music",
    "Oldies Music",
    "Folk Music",
    "Documentary",
    "Alarm Test",
    "Alarm",
};

// The same code can mean different things in the two lists: 3 is "Information" in the RDS list and
// "Sports" here. Both need 32 entries because the lookup masks the code to five bits.
constexpr const char* kRbdsPtyNames[32] = {
    "Undefined",
    "News",
    "Information",
    "Sports",
    "Talk",
    "Rock",
    "Classic Rock",
    "Adult Hits",
    "Soft Rock",
    "Top 40",
    "Country",
    "Oldies",
    "Soft",
    "Nostalgia",
    "Jazz",
    "Classical",
    "Rhythm and Blues",
    "Soft Rhythm and Blues",
    "Language",
    "Religious Music",
    "Religious Talk",
    "Personality",
    "Public",
    "College",
    "Spanish Talk",
    "Spanish Music",
    "Hip Hop",
    "Unassigned",
    "Unassigned",
    "Weather",
    "Emergency Test",
    "Emergency",
};

// The values are the top five bits of block B: the group number times two, plus one for version B.
// So 2A is 2 * 2 + 0 = 4 and 2B is 5.
constexpr unsigned int kGroup0A = 0;
constexpr unsigned int kGroup2A = 4;
constexpr unsigned int kGroup2B = 5;

bool IsPrintable(unsigned int c) {
    return c >= 0x20 && c <= 0x7E;
}

}  // namespace

CoreRadioRdsGroupDecoder::CoreRadioRdsGroupDecoder() {
    std::memset(_ps, 0, sizeof(_ps));
    std::memset(_rt, ' ', 64);
    _rt[64] = 0;
    Reset();
}

void CoreRadioRdsGroupDecoder::SetUpdateCallback(UpdateCallback callback) {
    _updateCallback = std::move(callback);
}

// Relaxed order is enough because no other data is handed over with the flag. A change sends no
// update by itself; it shows with the next programme type change.
void CoreRadioRdsGroupDecoder::SetIsRbdsPtyStandard(bool isRbds) {
    _isRbds.store(isRbds, std::memory_order_relaxed);
}

void CoreRadioRdsGroupDecoder::Reset() {
    // The name is filled with zeros because its length is found by the first zero, while RadioText
    // is filled with spaces because it is always sent at its full 64 characters.
    std::memset(_ps, 0, sizeof(_ps));
    std::memset(_rt, ' ', 64);
    _rt[64] = 0;
    _pi = 0;
    _unconfirmed.reset();
    _lastTime = {};
    for (Candidate& candidate : _candidates) {
        candidate.valid = false;
    }
    for (Candidate& candidate : _olderCandidates) {
        candidate.valid = false;
    }
    _pty = 0;
    _rtFlag = 0;
    _lastRtSent.clear();
    _lastPsSent.clear();
    const std::string empty;
    NotifyUpdate(RdsUpdateType::Reset, 0, empty, empty, empty, false);
}

// The type sits in bits 9 to 5. For b = 0x0540 the shift gives 42 and the mask leaves 10, "Pop
// Music" in the RDS list.
unsigned int CoreRadioRdsGroupDecoder::GetProgramType(unsigned int b) {
    return (b >> 5) & 0x1F;
}

void CoreRadioRdsGroupDecoder::ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                                            bool versionB) {
    ExecuteGroup(a, b, c, d, versionB, true);
}

void CoreRadioRdsGroupDecoder::ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                                            bool versionB, bool reliable) {
    ExecuteGroup(a, b, c, d, versionB, reliable, GroupTime{_lastTime.period + 1, _lastTime.alignment});
}

bool CoreRadioRdsGroupDecoder::IsRepeatInTime(GroupTime earlier, GroupTime later, uint64_t periods) {
    // The order test comes before the subtraction, which would wrap around in unsigned arithmetic.
    // With a window of 64, a reception at period 10 is matched up to period 74, and never by
    // itself.
    return earlier.alignment == later.alignment && later.period > earlier.period &&
           later.period - earlier.period <= periods;
}

void CoreRadioRdsGroupDecoder::ExecuteGroup(unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                                            bool versionB, bool reliable, GroupTime time) {
    // Stored before any check, so a dropped group still uses up a period for callers that give no
    // time. Otherwise the groups on either side of it would count as consecutive.
    _lastTime = time;
    a &= 0xFFFF;
    b &= 0xFFFF;
    c &= 0xFFFF;
    d &= 0xFFFF;

    // In a version-B group block C repeats the PI; a mismatch means a damaged group.
    if (versionB && c != a) {
        return;
    }

    if (!reliable && _pi != 0 && a != _pi) {
        return;
    }

    const Group group{a, b, c, d, reliable, time};
    if (_pi == 0) {
        // PI 0 is what the decoder holds for "none yet": taking it would report it again with
        // every pair of groups. No station sends it, but a stream of constant bits (a bare
        // carrier near 57 kHz, from a neighbour's pilot harmonics) repaired into groups does.
        if (a == 0) {
            _unconfirmed.reset();
            return;
        }
        // Consecutive in the stream: a group lost in between breaks the pair.
        if (!_unconfirmed || _unconfirmed->a != a || !IsRepeatInTime(_unconfirmed->time, time, 1)) {
            // The newest group takes the waiting place, so PIs arriving as X, Y, Y in consecutive
            // periods confirm Y at the third group.
            _unconfirmed = group;
            return;
        }
        const Group first = *_unconfirmed;
        _unconfirmed.reset();
        // Set before the first group is decoded, because name and programme type updates carry
        // this value.
        _pi = a;
        const std::string empty;
        NotifyUpdate(RdsUpdateType::PiCode, static_cast<uint16_t>(a), empty, empty, empty, false);
        DecodeGroup(first);
    }
    DecodeGroup(group);
}

bool CoreRadioRdsGroupDecoder::ConfirmedByRepeat(const Group& group) {
    size_t index = 0;
    unsigned int c = 0;  // block C counts only where it carries text (2A)
    uint64_t window = kRadioTextRepeatPeriods;
    switch ((group.b >> 11) & 0x1F) {
        case kGroup0A:
            index = group.b & 3;
            window = kPsRepeatPeriods;
            break;
        case kGroup2A:
            // Each kind of segment has its own slot range: segment 5 is slot 9 for 2A and slot 25
            // for 2B.
            index = 4 + (group.b & 0xF);
            c = group.c;
            break;
        case kGroup2B:
            index = 20 + (group.b & 0xF);
            break;
        default:
            return true;  // decodes to nothing
    }
    Candidate& candidate = _candidates[index];
    Candidate& older = _olderCandidates[index];
    if (group.reliable) {
        // A reliable reception supersedes the doubtful ones, so content from before it can't
        // confirm a later doubtful group.
        candidate.valid = false;
        older.valid = false;
        return true;
    }
    const auto matches = [&](const Candidate& x) {
        return x.valid && x.b == group.b && x.c == c && x.d == group.d &&
               IsRepeatInTime(x.time, group.time, window);
    };
    // A match leaves the stored time as it was. Equal name segments at periods 10, 60 and 110 pass
    // at 60, but 110 is 100 periods from the stored one and has to wait for a new repeat.
    if (matches(candidate) || matches(older)) {
        return true;
    }
    // The shift must come before the overwrite. With contents X, Y, X the third reception then
    // finds X in the older slot.
    older = candidate;
    candidate = {group.b, c, group.d, group.time, true};
    return false;
}

void CoreRadioRdsGroupDecoder::DecodeGroup(const Group& group) {
    if (!ConfirmedByRepeat(group)) {
        return;
    }
    switch ((group.b >> 11) & 0x1F) {
        case kGroup0A:
            HandlePsText(group.a, group.b, group.c, group.d);
            break;
        case kGroup2A:
            HandleRadioText64(group.a, group.b, group.c, group.d);
            break;
        case kGroup2B:
            HandleRadioText32(group.a, group.b, group.c, group.d);
            break;
        default:
            break;
    }
}

void CoreRadioRdsGroupDecoder::HandlePsText(unsigned int /*a*/, unsigned int b, unsigned int /*c*/,
                                            unsigned int d) {
    const unsigned int segment = b & 3;
    const unsigned int chars[2] = {(d >> 8) & 0xFF, d & 0xFF};
    for (unsigned int i = 0; i < 2; ++i) {
        // An unprintable character becomes a space, since a zero would cut the name short at that
        // place. Segment 3 ends at index 7, so the closing zero at index 8 is never overwritten.
        _ps[2 * segment + i] = IsPrintable(chars[i]) ? static_cast<char>(chars[i]) : ' ';
    }

    // The name shows only as far as its segments have arrived without a gap from the start.
    const std::string ps(_ps, strnlen(_ps, 8));
    const std::string empty;
    if (ps != _lastPsSent) {
        NotifyUpdate(RdsUpdateType::Ps, static_cast<uint16_t>(_pi), ps, empty, empty, false);
        _lastPsSent = ps;
    }

    const unsigned int pty = GetProgramType(b);
    // The code is compared, not the name, so a station with type 0 causes no update after a reset.
    if (pty != _pty) {
        NotifyUpdate(RdsUpdateType::Pty, static_cast<uint16_t>(_pi), empty, empty, ProgramTypeName(pty),
                     false);
        _pty = static_cast<uint8_t>(pty);
    }
}

void CoreRadioRdsGroupDecoder::HandleRadioText64(unsigned int /*a*/, unsigned int b, unsigned int c,
                                                 unsigned int d) {
    const uint8_t flag = (b >> 4) & 1;
    // A flipped flag announces a new message, so the old text is wiped before the segment is
    // written and the two can't mix.
    if (flag != _rtFlag) {
        std::memset(_rt, ' ', 64);
        _rtFlag = flag;
    }
    const unsigned int segment = b & 0xF;
    const unsigned int chars[4] = {(c >> 8) & 0xFF, c & 0xFF, (d >> 8) & 0xFF, d & 0xFF};
    for (unsigned int i = 0; i < 4; ++i) {
        // Unlike in the name, an unprintable character leaves what the buffer already holds at
        // that place.
        if (IsPrintable(chars[i])) {
            _rt[4 * segment + i] = static_cast<char>(chars[i]);
        }
    }

    const std::string rt(_rt, 64);
    // After a reset the last sent text is empty while this one has 64 characters, so the first
    // RadioText group is reported even if it is blank.
    if (rt != _lastRtSent) {
        _lastRtSent = rt;
        const std::string empty;
        NotifyUpdate(RdsUpdateType::RadioText, 0, empty, rt, empty, _rtFlag != 0);
    }
}

// Shares the buffer and flag with the 2A form but carries two characters per segment, so it
// reaches only indexes 0 to 31; the upper half keeps its content until the flag flips or a reset.
void CoreRadioRdsGroupDecoder::HandleRadioText32(unsigned int /*a*/, unsigned int b, unsigned int /*c*/,
                                                 unsigned int d) {
    const uint8_t flag = (b >> 4) & 1;
    if (flag != _rtFlag) {
        std::memset(_rt, ' ', 64);
        _rtFlag = flag;
    }
    const unsigned int segment = b & 0xF;
    const unsigned int chars[2] = {(d >> 8) & 0xFF, d & 0xFF};
    for (unsigned int i = 0; i < 2; ++i) {
        if (IsPrintable(chars[i])) {
            _rt[2 * segment + i] = static_cast<char>(chars[i]);
        }
    }

    const std::string rt(_rt, 64);
    if (rt != _lastRtSent) {
        _lastRtSent = rt;
        const std::string empty;
        NotifyUpdate(RdsUpdateType::RadioText, 0, empty, rt, empty, _rtFlag != 0);
    }
}

void CoreRadioRdsGroupDecoder::NotifyUpdate(RdsUpdateType type, uint16_t pi, const std::string& ps,
                                            const std::string& rt, const std::string& ptyName, bool flag) {
    // Runs the callback before returning. Without one the update is lost, and since the callers
    // still mark the text as sent, a callback set later hears only of later changes.
    if (_updateCallback) {
        _updateCallback(type, pi, ps, rt, ptyName, flag);
    }
}

const char* CoreRadioRdsGroupDecoder::ProgramTypeName(unsigned int pty) const {
    const auto& names = _isRbds.load(std::memory_order_relaxed) ? kRbdsPtyNames : kRdsPtyNames;
    return names[pty & 0x1F];
}
