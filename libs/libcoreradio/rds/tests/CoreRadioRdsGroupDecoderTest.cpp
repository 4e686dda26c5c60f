#include "rds/CoreRadioRdsGroupDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;

struct Update {
    Type type;
    uint16_t pi;
    std::string ps, rt, pty;
    bool flag;
    bool operator==(const Update&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Update& u) {
    return os << "{type " << static_cast<int>(u.type) << ", pi " << u.pi << ", ps '" << u.ps << "', rt '"
              << u.rt << "', pty '" << u.pty << "', flag " << u.flag << "}";
}

constexpr unsigned kPi = 0xD3C2;

unsigned B0A(unsigned pty, unsigned segment) {
    return (0u << 11) | (pty << 5) | segment;
}
unsigned B2A(unsigned pty, unsigned flag, unsigned segment) {
    return (4u << 11) | (pty << 5) | (flag << 4) | segment;
}
unsigned B2B(unsigned pty, unsigned flag, unsigned segment) {
    return (5u << 11) | (pty << 5) | (flag << 4) | segment;
}
unsigned Chars(char a, char b) {
    return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
}

class GroupDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        decoder.SetUpdateCallback([this](Type t, uint16_t pi, const std::string& ps, const std::string& rt,
                                         const std::string& pty, bool flag) {
            updates.push_back({t, pi, ps, rt, pty, flag});
        });
    }
    std::vector<Update> Take() {
        auto u = std::move(updates);
        updates.clear();
        return u;
    }

    CoreRadioRdsGroupDecoder decoder;
    std::vector<Update> updates;
};

TEST_F(GroupDecoderTest, ResetNotifiesTypeZeroAndClearsState) {
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    Take();
    decoder.Reset();
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Reset, 0, "", "", "", false}}));
    // Everything is reported again after the reset, PI included, once it is confirmed again.
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    EXPECT_TRUE(Take().empty());
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    EXPECT_EQ(Take().size(), 3u);
}

TEST_F(GroupDecoderTest, FirstPsGroupNotifiesPiThenPsThenPtyOnceTheNextGroupConfirmsThePi) {
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    EXPECT_TRUE(Take().empty());
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false},
                                           {Type::Pty, kPi, "", "", "Education", false}}));
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0xE0CD, Chars('A', 'B'), false);
    EXPECT_TRUE(Take().empty());
}

// A single group that passed its checks by chance (here with the station's PI shifted by one
// bit) sets neither the PI nor the name: the station's own groups set both.
TEST_F(GroupDecoderTest, APiCarriedByASingleGroupIsNeverTaken) {
    decoder.ExecuteGroup(kPi >> 1, B0A(5, 0), 0, Chars('X', 'Y'), false);
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false);
    EXPECT_TRUE(Take().empty());
    decoder.ExecuteGroup(kPi, B0A(5, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false},
                                           {Type::Pty, kPi, "", "", "Education", false},
                                           {Type::Ps, kPi, "ABCD", "", "", false}}));
    // Once known, the PI stays: a single stray group changes it no more than a later PI does.
    decoder.ExecuteGroup(kPi >> 1, B0A(5, 1), 0, Chars('C', 'D'), false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GroupDecoderTest, PsShowsOnlyAsFarAsItHasArrivedWithoutGap) {
    decoder.ExecuteGroup(kPi, B0A(0, 2), 0, Chars('E', 'F'), false);
    EXPECT_TRUE(Take().empty());
    // PTY 0 after a reset is never reported, and segment 2 alone gives an empty name.
    decoder.ExecuteGroup(kPi, B0A(0, 0), 0, Chars('A', 'B'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false}}));
    decoder.ExecuteGroup(kPi, B0A(0, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Ps, kPi, "ABCDEF", "", "", false}}));
    decoder.ExecuteGroup(kPi, B0A(0, 3), 0, Chars('G', '\r'), false);
    // A control character becomes a space in the name.
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Ps, kPi, "ABCDEFG ", "", "", false}}));
}

TEST_F(GroupDecoderTest, LaterPiChangesNothingUntilReset) {
    decoder.ExecuteGroup(kPi, B0A(0, 0), 0, Chars('A', 'B'), false);
    decoder.ExecuteGroup(kPi, B0A(0, 0), 0, Chars('A', 'B'), false);
    Take();
    decoder.ExecuteGroup(0x1234, B0A(0, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Ps, kPi, "ABCD", "", "", false}}));
}

