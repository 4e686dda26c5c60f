#include "rds/CoreRadioRdsDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include "testing/RdsEncoder.h"

namespace {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;

struct DeliveredGroup {
    std::array<uint32_t, 4> blocks;
    bool versionB;
    uint64_t bit;  // index of the bit on which the group was delivered
};

// Feeds an encoder's bit stream into a block decoder and records each group with its bit index.
class BlockDecoderHarness {
public:
    explicit BlockDecoderHarness(RdsEncoder& encoder) : _encoder(encoder) {
        _decoder.SetGroupFunction([this](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
            groups.push_back({{a, b, c, d}, versionB, _bit});
        });
    }

    // Feeds n bits; returns the results of ExecuteBit.
    std::vector<bool> Feed(uint64_t n) {
        std::vector<bool> results;
        results.reserve(n);
        for (uint64_t i = 0; i < n; ++i) {
            _bit = _encoder.BitPosition();
            results.push_back(_decoder.ExecuteBit(_encoder.NextBit()));
        }
        return results;
    }

    CoreRadioRdsDecoder& Decoder() { return _decoder; }
    std::vector<DeliveredGroup> groups;

private:
    RdsEncoder& _encoder;
    CoreRadioRdsDecoder _decoder;
    uint64_t _bit = 0;
};

bool SameGroup(const DeliveredGroup& got, const RdsEncoder::Group& sent) {
    for (int i = 0; i < 4; ++i) {
        if (got.blocks[i] != sent.blocks[i]) {
            return false;
        }
    }
    return got.versionB == sent.versionB;
}

// A version-B group (type 0B): block C repeats the PI.
RdsEncoder::Group Group0B(uint16_t pi, unsigned segment) {
    RdsEncoder::Group g;
    g.blocks = {pi, static_cast<uint16_t>((1u << 11) | (9u << 5) | segment), pi,
                static_cast<uint16_t>(0x4142 + segment)};
    g.versionB = true;
    return g;
}

constexpr uint32_t kSyndromes[5] = {CoreRadioRdsDecoder::kSyndromeA, CoreRadioRdsDecoder::kSyndromeB,
                                    CoreRadioRdsDecoder::kSyndromeC, CoreRadioRdsDecoder::kSyndromeCPrime,
                                    CoreRadioRdsDecoder::kSyndromeD};
constexpr uint16_t kOffsets[5] = {RdsEncoder::kOffsetA, RdsEncoder::kOffsetB, RdsEncoder::kOffsetC,
                                  RdsEncoder::kOffsetCPrime, RdsEncoder::kOffsetD};

TEST(RdsBlockCode, EncodedBlocksCarryTheSyndromeOfTheirOffsetWord) {
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const uint16_t info = n < 2 ? static_cast<uint16_t>(n * 0xFFFF) : static_cast<uint16_t>(rng());
        for (int k = 0; k < 5; ++k) {
            uint32_t out = 0;
            const uint32_t word = RdsEncoder::EncodeBlock(info, kOffsets[k]);
            EXPECT_EQ(CoreRadioRdsDecoder::Syndrome(word), kSyndromes[k])
                << "offset " << k << " info " << info;
            EXPECT_TRUE(CoreRadioRdsDecoder::BlockParity(word, kSyndromes[k], false, &out));
            EXPECT_EQ(out, word);
        }
    }
}

TEST(RdsBlockCode, EveryBurstUpToFiveBitsIsCorrected) {
    std::mt19937 rng(11);
    int cases = 0;
    for (int k = 0; k < 5; ++k) {
        const uint32_t word = RdsEncoder::EncodeBlock(static_cast<uint16_t>(rng()), kOffsets[k]);
        for (unsigned length = 1; length <= 5; ++length) {
            for (unsigned start = 0; start + length <= 26; ++start) {
                // Every burst pattern of this length: first and last bit wrong, any bits between.
                const uint32_t inner = length > 2 ? (1u << (length - 2)) : 1u;
                for (uint32_t mid = 0; mid < inner; ++mid) {
                    const uint32_t pattern = length == 1 ? 1u : ((1u << (length - 1)) | (mid << 1) | 1u);
                    const uint32_t damaged = word ^ (pattern << start);
                    uint32_t out = 0;
                    EXPECT_FALSE(CoreRadioRdsDecoder::BlockParity(damaged, kSyndromes[k], false, &out));
                    EXPECT_EQ(out, damaged);
                    ASSERT_TRUE(CoreRadioRdsDecoder::BlockParity(damaged, kSyndromes[k], true, &out))
                        << "offset " << k << " length " << length << " start " << start;
                    EXPECT_EQ(out, word);
                    ++cases;
                }
            }
        }
    }
    EXPECT_EQ(cases, 5 * (26 + 25 + 2 * 24 + 4 * 23 + 8 * 22));
}

