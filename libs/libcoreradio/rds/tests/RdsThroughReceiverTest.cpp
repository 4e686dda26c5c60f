// RDS as a listener gets it: a generated FM station carrying RDS, at a device's sample rate,
// through the FFT worker and the down-converter into a WFM receiver, whose RDS reports (the
// update callback and the constellation callback) are checked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioReceiverRdsConstellationCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/DeviceChannelSupport.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;
using veltrix::testing::SignalGenerator;
using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;
using Update = CoreRadioRdsGroupDecoderUpdate;

constexpr receiverid_t kReceiverId = 4;

Update MakeUpdate(Type type, uint16_t pi, const std::string& ps, const std::string& rt,
                  const std::string& pty, bool flag) {
    Update u;
    u._updateType = type;
    u._piCode = pi;
    u._programService = ps;
    u._radioText = rt;
    u._programType = pty;
    u._isAText = flag;
    return u;
}

std::string Describe(const Update& u) {
    return std::to_string(static_cast<int>(u._updateType)) + " pi " + std::to_string(u._piCode) + " ps '" +
           u._programService + "' rt '" + u._radioText + "' pty '" + u._programType + "' flag " +
           (u._isAText ? "1" : "0");
}

bool Same(const Update& a, const Update& b) {
    return a._updateType == b._updateType && a._piCode == b._piCode &&
           a._programService == b._programService && a._radioText == b._radioText &&
           a._programType == b._programType && a._isAText == b._isAText;
}

// The receiver's RDS update reports, in the order they came.
class RdsReports : public ICoreRadioReceiverRdsUpdateCallback {
public:
    void Execute(uint64_t receiverId, CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t piCode,
                 const std::string& programService, const std::string& radioText,
                 const std::string& programType, bool isAText) override {
        EXPECT_EQ(receiverId, kReceiverId);
        std::lock_guard<std::mutex> lock(_mutex);
        _updates.push_back(MakeUpdate(type, piCode, programService, radioText, programType, isAText));
    }
    std::vector<Update> Updates() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _updates;
    }
    std::string Last(Type type) {
        std::lock_guard<std::mutex> lock(_mutex);
        for (auto it = _updates.rbegin(); it != _updates.rend(); ++it) {
            if (it->_updateType == type) {
                return type == Type::Ps ? it->_programService : it->_radioText;
            }
        }
        return {};
    }

private:
    std::mutex _mutex;
    std::vector<Update> _updates;
};

// Constellation reports: their sizes, and how the points lie.
class ConstellationReports : public ICoreRadioReceiverRdsConstellationCallback {
public:
    void Execute(uint64_t receiverId, void* points, uint32_t count) override {
        EXPECT_EQ(receiverId, kReceiverId);
        std::lock_guard<std::mutex> lock(_mutex);
        _counts.push_back(count);
        const auto* p = static_cast<const float*>(points);
        for (uint32_t i = 0; i + 1 < count; i += 2) {
            if (!std::isfinite(p[i]) || !std::isfinite(p[i + 1])) {
                ++_nonFinite;
            }
            _sumAbsRe += std::fabs(p[i]);
            _sumAbsIm += std::fabs(p[i + 1]);
        }
    }
    std::vector<uint32_t> Counts() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _counts;
    }
    uint64_t NonFinite() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _nonFinite;
    }
    // Mean |imaginary part| over mean |real part| of every point.
    double ImaginaryOverReal() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _sumAbsRe > 0.0 ? _sumAbsIm / _sumAbsRe : 0.0;
    }

private:
    std::mutex _mutex;
    std::vector<uint32_t> _counts;
    uint64_t _nonFinite = 0;
    double _sumAbsRe = 0.0;
    double _sumAbsIm = 0.0;
};

// A stereo station with RDS (4 % injection, locked to the pilot) at an offset in a device's band,
// and a WFM receiver with RDS decoding on, tuned to it through the device's channel path.
struct RdsBench {
    RdsBench(double deviceRate, int32_t offset, const RdsStation& station)
        : gen(deviceRate), encoder(station), receiver(capture, kReceiverId, 1) {
        encoder.ConfigureMpx(deviceRate, 0.7, 0.04);
        veltrix::testing::WfmStereoOptions options;
        options.pilotPhase = 0.7;
        auto& wfm = veltrix::testing::AddWfmStereo(gen, offset, 0.5, 1000.0, 3000.0, options, 0.3);
        wfm.Multiplex().SetExtraMpx([this](float* mpx, size_t n) { encoder.AddMpx(mpx, n); });
        gen.AddNoise(-60.0);
        receiver.SetRdsUpdateCallback(&reports);
        receiver.SetDemodulator(ICoreRadioReceiver::Wfm);
        receiver.SetBandwidth(200000);
        receiver.SetRdsDecoderEnable(true);
        chain = std::make_unique<DeviceChain>(receiver, deviceRate, offset);
    }
    ~RdsBench() {
        chain.reset();
        // Nothing may report into this object once its members start to go.
        receiver.SetRdsUpdateCallback(nullptr);
        receiver.SetRdsConstellationCallback(nullptr);
    }

