#pragma once

// Fixed-point FIR stages of the service DSP: Q15 coefficients, 32-bit sums, outputs rounded as
// (sum + 16384) >> shift. Every filter is symmetric, so only h[0] up to the centre is kept and
// the sample pairs are added before the one multiplication.
//
// Sums are formed in 64 bits: CHFILT1 has a gain of 2 and the band-pass stages gain above 1, so a
// 32-bit sum wraps on a signal near full scale. Intermediate stages keep 32-bit samples and the
// final 16-bit store saturates, so such a signal clips instead of flipping sign.

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The largest block the stream thread hands over: one data-ring slot.
constexpr uint32_t tolvan_MaxBlockSamples = 16128;

template <size_t N>
using tolvan_FirHalf = std::array<int16_t, (N + 1) / 2>;

// clang-format off
inline constexpr tolvan_FirHalf<23> HBFILT23 = {-6, 0, 53, 0, -257, 0, 881, 0, -2567, 0, 10088, 16383};
inline constexpr tolvan_FirHalf<31> HBFILT31 = {-7, 0, 38, 0, -124, 0, 315, 0, -695, 0, 1426, 0, -3037, 0, 10275, 16383};
inline constexpr tolvan_FirHalf<51> HBFILT51 = {2, 0, -8, 0, 20, 0, -45, 0, 89, 0, -161, 0, 274, 0, -446, 0, 704, 0,
                                                -1106, 0, 1794, 0, -3294, 0, 10368, 16383};
inline constexpr tolvan_FirHalf<58> DEC3FILT58 = {9, 19, 13, -16, -50, -46, 15, 95, 110, 9, -150, -217, -79, 200, 378,
                                                  226, -221, -603, -496, 172, 916, 989, 35, -1406, -2054, -725, 2682,
                                                  6849, 9704};
inline constexpr tolvan_FirHalf<51> ADSBFILT51 = {110, 9, -131, -221, -183, -10, 216, 354, 288, 11, -341, -552, -446,
                                                  -12, 544, 885, 723, 13, -948, -1608, -1394, -14, 2346, 5030, 7151,
                                                  7956};
inline constexpr tolvan_FirHalf<45> ADSBBPF45 = {430, 0, 0, 0, -697, 0, 0, 0, 1095, 0, 0, 0, -1763, 0, 0, 0, 3211,
                                                 0, 0, 0, -10058, 0, 15884};
inline constexpr tolvan_FirHalf<51> QBP3 = {0, -47, 0, -343, 0, -555, 0, -453, 0, 62, 0, 823, 0, 1382, 0, 1198, 0,
                                            -73, 0, -2325, 0, -4950, 0, -7058, 0, 23903};
inline constexpr tolvan_FirHalf<23> HDRFILT23 = {-39, -96, -30, 260, 497, 103, -1006, -1688, -188, 3954, 8704, 10816};
inline constexpr tolvan_FirHalf<108> CHFILT = {
    -45, 30, 46, 7, -31, 4, 51, 13, -54, -21, 64, 39, -68, -57, 71, 80, -69, -105, 63, 133, -50, -163, 30, 194,
    -1, -224, -37, 252, 86, -275, -146, 292, 219, -300, -305, 296, 406, -275, -524, 233, 663, -163, -830, 52,
    1039, 122, -1319, -408, 1748, 941, -2581, -2288, 5444, 14096};
inline constexpr tolvan_FirHalf<108> CHFILT1 = {
    0, 0, 0, 0, 0, 0, -1, -1, 1, 1, -3, -3, 5, 5, -9, -9, 14, 14, -22, -23, 34, 35, -51, -52, 73, 75, -103,
    -107, 143, 148, -194, -203, 260, 272, -344, -362, 451, 477, -586, -626, 761, 821, -991, -1084, 1308, 1460,
    -1774, -2045, 2545, 3110, -4138, -5791, 9819, 29454};
// clang-format on

inline int16_t tolvan_Sat16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

// (sum + 16384) >> shift, arithmetic shift, limited to 32 bits.
inline int32_t tolvan_Round(int64_t sum, int shift) {
    return static_cast<int32_t>(std::clamp<int64_t>((sum + 16384) >> shift, INT32_MIN, INT32_MAX));
}

// One output of the symmetric filter H with N taps from x[0] .. x[N-1]. The coefficients are
// compile-time constants, so the loop unrolls into constant multipliers and zero taps vanish.
template <size_t N, const auto& H>
inline int64_t tolvan_FirSum(const int32_t* x) {
    int64_t acc = 0;
#pragma GCC unroll 64
    for (size_t k = 0; k < N / 2; ++k) {
        if (H[k] != 0) {
            acc += int64_t{H[k]} * (int64_t{x[k]} + x[N - 1 - k]);
        }
    }
    if constexpr (N % 2 == 1) {
        acc += int64_t{H[N / 2]} * x[N / 2];
    }
    return acc;
}

