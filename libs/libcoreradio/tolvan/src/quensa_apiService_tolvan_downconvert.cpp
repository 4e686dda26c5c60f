#include "tolvan/src/quensa_apiService_tolvan_downconvert.h"

#include <cmath>
#include <numbers>

#include "tolvan/src/quensa_apiService_tolvan_hdrfilt.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

template <size_t L>
struct MixTable {
    std::array<int16_t, L> v{};
};

// Rounded to nearest with halves away from zero.
template <size_t L>
MixTable<L> RoundedCosine(int m) {
    MixTable<L> t;
    for (size_t k = 0; k < L; ++k) {
        // Scaling by 32767 keeps both +1 and -1 inside int16_t; 32768 would overflow at k = 0.
        // With m whole cycles in L entries, the step from the last entry back to the first is an
        // ordinary one, so an index may wrap without a phase jump.
        t.v[k] =
            static_cast<int16_t>(std::lround(32767.0 * std::cos(kTwoPi * double(m) * double(k) / double(L))));
    }
    return t;
}

struct Lif450Tables {
    std::array<int16_t, 40> cos{};
    std::array<int16_t, 40> sin{};
};

// Nine cycles in 40 entries, which is 450 kHz at 2 MS/s. The values are truncated toward zero,
// unlike the rounded tables, so replacing this with RoundedCosine would change output samples.
const Lif450Tables& Lif450() {
    static const Lif450Tables tables = [] {
        Lif450Tables t;
        for (int k = 0; k < 40; ++k) {
            const double a = kTwoPi * 9.0 * k / 40.0;
            t.cos[k] = static_cast<int16_t>(std::trunc(32767.0 * std::cos(a)));
            t.sin[k] = static_cast<int16_t>(std::trunc(32767.0 * std::sin(a)));
        }
        return t;
    }();
    return tables;
}

const std::array<int16_t, 300>& Lif1580() {
    // 79 cycles in 300 entries give 1.58 MHz at 6 MS/s. The function-local static is built once,
    // on first use, and is read-only afterwards, so channels can share it.
    static const MixTable<300> table = RoundedCosine<300>(79);
    return table.v;
}

// Mixing, one table or sequence per converter. Inputs and outputs are 32-bit stage samples.
inline int32_t Mix(int32_t x, int32_t lo) {
    // Q15 product rounded by adding half a unit: x = 1000 with lo = 32767 gives 32783384 >> 15 =
    // 1000. Unsigned arithmetic makes an oversized product wrap instead of being undefined
    // behaviour; a 16-bit x with these tables stays within 32 bits. The cast back to signed comes
    // before the shift so that negative products keep their sign.
    return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(lo) + 16384u) >> 15;
}

// x * e^(j pi k / 2): I = x0, 0, -x2, 0 and Q = 0, x1, 0, -x3. In place on i is allowed.
void MixQuarterRate(const int32_t* x, int32_t* i, int32_t* q, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        // Read before either output is written, which is what allows i to be the same buffer as x.
        const int32_t v = x[k];
        // The phase comes from the position in the block and is not stored, so it runs on across
        // blocks when n is a multiple of 4.
        switch (k & 3u) {
            case 0:
                i[k] = v, q[k] = 0;
                break;
            case 1:
                i[k] = 0, q[k] = v;
                break;
            case 2:
                i[k] = -v, q[k] = 0;
                break;
            default:
                i[k] = 0, q[k] = -v;
                break;
        }
    }
}

void Mix450(tolvan_DownConvertStateT& s, const int16_t* x, int32_t* i, int32_t* q, uint32_t n) {
    const Lif450Tables& t = Lif450();
    // Continues where the previous block stopped; restarting at 0 would put a phase step at each
    // block boundary.
    int32_t index = s.lif450Index;
    for (uint32_t k = 0; k < n; ++k) {
        i[k] = Mix(x[k], t.cos[index]);
        q[k] = Mix(x[k], t.sin[index]);
        index = index == 39 ? 0 : index + 1;
    }
    s.lif450Index = index;
}