    SignalGenerator gen;
    RdsEncoder encoder;
    RdsReports reports;
    AudioCapture capture;
    CoreRadioIqReceiver receiver;
    std::unique_ptr<DeviceChain> chain;
};

// ---- exact decoding at device rates ------------------------------------------------------------------

// PI, programme service name, programme type and radio text of a station decoded exactly through
// receivers behind devices at several rates: 1.024 MS/s (256 kHz channel, RDS decimated to
// 8000 Hz), 1.92 MS/s (480 kHz channel) and 2.432 MS/s (304 kHz channel, RDS at 9500 Hz). The
// reports come in the group decoder's order: the reset, the PI once, then per group the name,
// the programme type (once, with the first 0A group) and the radio text, each name report a longer
// prefix of the name, each radio text report one more segment of the text. The constellation
// report delivers blocks of 400 points, lying on the imaginary axis once the carrier is locked.
TEST(RdsThroughReceiver, StationDecodedExactlyAtSeveralDeviceRates) {
    struct Case {
        double deviceRate;
        int32_t offset;
        RdsStation station;
        const char* ptyName;
    };
    RdsStation first;
    first.pi = 0x1A2B;
    first.pty = 3;
    first.ps = "DEVICE 1";
    first.radioText = "Thirty-one characters of text.";
    first.radioTextEndMark = true;
    RdsStation second;
    second.pi = 0xC4F0;
    second.pty = 11;
    second.ps = "HALF MHZ";
    second.radioText = "Wide channel ok";
    second.radioTextEndMark = true;
    RdsStation third;
    third.pi = 0x5E17;
    third.pty = 24;
    third.ps = "2432 KSS";
    third.radioText = "At 9500 Hz too";
    third.radioTextEndMark = true;
    const Case cases[] = {
        {1024000.0, -300000, first, "Information"},
        {1920000.0, 400000, second, "Rock Music"},
        {2432000.0, -700000, third, "Jazz Music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device rate " << c.deviceRate);
        ConstellationReports constellation;  // outlives the receiver that reports to it
        RdsBench bench(c.deviceRate, c.offset, c.station);
        bench.receiver.SetRdsConstellationCallback(&constellation);
        const std::string ps = bench.encoder.ExpectedPs();
        const std::string rt = bench.encoder.ExpectedRadioText();
        ASSERT_TRUE(bench.chain->Start());
        const bool complete = bench.chain->FeedUntil(
            bench.gen,
            [&] { return bench.reports.Last(Type::Ps) == ps && bench.reports.Last(Type::RadioText) == rt; },
            8.0);
        bench.chain->Stop();
        bench.receiver.SetRdsConstellationCallback(nullptr);
        EXPECT_TRUE(complete) << "after " << bench.chain->SecondsFed() << " s";
        RecordProperty("rds_seconds_" + std::to_string(static_cast<int>(c.deviceRate)),
                       std::to_string(bench.chain->SecondsFed()));

        const std::vector<Update> updates = bench.reports.Updates();
        ASSERT_GE(updates.size(), 4u);
        EXPECT_TRUE(Same(updates[0], MakeUpdate(Type::Reset, 0, "", "", "", false))) << Describe(updates[0]);
        EXPECT_TRUE(Same(updates[1], MakeUpdate(Type::PiCode, c.station.pi, "", "", "", false)))
            << Describe(updates[1]);
        size_t shownPs = 0;
        std::string shownRt(64, ' ');
        int ptyReports = 0;
        for (size_t i = 2; i < updates.size(); ++i) {
            const Update& u = updates[i];
            SCOPED_TRACE(Describe(u));
            switch (u._updateType) {
                case Type::Ps:
                    // The name shows as far as its segments have come in without a gap.
                    EXPECT_EQ(u._piCode, c.station.pi);
                    EXPECT_GT(u._programService.size(), shownPs);
                    EXPECT_EQ(u._programService.size() % 2, 0u);
                    EXPECT_EQ(u._programService, ps.substr(0, u._programService.size()));
                    shownPs = u._programService.size();
                    break;
                case Type::Pty:
                    // With the first 0A group: right after its name report, or on its own.
                    ++ptyReports;
                    EXPECT_EQ(u._piCode, c.station.pi);
                    EXPECT_EQ(u._programType, c.ptyName);
                    EXPECT_LE(shownPs, updates[i - 1]._updateType == Type::Ps ? 8u : 0u);
                    break;
                case Type::RadioText: {
                    // One more segment of four characters in place, the rest as before.
                    EXPECT_EQ(u._piCode, 0u);
                    EXPECT_FALSE(u._isAText);
                    ASSERT_EQ(u._radioText.size(), 64u);
                    size_t changed = 0;
                    for (size_t k = 0; k < 64; ++k) {
                        EXPECT_TRUE(u._radioText[k] == rt[k] || u._radioText[k] == ' ') << "position " << k;
                        changed += u._radioText[k] != shownRt[k] ? 1 : 0;
                    }
                    EXPECT_GE(changed, 1u);
                    EXPECT_LE(changed, 4u);
                    shownRt = u._radioText;
                    break;
                }
                default:
                    ADD_FAILURE() << "unexpected report";
            }
        }
        EXPECT_EQ(ptyReports, 1);
        EXPECT_EQ(shownPs, 8u);
        EXPECT_EQ(shownRt, rt);

        const std::vector<uint32_t> counts = constellation.Counts();
        EXPECT_GE(counts.size(), 2u);
        for (const uint32_t count : counts) {
            EXPECT_EQ(count, 800u);  // 400 points, as floats
        }
        EXPECT_EQ(constellation.NonFinite(), 0u);
        EXPECT_GT(constellation.ImaginaryOverReal(), 3.0);
        RecordProperty("rds_constellation_im_over_re_" + std::to_string(static_cast<int>(c.deviceRate)),
                       std::to_string(constellation.ImaginaryOverReal()));
    }
}

