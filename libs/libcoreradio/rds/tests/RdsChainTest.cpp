// The encoder's bit stream through the block decoder into the group decoder: what a listener of
// the RDS updates sees for a generated station.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rds/CoreRadioRdsDecoder.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "testing/RdsEncoder.h"

namespace {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;
using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;

// Joins the two decoders on the calling thread. By the time Feed returns, all updates caused by
// its bits are in the list, so the tests need neither locks nor waits. The callbacks capture this,
// so a copied Chain would still report into the original.
struct Chain {
    Chain() {
        blocks.SetGroupFunction([this](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
            // Counts groups the block decoder lets through, before the group decoder judges their
            // content; a group lost to bit errors does not appear here.
            ++groupCount;
            groups.ExecuteGroup(a, b, c, d, versionB);
        });
        groups.SetUpdateCallback([this](Type type, uint16_t pi, const std::string& ps, const std::string& rt,
                                        const std::string& pty, bool flag) {
            updates.push_back({type, pi, ps, rt, pty, flag});
        });
    }
    // The encoder keeps its own position, so a second call continues the bit stream where the
    // first one stopped.
    void Feed(RdsEncoder& encoder, uint64_t bits) {
        for (uint64_t i = 0; i < bits; ++i) {
            blocks.ExecuteBit(encoder.NextBit());
        }
    }
    std::vector<CoreRadioRdsGroupDecoderUpdate> Of(Type type) const {
        std::vector<CoreRadioRdsGroupDecoderUpdate> out;
        for (const auto& u : updates) {
            if (u._updateType == type) {
                out.push_back(u);
            }
        }
        return out;
    }
    // An empty string stands for no report so far; otherwise this is the newest text, as Of keeps
    // the order of arrival.
    std::string LastPs() const { return Of(Type::Ps).empty() ? "" : Of(Type::Ps).back()._programService; }
    std::string LastRt() const {
        return Of(Type::RadioText).empty() ? "" : Of(Type::RadioText).back()._radioText;
    }