// The same for a signal that is zero at every other sample (a quarter-rate mixer's output):
// only the taps k with k % 2 == Parity can meet a non-zero sample.
template <size_t N, const auto& H, size_t Parity>
inline int64_t tolvan_FirSumParity(const int32_t* x) {
    int64_t acc = 0;
#pragma GCC unroll 64
    for (size_t k = Parity; k < N; k += 2) {
        if (H[k < N / 2 ? k : N - 1 - k] != 0) {
            acc += int64_t{H[k < N / 2 ? k : N - 1 - k]} * x[k];
        }
    }
    return acc;
}

// The same over tap pairs first .. last - 1 of an even-length filter chosen at run time.
template <size_t N>
inline int64_t tolvan_FirSumPairs(const int16_t* h, const int32_t* x, size_t first, size_t last) {
    int64_t acc = 0;
    for (size_t k = first; k < last; ++k) {
        acc += int64_t{h[k]} * (int64_t{x[k]} + x[N - 1 - k]);
    }
    return acc;
}

// Working buffers of one tuner's filter stages, allocated once with the channel state. Each
// buffer keeps room in front of its samples for the longest stage history, so a stage sees its
// saved history and the new block as one run of samples.
struct tolvan_DspScratchT {
    static constexpr uint32_t kHistoryRoom = 160;
    static constexpr int kBuffers = 3;

    tolvan_DspScratchT() {
        for (auto& b : buffers) {
            b.assign(kHistoryRoom + tolvan_MaxBlockSamples, 0);
        }
    }
    // Where the new samples of buffer k start.
    int32_t* samples(int k) { return buffers[k].data() + kHistoryRoom; }

    std::array<std::vector<int32_t>, kBuffers> buffers;
};

// History of one stage and channel: the last N - 1 inputs of the previous block.
template <size_t N>
struct tolvan_FirHistory {
    std::array<int32_t, N - 1> x{};
    void clear() { x.fill(0); }
};

inline void tolvan_Store(int32_t* out, int32_t v) {
    *out = v;
}
inline void tolvan_Store(int16_t* out, int32_t v) {
    *out = tolvan_Sat16(v);
}

// Runs one stage of N taps decimating by D over the new samples at in[0..) (a scratch buffer's
// samples(), so the history fits in front). Output j is formed from stage inputs j*D .. j*D+N-1
// of history followed by the block; afterwards the N - 1 inputs before `consumed` new samples
// become the history. sum(x) gives the 32-bit sum for the inputs starting at x. A history kept
// for a longer filter serves a shorter one through its first N - 1 entries.
template <size_t N, int D, size_t M, typename Out, typename Sum>
inline void tolvan_RunStage(tolvan_FirHistory<M>& history, int32_t* in, uint32_t outCount, uint32_t consumed,
                            Out* out, int shift, Sum sum) {
    static_assert(N <= M && N - 1 <= tolvan_DspScratchT::kHistoryRoom);
    int32_t* x = in - (N - 1);
    std::memcpy(x, history.x.data(), sizeof(int32_t) * (N - 1));
    for (uint32_t j = 0; j < outCount; ++j) {
        tolvan_Store(out + j, tolvan_Round(sum(x + static_cast<size_t>(j) * D), shift));
    }
    std::memcpy(history.x.data(), x + consumed, sizeof(int32_t) * (N - 1));
}

// The common case: a filter with constant coefficients.
template <size_t N, const auto& H, int D, size_t M, typename Out>
inline void tolvan_FirStage(tolvan_FirHistory<M>& history, int32_t* in, uint32_t outCount, uint32_t consumed,
                            Out* out, int shift = 15) {
    tolvan_RunStage<N, D>(history, in, outCount, consumed, out, shift,
                          [](const int32_t* x) { return tolvan_FirSum<N, H>(x); });
}

inline void tolvan_Widen(const int16_t* in, int32_t* out, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        out[k] = in[k];
    }
}

// A stage over such a signal. `first` is the parity of the block's first non-zero sample.
template <size_t N, const auto& H, int D, size_t M, typename Out>
inline void tolvan_FirStageSparse(tolvan_FirHistory<M>& history, int32_t* in, uint32_t outCount,
                                  uint32_t consumed, Out* out, size_t first) {
    static_assert((N - 1) % 2 == 0, "the history must keep the block's parity");
    const int32_t* base = in - (N - 1);
    tolvan_RunStage<N, D>(history, in, outCount, consumed, out, 15, [base, first](const int32_t* x) {
        return ((static_cast<size_t>(x - base) + first) & 1u) == 0 ? tolvan_FirSumParity<N, H, 0>(x)
                                                                   : tolvan_FirSumParity<N, H, 1>(x);
    });
}