TEST(RdsBlockDecoder, ErrorFreeStreamDeliversEveryGroupEvery104Bits) {
    RdsEncoder encoder;
    BlockDecoderHarness harness(encoder);
    const auto results = harness.Feed(104 * 40);

    ASSERT_EQ(harness.groups.size(), 40u);
    for (size_t g = 0; g < harness.groups.size(); ++g) {
        EXPECT_EQ(harness.groups[g].bit, 104 * g + 103) << "group " << g;
        EXPECT_TRUE(SameGroup(harness.groups[g], encoder.SentGroups()[g])) << "group " << g;
    }
    // Synchronised is reported from the bit that completes the first group, not before.
    for (size_t i = 0; i < 103; ++i) {
        ASSERT_FALSE(results[i]) << "bit " << i;
    }
    EXPECT_TRUE(results[103]);
    EXPECT_EQ(harness.Decoder().GetState(), CoreRadioRdsDecoder::Synchronised);
}

TEST(RdsBlockDecoder, LocksMidStreamAtTheNextErrorFreeBlockA) {
    struct Case {
        const char* name;
        uint64_t skip;        // bits of the stream not fed
        int damagedABit;      // a wrong bit in block A of group 1, or -1
        uint64_t firstGroup;  // first group delivered
    };
    const Case cases[] = {
        {"start inside group 0", 37, -1, 1},
        {"wrong bit in the first A found", 37, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RdsEncoder encoder;
        if (c.damagedABit >= 0) {
            encoder.FlipBit(RdsEncoder::BlockStart(1, 0) + c.damagedABit);
        }
        encoder.NextBits(c.skip);
        BlockDecoderHarness harness(encoder);
        harness.Feed(104 * 12 - c.skip);
        ASSERT_FALSE(harness.groups.empty());
        EXPECT_EQ(harness.groups.front().bit, 104 * c.firstGroup + 103);
        EXPECT_EQ(harness.groups.size(), 12 - c.firstGroup);
        for (size_t i = 0; i < harness.groups.size(); ++i) {
            EXPECT_TRUE(SameGroup(harness.groups[i], encoder.SentGroups()[c.firstGroup + i]));
        }
    }
}

TEST(RdsBlockDecoder, CorrectsBurstsUpToFiveBitsInSynchronisedStream) {
    // Version-A groups (block C) alternating with version-B groups (block C'), one burst per group
    // from the second group on, through every block, position and length up to five bits.
    RdsEncoder encoder;
    std::vector<RdsEncoder::Group> cycle;
    for (unsigned i = 0; i < 4; ++i) {
        cycle.push_back(encoder.MakeGroup0A(i));
        cycle.push_back(Group0B(encoder.Station().pi, i));
    }
    encoder.SetCycle(cycle);

    std::mt19937 rng(3);
    uint64_t group = 1;
    for (unsigned block = 0; block < 4; ++block) {
        for (unsigned length = 1; length <= 5; ++length) {
            for (unsigned start = 0; start + length <= 26; start += 2) {
                const uint32_t mid = length > 2 ? (rng() & ((1u << (length - 2)) - 1)) : 0;
                const uint32_t pattern = length == 1 ? 1u : ((1u << (length - 1)) | (mid << 1) | 1u);
                encoder.FlipBurst(RdsEncoder::BlockStart(group, block) + start, length, pattern);
                ++group;
            }
        }
    }
    BlockDecoderHarness harness(encoder);
    harness.Feed(104 * (group + 1));

    ASSERT_EQ(harness.groups.size(), group + 1);
    for (size_t g = 0; g < harness.groups.size(); ++g) {
        ASSERT_TRUE(SameGroup(harness.groups[g], encoder.SentGroups()[g])) << "group " << g;
    }
}

TEST(RdsBlockDecoder, ThirdBlockIsCheckedAgainstTheOffsetOfTheGroupVersion) {
    // Version-A and version-B groups alternate; each third block is sent with its own offset
    // (C or C') and arrives unchanged, which it could not if the other offset were tested.
    RdsEncoder encoder;
    encoder.SetCycle({encoder.MakeGroup0A(0), Group0B(encoder.Station().pi, 1)});
    BlockDecoderHarness harness(encoder);
    harness.Feed(104 * 6);
    ASSERT_EQ(harness.groups.size(), 6u);
    for (size_t g = 0; g < 6; ++g) {
        EXPECT_TRUE(SameGroup(harness.groups[g], encoder.SentGroups()[g])) << "group " << g;
        EXPECT_EQ(harness.groups[g].versionB, g % 2 == 1);
    }
    uint32_t out = 0;
    const uint32_t cBlock = RdsEncoder::EncodeBlock(0x1234, RdsEncoder::kOffsetC);
    EXPECT_FALSE(CoreRadioRdsDecoder::BlockParity(cBlock, CoreRadioRdsDecoder::kSyndromeCPrime, false, &out));
    const uint32_t cPrimeBlock = RdsEncoder::EncodeBlock(0x1234, RdsEncoder::kOffsetCPrime);
    EXPECT_FALSE(CoreRadioRdsDecoder::BlockParity(cPrimeBlock, CoreRadioRdsDecoder::kSyndromeC, false, &out));
}

TEST(RdsBlockDecoder, UncorrectableBurstLosesOnlyItsGroup) {
    // Bursts longer than the code corrects. Burst trapping mistakes some of them for a short burst
    // (about a third of all long error patterns land on a correctable syndrome); the cases here are
    // ones the code detects (checked first), so the decoder must drop exactly the damaged group
    // and pick up the stream at the next one.
    struct Case {
        unsigned block;
        unsigned start;
        unsigned length;
        uint32_t pattern;  // 0: all bits
    };
    const Case cases[] = {
        {3, 0, 26, 0},        {2, 2, 24, 0x5A5A5A}, {2, 14, 12, 0},
        {3, 20, 6, 0b100001}, {1, 0, 7, 0},         {0, 10, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "block " << c.block << " start " << c.start << " length " << c.length);
        RdsEncoder encoder;
        const uint64_t damaged = 3;
        encoder.FlipBurst(RdsEncoder::BlockStart(damaged, c.block) + c.start, c.length, c.pattern);

        // The damaged block as the decoder will see it must be one the code rejects.
        RdsEncoder probe;
        probe.FlipBurst(RdsEncoder::BlockStart(damaged, c.block) + c.start, c.length, c.pattern);
        const auto bits = probe.NextBits(RdsEncoder::BlockStart(damaged, c.block) + 26);
        uint32_t word = 0;
        for (size_t i = bits.size() - 26; i < bits.size(); ++i) {
            word = (word << 1) | bits[i];
        }
        const RdsEncoder::Group& group = probe.SentGroups()[damaged];
        uint32_t syndrome = kSyndromes[c.block == 3 ? 4 : c.block];
        if (c.block == 2 && group.versionB) {
            syndrome = CoreRadioRdsDecoder::kSyndromeCPrime;
        }
        uint32_t out = 0;
        ASSERT_FALSE(CoreRadioRdsDecoder::BlockParity(word, syndrome, true, &out)) << "burst not detected";

        BlockDecoderHarness harness(encoder);
        harness.Feed(104 * 10);
        std::vector<uint64_t> delivered;
        for (const auto& g : harness.groups) {
            delivered.push_back(g.bit / 104);
            EXPECT_EQ(g.bit % 104, 103u);
            EXPECT_TRUE(SameGroup(g, encoder.SentGroups()[g.bit / 104]));
        }
        EXPECT_EQ(delivered, (std::vector<uint64_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    }
}

TEST(RdsBlockDecoder, ResetForgetsRegisterAndSynchronisation) {
    RdsEncoder encoder;
    BlockDecoderHarness harness(encoder);
    harness.Feed(104 * 2 + 30);
    ASSERT_EQ(harness.groups.size(), 2u);
    harness.Decoder().Reset();
    EXPECT_EQ(harness.Decoder().GetState(), CoreRadioRdsDecoder::Searching);
    // Resumes at the next error-free block A after the reset (group 3), never mid-group.
    harness.Feed(104 * 3 - 30);
    ASSERT_EQ(harness.groups.size(), 4u);
    EXPECT_EQ(harness.groups[2].bit, 104 * 3 + 103);
    EXPECT_TRUE(SameGroup(harness.groups[2], encoder.SentGroups()[3]));
}

}  // namespace

namespace repair_count {

// The decoder tells, for each group it delivers, how many of its blocks it had to repair, and
// counts a repaired group as reliable only once synchronisation has held over eight groups.
TEST(RdsBlockDecoder, CountsRepairsPerGroupAndTrustsThemOnlyInASettledStream) {
    RdsEncoder encoder;
    // Group 1: one burst; group 3: bursts in three blocks; group 12: bursts in all four.
    encoder.FlipBurst(RdsEncoder::BlockStart(1, 2) + 4, 3, 0b101);
    for (unsigned block : {1u, 2u, 3u}) {
        encoder.FlipBurst(RdsEncoder::BlockStart(3, block) + 10, 2, 0b11);
    }
    for (unsigned block = 0; block < 4; ++block) {
        encoder.FlipBurst(RdsEncoder::BlockStart(12, block) + 20, 1, 1);
    }
    CoreRadioRdsDecoder decoder;
    std::vector<std::pair<uint32_t, bool>> seen;
    decoder.SetGroupFunction([&](uint32_t, uint32_t, uint32_t, uint32_t, bool) {
        seen.emplace_back(decoder.GetGroupRepairs(), decoder.IsGroupReliable());
    });
    for (uint64_t i = 0; i < 104 * 14; ++i) {
        decoder.ExecuteBit(encoder.NextBit());
    }
    ASSERT_EQ(seen.size(), 14u);
    for (size_t g = 0; g < seen.size(); ++g) {
        SCOPED_TRACE(::testing::Message() << "group " << g);
        const uint32_t repairs = g == 1 ? 1 : g == 3 ? 3 : g == 12 ? 4 : 0;
        EXPECT_EQ(seen[g].first, repairs);
        // Groups 1 and 3 come before eight groups have passed; group 12 after.
        EXPECT_EQ(seen[g].second, g != 1 && g != 3);
    }
    // A reset clears the count.
    decoder.Reset();
    EXPECT_EQ(decoder.GetGroupRepairs(), 0u);
}

}  // namespace repair_count

namespace soft_repair {

using veltrix::testing::RdsEncoder;

// Bit q of a block is decided from symbol q and symbol q + 1 (the one before it): a wrong symbol
// q turns bits q and q - 1 of the word (symbol 26, before the block, only bit 25).
uint32_t BitsOfWrongSymbols(const std::vector<uint32_t>& symbols) {
    uint32_t pattern = 0;
    for (uint32_t q : symbols) {
        pattern ^= (1u << q) | (q > 0 ? 1u << (q - 1) : 0u);
    }
    return pattern & ((1u << 26) - 1);
}

TEST(RdsSoftRepair, TurnsTheWeakSymbolsAndNeverOneItWasSureOf) {
    const uint32_t sent = RdsEncoder::EncodeBlock(0x5A3C, RdsEncoder::kOffsetD);
    struct Case {
        const char* what;
        std::vector<uint32_t> wrong;  // symbols received wrong
        float wrongLevel;             // their level (the others have 1.5)
        bool repaired;                // soft repair gives the sent word; otherwise it fails
    };
    const Case cases[] = {
        // Six wrong bits in three pairs across the block: far beyond the burst repair.
        {"three weak symbols apart", {3, 11, 19}, 0.1f, true},
        {"a weak symbol at either edge", {0, 26}, 0.2f, true},
        // The code alone would repair it (a burst of two bits), but only by turning a symbol
        // that came out twice as sure as the others.
        {"one sure symbol", {12}, 3.0f, false},
        {"two symbols of typical level", {5, 20}, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float levels[CoreRadioRdsDecoder::kBlockSymbols];
        std::fill(std::begin(levels), std::end(levels), 1.5f);
        for (uint32_t q : c.wrong) {
            levels[q] = c.wrongLevel;
        }
        const uint32_t received = sent ^ BitsOfWrongSymbols(c.wrong);
        ASSERT_NE(received, sent);
        uint32_t out = 0;
        float cost = -1.0f;
        const bool pass =
            CoreRadioRdsDecoder::BlockParitySoft(received, CoreRadioRdsDecoder::kSyndromeD, levels,
                                                 CoreRadioRdsDecoder::kMaxSoftCost, &out, &cost);
        EXPECT_EQ(pass, c.repaired);
        if (c.repaired) {
            EXPECT_EQ(out, sent);
            EXPECT_NEAR(cost, c.wrongLevel * static_cast<float>(c.wrong.size()), 1e-5f);
            EXPECT_FLOAT_EQ(CoreRadioRdsDecoder::SymbolCost(out ^ received, levels), cost);
        } else {
            EXPECT_EQ(out, received);
        }
    }
}

TEST(RdsSoftRepair, TakesTheWeakSymbolsWhereTheBurstRepairTakesAWrongWord) {
    // Three wrong symbols that the burst repair "corrects" into another valid block (it finds a
    // burst for about two damaged blocks in five): with the levels, the cheapest repair is the
    // right one, and with every symbol as sure as the rest, none passes.
    std::mt19937 rng(29);
    int found = 0;
    for (int attempt = 0; attempt < 2000 && found < 20; ++attempt) {
        const uint32_t sent = RdsEncoder::EncodeBlock(static_cast<uint16_t>(rng()), RdsEncoder::kOffsetB);
        std::vector<uint32_t> wrong;
        while (wrong.size() < 3) {
            const uint32_t q = rng() % CoreRadioRdsDecoder::kBlockSymbols;
            if (std::find(wrong.begin(), wrong.end(), q) == wrong.end()) {
                wrong.push_back(q);
            }
        }
        const uint32_t received = sent ^ BitsOfWrongSymbols(wrong);
        uint32_t hard = 0;
        if (!CoreRadioRdsDecoder::BlockParity(received, CoreRadioRdsDecoder::kSyndromeB, true, &hard) ||
            hard == sent) {
            continue;
        }
        ++found;
        SCOPED_TRACE(::testing::Message() << "symbols " << wrong[0] << " " << wrong[1] << " " << wrong[2]);
        float levels[CoreRadioRdsDecoder::kBlockSymbols];
        std::fill(std::begin(levels), std::end(levels), 1.0f);
        for (uint32_t q : wrong) {
            levels[q] = 0.25f;
        }
        uint32_t out = 0;
        float cost = 0.0f;
        ASSERT_TRUE(CoreRadioRdsDecoder::BlockParitySoft(received, CoreRadioRdsDecoder::kSyndromeB, levels,
                                                         CoreRadioRdsDecoder::kMaxSoftCost, &out, &cost));
        EXPECT_EQ(out, sent);
        std::fill(std::begin(levels), std::end(levels), CoreRadioRdsDecoder::kMaxSoftCost);
        EXPECT_FALSE(CoreRadioRdsDecoder::BlockParitySoft(received, CoreRadioRdsDecoder::kSyndromeB, levels,
                                                          CoreRadioRdsDecoder::kMaxSoftCost, &out, &cost));
    }
    EXPECT_EQ(found, 20);
}

// Feeds an encoder's stream with a level per bit: 1 for each, less for the symbols made wrong.
class SoftStream {
public:
    explicit SoftStream(RdsEncoder& encoder) : _encoder(encoder) {
        _decoder.SetGroupFunction([this](uint32_t a, uint32_t b, uint32_t c, uint32_t d, bool versionB) {
            groups.push_back({{a, b, c, d}, versionB, _bit});
            reliable.push_back(_decoder.IsGroupReliable());
        });
    }

    // Symbol `position` of the stream (the one decided with that bit) is received wrong, with the
    // given level: it turns that bit and the next.
    void WrongSymbol(uint64_t position, float level) {
        _encoder.FlipBit(position);
        _encoder.FlipBit(position + 1);
        _levels[position] = level;
    }
    void WrongSymbols(uint64_t group, unsigned block, const std::vector<unsigned>& offsets, float level) {
        for (unsigned offset : offsets) {
            WrongSymbol(RdsEncoder::BlockStart(group, block) + offset, level);
        }
    }

    void Feed(uint64_t n, bool soft) {
        for (uint64_t i = 0; i < n; ++i) {
            _bit = _encoder.BitPosition();
            const bool bit = _encoder.NextBit();
            const auto level = _levels.find(_bit);
            if (soft) {
                _decoder.ExecuteSoftBit(bit, level != _levels.end() ? level->second : 1.0f);
            } else {
                _decoder.ExecuteBit(bit);
            }
        }
    }

    std::vector<uint64_t> DeliveredGroups() const {
        std::vector<uint64_t> delivered;
        for (const auto& g : groups) {
            delivered.push_back(g.bit / 104);
        }
        return delivered;
    }

    std::vector<DeliveredGroup> groups;
    std::vector<bool> reliable;

private:
    RdsEncoder& _encoder;
    CoreRadioRdsDecoder _decoder;
    std::map<uint64_t, float> _levels;
    uint64_t _bit = 0;
};

TEST(RdsSoftRepair, StreamKeepsGroupsThatOnlyTheLevelsRepair) {
    // Group 2: three weak wrong symbols in block C. Group 5: block B received inverted with every
    // symbol sure (lost whatever the levels), and group 6 then starts with a block A with a weak
    // wrong symbol, which the search for an error-free block A would pass over. Group 15, in a
    // settled run either way: a weak wrong symbol in block D.
    for (bool soft : {false, true}) {
        SCOPED_TRACE(soft ? "with levels" : "without levels");
        RdsEncoder encoder;
        SoftStream stream(encoder);
        stream.WrongSymbols(2, 2, {2, 10, 18}, 0.1f);
        for (unsigned i = 0; i < 26; i += 2) {
            stream.WrongSymbol(RdsEncoder::BlockStart(5, 1) + i, 1.0f);
        }
        stream.WrongSymbols(6, 0, {13}, 0.2f);
        stream.WrongSymbols(15, 3, {7}, 0.2f);
        stream.Feed(104 * 17, soft);

        for (const auto& g : stream.groups) {
            EXPECT_EQ(g.bit % 104, 103u);
            // Without the levels, the burst repair passes group 2's block C as another word.
            EXPECT_EQ(SameGroup(g, encoder.SentGroups()[g.bit / 104]), soft || g.bit / 104 != 2)
                << "group " << g.bit / 104;
        }
        if (soft) {
            EXPECT_EQ(stream.DeliveredGroups(),
                      (std::vector<uint64_t>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        } else {
            // Group 15's burst of two bits is the code's own repair.
            EXPECT_EQ(stream.DeliveredGroups(),
                      (std::vector<uint64_t>{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        }
        // A soft repair is taken as doubtful even in a settled run; the code's own repair there
        // is trusted, as before.
        const auto at = [&](uint64_t group) {
            const auto delivered = stream.DeliveredGroups();
            return stream.reliable[static_cast<size_t>(std::find(delivered.begin(), delivered.end(), group) -
                                                       delivered.begin())];
        };
        EXPECT_TRUE(at(14));
        EXPECT_EQ(at(15), !soft);
    }
}

}  // namespace soft_repair

namespace group_time {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;

// When each group came, as the group decoder's repeat rules see it: the group period counts on
// through lost groups, and the alignment stays while groups keep their place in the stream and
// changes once bits go missing (a slipped clock, a gap in the samples). A reset starts both over.
TEST(RdsBlockDecoder, TellsTheGroupPeriodAndTheAlignmentOfEachGroup) {
    RdsStation station;
    RdsEncoder encoder(station);
    CoreRadioRdsDecoder decoder;
    struct Seen {
        uint64_t period;
        uint32_t alignment;
    };
    std::vector<Seen> seen;
    decoder.SetGroupFunction([&](uint32_t, uint32_t, uint32_t, uint32_t, bool) {
        seen.push_back({decoder.GetGroupPeriod(), decoder.GetAlignment()});
    });
    constexpr uint64_t kGroup = CoreRadioRdsDecoder::kGroupBits;
    const auto feed = [&](uint64_t bits, bool invert) {
        for (uint64_t i = 0; i < bits; ++i) {
            decoder.ExecuteBit(encoder.NextBit() != invert);
        }
    };

    feed(5 * kGroup, false);
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].period, seen[i - 1].period + 1);
        EXPECT_EQ(seen[i].alignment, seen[0].alignment);
    }
    // A group lost to a block no repair mends: the next one two periods on, in the same place.
    feed(26, false);
    feed(26, true);
    feed(2 * kGroup - 52, false);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[5].period, seen[4].period + 2);
    EXPECT_EQ(seen[5].alignment, seen[0].alignment);
    // Seven bits go missing: the groups after it stand elsewhere in the stream.
    for (int i = 0; i < 7; ++i) {
        encoder.NextBit();
    }
    feed(3 * kGroup, false);
    ASSERT_GE(seen.size(), 7u);
    EXPECT_NE(seen.back().alignment, seen[0].alignment);
    EXPECT_GT(seen.back().period, seen[5].period);

    decoder.Reset();
    seen.clear();
    feed(2 * kGroup, false);
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen[0].period, 2u);
    EXPECT_EQ(seen[0].alignment, 1u);
}

}  // namespace group_time
