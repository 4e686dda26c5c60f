/*
 * Runs the fast signal kernels beside a slower reference and requires agreement, within a
 * tolerance where summation order may differ and bit for bit where a result must not depend on how
 * a block is cut. The references are the kernels' own scalar forms, the standard library's
 * functions in double, or a plain loop written out in the test. Inputs come from seeded noise, and
 * most kernels run over one shared list of lengths, many also over shared offsets, with odd values
 * such as signed zeros, infinities and NaN planted where a kernel branches on them. Output arrays
 * carry spare elements with a known value, so a write outside the range shows up. A helper that
 * ends its data at an unreadable page does the same for reads.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/CoreRadioComplexMultiply.h"
#include "dsp/CoreRadioDotProduct.h"
#include "dsp/CoreRadioFastAtan2.h"
#include "dsp/CoreRadioFastExpLog.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "dsp/CoreRadioLoopSpan.h"
#include "dsp/CoreRadioPhaseDetector.h"
#include "dsp/CoreRadioPhaseRotor.h"
#include "dsp/CoreRadioRealSpectrum.h"
#include "dsp/CoreRadioSecondOrderSection.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_kernel_test {

namespace {

// The engine is seeded here on every call, so a seed names one fixed sequence within a given
// standard library, and two calls with different seeds give unrelated data. Values stay within
// [-1, 1]; the tolerances below are built on that bound, so widening the range means widening them
// too.
std::vector<float> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = dist(rng);
    }
    return v;
}

// Lengths around the vector widths and the filters the engine runs, at offsets that leave the
// samples unaligned.
constexpr uint32_t kLengths[] = {0, 1, 2, 3, 7, 8, 9, 16, 17, 23, 33, 63, 101, 201, 301};
constexpr uint32_t kOffsets[] = {0, 1, 3};

// Floats that end where an unreadable page begins: a kernel that loads a whole register where
// only the last few floats of its input are left stops the test there.
class FloatsBeforeAGuardPage {
public:
    // The size is rounded up to whole pages and one more page is added for the guard. With
    // 4096-byte pages, 1024 floats take 4096 bytes and map 8192; 1025 floats take 4100 bytes,
    // round up to 8192 and map 12288.
    explicit FloatsBeforeAGuardPage(size_t floats)
        : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
          bytes_((floats * sizeof(float) + page_ - 1) / page_ * page_ + page_) {
        // An anonymous mapping is used rather than heap memory because mprotect works on whole
        // pages and needs a page-aligned start.
        void* map = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The last page loses all access. map_ is set only after both calls succeed, so a non-null
        // map_ also means that the guard is in force.
        if (map != MAP_FAILED && mprotect(static_cast<char*>(map) + bytes_ - page_, page_, PROT_NONE) == 0) {
            map_ = map;
        }
    }
    // The length covers the guard page as well as the data pages, as both belong to the one
    // mapping.
    ~FloatsBeforeAGuardPage() {
        if (map_ != nullptr) {
            munmap(map_, bytes_);
        }
    }
    // The object owns its mapping; a copy would unmap the same range a second time.
    FloatsBeforeAGuardPage(const FloatsBeforeAGuardPage&) = delete;
    FloatsBeforeAGuardPage& operator=(const FloatsBeforeAGuardPage&) = delete;

    // Must be checked before Last, which computes its pointer from map_ without a test of its own.
    bool IsMapped() const { return map_ != nullptr; }
    // The last n floats before the guard page, filled from values.
    float* Last(const std::vector<float>& values, size_t n) {
        // p + n is the first byte of the guard page, so p is generally aligned to a float and no
        // more: for n = 3 it lies 12 bytes before the boundary. n may not exceed the count given
        // to the constructor or the size of values. Every call writes over the same tail, so data
        // from an earlier call is lost. For n = 0 the pointer is the guard page itself and may not
        // be read at all.
        float* p = reinterpret_cast<float*>(static_cast<char*>(map_) + bytes_ - page_) - n;
        std::copy_n(values.begin(), n, p);
        return p;
    }

private:
    // Declared ahead of bytes_, whose initialiser uses it; members are initialised in the order of
    // declaration.
    size_t page_;
    // Length of the whole mapping, guard page included.
    size_t bytes_;
    // Start of the mapping, or null when there is no guarded memory to hand out.
    void* map_ = nullptr;
};

}  // namespace

// Covers the single sums, Real and Complex, where one call gives one output. The forms that
// produce a run of outputs have their own test below.
TEST(CoreRadioDotProduct, FastFormsMatchTheScalarSumsForEveryLengthAndAlignment) {
    const std::vector<float> taps = Noise(512, 1);
    std::vector<float> pairedTaps(2 * taps.size());
    for (size_t k = 0; k < taps.size(); ++k) {
        // The complex forms take each real coefficient twice, side by side, to match the real and
        // imaginary floats of a sample: coefficient 3 stands at 6 and 7.
        pairedTaps[2 * k] = pairedTaps[2 * k + 1] = taps[k];
    }
    const std::vector<float> samples = Noise(1024, 2);
    for (uint32_t n : kLengths) {
        for (uint32_t offset : kOffsets) {
            SCOPED_TRACE("n " + std::to_string(n) + " offset " + std::to_string(offset));
            // Every value is within [-1, 1]: the rounding of any summation order stays within a
            // few ulps of n per term.
            const float tolerance =
                4.0f * static_cast<float>(n + 1) * static_cast<float>(n) * 1.2e-7f + 1e-6f;
            // Taps and samples start at different float offsets, so the two are misaligned
            // relative to each other as well: offset 1 starts the taps at float 1 and the samples
            // at float 3.
            const float* t = taps.data() + offset;
            const float* x = samples.data() + 2 * offset + 1;
            EXPECT_NEAR(CoreRadioDotProduct::Real(t, x, n), CoreRadioDotProduct::RealScalar(t, x, n),
                        tolerance);

            // Twice the offset keeps the start on the first float of a coefficient pair; an odd
            // start would give the real and imaginary parts different coefficients.
            const float* pt = pairedTaps.data() + 2 * offset;
            // The samples may start at any float, because noise read as pairs is valid wherever
            // the pairing begins. The cast relies on complex_t being two adjacent floats.
            const auto* c = reinterpret_cast<const complex_t*>(samples.data() + offset);
            const complex_t fast = CoreRadioDotProduct::Complex(pt, c, n);
            const complex_t scalar = CoreRadioDotProduct::ComplexScalar(pt, c, n);
            EXPECT_NEAR(fast.re, scalar.re, tolerance);
            EXPECT_NEAR(fast.im, scalar.im, tolerance);
        }
    }
    // The real and imaginary sums are kept apart: real coefficients on (1, 0) samples leave the
    // imaginary part 0.
    const std::vector<complex_t> ones(301, complex_t{1.0f, 0.0f});
    // The imaginary sum is compared exactly: its products are all a finite tap times 0, and no
    // order of summation can turn zeros into anything else. A real product leaking into the wrong
    // lane would be seen at once.
    for (uint32_t n : kLengths) {
        const complex_t sum = CoreRadioDotProduct::Complex(pairedTaps.data(), ones.data(), n);
        EXPECT_EQ(sum.im, 0.0f) << n;
        EXPECT_NEAR(sum.re, CoreRadioDotProduct::ComplexScalar(pairedTaps.data(), ones.data(), n).re, 1e-4f)
            << n;
    }
    EXPECT_EQ(CoreRadioDotProduct::Real(taps.data(), samples.data(), 0), 0.0f);
    // With a count of 0 the sample pointer may be null, so the kernel must not load anything
    // before it has looked at the count.
    const complex_t none = CoreRadioDotProduct::Complex(pairedTaps.data(), nullptr, 0);
    EXPECT_EQ(none.re, 0.0f);
    EXPECT_EQ(none.im, 0.0f);
}

// Decimation moves on by two samples per output and sliding by one: output 3 starts at sample 6 in
// the first and at sample 3 in the second. Closeness to the scalar sums is checked with a
// tolerance, independence from the block's cut with exact equality.
TEST(CoreRadioDotProduct, BlockDecimationMatchesTheScalarSumsAndSplitsChangeNoBit) {
    const std::vector<float> taps = Noise(512, 3);
    std::vector<float> pairedTaps(2 * taps.size());
    for (size_t k = 0; k < taps.size(); ++k) {
        pairedTaps[2 * k] = pairedTaps[2 * k + 1] = taps[k];
    }
    // The largest need is a complex decimation with 301 taps and 129 outputs: 2 * 128 + 301 = 557
    // complex samples, or 1114 floats, plus the offset.
    const std::vector<float> samples = Noise(4096, 4);
    // Output counts below, at and beyond a group of eight, with groups and a remainder, and
    // (for the block forms, which take 64 output floats at a time) around whole passes of them.
    constexpr uint64_t kOutputs[] = {0, 1, 7, 8, 9, 17, 31, 32, 33, 63, 64, 100, 129};
    for (uint32_t n : kLengths) {
        for (uint64_t outputs : kOutputs) {
            for (uint32_t offset : kOffsets) {
                SCOPED_TRACE("n " + std::to_string(n) + " outputs " + std::to_string(outputs) + " offset " +
                             std::to_string(offset));
                // The allowance grows with the square of the length: for n = 301 it is 4 * 302 *
                // 301 * 1.2e-7 + 1e-6, about 0.044, and for n = 0 only the 1e-6 is left.
                const float tolerance =
                    4.0f * static_cast<float>(n + 1) * static_cast<float>(n) * 1.2e-7f + 1e-6f;
                const float* x = samples.data() + offset;
                // The extra element serves as the sentinel and also keeps the vectors non-empty
                // when there are 0 outputs.
                std::vector<float> fast(outputs + 1, -9.0f), scalar(outputs + 1, -9.0f);
                CoreRadioDotProduct::DecimateReal(taps.data(), x, n, outputs, fast.data());
                CoreRadioDotProduct::DecimateRealScalar(taps.data(), x, n, outputs, scalar.data());
                for (uint64_t o = 0; o < outputs; ++o) {
                    ASSERT_NEAR(fast[o], scalar[o], tolerance) << o;
                }
                EXPECT_EQ(fast[outputs], -9.0f);  // nothing written past the last output

                std::vector<float> slid(outputs + 1, -9.0f);
                CoreRadioDotProduct::SlideReal(taps.data(), x, n, outputs, slid.data());
                for (uint64_t o = 0; o < outputs; ++o) {
                    // The reference for a slide is built from single sums, one per start position,
                    // so it does not depend on any block loop.
                    ASSERT_NEAR(slid[o], CoreRadioDotProduct::RealScalar(taps.data(), x + o, n), tolerance)
                        << o;
                }
                EXPECT_EQ(slid[outputs], -9.0f);

                // The same floats serve as complex samples, so an odd offset again pairs them
                // differently from an even one.
                const auto* c = reinterpret_cast<const complex_t*>(x);
                std::vector<complex_t> cfast(outputs + 1, complex_t{-9.0f, -9.0f}), cscalar(outputs + 1);
                CoreRadioDotProduct::DecimateComplex(pairedTaps.data(), c, n, outputs, cfast.data());
                CoreRadioDotProduct::DecimateComplexScalar(pairedTaps.data(), c, n, outputs, cscalar.data());
                for (uint64_t o = 0; o < outputs; ++o) {
                    ASSERT_NEAR(cfast[o].re, cscalar[o].re, tolerance) << o;
                    ASSERT_NEAR(cfast[o].im, cscalar[o].im, tolerance) << o;
                }
                EXPECT_EQ(cfast[outputs].re, -9.0f);

                std::vector<complex_t> cslid(outputs + 1, complex_t{-9.0f, -9.0f}), cslidScalar(outputs + 1);
                CoreRadioDotProduct::SlideComplex(pairedTaps.data(), c, n, outputs, cslid.data());
                CoreRadioDotProduct::SlideComplexScalar(pairedTaps.data(), c, n, outputs, cslidScalar.data());
                for (uint64_t o = 0; o < outputs; ++o) {
                    ASSERT_NEAR(cslid[o].re, cslidScalar[o].re, tolerance) << o;
                    ASSERT_NEAR(cslid[o].im, cslidScalar[o].im, tolerance) << o;
                }
                EXPECT_EQ(cslid[outputs].re, -9.0f);

                // The block forms: the same sums, nothing written past the last output, and any
                // output bitwise the same whether its block starts at it or before it.
                std::vector<float> block(outputs + 1, -9.0f);
                // Unlike SlideReal and SlideComplex above, the block forms are also held to exact
                // equality when their start moves, which the loop further down does.
                CoreRadioDotProduct::SlideRealBlock(taps.data(), x, n, outputs, block.data());
                std::vector<complex_t> cblock(outputs + 1, complex_t{-9.0f, -9.0f});
                CoreRadioDotProduct::SlideComplexBlock(pairedTaps.data(), c, n, outputs, cblock.data());
                for (uint64_t o = 0; o < outputs; ++o) {
                    ASSERT_NEAR(block[o], CoreRadioDotProduct::RealScalar(taps.data(), x + o, n), tolerance)
                        << o;
                    ASSERT_NEAR(cblock[o].re, cslidScalar[o].re, tolerance) << o;
                    ASSERT_NEAR(cblock[o].im, cslidScalar[o].im, tolerance) << o;
                }
                EXPECT_EQ(block[outputs], -9.0f);
                EXPECT_EQ(cblock[outputs].re, -9.0f);
                EXPECT_EQ(cblock[outputs].im, -9.0f);
                // Steps of 13 from 1 put the new start at changing places within a pass. With 33
                // outputs the starts are 1, 14 and 27, and for 14 the second run gives 19 values,
                // the first of which must equal block[14] to the bit.
                for (uint64_t from = 1; from < outputs; from += 13) {
                    std::vector<float> later(outputs - from);
                    CoreRadioDotProduct::SlideRealBlock(taps.data(), x + from, n, outputs - from,
                                                        later.data());
                    std::vector<complex_t> clater(outputs - from);
                    CoreRadioDotProduct::SlideComplexBlock(pairedTaps.data(), c + from, n, outputs - from,
                                                           clater.data());
                    for (uint64_t o = from; o < outputs; ++o) {
                        // Equality without a tolerance is the point here: a streaming filter that
                        // receives its input in other block sizes must not change its output. An
                        // implementation that summed leftovers in another order than full groups
                        // would pass the checks above and fail this one.
                        ASSERT_EQ(later[o - from], block[o]) << from << " " << o;
                        ASSERT_EQ(clater[o - from].re, cblock[o].re) << from << " " << o;
                        ASSERT_EQ(clater[o - from].im, cblock[o].im) << from << " " << o;
                    }
                }

                // Any output computed alone (as the last of a short block) is bitwise the one
                // computed inside a group.
                for (uint64_t o = 0; o < outputs; o += 5) {
                    // A count of 1 forces the path for leftovers, while the same output inside a
                    // longer run may come from a group. Output 5 is redone from sample 10, as
                    // decimation takes two samples per output.
                    complex_t alone{};
                    CoreRadioDotProduct::DecimateComplex(pairedTaps.data(), c + 2 * o, n, 1, &alone);
                    ASSERT_EQ(alone.re, cfast[o].re) << o;
                    ASSERT_EQ(alone.im, cfast[o].im) << o;
                }
            }
        }
    }
}

// An overread is not reported as a failed expectation but ends the process with a memory fault;
// the trace is no help then, so a crash in this test points to a load beyond the input.
TEST(CoreRadioDotProduct, BlockFormsReadNothingPastTheirTapsOrTheirLastSample) {
    // Each form gets exactly the taps and the samples its outputs need, both ending at an
    // unreadable page, over lengths and output counts that leave every remainder of a register.
    const std::vector<float> values = Noise(2048, 5);
    // Room for the largest requests: 2 * 301 = 602 floats of paired taps here, and 2 * 557 = 1114
    // floats of complex samples in the other one.
    FloatsBeforeAGuardPage tapMemory(1024);
    FloatsBeforeAGuardPage sampleMemory(2048);
    // Fatal on purpose, since Last would otherwise calculate from a null pointer.
    ASSERT_TRUE(tapMemory.IsMapped() && sampleMemory.IsMapped());
    // Starts at 1 and not 0, because outputs - 1 is used as an index and would wrap round in
    // unsigned arithmetic.
    constexpr uint64_t kOutputs[] = {1, 2, 3, 5, 7, 9, 31, 33, 63, 100, 129};
    for (uint32_t n : kLengths) {
        for (uint64_t outputs : kOutputs) {
            SCOPED_TRACE("n " + std::to_string(n) + " outputs " + std::to_string(outputs));
            const float tolerance =
                4.0f * static_cast<float>(n + 1) * static_cast<float>(n) * 1.2e-7f + 1e-6f;
            // For 33 outputs of 7 taps the last sum starts at sample 32 and a slide needs 33 + 7 -
            // 1 = 39 samples. Without taps nothing is needed, and the pointers then stand on the
            // guard page.
            const size_t slid = n == 0 ? 0 : outputs + n - 1;             // samples a slide reads
            // With the same 33 outputs and 7 taps the last sum starts at sample 64, which makes 2
            // * 32 + 7 = 71.
            const size_t decimated = n == 0 ? 0 : 2 * (outputs - 1) + n;  // and a decimation
            std::vector<float> out(2 * outputs);
            // The real forms use out as floats and the complex forms as pairs; two floats per
            // output are enough for either.
            auto* cout = reinterpret_cast<complex_t*>(out.data());

            const float* taps = tapMemory.Last(values, n);
            const float* x = sampleMemory.Last(values, slid);
            CoreRadioDotProduct::SlideRealBlock(taps, x, n, outputs, out.data());
            // Checking the last output suffices, as its samples are those that end at the guard
            // page; the values of the others are covered by the test above.
            ASSERT_NEAR(out[outputs - 1], CoreRadioDotProduct::RealScalar(taps, x + outputs - 1, n),
                        tolerance);
            CoreRadioDotProduct::SlideReal(taps, x, n, outputs, out.data());
            ASSERT_NEAR(out[outputs - 1], CoreRadioDotProduct::RealScalar(taps, x + outputs - 1, n),
                        tolerance);
            // Refills the same memory with a different count, which is why the slides have to be
            // finished by now.
            x = sampleMemory.Last(values, decimated);
            CoreRadioDotProduct::DecimateReal(taps, x, n, outputs, out.data());
            ASSERT_NEAR(out[outputs - 1], CoreRadioDotProduct::RealScalar(taps, x + 2 * (outputs - 1), n),
                        tolerance);

            // Paired taps: the values' noise need not repeat each coefficient for the reads.
            const float* pairedTaps = tapMemory.Last(values, 2 * n);
            // slid counts samples and Last counts floats, hence the factor of two: 39 complex
            // samples are 78 floats.
            const auto* c = reinterpret_cast<const complex_t*>(sampleMemory.Last(values, 2 * slid));
            CoreRadioDotProduct::SlideComplexBlock(pairedTaps, c, n, outputs, cout);
            // The imaginary part is compared because its sum contains the very last float before
            // the guard page.
            ASSERT_NEAR(cout[outputs - 1].im,
                        CoreRadioDotProduct::ComplexScalar(pairedTaps, c + outputs - 1, n).im, tolerance);
            CoreRadioDotProduct::SlideComplex(pairedTaps, c, n, outputs, cout);
            ASSERT_NEAR(cout[outputs - 1].im,
                        CoreRadioDotProduct::ComplexScalar(pairedTaps, c + outputs - 1, n).im, tolerance);
            // Again replaces the sample memory's contents; the paired taps remain as they were set
            // for the slides.
            c = reinterpret_cast<const complex_t*>(sampleMemory.Last(values, 2 * decimated));
            CoreRadioDotProduct::DecimateComplex(pairedTaps, c, n, outputs, cout);
            ASSERT_NEAR(cout[outputs - 1].im,
                        CoreRadioDotProduct::ComplexScalar(pairedTaps, c + 2 * (outputs - 1), n).im,
                        tolerance);
        }
    }
}

// Checks the accumulating product y += x * h and then the overwriting one, y = x * h. The second
// must be exactly the first run on zeros.
TEST(CoreRadioComplexMultiply, FastFormMatchesTheScalarProductsForEveryLengthAndAlignment) {
    const std::vector<float> x = Noise(1024, 3);
    const std::vector<float> h = Noise(1024, 4);
    const std::vector<float> start = Noise(1024, 5);
    for (uint32_t n : kLengths) {
        for (uint32_t offset : kOffsets) {
            SCOPED_TRACE("n " + std::to_string(n) + " offset " + std::to_string(offset));
            // Here the offset counts whole complex values, while the line below counts single
            // floats and always starts on an odd one. The inputs thus never share the same
            // position relative to a register.
            const auto* xc = reinterpret_cast<const complex_t*>(x.data()) + offset;
            const auto* hc = reinterpret_cast<const complex_t*>(h.data() + 2 * offset + 1);
            std::vector<complex_t> fast(n + 8, complex_t{0.5f, -0.5f});
            std::vector<complex_t> scalar = fast;
            for (uint32_t k = 0; k < n; ++k) {
                // Both outputs start from the same noise, so the sum with the existing contents is
                // tested and not only the product.
                fast[offset + k] = scalar[offset + k] = {start[2 * k], start[2 * k + 1]};
            }
            CoreRadioComplexMultiply::MultiplyAccumulate(xc, hc, fast.data() + offset, n);
            CoreRadioComplexMultiply::MultiplyAccumulateScalar(xc, hc, scalar.data() + offset, n);
            // Runs over the whole vectors, so the elements before offset and after offset + n are
            // compared too. They began equal, and a stray write by one form makes them differ.
            for (size_t k = 0; k < fast.size(); ++k) {
                ASSERT_NEAR(fast[k].re, scalar[k].re, 1e-6f) << k;
                ASSERT_NEAR(fast[k].im, scalar[k].im, 1e-6f) << k;
            }
            // The writing forms give the bits of the sums into zeros (whatever the block held,
            // and -0 products as +0), each against its own accumulating form, and nothing
            // beside the n values.
            std::vector<complex_t> zeros(n + 8, complex_t{0.5f, -0.5f});
            std::vector<complex_t> zerosScalar = zeros;
            std::vector<complex_t> written = zeros;
            std::vector<complex_t> writtenScalar = zeros;
            for (uint32_t k = 0; k < n; ++k) {
                zeros[offset + k] = zerosScalar[offset + k] = {0.0f, 0.0f};
                // Leftover noise instead of zeros: if the writing form added to its output, these
                // values would show in the result.
                written[offset + k] = writtenScalar[offset + k] = {start[2 * k], start[2 * k + 1]};
            }
            CoreRadioComplexMultiply::MultiplyAccumulate(xc, hc, zeros.data() + offset, n);
            CoreRadioComplexMultiply::MultiplyAccumulateScalar(xc, hc, zerosScalar.data() + offset, n);
            CoreRadioComplexMultiply::Multiply(xc, hc, written.data() + offset, n);
            CoreRadioComplexMultiply::MultiplyScalar(xc, hc, writtenScalar.data() + offset, n);
            // A product of exact zeros, negative in its real part.
            const complex_t negative[1] = {{-1.0f, 0.0f}};
            // The real part is -1 * 0 - 0 * 1, which is -0. Added to +0 it gives +0, so the
            // accumulating form ends with +0, and the writing form must too, although a plain
            // store of the product would leave -0.
            const complex_t zero[1] = {{0.0f, 1.0f}};
            complex_t fromZero[1] = {{0.0f, 0.0f}};
            complex_t fromGarbage[1] = {{3.0f, 3.0f}};
            CoreRadioComplexMultiply::MultiplyAccumulate(negative, zero, fromZero, 1);
            CoreRadioComplexMultiply::Multiply(negative, zero, fromGarbage, 1);
            // Bytes are compared because == takes -0 and +0 as equal and would miss the
            // difference.
            ASSERT_EQ(std::memcmp(fromZero, fromGarbage, sizeof(complex_t)), 0);
            ASSERT_EQ(std::memcmp(written.data(), zeros.data(), written.size() * sizeof(complex_t)), 0);
            ASSERT_EQ(
                std::memcmp(writtenScalar.data(), zerosScalar.data(), written.size() * sizeof(complex_t)), 0);
        }
    }
}

// UnpackMultiply takes half values of z and of t, but 2 * half values of r, and writes 2 * half
// outputs. That is why r is twice as long as the other two inputs.
TEST(CoreRadioRealSpectrum, FastFormMatchesTheScalarStepsForEveryLengthAndAlignment) {
    const std::vector<float> z = Noise(1024, 13);
    const std::vector<float> t = Noise(1024, 14);
    const std::vector<float> r = Noise(2048, 15);
    for (uint32_t half : kLengths) {
        for (uint32_t offset : kOffsets) {
            SCOPED_TRACE("half " + std::to_string(half) + " offset " + std::to_string(offset));
            const auto* zc = reinterpret_cast<const complex_t*>(z.data()) + offset;
            const auto* tc = reinterpret_cast<const complex_t*>(t.data() + 2 * offset + 1);
            const auto* rc = reinterpret_cast<const complex_t*>(r.data()) + offset;
            // Guard values around the 2 half outputs must stay as they are.
            std::vector<complex_t> fast(2 * half + 8, complex_t{0.5f, -0.5f});
            std::vector<complex_t> scalar = fast;
            CoreRadioRealSpectrum::UnpackMultiply(zc, tc, rc, fast.data() + offset, half);
            CoreRadioRealSpectrum::UnpackMultiplyScalar(zc, tc, rc, scalar.data() + offset, half);
            // Covers the guard values as well as the outputs, since both vectors were equal before
            // the calls.
            for (size_t k = 0; k < fast.size(); ++k) {
                ASSERT_NEAR(fast[k].re, scalar[k].re, 2e-6f) << k;
                ASSERT_NEAR(fast[k].im, scalar[k].im, 2e-6f) << k;
            }
        }
    }
}

// The other test only shows that two forms agree; this one ties them to the mathematics. It forms
// the half-size transform by hand, lets the kernel unpack it and compares with a direct transform
// of the real block.
TEST(CoreRadioRealSpectrum, GivesTheSpectrumOfTheRealBlockFromItsPairs) {
    // Against the N-point DFT in double: r = 1/2 leaves out = X.
    for (uint32_t half : {1u, 2u, 3u, 8u, 13u, 64u}) {
        SCOPED_TRACE("half " + std::to_string(half));
        const uint32_t n = 2 * half;
        const std::vector<float> x = Noise(n, 21 + half);
        std::vector<complex_t> z(half);
        for (uint32_t m = 0; m < half; ++m) {
            double re = 0.0;
            double im = 0.0;
            for (uint32_t l = 0; l < half; ++l) {
                const double a = -2.0 * std::numbers::pi * m * l / half;
                // Even samples act as real parts and odd samples as imaginary parts, so z is the
                // transform of x[2l] + j x[2l + 1] over half points. These two lines are that
                // complex product with cos(a) + j sin(a) written out.
                re += x[2 * l] * std::cos(a) - x[2 * l + 1] * std::sin(a);
                im += x[2 * l] * std::sin(a) + x[2 * l + 1] * std::cos(a);
            }
            z[m] = {static_cast<float>(re), static_cast<float>(im)};
        }
        std::vector<complex_t> t(half);
        // The twiddles come from the class itself, so a change of their convention has to be
        // matched in UnpackMultiply or this test fails.
        CoreRadioRealSpectrum::MakeTwiddles(t.data(), half);
        const std::vector<complex_t> r(n, complex_t{0.5f, 0.0f});
        std::vector<complex_t> out(n);
        CoreRadioRealSpectrum::UnpackMultiply(z.data(), t.data(), r.data(), out.data(), half);
        // All n bins are compared, including the upper half that mirrors the lower one for real
        // input. The smallest case, half = 1, has just two: x[0] + x[1] and x[0] - x[1].
        for (uint32_t k = 0; k < n; ++k) {
            double re = 0.0;
            double im = 0.0;
            for (uint32_t l = 0; l < n; ++l) {
                re += x[l] * std::cos(-2.0 * std::numbers::pi * k * l / n);
                im += x[l] * std::sin(-2.0 * std::numbers::pi * k * l / n);
            }
            ASSERT_NEAR(out[k].re, re, 1e-4) << k;
            ASSERT_NEAR(out[k].im, im, 1e-4) << k;
        }
    }
}

// An empty fixture; it exists so that the same test body runs once for float and once for double.
template <typename T>
class CoreRadioFastAtan2Test : public ::testing::Test {};
using AtanTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(CoreRadioFastAtan2Test, AtanTypes);

TYPED_TEST(CoreRadioFastAtan2Test, StaysWithinItsErrorBoundRoundTheCircle) {
    using T = TypeParam;
    double worst = 0.0;
    // The extremes probe the scaling: in float the square of 1e-30 would vanish, so the angle has
    // to come from a ratio and not from squared components.
    for (double magnitude : {1e-30, 1e-3, 1.0, 7.5, 1e6}) {
        for (int k = -20000; k <= 20000; ++k) {
            const double angle = 3.14159265358979 * k / 20000.0;
            const T y = static_cast<T>(magnitude * std::sin(angle));
            const T x = static_cast<T>(magnitude * std::cos(angle));
            // Takes the already rounded y and x, so the rounding of the inputs to T does not count
            // as an error of the approximation.
            const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x));
            double error = std::fabs(static_cast<double>(CoreRadioFastAtan2(y, x)) - exact);
            // Near the negative real axis one result may be 3.14159 and the other -3.14159. The
            // raw difference of about 6.28318 is then replaced by its distance from a full turn,
            // close to 0.
            error = std::min(error, std::fabs(error - 6.283185307179586));  // +pi and -pi are one angle
            worst = std::max(worst, error);
        }
    }
    EXPECT_LT(worst, 1.2e-5);
    // Odd in y and exact on the axes: a phase detector reads no error where there is none.
    for (T v : {T(1e-6), T(0.25), T(3)}) {
        EXPECT_EQ(CoreRadioFastAtan2(v, T(1)), -CoreRadioFastAtan2(-v, T(1)));
    }
    EXPECT_EQ(CoreRadioFastAtan2(T(0), T(1)), T(0));
    // Signed zeros as the library reads them.
    for (T y : {T(0), -T(0)}) {
        for (T x : {T(0), -T(0)}) {
            // The library's answers depend on the signs: x = +0 gives a zero, whereas x = -0 gives
            // pi for y = +0 and -pi for y = -0.
            EXPECT_EQ(CoreRadioFastAtan2(y, x), static_cast<T>(std::atan2(y, x))) << y << " " << x;
        }
    }
    EXPECT_NEAR(CoreRadioFastAtan2(T(1), T(0)), T(1.5707963267948966), T(2e-6));
    EXPECT_NEAR(CoreRadioFastAtan2(T(-1), T(0)), T(-1.5707963267948966), T(2e-6));
    EXPECT_NEAR(CoreRadioFastAtan2(T(0), T(-1)), T(3.141592653589793), T(2e-6));
    const T nan = std::numeric_limits<T>::quiet_NaN();
    EXPECT_TRUE(std::isnan(CoreRadioFastAtan2(nan, T(1))));
    // NaN has to come through from either argument, and in the next line even when y is 0, where a
    // shortcut for zero could swallow it.
    EXPECT_TRUE(std::isnan(CoreRadioFastAtan2(T(1), nan)));
    EXPECT_TRUE(std::isnan(CoreRadioFastAtan2(T(0), nan)));
}

TEST(CoreRadioFastExpLog, StayWithinTheirErrorBoundsOverTheFloatRange) {
    double worstLog = 0.0;
    // Every few thousandth of a decade from the smallest denormal to the largest float.
    for (double d = -45.0; d <= 38.5; d += 0.00123) {
        const float v = static_cast<float>(std::pow(10.0, d));
        // Zero and infinity have exact expectations of their own further down and would give an
        // infinite reference here.
        if (v == 0.0f || !std::isfinite(v)) {
            continue;
        }
        // Beyond 1e-6 the result itself can only be held to its float rounding.
        const double exact = std::log10(static_cast<double>(v));
        // Up to a magnitude of 1/8 the error counts as it is; beyond that it is divided by 8 times
        // the exact logarithm. For v near 1e-20 the divisor is 160, so an error of up to 1.6e-4
        // passes the limit below.
        worstLog = std::max(worstLog,
                            std::fabs(CoreRadioFastLog10(v) - exact) / std::max(1.0, 8.0 * std::fabs(exact)));
    }
    EXPECT_LT(worstLog, 1.0e-6);
    double worstExp = 0.0;
    // The range keeps the results among the normal floats, from about 1.3e-38 to 1.6e38. Denormal
    // results have fewer significant bits and could not meet a relative bound.
    for (double d = -37.9; d <= 38.2; d += 0.00123) {
        const float g = static_cast<float>(d);
        // Uses g and not d: near 38 the conversion to float can move the exponent by almost 2e-6,
        // which alone changes the power by more than the allowed 1e-6.
        const double exact = std::pow(10.0, static_cast<double>(g));
        worstExp = std::max(worstExp, std::fabs(CoreRadioFastExp10(g) - exact) / exact);
    }
    EXPECT_LT(worstExp, 1.0e-6);
    std::printf("fast log10 worst error %.3g, fast exp10 worst relative error %.3g\n", worstLog, worstExp);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(CoreRadioFastLog10(0.0f), -inf);
    EXPECT_EQ(CoreRadioFastLog10(inf), inf);
    EXPECT_TRUE(std::isnan(CoreRadioFastLog10(nan)));
    EXPECT_TRUE(std::isnan(CoreRadioFastLog10(-1.0f)));
    EXPECT_EQ(CoreRadioFastLog10(1.0f), 0.0f);
    EXPECT_EQ(CoreRadioFastExp10(0.0f), 1.0f);
    // 1e-50 lies below the smallest denormal and becomes 0, while 1e39 two lines down lies above
    // the largest float and becomes infinity.
    EXPECT_EQ(CoreRadioFastExp10(-50.0f), 0.0f);
    EXPECT_EQ(CoreRadioFastExp10(-inf), 0.0f);
    EXPECT_EQ(CoreRadioFastExp10(39.0f), inf);
    EXPECT_TRUE(std::isnan(CoreRadioFastExp10(nan)));

    // The block forms give the single forms' bits, for every length and alignment.
    std::vector<float> values = {0.0f, -0.0f,  1.0f,    -1.0f,   inf,    -inf,
                                 nan,  1e-45f, -3e-39f, 3.4e38f, 1e-20f, 38.0f};
    const std::vector<float> noise = Noise(64, 5);
    for (float v : noise) {
        // Scaling to about +/-40 carries the exponents across the whole finite range of the power
        // and slightly past both ends.
        values.push_back(v * 40.0f);
    }
    for (uint32_t n : kLengths) {
        for (uint32_t offset : kOffsets) {
            // There are 12 + 64 = 76 values, so lengths up to 63 run at all three offsets and
            // those from 101 on are skipped.
            if (offset + n > values.size()) {
                continue;
            }
            SCOPED_TRACE("n " + std::to_string(n) + " offset " + std::to_string(offset));
            std::vector<float> logs(n + 1, 7.0f), powers(n + 1, 7.0f);
            CoreRadioFastLog10Magnitude(values.data() + offset, logs.data(), n);
            CoreRadioFastExp10(values.data() + offset, powers.data(), n);
            for (uint32_t i = 0; i < n; ++i) {
                const float v = values[offset + i];
                // The block logarithm works on magnitudes, so its single counterpart needs the
                // absolute value first; for -1 both give 0 where the plain logarithm gives NaN.
                const float l = CoreRadioFastLog10(std::fabs(v));
                const float p = CoreRadioFastExp10(v);
                // NaN never equals itself, so a pair of NaNs is accepted explicitly.
                ASSERT_TRUE(l == logs[i] || (std::isnan(l) && std::isnan(logs[i]))) << v;
                ASSERT_TRUE(p == powers[i] || (std::isnan(p) && std::isnan(powers[i]))) << v;
            }
            EXPECT_EQ(logs[n], 7.0f);
            EXPECT_EQ(powers[n], 7.0f);
        }
    }
}

// Tests the one-sample path: Start sets the phasor, Cos and Sin read it, Advance turns it by one
// step. The reference adds up the same steps in theta and asks the library for its sine and
// cosine.
TEST(CoreRadioPhaseRotor, FollowsTheSineAndCosineOfAWanderingPhase) {
    // Steps near a nominal one (small wander, as a locked loop makes) and, now and then, far off
    // it; a block as long as the longest the loops see.
    struct Case {
        double nominal;
        double wander;
    };
    for (const Case c : {Case{-0.4775, 1e-3}, Case{-1.4326, 3e-2}, Case{0.0, 0.0}, Case{2.5, 0.7}}) {
        SCOPED_TRACE(std::to_string(c.nominal) + " " + std::to_string(c.wander));
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> dist(-c.wander, c.wander);
        double theta = 0.3;
        CoreRadioPhaseRotor rotor;
        rotor.Start(theta, c.nominal);
        double worst = 0.0;
        for (int k = 0; k < 100000; ++k) {
            // Compared before the step is applied, so the first pass checks the phasor exactly as
            // Start left it.
            worst = std::max(
                {worst, std::fabs(rotor.Cos() - std::cos(theta)), std::fabs(rotor.Sin() - std::sin(theta))});
            const double step = c.nominal + dist(rng);
            theta += step;
            rotor.Advance(step);
        }
        // Rounding gathers over the steps; a loop starts again from its phase at every block.
        EXPECT_LT(worst, 1e-8);
    }
}

// Tests the block path, in which Fill writes the phasors of a run of samples with one held step
// and Turn adds a correction between the runs.
TEST(CoreRadioPhaseRotor, SpansAndTurnsFollowTheSineAndCosineOfTheirPhase) {
    // Spans of every length up to the longest (0 included), a held step near the nominal one
    // (and, in the last case, far off it), and a small turn after each span, as the loops make.
    // A second rotor fills the same spans as floats: its phasors may be off by float roundings,
    // its own phasor no more than the first one's.
    struct Case {
        double nominal;
        double offset;
    };
    for (const Case c : {Case{-0.4775, 4e-4}, Case{-1.4326, -3e-4}, Case{0.0, 0.0}, Case{2.5, 0.3}}) {
        SCOPED_TRACE(std::to_string(c.nominal) + " " + std::to_string(c.offset));
        std::mt19937 rng(11);
        std::uniform_int_distribution<uint32_t> length(0, CoreRadioPhaseRotor::kMaxSpan);
        std::uniform_real_distribution<double> turn(-1e-3, 1e-3);
        double theta = -0.7;
        CoreRadioPhaseRotor rotor;
        CoreRadioPhaseRotor floatRotor;
        rotor.Start(theta, c.nominal);
        floatRotor.Start(theta, c.nominal);
        // Fill writes up to kMaxSpan values, and length can draw that maximum, so the arrays may
        // not be shorter.
        double cosines[CoreRadioPhaseRotor::kMaxSpan];
        double sines[CoreRadioPhaseRotor::kMaxSpan];
        float floatCosines[CoreRadioPhaseRotor::kMaxSpan];
        float floatSines[CoreRadioPhaseRotor::kMaxSpan];
        double worst = 0.0;
        double worstFloat = 0.0;
        for (int span = 0; span < 3000; ++span) {
            const uint32_t n = length(rng);
            const double step = c.nominal + c.offset;
            // The first value written is the current phase, and the rotor is left one step past
            // the last one. For n = 3 the entries are theta, theta + step and theta + 2 step, and
            // the rotor goes on from theta + 3 step; n = 0 writes nothing and does not move it.
            rotor.Fill(step, n, cosines, sines);
            floatRotor.FillFloat(step, n, floatCosines, floatSines);
            for (uint32_t k = 0; k < n; ++k) {
                const double phase = theta + step * k;
                worst = std::max(
                    {worst, std::fabs(cosines[k] - std::cos(phase)), std::fabs(sines[k] - std::sin(phase))});
                worstFloat = std::max({worstFloat, std::fabs(floatCosines[k] - std::cos(phase)),
                                       std::fabs(floatSines[k] - std::sin(phase))});
            }
            const double shift = turn(rng);
            // The reference makes the same two moves, the span's n steps and then the small turn,
            // so it stands at the phase from which the next span starts.
            theta += step * n + shift;
            rotor.Turn(shift);
            floatRotor.Turn(shift);
        }
        // Both rotors are held to the double bound at the end: writing floats may cost precision
        // in the output arrays but not in the phasor that is carried on.
        for (const CoreRadioPhaseRotor* r : {&rotor, &floatRotor}) {
            worst = std::max(
                {worst, std::fabs(r->Cos() - std::cos(theta)), std::fabs(r->Sin() - std::sin(theta))});
        }
        EXPECT_LT(worst, 1e-9);
        EXPECT_LT(worstFloat, 1e-6);
    }
}

// A section carries state from call to call, so every way of running it gets sections of its own
// with the same design. Sharing one would feed it the same samples twice and break the comparison.
TEST(CoreRadioSecondOrderSection, PairAndTripleRunTheirPartsExactlyAsSeparateSections) {
    const std::vector<float> noise = Noise(2 * 301 * 2, 6);
    CoreRadioSecondOrderSection re, im, reference, referenceIm, outRe, outIm, withRe, withIm;
    for (CoreRadioSecondOrderSection* s : {&re, &reference, &outRe, &withRe}) {
        ASSERT_TRUE(s->DesignBandPass(250000.0, 19000.0f, 40.0f));
    }
    // The imaginary side gets a different design from the real side, so an exchange of the two
    // sections would show in the values.
    for (CoreRadioSecondOrderSection* s : {&im, &referenceIm, &outIm, &withIm}) {
        ASSERT_TRUE(s->DesignNotch(250000.0, 19000.0f, 100.0f));
    }
    // The third section of the triple form, over the real parts, and its reference.
    CoreRadioSecondOrderSection third, referenceThird;
    for (CoreRadioSecondOrderSection* s : {&third, &referenceThird}) {
        ASSERT_TRUE(s->DesignNotch(250000.0, 19000.0f, 100.0f));
    }
    // Blocks of every length in turn, so that the state carries across them.
    for (uint32_t n : kLengths) {
        std::vector<complex_t> pair(n + 1);  // never empty: its data pointer is dereferenced
        for (uint32_t k = 0; k < n; ++k) {
            pair[k] = {noise[2 * k], noise[2 * k + 1]};
        }
        // This copy and the next are taken before the call below, which filters pair in place.
        std::vector<complex_t> separate = pair;
        const std::vector<complex_t> input = pair;
        CoreRadioSecondOrderSection::ExecutePair(re, im, pair.data(), n);
        // A stride of 2 walks over the interleaved floats and touches the real parts only; the
        // next line does the same for the imaginary parts.
        reference.Execute(&separate[0].re, n, 2);
        referenceIm.Execute(&separate[0].im, n, 2);
        for (uint32_t k = 0; k < n; ++k) {
            ASSERT_EQ(pair[k].re, separate[k].re) << n << " " << k;
            ASSERT_EQ(pair[k].im, separate[k].im) << n << " " << k;
        }
        // The form from one block into another gives the same bits and leaves its input alone.
        std::vector<complex_t> out(n + 1);
        CoreRadioSecondOrderSection::ExecutePair(outRe, outIm, input.data(), out.data(), n);
        for (uint32_t k = 0; k < n; ++k) {
            ASSERT_EQ(out[k].re, separate[k].re) << n << " " << k;
            ASSERT_EQ(out[k].im, separate[k].im) << n << " " << k;
            ASSERT_EQ(input[k].re, noise[2 * k]) << n << " " << k;
        }
        // With a third section over the real parts in place: the pair's bits, and the third's
        // own as if it ran after the pair.
        std::vector<complex_t> parts = input;
        std::vector<complex_t> thirdReference = input;
        std::vector<complex_t> tripleOut(n + 1);
        // The third section filters the raw real parts, not the pair's output. As it stores its
        // result over them in parts, each real part has to be read by the pair before it is
        // replaced.
        CoreRadioSecondOrderSection::ExecutePairAndReal(withRe, withIm, parts.data(), tripleOut.data(), third,
                                                        n);
        referenceThird.Execute(&thirdReference[0].re, n, 2);
        for (uint32_t k = 0; k < n; ++k) {
            ASSERT_EQ(tripleOut[k].re, separate[k].re) << n << " " << k;
            ASSERT_EQ(tripleOut[k].im, separate[k].im) << n << " " << k;
            ASSERT_EQ(parts[k].re, thirdReference[k].re) << n << " " << k;
            // The third section owns only the real parts, so the imaginary parts of the input
            // block must come out untouched.
            ASSERT_EQ(parts[k].im, input[k].im) << n << " " << k;
        }
    }
    // A section that was never designed passes its part unchanged.
    CoreRadioSecondOrderSection none;
    std::vector<complex_t> block = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    CoreRadioSecondOrderSection::ExecutePair(none, re, block.data(), block.size());
    EXPECT_EQ(block[0].re, 1.0f);
    EXPECT_EQ(block[1].re, 3.0f);
    // Non-finite input clears the state rather than poisoning the next block.
    std::vector<complex_t> bad = {{std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // Only the real part is NaN, so this concerns the state of re. The filter is recursive: a NaN
    // left in its state would return in every later output.
    CoreRadioSecondOrderSection::ExecutePair(re, im, bad.data(), 1);
    std::vector<complex_t> after = {{1.0f, 1.0f}};
    CoreRadioSecondOrderSection::ExecutePair(re, im, after.data(), 1);
    EXPECT_TRUE(std::isfinite(after[0].re));
}

// Detect turns each sample by a phasor and returns the angle of the result, along with the turned
// samples if wanted. Its results must match the scalar form to the bit, so the choice between the
// two can never alter a loop's behaviour.
TEST(CoreRadioPhaseDetector, FastFormGivesTheScalarBitsForEveryLengthAlignmentAndOddSample) {
    // Samples round the circle at every magnitude, with the values the arctangent treats apart:
    // signed zeros, equal magnitudes, infinities and NaN.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> noise = Noise(2 * 400, 7);
    std::vector<complex_t> p(400);
    for (size_t k = 0; k < p.size(); ++k) {
        // Only the real part is scaled, by 1e-4 to 1e4 in turn, so the angles range from close to
        // the imaginary axis to close to the real one.
        p[k] = {noise[2 * k] * std::pow(10.0f, static_cast<float>(k % 9) - 4.0f), noise[2 * k + 1]};
    }
    const complex_t odd[] = {{0.0f, 0.0f},  {-0.0f, 0.0f}, {0.0f, -0.0f}, {-0.0f, -0.0f}, {1.0f, 1.0f},
                             {-1.0f, 1.0f}, {kInf, 1.0f},  {1.0f, -kInf}, {kNan, 0.5f},   {0.5f, kNan},
                             {kInf, kInf},  {-2.0f, 0.0f}, {0.0f, 3.0f}};
    for (size_t k = 0; k < std::size(odd); ++k) {
        // The 13 odd values go to 17, 20 and so on up to 53. A spacing of 3 shares no factor with
        // a power of two, so they fall on changing lanes of a register.
        p[17 + 3 * k] = odd[k];
    }
    std::vector<double> cosines(p.size());
    std::vector<double> sines(p.size());
    for (size_t k = 0; k < p.size(); ++k) {
        const double theta = 0.37 * static_cast<double>(k) - 3.0;
        // At 5, 55, 105 and so on the phasor is exactly (1, 0), which leaves the sample unturned.
        cosines[k] = k % 50 == 5 ? 1.0 : std::cos(theta);
        sines[k] = k % 50 == 5 ? 0.0 : std::sin(theta);
    }
    for (uint32_t n : kLengths) {
        for (uint32_t offset : kOffsets) {
            SCOPED_TRACE("n " + std::to_string(n) + " offset " + std::to_string(offset));
            std::vector<double> fast(n + 1, -7.0);
            std::vector<double> scalar(n + 1, -7.0);
            std::vector<complex_t> fastTurned(n + 1, complex_t{-7.0f, -7.0f});
            std::vector<complex_t> scalarTurned(n + 1, complex_t{-7.0f, -7.0f});
            const complex_t* in = p.data() + offset;
            const double* c = cosines.data() + offset;
            const double* s = sines.data() + offset;
            CoreRadioPhaseDetector::Detect(in, c, s, n, fast.data(), fastTurned.data());
            CoreRadioPhaseDetector::DetectScalar(in, c, s, n, scalar.data(), scalarTurned.data());
            // Goes up to and including n, so the sentinels are compared along with the results.
            for (uint32_t k = 0; k <= n; ++k) {
                // The bits are compared because == would take -0 for +0 and reject two equal NaNs.
                ASSERT_EQ(std::bit_cast<uint64_t>(fast[k]), std::bit_cast<uint64_t>(scalar[k])) << k;
                ASSERT_EQ(std::bit_cast<uint32_t>(fastTurned[k].re),
                          std::bit_cast<uint32_t>(scalarTurned[k].re))
                    << k;
                ASSERT_EQ(std::bit_cast<uint32_t>(fastTurned[k].im),
                          std::bit_cast<uint32_t>(scalarTurned[k].im))
                    << k;
            }
            EXPECT_EQ(fast[n], -7.0);  // nothing written past n
            // Without the turned samples the errors are the same.
            std::vector<double> alone(n);
            // The last argument is optional: null means that the turned samples are not stored.
            CoreRadioPhaseDetector::Detect(in, c, s, n, alone.data(), nullptr);
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_EQ(std::bit_cast<uint64_t>(alone[k]), std::bit_cast<uint64_t>(scalar[k])) << k;
            }
        }
    }
    // The scalar form is the arctangent of the turned sample; a non-finite one gives 0.
    double e[3];
    const complex_t three[] = {{0.0f, 1.0f}, {kNan, 0.0f}, {1.0f, 0.0f}};
    const double c3[] = {0.0, 1.0, 0.0};
    const double s3[] = {1.0, 0.0, 1.0};
    // The first sample j turned by j is -1 with an imaginary part of +0, hence +pi and not -pi.
    // The last one, 1 turned by j, is j and gives pi / 2.
    CoreRadioPhaseDetector::Detect(three, c3, s3, 3, e, nullptr);
    EXPECT_NEAR(e[0], std::numbers::pi, 1e-5);  // j times j
    EXPECT_EQ(e[1], 0.0);
    EXPECT_NEAR(e[2], std::numbers::pi / 2.0, 1e-5);
}

TEST(CoreRadioLoopSpan, FollowsTheSampleBySampleLoopInsideAndAtItsLimits) {
    // The recurrence the span update stands for.
    const auto reference = [](const std::vector<double>& errors, double alpha, double beta, double lower,
                              double upper, double& frequency) {
        // The caller's phase runs through the span at this held frequency, so shift gathers only
        // what the sample-by-sample loop would have added to it.
        const double held = frequency;
        double shift = 0.0;
        for (double e : errors) {
            // The limit applies at every sample, so a frequency pinned to a limit leaves it again
            // as soon as an error has the other sign. The next line uses the updated frequency.
            // For a single error of 0.5 from the nominal, the frequency falls by 1.25e-7 and shift
            // becomes -1.25e-7 - 2.5e-4.
            frequency = std::clamp(frequency - beta * e, lower, upper);
            shift += (frequency - held) - alpha * e;
        }
        return shift;
    };
    // With these gains an error of 1 moves the frequency by 2.5e-7, and 32 of them by 8e-6.
    // Compared with limits 6e-4 away, the two cases that start at the nominal cannot reach them
    // even with errors of 3.
    constexpr double kAlpha = 5e-4;
    constexpr double kBeta = 2.5e-7;
    constexpr double kNominal = -1.4325;
    constexpr double kLower = kNominal - 6e-4;
    constexpr double kUpper = kNominal + 6e-4;
    struct Case {
        const char* name;
        double start;
        double scale;  // of the errors
    };
    // The last case scales errors to 1000, which moves the frequency by up to 2.5e-4 per sample
    // from a start only 2e-6 below the limit, so the limit acts within the span and not just at
    // its edge.
    const Case cases[] = {
        {"inside", kNominal, 1.0},
        {"large errors inside", kNominal, 3.0},
        {"at the lower limit", kLower, 1.0},
        {"at the upper limit", kUpper, 1.0},
        {"just inside the lower limit", kLower + 1e-6, 3.0},
        {"errors that push past a limit", kUpper - 2e-6, 1000.0},
    };
    for (const Case& c : cases) {
        for (uint32_t m : {0u, 1u, 5u, 31u, 32u}) {
            SCOPED_TRACE(std::string(c.name) + " m " + std::to_string(m));
            const std::vector<float> noise = Noise(m, 11 + m);
            std::vector<double> errors(m);
            for (uint32_t k = 0; k < m; ++k) {
                errors[k] = c.scale * noise[k];
            }
            // Both sides update the frequency through a reference, so each starts from its own
            // copy.
            double expectedFrequency = c.start;
            const double expectedShift = reference(errors, kAlpha, kBeta, kLower, kUpper, expectedFrequency);
            double frequency = c.start;
            const double shift =
                CoreRadioLoopSpan::Apply(errors.data(), m, kAlpha, kBeta, kLower, kUpper, frequency);
            // The recurrence rounds every frequency difference at the frequency's own magnitude
            // (1.4 here): it drifts by up to an ulp of that per sample.
            const double ulp = std::fabs(c.start) * std::numeric_limits<double>::epsilon();
            // The allowance is one ulp for an empty span, about 3.2e-16 here, and 33 of them for m
            // = 32; the shift gets twice as much.
            EXPECT_NEAR(frequency, expectedFrequency, (m + 1) * ulp);
            EXPECT_NEAR(shift, expectedShift, 2.0 * (m + 1) * ulp);
            // No tolerance on the limits: landing on one is allowed, rounding past it is not.
            EXPECT_GE(frequency, kLower);
            EXPECT_LE(frequency, kUpper);
        }
    }
}

// The discriminator's output is the angle between a sample and the one before it, times a scale.
// The test cuts 301 samples in two at different places and expects the same bits as from the plain
// loop.
TEST(CoreRadioFmDemodulator, BlocksGiveTheBitsOfTheSampleBySampleDiscriminator) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> noise = Noise(2 * 700, 9);
    std::vector<complex_t> x(700);
    for (size_t k = 0; k < x.size(); ++k) {
        x[k] = {noise[2 * k] * std::pow(10.0f, static_cast<float>(k % 7) - 3.0f), noise[2 * k + 1]};
    }
    const complex_t odd[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f},
                             {kInf, 0.5f}, {0.5f, kNan},  {2.0f, 0.0f},  {0.0f, -2.0f}};
    for (size_t k = 0; k < std::size(odd); ++k) {
        x[40 + 5 * k] = odd[k];
        // A second odd value follows directly on the first, since an output depends on two
        // neighbouring samples and both may be special at once.
        x[41 + 5 * k] = odd[(k + 3) % std::size(odd)];
    }
    for (uint32_t first : kLengths) {
        SCOPED_TRACE("first block " + std::to_string(first));
        CoreRadioFmDemodulator fm(0.5f);
        // Two blocks, so that the sample carried between them is covered too.
        const uint32_t second = 301 - first;
        std::vector<float> out(first + second + 1, -7.0f);
        CoreRadioBuffer<complex_t> in1{x.data(), first};
        CoreRadioBuffer<float> out1{out.data(), first};
        fm.Demodulate(in1, out1);
        CoreRadioBuffer<complex_t> in2{x.data() + first, second};
        CoreRadioBuffer<float> out2{out.data() + first, second};
        fm.Demodulate(in2, out2);
        // The first output has no predecessor; the demodulator is expected to start from a sample
        // of zero.
        complex_t p{0.0f, 0.0f};
        for (uint32_t k = 0; k < first + second; ++k) {
            const complex_t c = x[k];
            // The product of c with the conjugate of p, whose angle is the phase gained in one
            // sample: p = (1, 0) and c = (0, 1) give (0, 1), a quarter turn.
            const float re = c.re * p.re + c.im * p.im;
            const float im = c.im * p.re - c.re * p.im;
            const float expected = CoreRadioFastAtan2(im, re) * fm.GetScale();
            // Agreement to the bit ties the demodulator to this very arithmetic, in float and with
            // this arctangent; a rearranged product would round differently and fail here.
            ASSERT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(expected)) << k;
            // A non-finite sample is forgotten at the end of a block, not within it.
            p = (k + 1 == first && !(std::isfinite(c.re) && std::isfinite(c.im))) ? complex_t{0.0f, 0.0f} : c;
        }
        EXPECT_EQ(out[first + second], -7.0f);
    }
}

}  // namespace core_radio_kernel_test