void ClearOrig(tolvan_DownConvertStateT& s) {
    for (auto& h : s.origStage1) {
        h.clear();
    }
    for (auto& h : s.origStage2) {
        h.clear();
    }
    s.origRealInput.clear();
    s.lif450Index = 0;
}

void ClearMs6(tolvan_DownConvertStateT& s) {
    for (auto& h : s.ms6) {
        h.clear();
    }
    s.lif1580IndexI = 0;
    // 75 entries ahead is 79 * 75 / 300 = 19.75 cycles, a quarter cycle behind after whole turns,
    // so the cosine table read from here yields the sine for Q. Both indexes must advance together
    // to keep that offset.
    s.lif1580IndexQ = 75;
}

// Limits the bandwidth selector to the four filter sets; a value outside 0 to 3 selects set 3, so
// the coefficient tables are not indexed out of range.
int HdrSet(int32_t hdrBw) {
    return hdrBw >= 0 && hdrBw <= 3 ? hdrBw : 3;
}

bool BuffersBad(const int16_t* i, const int16_t* q, uint32_t n) {
    // The size limit matches the sample room of the scratch buffers, which the mixers fill without
    // further checks.
    return i == nullptr || q == nullptr || n > tolvan_MaxBlockSamples;
}

bool NotConfigured(const tolvan_DownConvertStateT& s) {
    return s.Enable == 0 || s.DecM == 1;
}

// The ADS-B paths at full rate: n complex outputs.
void AdsbPath(tolvan_DownConvertStateT& s, tolvan_DspScratchT& scratch, int16_t* i, int16_t* q, uint32_t n) {
    int32_t* mi = scratch.samples(0);
    int32_t* mq = scratch.samples(1);
    int32_t* real = scratch.samples(2);
    // The input is copied out first because the filters below write their results over i.
    tolvan_Widen(i, real, n);
    if (s.adsbMode == 1) {
        MixQuarterRate(real, mi, mq, n);
        // I is non-zero at even samples only, Q at odd ones.
        tolvan_FirStageSparse<51, ADSBFILT51, 1>(s.origStage1[0], mi, n, n, i, 0);
        tolvan_FirStageSparse<51, ADSBFILT51, 1>(s.origStage1[1], mq, n, n, q, 1);
        return;
    }
    if (s.adsbMode == 2) {
        // The real signal is band-passed before mixing, with its own history. Input and output are
        // different buffers because output j would otherwise overwrite a sample that output j + 1
        // still reads.
        tolvan_FirStage<45, ADSBBPF45, 1>(s.origRealInput, real, n, n, mi);
    } else {
        tolvan_FirStage<51, QBP3, 1>(s.origRealInput, real, n, n, mi);
    }
    MixQuarterRate(mi, mi, mq, n);
    tolvan_FirStageSparse<23, HBFILT23, 1>(s.origStage1[0], mi, n, n, i, 0);
    tolvan_FirStageSparse<23, HBFILT23, 1>(s.origStage1[1], mq, n, n, q, 1);
}

}  // namespace

const tolvan_HdrMixTableT& tolvan_HdrMixTable(int32_t frfHz) {
    static const MixTable<400> t135 = RoundedCosine<400>(9);
    static const MixTable<240> t175 = RoundedCosine<240>(7);
    static const MixTable<300> t220 = RoundedCosine<300>(11);
    static const MixTable<24> t250 = RoundedCosine<24>(1);
    static const MixTable<300> t340 = RoundedCosine<300>(17);
    static const MixTable<240> t475 = RoundedCosine<240>(19);
    static const MixTable<500> t516 = RoundedCosine<500>(43);
    static const MixTable<16> t1125 = RoundedCosine<16>(3);
    static const MixTable<60> t1900 = RoundedCosine<60>(19);
    static const MixTable<48> t875 = RoundedCosine<48>(7);
    // frfHz equals 6 MHz * m / lookupSize, for example 6000000 * 7 / 48 = 875000. qStart is chosen
    // so that m * qStart / lookupSize ends in .25 (7 * 36 / 48 = 5.25): Q then reads the cosine a
    // quarter cycle ahead, which is minus the sine. A new row must keep both relations.
    static const std::array<tolvan_HdrMixTableT, 10> tables = {{
        {135000, 400, 9, 100, t135.v.data()},
        {175000, 240, 7, 180, t175.v.data()},
        {220000, 300, 11, 225, t220.v.data()},
        {250000, 24, 1, 6, t250.v.data()},
        {340000, 300, 17, 75, t340.v.data()},
        {475000, 240, 19, 180, t475.v.data()},
        {516000, 500, 43, 375, t516.v.data()},
        {1125000, 16, 3, 12, t1125.v.data()},
        {1900000, 60, 19, 45, t1900.v.data()},
        {875000, 48, 7, 36, t875.v.data()},
    }};
    for (const auto& t : tables) {
        if (t.frfHz == frfHz) {
            return t;
        }
    }
    // The fallback is taken by position, so the 875 kHz row has to stay last.
    return tables.back();
}