    CoreRadioRdsDecoder blocks;
    CoreRadioRdsGroupDecoder groups;
    std::vector<CoreRadioRdsGroupDecoderUpdate> updates;
    size_t groupCount = 0;
};

// Length in bits of one pass through the station's groups. It is asked from the encoder at the
// time of the call, so call it again after SetStation.
uint64_t CycleBits(const RdsEncoder& encoder) {
    return encoder.DefaultCycle().size() * RdsEncoder::kBitsPerGroup;
}

TEST(RdsChain, GeneratedStationsDecodeExactlyInOrder) {
    struct Case {
        const char* name;
        RdsStation station;
        bool rbds;
        const char* ptyName;  // nullptr: PTY 0, never reported
    };
    RdsStation plain;
    RdsStation shortText;
    shortText.pi = 0x1A2B;
    shortText.pty = 3;
    shortText.ps = "AB";
    shortText.radioText = "Short text, ended early";
    shortText.radioTextEndMark = true;
    RdsStation rbds;
    rbds.pi = 0x54A7;
    rbds.pty = 5;
    rbds.ps = "KXYZ FM";
    // The replacement is exactly 16 characters long, so the text keeps its 64 and fills all 16
    // segments of four without an end mark.
    rbds.radioText = std::string(64, 'x').replace(0, 16, "Exactly 64 long:");
    RdsStation undefinedPty;
    undefinedPty.pty = 0;
    const Case cases[] = {
        {"default station", plain, false, "Pop Music"},
        {"short text with end mark", shortText, false, "Information"},
        {"RBDS names", rbds, true, "Rock"},
        {"programme type 0", undefinedPty, false, nullptr},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RdsEncoder encoder(c.station);
        Chain chain;
        chain.groups.SetIsRbdsPtyStandard(c.rbds);
        // The second cycle repeats the first and must bring no new updates; the counts of PI, PTY
        // and PS below depend on that.
        chain.Feed(encoder, 2 * CycleBits(encoder));
        const uint16_t pi = c.station.pi;
        const std::string ps = encoder.ExpectedPs();
        const std::string rt = encoder.ExpectedRadioText();
        // For the short text, 23 characters and the end mark make 24, which is 6 segments.
        const unsigned rtSegments = encoder.RadioTextSegments();

        // The first group is 0A segment 0: PI, then the first two PS letters, then the PTY.
        ASSERT_GE(chain.updates.size(), 3u);
        EXPECT_EQ(chain.updates[0]._updateType, Type::PiCode);
        EXPECT_EQ(chain.updates[0]._piCode, pi);
        EXPECT_EQ(chain.updates[1]._updateType, Type::Ps);
        EXPECT_EQ(chain.updates[1]._programService, ps.substr(0, 2));
        EXPECT_EQ(chain.updates[1]._piCode, pi);

        const auto piUpdates = chain.Of(Type::PiCode);
        EXPECT_EQ(piUpdates.size(), 1u);

        const auto ptyUpdates = chain.Of(Type::Pty);
        if (c.ptyName) {
            ASSERT_EQ(ptyUpdates.size(), 1u);
            EXPECT_EQ(chain.updates[2]._updateType, Type::Pty);
            EXPECT_EQ(ptyUpdates[0]._programType, c.ptyName);
            EXPECT_EQ(ptyUpdates[0]._piCode, pi);
        } else {
            EXPECT_TRUE(ptyUpdates.empty());
        }

        // The name grows segment by segment to its full eight characters.
        const auto psUpdates = chain.Of(Type::Ps);
        std::vector<std::string> psTexts;
        for (const auto& u : psUpdates) {
            psTexts.push_back(u._programService);
        }
        EXPECT_EQ(psTexts, (std::vector<std::string>{ps.substr(0, 2), ps.substr(0, 4), ps.substr(0, 6), ps}));

        // The RadioText fills in four characters per 2A group until it is complete.
        const auto rtUpdates = chain.Of(Type::RadioText);
        ASSERT_FALSE(rtUpdates.empty());
        // An upper bound over both cycles: a segment received again unchanged is not reported
        // again.
        EXPECT_LE(rtUpdates.size(), rtSegments);
        for (size_t i = 0; i < rtUpdates.size(); ++i) {
            // Update 0 shows 4 characters and 60 spaces, update 1 shows 8 and 56. A skipped or
            // reordered segment would break this pattern.
            const size_t shown = 4 * (i + 1);
            ASSERT_LE(shown, 64u);
            EXPECT_EQ(rtUpdates[i]._radioText, rt.substr(0, shown) + std::string(64 - shown, ' '))
                << "update " << i;
            // RadioText updates carry 0 here, unlike the PS and PTY updates, which carry the
            // station's PI.
            EXPECT_EQ(rtUpdates[i]._piCode, 0u);
            EXPECT_FALSE(rtUpdates[i]._isAText);
        }
        EXPECT_EQ(chain.LastRt(), rt);
        // Equality means that not even the first group is spent on finding the block boundaries.
        EXPECT_EQ(chain.groupCount, 2 * encoder.DefaultCycle().size());
    }
}

// Before the demodulator has settled (after a reset, or a receiver started again) the decoder
// sees noise. Now and then noise passes as a group: an error-free block A by chance, then B, C
// and D accepted after burst correction. Such a group's PI must not become the station's.
TEST(RdsChain, NoiseBeforeTheStationNeverSetsItsPi) {
    RdsStation station;
    // A fixed seed makes the noise the same whenever the test is executed. The generator lives
    // outside the loop, so the 100 runs see different stretches of it, two million bits in all.
    std::mt19937 random(7);
    size_t strayGroups = 0;
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        RdsEncoder encoder(station);
        Chain chain;
        // Replaces the function set by Chain, so groupCount stays 0 in this test and the group has
        // to be passed on by hand.
        chain.blocks.SetGroupFunction([&](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
            // Adds 1 when the low 16 bits of block A differ from the station's PI, which marks a
            // group made from noise.
            strayGroups += (a & 0xFFFF) != station.pi;
            chain.groups.ExecuteGroup(a, b, c, d, versionB);
        });
        for (int bit = 0; bit < 20000; ++bit) {
            chain.blocks.ExecuteBit((random() & 1) != 0);
        }
        // Two cycles, so that a name segment missed while the decoder leaves the noise behind
        // comes round again.
        chain.Feed(encoder, 2 * CycleBits(encoder));
        const auto pis = chain.Of(Type::PiCode);
        ASSERT_EQ(pis.size(), 1u);
        EXPECT_EQ(pis[0]._piCode, station.pi);
        EXPECT_EQ(chain.LastPs(), encoder.ExpectedPs());
    }
    RecordProperty("stray_groups", std::to_string(strayGroups));
    // The case above is real: noise did pass as groups.
    EXPECT_GT(strayGroups, 0u);
}

