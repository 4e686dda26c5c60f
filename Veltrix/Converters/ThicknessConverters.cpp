/*
 * Builds four converters that keep one side of a thickness and set the other three to 0. They
 * differ only in the function handed to Keep, which does the type check for all of them.
 */
#include "Veltrix/Converters/ThicknessConverters.h"

namespace Veltrix::Converters {
namespace {

// The returned converter stores just the function pointer, and a Value of another type gives Unset
// without calling it.
ThicknessConverters::OneInput Keep(Thickness (*pick)(const Thickness&)) {
    return [pick](const Value& value) -> Value {
        if (const auto* thickness = std::get_if<Thickness>(&value)) {
            return pick(*thickness);
        }
        return Unset{};
    };
}

}  // namespace

const ThicknessConverters::OneInput ThicknessConverters::Bottom = Keep([](const Thickness& t) {
    return Thickness{0, 0, 0, t.Bottom};
});
const ThicknessConverters::OneInput ThicknessConverters::Left = Keep([](const Thickness& t) {
    return Thickness{t.Left, 0, 0, 0};
});
const ThicknessConverters::OneInput ThicknessConverters::Right = Keep([](const Thickness& t) {
    return Thickness{0, 0, t.Right, 0};
});
const ThicknessConverters::OneInput ThicknessConverters::Top = Keep([](const Thickness& t) {
    return Thickness{0, t.Top, 0, 0};
});

}  // namespace Veltrix::Converters