// The HDR histories and mixer positions are left alone; the HDR converters restart those
// themselves on reset.
void tolvan_ClearDownConvertState(tolvan_DownConvertStateT& state) {
    ClearOrig(state);
    ClearMs6(state);
}

uint32_t tolvan_DownConvertOutputCount(const tolvan_DownConvertStateT& state, uint32_t n) {
    if (NotConfigured(state)) {
        return n;
    }
    // Mirrors the dispatch in the converters: hdr takes precedence over ADS-B, and DecM 3 never
    // reaches the ADS-B paths. A change there must be repeated here.
    if (state.adsbEn != 0 && state.adsbMode != 0 && state.hdr == 0 && state.DecM != 3) {
        return n;
    }
    if (state.DecM == 3) {
        // Rounded up because sample 0 yields an output: n = 1000 gives 334, from inputs 0, 3, up
        // to 999.
        return (n + 2) / 3;
    }
    // The HDR path outside DecM 3 halves the rate twice whatever DecM says, so DecM 2 with hdr set
    // also gives n / 4.
    return state.DecM == 2 && state.hdr == 0 ? n / 2 : n / 4;
}

uint32_t DownConvert(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                     uint32_t n, uint32_t reset) {
    if (channel.downConvert.DecM == 3) {
        return DownConvertMS6(service, channel, i, q, n, reset);
    }
    return DownConvertOrig(service, channel, i, q, n, reset);
}

uint32_t DownConvertOrig(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                         uint32_t n, uint32_t reset) {
    tolvan_DownConvertStateT& s = channel.downConvert;
    if (NotConfigured(s)) {
        return quensa_api_NotEnabled;
    }
    if (BuffersBad(i, q, n)) {
        return quensa_api_InvalidParam;
    }
    if (s.hdr != 0) {
        return DownConvertMS8_TolvanF(service, channel, i, q, n, reset);
    }
    if (reset != 0) {
        ClearOrig(s);
    }
    tolvan_DspScratchT& scratch = channel.scratch;
    if (s.adsbEn != 0 && s.adsbMode != 0) {
        AdsbPath(s, scratch, i, q, n);
        return quensa_api_Success;
    }
    int32_t* mi = scratch.samples(0);
    int32_t* mq = scratch.samples(1);
    int32_t* half = scratch.samples(2);
    const bool quarterRate = s.ifKHz == 2048;
    if (quarterRate) {
        tolvan_Widen(i, half, n);
        MixQuarterRate(half, mi, mq, n);
    } else {
        Mix450(s, i, mi, mq, n);
    }
    const uint32_t m = n / 2;
    const auto firstStage = [&](int c, int32_t* in, auto* out) {
        if (quarterRate) {
            tolvan_FirStageSparse<23, HBFILT23, 2>(s.origStage1[c], in, m, n, out, size_t(c));
        } else {
            tolvan_FirStage<23, HBFILT23, 2>(s.origStage1[c], in, m, n, out);
        }
    };
    if (s.DecM == 2) {
        firstStage(0, mi, i);
        firstStage(1, mq, q);
        return quensa_api_Success;
    }
    firstStage(0, mi, half);
    tolvan_FirStage<51, HBFILT51, 2>(s.origStage2[0], half, m / 2, m, i);
    firstStage(1, mq, half);
    tolvan_FirStage<51, HBFILT51, 2>(s.origStage2[1], half, m / 2, m, q);
    return quensa_api_Success;
}