// ---- error bursts --------------------------------------------------------------------------------------

// After the decoder has the station, the station changes its texts twice, and each change is sent
// once as a plain cycle of groups:
// - the second texts with a burst of one to five wrong bits in every block of every group: every
//   burst is corrected, so each group comes through and the reports follow segment by segment;
// - the third texts without errors except the whole block C of one radio-text group: that group
//   alone is lost (its neighbours, the name groups before and after it, come through), and its
//   segment is filled in when the cycle comes round again.
TEST(RdsThroughReceiver, CorrectableBurstsAreRepairedAndALongBurstLosesOnlyItsGroup) {
    RdsStation first;
    first.pi = 0x7C31;
    first.pty = 5;
    first.ps = "ALPHA-01";
    first.radioText = "first text here";
    first.radioTextEndMark = true;
    RdsStation second = first;
    second.ps = "BRAVO-02";
    second.radioText = "2nd, B flag set";
    second.radioTextB = true;
    RdsStation third = first;
    third.ps = "CHARLIE3";
    third.radioText = "third: A again";

    RdsBench bench(1024000.0, 200000, first);
    RdsEncoder& encoder = bench.encoder;
    const auto cycleOf = [&](const RdsStation& station) {
        RdsEncoder e(station);
        return e.DefaultCycle();
    };
    const auto expectedOf = [](const RdsStation& station) {
        RdsEncoder e(station);
        return std::pair{e.ExpectedPs(), e.ExpectedRadioText()};
    };
    const auto [ps1, rt1] = expectedOf(first);
    const auto [ps2, rt2] = expectedOf(second);
    const auto [ps3, rt3] = expectedOf(third);
    const auto secondCycle = cycleOf(second);
    const auto thirdCycle = cycleOf(third);
    // 0A and 2A alternate: four segments of each.
    ASSERT_EQ(secondCycle.size(), 8u);
    ASSERT_EQ(thirdCycle.size(), 8u);

    ASSERT_TRUE(bench.chain->Start());
    ASSERT_TRUE(bench.chain->FeedUntil(
        bench.gen,
        [&, &ps = ps1, &rt = rt1] {
            return bench.reports.Last(Type::Ps) == ps && bench.reports.Last(Type::RadioText) == rt;
        },
        8.0));
    const size_t before = bench.reports.Updates().size();

    // The groups still to come: the second cycle once, then the third one over and over.
    const uint64_t start = encoder.SentGroups().size();
    for (const auto& group : secondCycle) {
        encoder.EnqueueGroup(group);
    }
    encoder.SetCycle(thirdCycle);
    for (uint64_t g = 0; g < secondCycle.size(); ++g) {
        for (unsigned block = 0; block < 4; ++block) {
            const unsigned length = 1 + (4 * g + block) % 5;
            const unsigned offset = (7 * g + 3 * block) % (27 - length);
            encoder.FlipBurst(RdsEncoder::BlockStart(start + g, block) + offset, length,
                              (1u << (length - 1)) | 1u);
        }
    }
    const uint64_t lostGroup = start + secondCycle.size() + 3;  // 2A, radio-text segment 1
    encoder.FlipBurst(RdsEncoder::BlockStart(lostGroup, 2), 26);

    const auto done = [&] { return bench.reports.Updates().size() >= before + 16; };
    EXPECT_TRUE(bench.chain->FeedUntil(bench.gen, done, 8.0));
    bench.chain->Stop();
    // The lost group is the one that carries segment 1 of the third radio text.
    ASSERT_EQ(encoder.SentGroups().at(lostGroup).blocks[1] & 0xF, 1);

    const auto psAfter = [](const std::string& old, const std::string& now, size_t segments) {
        return now.substr(0, 2 * segments) + old.substr(2 * segments);
    };
    const auto rtWith = [](const std::string& text, std::initializer_list<size_t> segments) {
        std::string shown(64, ' ');
        for (const size_t s : segments) {
            shown.replace(4 * s, 4, text.substr(4 * s, 4));
        }
        return shown;
    };
    const uint16_t pi = first.pi;
    const std::vector<Update> expected = {
        // Second texts, every group through despite its bursts; the B flag clears the old text.
        MakeUpdate(Type::Ps, pi, psAfter(ps1, ps2, 1), "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt2, {0}), "", true),
        MakeUpdate(Type::Ps, pi, psAfter(ps1, ps2, 2), "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt2, {0, 1}), "", true),
        MakeUpdate(Type::Ps, pi, psAfter(ps1, ps2, 3), "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt2, {0, 1, 2}), "", true),
        MakeUpdate(Type::Ps, pi, ps2, "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rt2, "", true),
        // Third texts: segment 1 of the radio text is lost once, its neighbours are not.
        MakeUpdate(Type::Ps, pi, psAfter(ps2, ps3, 1), "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt3, {0}), "", false),
        MakeUpdate(Type::Ps, pi, psAfter(ps2, ps3, 2), "", "", false),
        MakeUpdate(Type::Ps, pi, psAfter(ps2, ps3, 3), "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt3, {0, 2}), "", false),
        MakeUpdate(Type::Ps, pi, ps3, "", "", false),
        MakeUpdate(Type::RadioText, 0, "", rtWith(rt3, {0, 2, 3}), "", false),
        // The next cycle brings the lost segment.
        MakeUpdate(Type::RadioText, 0, "", rt3, "", false),
    };
    const std::vector<Update> updates = bench.reports.Updates();
    ASSERT_GE(updates.size(), before + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(Same(updates[before + i], expected[i]))
            << "report " << i << ": " << Describe(updates[before + i]) << "\n  expected "
            << Describe(expected[i]);
    }
}

// ---- constellation registration ---------------------------------------------------------------------

// While a constellation callback is registered it gets blocks of 400 points; once it has been
// removed it gets nothing more, although the station plays on.
TEST(RdsThroughReceiver, ConstellationReportsStopWhenTheCallbackIsRemoved) {
    RdsStation station;
    ConstellationReports constellation;  // outlives the receiver that reports to it
    RdsBench bench(1024000.0, -150000, station);
    bench.receiver.SetRdsConstellationCallback(&constellation);
    ASSERT_TRUE(bench.chain->Start());
    ASSERT_TRUE(bench.chain->FeedUntil(
        bench.gen, [&] { return constellation.Counts().size() >= 3; }, 8.0));
    // Removing it waits for a report in flight: none comes after this.
    bench.receiver.SetRdsConstellationCallback(nullptr);
    const size_t reports = constellation.Counts().size();
    // Two seconds more would bring about six reports; the decoder keeps working meanwhile.
    const size_t updatesBefore = bench.reports.Updates().size();
    ASSERT_TRUE(bench.chain->FeedSeconds(bench.gen, 2.0));
    bench.chain->Stop();
    EXPECT_EQ(constellation.Counts().size(), reports);
    EXPECT_GT(bench.reports.Updates().size(), updatesBefore);
    for (const uint32_t count : constellation.Counts()) {
        EXPECT_EQ(count, 800u);
    }
}

}  // namespace
