#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The frequency and phase update of a second-order phase-locked loop that holds its step for a
// span of samples and applies the span's phase errors e_k at its end. Per sample the loop does
//   frequency = clamp(frequency - beta e_k, lower, upper);   shift += (frequency - held) - alpha e_k
// with held the frequency the span started with; the span's phase then moves by held m + shift.
//
// While the frequency cannot reach a limit within the span (it moves by at most beta times the
// sum of |e_k|) the clamps do nothing, and the recurrence has a closed form in two weighted sums
// of the errors: frequency = held - beta E and shift = -beta W - alpha E, with E = sum e_k and
// W = sum (m - k) e_k. The sums have no chain from sample to sample, where the recurrence has one
// of a subtraction, two comparisons and an addition per sample. They round differently from the
// recurrence, by a few units in the last place of a double. Near a limit the recurrence runs as
// it is.
class CoreRadioLoopSpan {
public:
    // Applies the m errors to frequency; returns the shift.
    static double Apply(const double* errors, uint32_t m, double alpha, double beta, double lower,
                        double upper, double& frequency) {
        const double held = frequency;
        // Four partial sums each, so that the additions do not wait for one another. They are
        // held as one vector of four lanes, which the compiler keeps in a register (as four
        // arrays it adds them one at a time); each lane gets the operations it got as an array.
        using Lanes = double __attribute__((vector_size(32)));
        using LaneBits = int64_t __attribute__((vector_size(32)));
        const LaneBits noSign = ~LaneBits{INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN};
        Lanes sums{};
        Lanes weightedSums{};
        Lanes magnitudes{};
        const double n = static_cast<double>(m);
        Lanes weights{n, n - 1.0, n - 2.0, n - 3.0};
        uint32_t k = 0;
        for (; k + 4 <= m; k += 4) {
            Lanes e;
            std::memcpy(&e, errors + k, sizeof(e));
            sums += e;
            weightedSums += weights * e;
            magnitudes += reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(e) & noSign);
            weights -= 4.0;
        }
        double sum[4] = {sums[0], sums[1], sums[2], sums[3]};
        double weighted[4] = {weightedSums[0], weightedSums[1], weightedSums[2], weightedSums[3]};
        double magnitude[4] = {magnitudes[0], magnitudes[1], magnitudes[2], magnitudes[3]};
        for (; k < m; ++k) {
            const double e = errors[k];
            sum[0] += e;
            weighted[0] += static_cast<double>(m - k) * e;
            magnitude[0] += std::fabs(e);
        }
        const double total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        const double moments = (weighted[0] + weighted[1]) + (weighted[2] + weighted[3]);
        const double reach = beta * ((magnitude[0] + magnitude[1]) + (magnitude[2] + magnitude[3]));
        // The margin covers the rounding of the sums; the comparisons fail for NaN.
        const double margin = 1e-12 * (std::fabs(held) + reach);
        if (held - reach - margin > lower && held + reach + margin < upper) {
            frequency = held - beta * total;
            return -beta * moments - alpha * total;
        }
        double f = held;
        double shift = 0.0;
        for (uint32_t j = 0; j < m; ++j) {
            const double e = errors[j];
            f = std::clamp(f - beta * e, lower, upper);
            shift += (f - held) - alpha * e;
        }
        frequency = f;
        return shift;
    }
};