uint32_t DownConvertMS6(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i, int16_t* q,
                        uint32_t n, uint32_t reset) {
    tolvan_DownConvertStateT& s = channel.downConvert;
    if (NotConfigured(s)) {
        return quensa_api_NotEnabled;
    }
    if (BuffersBad(i, q, n)) {
        return quensa_api_InvalidParam;
    }
    if (s.hdr != 0) {
        return DownConvertMS6_TolvanF(service, channel, i, q, n, reset);
    }
    if (reset != 0) {
        ClearMs6(s);
    }
    const std::array<int16_t, 300>& lut = Lif1580();
    int32_t* mi = channel.scratch.samples(0);
    int32_t* mq = channel.scratch.samples(1);
    int32_t ii = s.lif1580IndexI;
    int32_t iq = s.lif1580IndexQ;
    for (uint32_t k = 0; k < n; ++k) {
        mi[k] = Mix(i[k], lut[ii]);
        mq[k] = Mix(i[k], lut[iq]);
        ii = ii + 1 == 300 ? 0 : ii + 1;
        iq = iq + 1 == 300 ? 0 : iq + 1;
    }
    s.lif1580IndexI = ii;
    s.lif1580IndexQ = iq;
    const uint32_t outCount = (n + 2) / 3;
    // Decimation restarts at the first sample of each block, so output spacing stays even across
    // blocks when n is a multiple of 3.
    tolvan_FirStage<58, DEC3FILT58, 3>(s.ms6[0], mi, outCount, n, i);
    tolvan_FirStage<58, DEC3FILT58, 3>(s.ms6[1], mq, outCount, n, q);
    return quensa_api_Success;
}

// One HDR6FILT output in two halves of 35 tap pairs each; the caller adds them before rounding.
static int64_t tolvanfFilt1(const int32_t* x, const int16_t* h) {
    return tolvan_FirSumPairs<140>(h, x, 0, 35);
}
static int64_t tolvanfFilt2(const int32_t* x, const int16_t* h) {
    return tolvan_FirSumPairs<140>(h, x, 35, 70);
}

uint32_t DownConvertMS6_TolvanF(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i,
                                int16_t* q, uint32_t n, uint32_t reset) {
    tolvan_DownConvertStateT& s = channel.downConvert;
    if (NotConfigured(s)) {
        return quensa_api_NotEnabled;
    }
    if (BuffersBad(i, q, n)) {
        return quensa_api_InvalidParam;
    }
    // A null table also forces the set-up, so the first block works without reset and the pointer
    // is valid below. A new Frf takes effect here and not in between.
    if (reset != 0 || s.hdrTable == nullptr) {
        for (auto& h : s.hdr6) {
            h.clear();
        }
        s.hdrTable = &tolvan_HdrMixTable(s.Frf);
        s.hdrIndexI = 0;
        s.hdrIndexQ = s.hdrTable->qStart;
        s.hdrSet = HdrSet(s.hdrBw);
        if (service.log != nullptr) {
            service.log->log(1, "DownConvertMS6_TolvanF", "hdrBw=%d lookup_sz=%d Frf=%d", s.hdrBw,
                             s.hdrTable->lookupSize, s.Frf);
        }
    }
    const int16_t* table = s.hdrTable->table;
    const int32_t size = s.hdrTable->lookupSize;
    int32_t* mi = channel.scratch.samples(0);
    int32_t* mq = channel.scratch.samples(1);
    int32_t ii = s.hdrIndexI;
    int32_t iq = s.hdrIndexQ;
    for (uint32_t k = 0; k < n; ++k) {
        mi[k] = Mix(i[k], table[ii]);
        mq[k] = Mix(i[k], table[iq]);
        ii = ii + 1 == size ? 0 : ii + 1;
        iq = iq + 1 == size ? 0 : iq + 1;
    }
    s.hdrIndexI = ii;
    s.hdrIndexQ = iq;
    // The bandwidth is read again for each block, so a change of hdrBw applies without a reset and
    // keeps the filter history.
    const int16_t* h = HDR6FILT[HdrSet(s.hdrBw)];
    const auto sum = [h](const int32_t* x) { return tolvanfFilt1(x, h) + tolvanfFilt2(x, h); };
    const uint32_t outCount = (n + 2) / 3;
    tolvan_RunStage<140, 3>(s.hdr6[0], mi, outCount, n, i, 15, sum);
    tolvan_RunStage<140, 3>(s.hdr6[1], mq, outCount, n, q, 15, sum);
    return quensa_api_Success;
}

