/*
 * Checks the FFT object against a naive double-precision DFT and against signals whose spectrum is
 * known in closed form. For the broad comparison, RandomBlock makes the input, CheckedBins chooses
 * the frequencies, NaiveDft computes the reference for them and RelativeError reduces the
 * difference to one number. The other tests cover refused sizes and calls, buffer allocation,
 * replanning and use from several threads. Most go through CoreRadioFft alone; the replanning test
 * also looks at the implementation's work buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fft/CoreRadioFft.h"
#include "fft/CoreRadioFftPffftImpl.h"

namespace {

using cd = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

// Uniform random complex values in [-1, 1).
std::vector<complex_t> RandomBlock(uint32_t n, uint32_t seed) {
    // A fixed seed gives the same block on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<complex_t> v(n);
    for (auto& c : v) {
        c.re = dist(rng);
        c.im = dist(rng);
    }
    return v;
}

// Naive DFT in double precision of the chosen bins (all bins when bins is empty).
std::vector<cd> NaiveDft(const std::vector<complex_t>& x, bool forward, const std::vector<uint32_t>& bins) {
    const uint64_t n = x.size();
    // One table of the n roots of unity serves every bin, because the factor for bin k and sample
    // i depends only on k * i modulo n. This saves a sine and a cosine per inner step.
    std::vector<cd> twiddle(n);
    const double sign = forward ? -1.0 : 1.0;
    for (uint64_t m = 0; m < n; ++m) {
        const double a = sign * 2.0 * kPi * static_cast<double>(m) / static_cast<double>(n);
        twiddle[m] = cd(std::cos(a), std::sin(a));
    }
    std::vector<cd> out;
    out.reserve(bins.size());
    for (uint32_t k : bins) {
        // Written out by hand: std::complex multiplication is slow without fast-math.
        double re = 0.0, im = 0.0;
        uint64_t idx = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const double tr = twiddle[idx].real(), ti = twiddle[idx].imag();
            re += x[i].re * tr - x[i].im * ti;
            im += x[i].re * ti + x[i].im * tr;
            // Keeps idx equal to k * i modulo n without a division. One subtraction is enough
            // because k is below n: with n = 16 and k = 5 the index runs 0, 5, 10, 15, then 20 -
            // 16 = 4. Bins must therefore be smaller than n.
            idx += k;
            if (idx >= n) {
                idx -= n;
            }
        }
        out.emplace_back(re, im);
    }
    return out;
}

// Largest error over the checked bins, relative to the RMS magnitude of the reference.
double RelativeError(const complex_t* got, const std::vector<cd>& ref, const std::vector<uint32_t>& bins) {
    // The transform is unscaled, so its values grow with the square root of n for random input;
    // dividing by the RMS lets one tolerance serve all sizes. Values uniform in [-1, 1) give an
    // RMS near sqrt(2n / 3), about 26 for n = 1024, so a limit of 1e-5 allows an absolute error of
    // roughly 2.6e-4 there. The reference must be neither empty nor all zero.
    double power = 0.0;
    for (const cd& r : ref) {
        power += std::norm(r);
    }
    const double rms = std::sqrt(power / static_cast<double>(ref.size()));
    double worst = 0.0;
    for (size_t i = 0; i < bins.size(); ++i) {
        // ref is indexed by position in bins, got by the bin number itself; both lists must come
        // from the same bins.
        const cd g(got[bins[i]].re, got[bins[i]].im);
        worst = std::max(worst, std::abs(g - ref[i]));
    }
    return worst / rms;
}

// The sizes fall on both sides of kLargePlanThreshold (64800 below, 65536 above), so both ways of
// obtaining the scratch area are exercised.
std::vector<uint32_t> SupportedTestSizes() {
    std::vector<uint32_t> sizes;
    for (uint32_t n = 16; n <= (1u << 20); n *= 2) {
        sizes.push_back(n);
    }
    // Mixed-radix sizes the facade accepts as well.
    for (uint32_t n : {48u, 80u, 240u, 720u, 2000u, 3840u, 15360u, 48000u, 64800u, 192000u}) {
        sizes.push_back(n);
    }
    return sizes;
}

// Limits the cost of the reference, which takes n steps per bin. Up to 2048 points every bin is
// checked, at most about 4.2 million steps; above that 17 bins are, which is about 18 million
// steps for 2^20 points instead of 2^40.
std::vector<uint32_t> CheckedBins(uint32_t n) {
    std::vector<uint32_t> bins;
    if (n <= 2048) {
        for (uint32_t k = 0; k < n; ++k) {
            bins.push_back(k);
        }
        return bins;
    }
    // Large sizes: both ends, the middle and random bins (each still a full naive sum).
    for (uint32_t k : {0u, 1u, 2u, n / 4, n / 2 - 1, n / 2, n / 2 + 1, n - 2, n - 1}) {
        bins.push_back(k);
    }
    // Seeded with the size, so a size gets the same bins each run. A bin drawn twice does no harm:
    // it is merely compared twice.
    std::mt19937 rng(n);
    std::uniform_int_distribution<uint32_t> dist(0, n - 1);
    for (int i = 0; i < 8; ++i) {
        bins.push_back(dist(rng));
    }
    return bins;
}

}  // namespace

TEST(CoreRadioFft, SupportedSizes) {
    struct Case {
        uint32_t size;
        bool supported;
    };
    // The refused sizes fail for different reasons: 24 and 1000 have only the permitted prime
    // factors but are not multiples of 16, 112 = 16 x 7 has a factor 7, and 0x80000000 is a power
    // of two beyond the 2^24 limit.
    const Case cases[] = {
        {0, false},           {1, false},           {8, false},       {16, true},
        {17, false},          {24, false},          {32, true},       {48, true},
        {112, false},         {1000, false},        {2000, true},     {1024, true},
        {65535, false},       {65536, true},        {1u << 24, true}, {(1u << 24) + 16, false},
        {0x80000000u, false}, {0xffffffffu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(CoreRadioFft::IsSupportedSize(c.size), c.supported);
        if (c.supported && c.size > (1u << 20)) {
            continue;  // planning works, but keep the test quick
        }
        CoreRadioFft fft;
        EXPECT_EQ(fft.CreatePlan(c.size, nullptr, nullptr, ICoreRadioFft::FftDirectionForward), c.supported);
        // The reported size must agree with CreatePlan's result: the requested points after
        // success, 0 after a refusal.
        EXPECT_EQ(fft.GetPlanSize(), c.supported ? c.size : 0u);
        if (!c.supported) {
            // A rejected size leaves no plan: transforms do nothing and say so.
            std::vector<complex_t> in(64, complex_t{1.0f, 2.0f}), out(64, complex_t{7.0f, 7.0f});
            EXPECT_FALSE(fft.Execute(&in[0].re, &out[0].re));
            EXPECT_FALSE(fft.ExecutePlan());
            // The 7s put into the output beforehand show that a refused call wrote nothing.
            EXPECT_EQ(out[0].re, 7.0f);
            // The object stays usable.
            EXPECT_TRUE(fft.CreatePlan(64, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
            EXPECT_TRUE(fft.Execute(&in[0].re, &out[0].re));
            // Bin 0 is the plain sum of the input: 64 samples with real part 1 give 64, without
            // scaling.
            EXPECT_FLOAT_EQ(out[0].re, 64.0f);
        }
    }
}

TEST(CoreRadioFft, CallsWithoutPlanOrBuffersDoNothing) {
    CoreRadioFft fft;
    std::vector<complex_t> data(16, complex_t{1.0f, 0.0f});
    EXPECT_FALSE(fft.ExecutePlan());
    EXPECT_FALSE(fft.Execute(&data[0].re, &data[0].re));
    EXPECT_EQ(data[3].re, 1.0f);

    // Null buffers do not stop the plan from being made; they only rule out ExecutePlan.
    ASSERT_TRUE(fft.CreatePlan(16, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
    EXPECT_FALSE(fft.ExecutePlan());  // no buffers
    EXPECT_FALSE(fft.Execute(nullptr, &data[0].re));
    EXPECT_FALSE(fft.Execute(&data[0].re, nullptr));

    // Buffers smaller than the plan are refused rather than overrun.
    ICoreRadioFftBuffer* small = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, 8);
    // CreatePlan accepts the short buffer, since sizes are compared only when the plan is run: 8
    // values are 64 bytes, while 16 points need 128.
    ASSERT_TRUE(fft.CreatePlan(16, small, small, ICoreRadioFft::FftDirectionForward));
    EXPECT_FALSE(fft.ExecutePlan());
    // The plan still refers to this buffer, so ExecutePlan must not be called again without a new
    // plan.
    fft.DestroyBuffer(small);
    fft.DestroyBuffer(nullptr);
}

TEST(CoreRadioFft, MatchesNaiveDftForEverySize) {
    for (uint32_t n : SupportedTestSizes()) {
        const std::vector<uint32_t> bins = CheckedBins(n);
        const std::vector<complex_t> x = RandomBlock(n, n * 7 + 1);
        for (bool forward : {true, false}) {
            SCOPED_TRACE("size " + std::to_string(n) + (forward ? " forward" : " inverse"));
            const auto dir =
                forward ? ICoreRadioFft::FftDirectionForward : ICoreRadioFft::FftDirectionInverse;
            // One reference serves every variant below, as all of them transform the same x.
            const std::vector<cd> ref = NaiveDft(x, forward, bins);

            CoreRadioFft fft;
            ICoreRadioFftBuffer* in = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, n);
            ICoreRadioFftBuffer* out = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, n);
            ASSERT_NE(in->GetData(), nullptr);
            ASSERT_NE(out->GetData(), nullptr);
            const size_t bytes = n * sizeof(complex_t);

            // Planned buffers, out of place; the input is left as it was.
            ASSERT_TRUE(fft.CreatePlan(n, in, out, dir));
            std::memcpy(in->GetData(), x.data(), bytes);
            ASSERT_TRUE(fft.ExecutePlan());
            EXPECT_LT(RelativeError(out->GetData(), ref, bins), 1e-5) << "planned out of place";
            // Guards the promise that an out-of-place transform preserves its input, which the
            // next step also relies on.
            EXPECT_EQ(std::memcmp(in->GetData(), x.data(), bytes), 0);

            // Planned buffer, in place.
            ASSERT_TRUE(fft.CreatePlan(n, in, in, dir));
            // The buffer still holds x, because the previous run preserved it and planning works
            // on arrays of its own. This run overwrites it with the spectrum, hence the fresh copy
            // before the raw calls.
            ASSERT_TRUE(fft.ExecutePlan());
            EXPECT_LT(RelativeError(in->GetData(), ref, bins), 1e-5) << "planned in place";

            // Raw arrays, out of place and in place, on the same plan.
            std::memcpy(in->GetData(), x.data(), bytes);
            // The plan was made with one buffer for both roles, yet it must also serve two
            // separate arrays. The out-of-place call comes first because the in-place one destroys
            // the input.
            ASSERT_TRUE(fft.Execute(&in->GetData()->re, &out->GetData()->re));
            EXPECT_LT(RelativeError(out->GetData(), ref, bins), 1e-5) << "raw out of place";
            ASSERT_TRUE(fft.Execute(&in->GetData()->re, &in->GetData()->re));
            EXPECT_LT(RelativeError(in->GetData(), ref, bins), 1e-5) << "raw in place";

            // Arrays that are only 8-byte aligned go through the scratch area.
            if (n <= 4096) {
                // The spare element leaves room to shift the start by one value.
                std::vector<complex_t> a(n + 1), b(n + 1);
                // Forces an address that is not a multiple of 16: an aligned start moves on by one
                // 8-byte value, any other start stays. The planning arrays are 64-byte aligned, so
                // FFTW can tell the two apart where it cares about alignment.
                complex_t* pa = reinterpret_cast<uintptr_t>(a.data()) % 16 == 0 ? a.data() + 1 : a.data();
                complex_t* pb = reinterpret_cast<uintptr_t>(b.data()) % 16 == 0 ? b.data() + 1 : b.data();
                std::copy(x.begin(), x.end(), pa);
                ASSERT_TRUE(fft.Execute(&pa->re, &pb->re));
                EXPECT_LT(RelativeError(pb, ref, bins), 1e-5) << "unaligned out of place";
                // Only the scratch copy is transformed, so the misaligned input must be unchanged
                // too.
                EXPECT_EQ(std::memcmp(pa, x.data(), bytes), 0);
                ASSERT_TRUE(fft.Execute(&pa->re, &pa->re));
                EXPECT_LT(RelativeError(pa, ref, bins), 1e-5) << "unaligned in place";
            }

            fft.DestroyBuffer(in);
            fft.DestroyBuffer(out);
        }
    }
}

TEST(CoreRadioFft, ImpulseTonesAndRoundTrip) {
    constexpr uint32_t n = 1024;
    std::vector<complex_t> impulse(n, complex_t{0.0f, 0.0f});
    impulse[0] = {1.0f, 0.0f};
    // An impulse at index 0 meets the factor e^0 = 1 in every bin, so both directions must give
    // exactly 1 + 0j throughout.
    for (auto dir : {ICoreRadioFft::FftDirectionForward, ICoreRadioFft::FftDirectionInverse}) {
        CoreRadioFft fft;
        ASSERT_TRUE(fft.CreatePlan(n, nullptr, nullptr, dir));
        std::vector<complex_t> out(n);
        ASSERT_TRUE(fft.Execute(&impulse[0].re, &out[0].re));
        for (const complex_t& c : out) {
            ASSERT_FLOAT_EQ(c.re, 1.0f);
            ASSERT_FLOAT_EQ(c.im, 0.0f);
        }
    }

    // A tone at +fs/8 lands on bin N/8, one at -fs/8 on bin 7N/8.
    CoreRadioFft forward;
    ASSERT_TRUE(forward.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
    for (int sign : {1, -1}) {
        std::vector<complex_t> tone(n);
        for (uint32_t i = 0; i < n; ++i) {
            // One turn every 8 samples makes 128 whole periods in 1024 samples, so the energy
            // falls into a single bin: 128 for the positive tone, 896 for the negative one.
            // Swapped directions or a wrong bin order would show up here.
            const double a = sign * 2.0 * kPi * i / 8.0;
            tone[i] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        forward.Execute(&tone[0].re, &tone[0].re);
        const uint32_t expected = sign > 0 ? n / 8 : 7 * n / 8;
        for (uint32_t k = 0; k < n; ++k) {
            const double mag = std::hypot(tone[k].re, tone[k].im);
            if (k == expected) {
                // A unit tone adds up in phase over the block, so its bin reaches N = 1024.
                EXPECT_NEAR(mag, n, 1e-3);
            } else {
                ASSERT_LT(mag, 1e-3) << "bin " << k;
            }
        }
    }

    // Forward then inverse returns N times the block.
    CoreRadioFft inverse;
    // The enum has a fixed underlying type, so 7 is a valid value to pass; the implementation
    // compares with FftDirectionForward and treats anything else as inverse.
    ASSERT_TRUE(inverse.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirection(7)));  // not 2: inverse
    const std::vector<complex_t> x = RandomBlock(n, 3);
    std::vector<complex_t> y(x);
    forward.Execute(&y[0].re, &y[0].re);
    inverse.Execute(&y[0].re, &y[0].re);
    for (uint32_t i = 0; i < n; ++i) {
        // The expected values reach 1024 in magnitude, so this absolute limit is about one part in
        // a million at full scale.
        ASSERT_NEAR(y[i].re, x[i].re * n, 1e-3);
        ASSERT_NEAR(y[i].im, x[i].im * n, 1e-3);
    }
}

TEST(CoreRadioFft, BuffersAreZeroedAlignedAndSized) {
    CoreRadioFft fft;
    for (auto flags : {ICoreRadioFftBuffer::FftBufferOutput, ICoreRadioFftBuffer::FftBufferInput,
                       ICoreRadioFftBuffer::FftBufferInOut}) {
        // Three values take 24 bytes and are padded to 64 when allocated; GetSize must still
        // report 24, the size asked for.
        for (uint64_t count : {1ull, 3ull, 1000ull, 65536ull}) {
            ICoreRadioFftBuffer* b = fft.CreateBuffer(flags, count);
            ASSERT_NE(b, nullptr);
            ASSERT_NE(b->GetData(), nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b->GetData()) % 64, 0u);
            EXPECT_EQ(b->GetSize(), count * 8);
            EXPECT_EQ(b->GetCount(), count);
            for (uint64_t i = 0; i < count; ++i) {
                ASSERT_EQ(b->GetData()[i].re, 0.0f);
                ASSERT_EQ(b->GetData()[i].im, 0.0f);
            }
            fft.DestroyBuffer(b);
        }
    }
    // Nothing to allocate, and counts that cannot be allocated: a buffer without data.
    for (uint64_t count : {0ull, ~0ull, (~0ull) / 8}) {
        // The last count, 2^61 - 1, would still fit in 64 bits as a byte size, but it exceeds
        // CreateBuffer's limit of 2^60 - 1. The buffer object exists in all three cases and has to
        // be destroyed like any other.
        ICoreRadioFftBuffer* b = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, count);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetData(), nullptr);
        EXPECT_EQ(b->GetSize(), 0u);
        fft.DestroyBuffer(b);
    }
}

TEST(CoreRadioFft, ReplanningAndWorkBuffer) {
    CoreRadioFft fft;
    // The work buffer is visible only on the concrete class, hence the cast.
    auto* impl = dynamic_cast<CoreRadioFftPffftImpl*>(fft.GetImplementation());
    ASSERT_NE(impl, nullptr);

    // 64800 is below the threshold of 65535 points and 65536 is just above it, so the second plan
    // is the one that gets a work buffer.
    ASSERT_TRUE(fft.CreatePlan(64800, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
    EXPECT_EQ(impl->GetWorkBuffer(), nullptr);
    ASSERT_TRUE(fft.CreatePlan(65536, nullptr, nullptr, ICoreRadioFft::FftDirectionForward));
    ASSERT_NE(impl->GetWorkBuffer(), nullptr);
    EXPECT_EQ(impl->GetWorkBuffer()->GetSize(), 65536u * 8);

    // A new plan of another size with new buffers replaces the old one (and frees its work buffer).
    ICoreRadioFftBuffer* in = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInput, 32);
    ICoreRadioFftBuffer* out = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferOutput, 32);
    ASSERT_TRUE(fft.CreatePlan(32, in, out, ICoreRadioFft::FftDirectionForward));
    EXPECT_EQ(impl->GetWorkBuffer(), nullptr);
    EXPECT_EQ(fft.GetPlanSize(), 32u);
    EXPECT_EQ(fft.GetDirection(), ICoreRadioFft::FftDirectionForward);
    // The rest of the buffer is zero from its creation, so this is an impulse of height 2 and
    // every bin must be 2.
    in->GetData()[0] = {2.0f, 0.0f};
    ASSERT_TRUE(fft.ExecutePlan());
    for (uint32_t k = 0; k < 32; ++k) {
        ASSERT_FLOAT_EQ(out->GetData()[k].re, 2.0f);
    }

    // The data pointers are read on every call: memory swapped in with SetData is used.
    std::vector<complex_t> other(32 + 2);
    // Picks a start that is a multiple of 16 bytes, one 8-byte value further on if needed; the two
    // extra elements leave room for that.
    complex_t* aligned =
        reinterpret_cast<uintptr_t>(other.data()) % 16 == 0 ? other.data() : other.data() + 1;
    // An impulse of 3j gives 3j in every bin, which cannot be confused with the real 2 of the
    // previous run.
    aligned[0] = {0.0f, 3.0f};
    complex_t* original = in->GetData();
    in->SetData(aligned);
    ASSERT_TRUE(fft.ExecutePlan());
    EXPECT_FLOAT_EQ(out->GetData()[5].im, 3.0f);
    // DestroyBuffer frees whatever pointer the buffer holds, so without this step it would free
    // the vector's memory and leak the buffer's own.
    in->SetData(original);

    fft.DestroyBuffer(in);
    fft.DestroyBuffer(out);
}

TEST(CoreRadioFft, PlansMadeAndRunOnManyThreads) {
    // Planning is serialised inside; running many objects at once must give correct results.
    constexpr int kThreads = 4;
    // A counter per thread needs no lock: each thread writes its own element, and the main thread
    // reads them after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 40; ++round) {
                // Sizes run from 16 to 4096 and repeat after nine rounds. The offset t gives the
                // threads different sizes in the same round: in round 5 they use 512, 1024, 2048
                // and 4096.
                const uint32_t n = 16u << ((t + round) % 9);
                CoreRadioFft fft;
                ICoreRadioFftBuffer* buf = fft.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
                if (!fft.CreatePlan(n, buf, buf, ICoreRadioFft::FftDirectionForward)) {
                    ++failures[t];
                }
                buf->GetData()[1] = {1.0f, 0.0f};
                // The result needs no check of its own: if nothing were transformed, bin 0 would
                // still be 0 where 1 is expected, and the loop below would count it.
                fft.ExecutePlan();
                // An impulse at index 1 gives e^(-j 2 pi k / N).
                for (uint32_t k = 0; k < n; k += 7) {
                    const double a = -2.0 * kPi * k / n;
                    if (std::abs(buf->GetData()[k].re - std::cos(a)) > 1e-5 ||
                        std::abs(buf->GetData()[k].im - std::sin(a)) > 1e-5) {
                        ++failures[t];
                    }
                }
                // The buffer goes before the FFT object, which is destroyed at the end of the
                // round. Its plans are then destroyed under the planner mutex while other threads
                // may be planning, so that path is exercised too.
                fft.DestroyBuffer(buf);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}