TEST_F(GroupDecoderTest, RadioText2AFillsFourCharactersPerSegment) {
    decoder.ExecuteGroup(kPi, B2A(0, 0, 0), Chars('W', 'X'), Chars('Y', 'Z'), false);
    decoder.ExecuteGroup(kPi, B2A(0, 0, 0), Chars('W', 'X'), Chars('Y', 'Z'), false);
    auto u = Take();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].type, Type::PiCode);
    EXPECT_EQ(u[1], (Update{Type::RadioText, 0, "", "WXYZ" + std::string(60, ' '), "", false}));

    // Toggling the A/B flag clears the text first.
    decoder.ExecuteGroup(kPi, B2A(0, 1, 1), Chars('a', 'b'), Chars('c', 'd'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::RadioText, 0, "",
                                            std::string(4, ' ') + "abcd" + std::string(56, ' '), "", true}}));

    // The end mark and other control characters leave their positions unchanged.
    decoder.ExecuteGroup(kPi, B2A(0, 1, 1), Chars('e', '\r'), Chars('\0', 'h'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::RadioText, 0, "",
                                            std::string(4, ' ') + "e" + "bc" + "h" + std::string(56, ' '), "",
                                            true}}));
    // Same text again: nothing.
    decoder.ExecuteGroup(kPi, B2A(0, 1, 1), Chars('e', '\r'), Chars('\0', 'h'), false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GroupDecoderTest, RadioText2BFillsTwoCharactersFromBlockD) {
    decoder.ExecuteGroup(kPi, B2B(0, 0, 15), kPi, Chars('y', 'z'), true);
    decoder.ExecuteGroup(kPi, B2B(0, 0, 15), kPi, Chars('y', 'z'), true);
    auto u = Take();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[1], (Update{Type::RadioText, 0, "", std::string(30, ' ') + "yz" + std::string(32, ' '), "",
                            false}));
}

TEST_F(GroupDecoderTest, VersionBGroupWithForeignBlockCIsDropped) {
    decoder.ExecuteGroup(kPi, B2B(0, 0, 0), 0x1111, Chars('y', 'z'), true);
    EXPECT_TRUE(Take().empty());
    // Group 0B and other types set the PI but are otherwise ignored.
    decoder.ExecuteGroup(kPi, (1u << 11) | (7u << 5), kPi, Chars('A', 'B'), true);
    EXPECT_TRUE(Take().empty());
    decoder.ExecuteGroup(kPi, (1u << 11) | (7u << 5), kPi, Chars('A', 'B'), true);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false}}));
    decoder.ExecuteGroup(kPi, (8u << 11) | (7u << 5), 0, 0, false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GroupDecoderTest, OnlyLow16BitsOfEachBlockCount) {
    decoder.ExecuteGroup(0xABC0000u | kPi, 0xF0000u | B0A(1, 0), 0x70000u, 0x50000u | Chars('A', 'B'), false);
    decoder.ExecuteGroup(0x1230000u | kPi, 0x30000u | B0A(1, 0), 0x10000u, 0x20000u | Chars('A', 'B'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false},
                                           {Type::Pty, kPi, "", "", "News", false}}));
}

TEST_F(GroupDecoderTest, RbdsNamesApplyFromTheNextPtyChange) {
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false);
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false);
    EXPECT_EQ(Take().back().pty, "Education");
    decoder.SetIsRbdsPtyStandard(true);
    decoder.ExecuteGroup(kPi, B0A(5, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Ps, kPi, "ABCD", "", "", false}}));
    decoder.ExecuteGroup(kPi, B0A(6, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::Pty, kPi, "", "", "Classic Rock", false}}));
    decoder.ExecuteGroup(kPi, B0A(5, 1), 0, Chars('C', 'D'), false);
    EXPECT_EQ(Take().back().pty, "Rock");
    // The flag survives a reset.
    decoder.Reset();
    decoder.ExecuteGroup(kPi, B0A(31, 0), 0, Chars('A', 'B'), false);
    decoder.ExecuteGroup(kPi, B0A(31, 0), 0, Chars('A', 'B'), false);
    EXPECT_EQ(Take().back().pty, "Emergency");
}

TEST_F(GroupDecoderTest, ProgrammeTypeNamesOfBothLists) {
    struct Case {
        unsigned pty;
        bool rbds;
        const char* name;
    };
    const Case cases[] = {
        {1, false, "News"},       {2, false, "Current Affairs"}, {18, false, "Children's Programmes"},
        {31, false, "Alarm"},     {2, true, "Information"},      {16, true, "Rhythm and Blues"},
        {27, true, "Unassigned"}, {30, true, "Emergency Test"},  {30, false, "Alarm Test"}};
    for (const Case& c : cases) {
        decoder.SetIsRbdsPtyStandard(c.rbds);
        decoder.Reset();
        Take();
        decoder.ExecuteGroup(kPi, B0A(c.pty, 0), 0, Chars('A', 'B'), false);
        decoder.ExecuteGroup(kPi, B0A(c.pty, 0), 0, Chars('A', 'B'), false);
        EXPECT_EQ(Take().back().pty, c.name) << "PTY " << c.pty << (c.rbds ? " RBDS" : " RDS");
    }
    EXPECT_EQ(CoreRadioRdsGroupDecoder::GetProgramType(0xFFFF), 31u);
    EXPECT_EQ(CoreRadioRdsGroupDecoder::GetProgramType(B0A(9, 3)), 9u);
}