// One HDRFILT23 output, and one HDR8FILT output over its 47 tap pairs (sums, not rounded).
static int64_t tolvanf8Filt1(const int32_t* x) {
    return tolvan_FirSum<23, HDRFILT23>(x);
}
static int64_t tolvanf8Filt2(const int32_t* x, const int16_t* h) {
    return tolvan_FirSumPairs<94>(h, x, 0, 47);
}

uint32_t DownConvertMS8_TolvanF(tolvan_DspServiceT& service, tolvan_ChannelStateT& channel, int16_t* i,
                                int16_t* q, uint32_t n, uint32_t reset) {
    tolvan_DownConvertStateT& s = channel.downConvert;
    if (NotConfigured(s)) {
        return quensa_api_NotEnabled;
    }
    if (BuffersBad(i, q, n)) {
        return quensa_api_InvalidParam;
    }
    if (reset != 0) {
        for (int c = 0; c < 2; ++c) {
            s.hdr8Stage1[c].clear();
            s.hdr8Stage2[c].clear();
        }
        s.hdrPhase = 0.0;
        // Phase step per sample at 8 MS/s; Frf = 2000000 gives a quarter turn. It is set only on
        // reset, so the first block needs reset, as does a change of Frf.
        s.phi = kTwoPi * s.Frf / 8000000.0;
        if (service.log != nullptr) {
            service.log->log(1, "DownConvertMS8_TolvanF", "hdrBw=%d phi=%06f Frf=%d", s.hdrBw, s.phi, s.Frf);
        }
    }
    int32_t* mi = channel.scratch.samples(0);
    int32_t* mq = channel.scratch.samples(1);
    double p = s.hdrPhase;
    for (uint32_t k = 0; k < n; ++k) {
        const auto c = static_cast<int16_t>(std::lround(32767.0 * std::cos(p)));
        // The minus sign gives Q the same rotation as the qStart offsets do at 6 MS/s.
        const auto sn = static_cast<int16_t>(std::lround(-32767.0 * std::sin(p)));
        mi[k] = Mix(i[k], c);
        mq[k] = Mix(i[k], sn);
        p += s.phi;
        // One subtraction is enough while the step is below a full turn, that is for Frf under 8
        // MHz. Keeping the phase small preserves its precision over long streams.
        if (p >= kTwoPi) {
            p -= kTwoPi;
        }
    }
    s.hdrPhase = p;
    const int16_t* h = HDR8FILT[HdrSet(s.hdrBw)];
    const auto stage2 = [h](const int32_t* x) { return tolvanf8Filt2(x, h); };
    int32_t* half = channel.scratch.samples(2);
    const uint32_t m = n / 2;
    const auto stage1 = [](const int32_t* x) { return tolvanf8Filt1(x); };
    tolvan_RunStage<23, 2>(s.hdr8Stage1[0], mi, m, n, half, 15, stage1);
    tolvan_RunStage<94, 2>(s.hdr8Stage2[0], half, m / 2, m, i, 15, stage2);
    tolvan_RunStage<23, 2>(s.hdr8Stage1[1], mq, m, n, half, 15, stage1);
    tolvan_RunStage<94, 2>(s.hdr8Stage2[1], half, m / 2, m, q, 15, stage2);
    return quensa_api_Success;
}