TEST(RdsChain, CorrectableBurstsChangeNothingUpstream) {
    RdsEncoder clean;
    Chain reference;
    reference.Feed(clean, 2 * CycleBits(clean));

    // One burst of one to five bits in every group after the first, across all four blocks.
    RdsEncoder damaged;
    const uint64_t groups = 2 * damaged.DefaultCycle().size();
    for (uint64_t g = 1; g < groups; ++g) {
        // Lengths run through 1 to 5 and blocks through 0 to 3; as 5 and 4 share no factor, 20
        // successive groups cover all pairs. The start is at most 26 minus the length, which keeps
        // the burst inside its 26-bit block. For g = 4: length 5, block 0, start 28 % 22 = 6.
        const unsigned length = 1 + g % 5;
        const unsigned block = g % 4;
        const unsigned start = (7 * g) % (27 - length);
        // The mask sets the first and last bit, so the burst really spans its length: 5 gives
        // binary 10001, 2 gives 11, and 1 gives a single bit.
        damaged.FlipBurst(RdsEncoder::BlockStart(g, block) + start, length, (1u << (length - 1)) | 1u);
    }
    Chain chain;
    chain.Feed(damaged, 2 * CycleBits(damaged));

    // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(chain.updates.size(), reference.updates.size());
    for (size_t i = 0; i < chain.updates.size(); ++i) {
        const auto& a = chain.updates[i];
        const auto& b = reference.updates[i];
        EXPECT_TRUE(a._updateType == b._updateType && a._piCode == b._piCode &&
                    a._programService == b._programService && a._radioText == b._radioText &&
                    a._programType == b._programType && a._isAText == b._isAText)
            << "update " << i;
    }
    // A discarded group could go unnoticed in the updates, because the other cycle repeats its
    // content; the count reveals it.
    EXPECT_EQ(chain.groupCount, groups);
    EXPECT_EQ(chain.LastPs(), damaged.ExpectedPs());
    EXPECT_EQ(chain.LastRt(), damaged.ExpectedRadioText());
}

TEST(RdsChain, LongBurstLosesOnlyItsGroupAndTheTextCompletesNextCycle) {
    RdsEncoder encoder;
    // Group 5 carries RadioText segment 2; the whole of its block C is wrong.
    encoder.FlipBurst(RdsEncoder::BlockStart(5, 2), 26);
    Chain chain;
    const uint64_t cycleGroups = encoder.DefaultCycle().size();
    chain.Feed(encoder, CycleBits(encoder));
    EXPECT_EQ(chain.groupCount, cycleGroups - 1);
    const std::string rt = encoder.ExpectedRadioText();
    // Segment 2 holds characters 8 to 11, which stay blank while the later segments still land in
    // their own places.
    EXPECT_EQ(chain.LastRt(), rt.substr(0, 8) + "    " + rt.substr(12));
    EXPECT_EQ(chain.LastPs(), encoder.ExpectedPs());

    // The burst is tied to a position in the first cycle, so this time group 5 arrives intact and
    // fills the hole.
    chain.Feed(encoder, CycleBits(encoder));
    EXPECT_EQ(chain.groupCount, 2 * cycleGroups - 1);
    EXPECT_EQ(chain.LastRt(), rt);
}

TEST(RdsChain, TextFlagToggleClearsTheOldRadioText) {
    RdsEncoder encoder;
    Chain chain;
    chain.Feed(encoder, CycleBits(encoder));
    ASSERT_EQ(chain.LastRt(), encoder.ExpectedRadioText());

    // Starts from a copy of the current station, so PI, PTY and PS stay the same and just the text
    // and its flag change.
    RdsStation next = encoder.Station();
    next.radioText = "Next song";
    next.radioTextB = true;
    next.radioTextEndMark = true;
    encoder.SetStation(next);
    // Remembers where the new text's updates begin, because the list still holds those of the
    // first cycle.
    const size_t before = chain.updates.size();
    chain.Feed(encoder, CycleBits(encoder));

    std::vector<CoreRadioRdsGroupDecoderUpdate> rt;
    for (size_t i = before; i < chain.updates.size(); ++i) {
        if (chain.updates[i]._updateType == Type::RadioText) {
            rt.push_back(chain.updates[i]);
        }
    }
    ASSERT_EQ(rt.size(), 3u);  // "Next", "Next son", then "g" and the end mark
    // The 60 spaces are the point: without clearing, the tail of the old text would still stand
    // behind "Next".
    EXPECT_EQ(rt[0]._radioText, "Next" + std::string(60, ' '));
    // The flag follows radioTextB: true here, false for the stations that leave it unset.
    EXPECT_TRUE(rt[0]._isAText);
    EXPECT_EQ(rt[2]._radioText, encoder.ExpectedRadioText());
    // Neither PS nor PI is reported again.
    for (size_t i = before; i < chain.updates.size(); ++i) {
        EXPECT_EQ(chain.updates[i]._updateType, Type::RadioText);
    }
}

}  // namespace