TEST(GroupDecoderUpdateRecord, DefaultsAreEmpty) {
    const CoreRadioRdsGroupDecoderUpdate u;
    EXPECT_EQ(u._updateType, Type::Reset);
    EXPECT_EQ(u._piCode, 0u);
    EXPECT_TRUE(u._programService.empty() && u._radioText.empty() && u._programType.empty());
    EXPECT_FALSE(u._isAText);
    static_assert(sizeof(Type) == 4);
}

}  // namespace

namespace doubtful_groups {

// Groups that the block decoder had to repair (reliable false): a segment shows only once a
// doubtful group brings the content of one of the last two doubtful groups of that segment, a
// reliable group shows at once, and a doubtful group with a PI other than the station's changes
// nothing.
TEST_F(GroupDecoderTest, DoubtfulSegmentsShowOnlyWhenRepeated) {
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false);
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false);
    Take();  // PI, "AB", PTY

    struct Step {
        const char* what;
        unsigned a, b, c, d;
        bool reliable;
        std::vector<Update> expected;
    };
    const Step steps[] = {
        {"doubtful segment 1, first time", kPi, B0A(5, 1), 0, Chars('C', 'D'), false, {}},
        {"the same again",
         kPi,
         B0A(5, 1),
         0x1234,
         Chars('C', 'D'),
         false,
         {{Type::Ps, kPi, "ABCD", "", "", false}}},
        {"doubtful segment 2", kPi, B0A(5, 2), 0, Chars('E', 'F'), false, {}},
        {"a different segment 2", kPi, B0A(5, 2), 0, Chars('e', 'f'), false, {}},
        {"the one before last again",
         kPi,
         B0A(5, 2),
         0,
         Chars('E', 'F'),
         false,
         {{Type::Ps, kPi, "ABCDEF", "", "", false}}},
        {"doubtful segment 3", kPi, B0A(5, 3), 0, Chars('G', 'H'), false, {}},
        {"another segment 3", kPi, B0A(5, 3), 0, Chars('g', 'h'), false, {}},
        {"a third one", kPi, B0A(5, 3), 0, Chars('x', 'y'), false, {}},
        {"the first is no longer held", kPi, B0A(5, 3), 0, Chars('G', 'H'), false, {}},
        {"doubtful, foreign PI", 0x1111, B0A(5, 3), 0, Chars('x', 'y'), false, {}},
        {"doubtful PTY change, first time", kPi, B0A(9, 3), 0, Chars('G', 'H'), false, {}},
        {"confirmed with its name",
         kPi,
         B0A(9, 3),
         0,
         Chars('G', 'H'),
         false,
         {{Type::Ps, kPi, "ABCDEFGH", "", "", false}, {Type::Pty, kPi, "", "", "Varied", false}}},
        {"a reliable group shows at once",
         kPi,
         B0A(9, 0),
         0,
         Chars('Z', 'Z'),
         true,
         {{Type::Ps, kPi, "ZZCDEFGH", "", "", false}}},
        {"doubtful RadioText 2A", kPi, B2A(9, 0, 4), Chars('r', 's'), Chars('t', 'u'), false, {}},
        {"its block C differs", kPi, B2A(9, 0, 4), Chars('r', 'x'), Chars('t', 'u'), false, {}},
        {"confirmed",
         kPi,
         B2A(9, 0, 4),
         Chars('r', 'x'),
         Chars('t', 'u'),
         false,
         {{Type::RadioText, 0, "", std::string(16, ' ') + "rxtu" + std::string(44, ' '), "", false}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        decoder.ExecuteGroup(s.a, s.b, s.c, s.d, false, s.reliable);
        EXPECT_EQ(Take(), s.expected);
    }
}

TEST_F(GroupDecoderTest, DoubtfulGroupsConfirmThePiOnlyByTheirOwnRepetition) {
    // Before a PI is known, doubtful groups wait like any other; after a reset nothing of what
    // they brought before stays as a candidate.
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false, false);
    EXPECT_TRUE(Take().empty());
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false, false);
    // The PI is confirmed; the first group becomes the candidate of its segment, which the second
    // then matches.
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false},
                                           {Type::Pty, kPi, "", "", "Education", false}}));
    decoder.ExecuteGroup(kPi, B0A(5, 1), 0, Chars('C', 'D'), false, false);
    decoder.Reset();
    Take();
    decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false, true);
    decoder.ExecuteGroup(kPi, B0A(5, 1), 0, Chars('C', 'D'), false, false);
    EXPECT_EQ(Take(), (std::vector<Update>{{Type::PiCode, kPi, "", "", "", false},
                                           {Type::Ps, kPi, "AB", "", "", false},
                                           {Type::Pty, kPi, "", "", "Education", false}}));
}

}  // namespace doubtful_groups

