/*
 * Builds converters that cut corner radii down to chosen corners. The one-input converters share
 * Keep, which handles the type check and the Unset answer, so each adds just its choice of
 * corners. The inner converters instead collect a thickness and a radius from a list and shrink
 * the two corners on their side, with no corner going below 0.
 */
#include "Veltrix/Converters/CornerRadiusConverters.h"

#include <cmath>

namespace Veltrix::Converters {
namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
CornerRadiusConverters::OneInput Keep(CornerRadius (*pick)(const CornerRadius&)) {
    return [pick](const Value& value) -> Value {
        if (const auto* radius = std::get_if<CornerRadius>(&value)) {
            return pick(*radius);
        }
        return Unset{};
    };
}

// max(0, x) that keeps a NaN and turns -0 into 0.
double NonNegative(double x) {
    // NaN fails every comparison, so without this test the line below would turn it into 0.
    if (std::isnan(x)) {
        return x;
    }
    return x > 0 ? x : 0.0;
}

struct Inputs {
    Thickness thickness;
    CornerRadius radius;
};

// A kind of input that is absent stays all zeros: without a thickness the radii pass unreduced,
// without a radius the result is 0 or less before clamping.
Inputs LastOfEach(std::span<const Value> values) {
    Inputs inputs;
    for (const auto& value : values) {
        if (const auto* t = std::get_if<Thickness>(&value)) {
            inputs.thickness = *t;
        } else if (const auto* r = std::get_if<CornerRadius>(&value)) {
            inputs.radius = *r;
        }
    }
    return inputs;
}

}  // namespace

const CornerRadiusConverters::OneInput CornerRadiusConverters::Bottom = Keep([](const CornerRadius& r) {
    return CornerRadius{0, 0, r.BottomRight, r.BottomLeft};
});

const CornerRadiusConverters::ManyInputs CornerRadiusConverters::InnerLeft =
    [](std::span<const Value> values) -> Value {
    const auto [t, r] = LastOfEach(values);
    // Each corner loses half the average of its two adjoining borders. With Left 2, Top 2 and
    // TopLeft 8 that is 8 - 4 * 0.25 = 7; with borders of 4 and a radius of 1 it is -1, which
    // becomes 0.
    return CornerRadius{NonNegative(r.TopLeft - (t.Left + t.Top) * 0.25), 0, 0,
                        NonNegative(r.BottomLeft - (t.Left + t.Bottom) * 0.25)};
};

const CornerRadiusConverters::ManyInputs CornerRadiusConverters::InnerRight =
    [](std::span<const Value> values) -> Value {
    const auto [t, r] = LastOfEach(values);
    return CornerRadius{0, NonNegative(r.TopRight - (t.Right + t.Top) * 0.25),
                        NonNegative(r.BottomRight - (t.Right + t.Bottom) * 0.25), 0};
};

const CornerRadiusConverters::OneInput CornerRadiusConverters::Left = Keep([](const CornerRadius& r) {
    return CornerRadius{r.TopLeft, 0, 0, r.BottomLeft};
});

const CornerRadiusConverters::OneInput CornerRadiusConverters::Right = Keep([](const CornerRadius& r) {
    return CornerRadius{0, r.TopRight, r.BottomRight, 0};
});

const CornerRadiusConverters::OneInput CornerRadiusConverters::Top = Keep([](const CornerRadius& r) {
    return CornerRadius{r.TopLeft, r.TopRight, 0, 0};
});

}  // namespace Veltrix::Converters