namespace repeats_in_time {

using Time = CoreRadioRdsGroupDecoder::GroupTime;

// A repeat confirms only what came shortly before it in the same alignment of the block decoder:
// the PI by the very next group period, a doubtful name segment within kPsRepeatPeriods, a
// doubtful RadioText segment within kRadioTextRepeatPeriods. The same repeat later, or after the
// decoder found its groups elsewhere in the stream, is taken as a first reception again.
TEST_F(GroupDecoderTest, RepeatsConfirmOnlyWithinTheirWindow) {
    constexpr uint64_t kPs = CoreRadioRdsGroupDecoder::kPsRepeatPeriods;
    constexpr uint64_t kRt = CoreRadioRdsGroupDecoder::kRadioTextRepeatPeriods;
    struct Case {
        const char* what;
        unsigned b, c;  // the repeated group's block B and C (block D carries 'C', 'D')
        bool reliable;  // a reliable group needs no repeat for its content, only for the PI
        Time first, second;
        bool confirmed;
    };
    const Case cases[] = {
        {"PI, next period", B0A(5, 0), 0, true, {10, 1}, {11, 1}, true},
        {"PI, one group lost between", B0A(5, 0), 0, true, {10, 1}, {12, 1}, false},
        {"PI, same period", B0A(5, 0), 0, true, {10, 1}, {10, 1}, false},
        {"PI, next period of another alignment", B0A(5, 0), 0, true, {10, 1}, {11, 2}, false},
        {"PI, a loop of 30 s later", B0A(5, 0), 0, true, {10, 1}, {10 + 342, 1}, false},
        {"PS segment, at the window's end", B0A(5, 1), 0, false, {100, 1}, {100 + kPs, 1}, true},
        {"PS segment, one period beyond", B0A(5, 1), 0, false, {100, 1}, {101 + kPs, 1}, false},
        {"PS segment, another alignment", B0A(5, 1), 0, false, {100, 1}, {108, 2}, false},
        {"RadioText 2A, at the window's end",
         B2A(5, 0, 1),
         Chars('r', 's'),
         false,
         {100, 1},
         {100 + kRt, 1},
         true},
        {"RadioText 2A, one period beyond",
         B2A(5, 0, 1),
         Chars('r', 's'),
         false,
         {100, 1},
         {101 + kRt, 1},
         false},
        {"RadioText 2A, a loop of 30 s later",
         B2A(5, 0, 1),
         Chars('r', 's'),
         false,
         {100, 1},
         {442, 1},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        decoder.Reset();
        Take();
        const bool piCase = k.reliable;
        if (!piCase) {
            // The PI is known from two reliable groups just before.
            decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false, true, {k.first.period - 2, 1});
            decoder.ExecuteGroup(kPi, B0A(5, 0), 0, Chars('A', 'B'), false, true, {k.first.period - 1, 1});
            Take();
        }
        decoder.ExecuteGroup(kPi, k.b, k.c, Chars('C', 'D'), false, k.reliable, k.first);
        EXPECT_TRUE(Take().empty());
        decoder.ExecuteGroup(kPi, k.b, k.c, Chars('C', 'D'), false, k.reliable, k.second);
        const std::vector<Update> u = Take();
        if (piCase) {
            EXPECT_EQ(!u.empty() && u.front().type == Type::PiCode, k.confirmed);
        } else {
            EXPECT_EQ(u.size(), k.confirmed ? 1u : 0u);
        }
        if (!k.confirmed) {
            // What was not confirmed is a first reception itself: the next period's repeat
            // confirms it.
            decoder.ExecuteGroup(kPi, k.b, k.c, Chars('C', 'D'), false, k.reliable,
                                 {k.second.period + 1, k.second.alignment});
            EXPECT_FALSE(Take().empty());
        }
    }
}

}  // namespace repeats_in_time
