/*
 * Lets QML templates call the C++ corner-radius and thickness converters. A call picks the
 * converter for the named side, reads the QML map into a typed Value, runs the converter and turns
 * the result back into a map. Failure needs no separate path: a map that cannot be read becomes an
 * empty Value, the converter answers that with Unset, and ToQml turns Unset into an invalid
 * QVariant.
 */
#include "LayoutConverters.h"

#include <QVariantMap>
#include <cmath>

#include "Veltrix/Converters/CornerRadiusConverters.h"
#include "Veltrix/Converters/ThicknessConverters.h"

using Veltrix::Converters::CornerRadius;
using Veltrix::Converters::CornerRadiusConverters;
using Veltrix::Converters::Thickness;
using Veltrix::Converters::ThicknessConverters;
using Veltrix::Converters::Value;

namespace {

// A number of the map, or nothing when it is missing or no finite number.
bool Number(const QVariantMap& map, const char* name, double& out) {
    // A missing key gives an invalid QVariant, whose conversion leaves ok false. Numeric strings
    // such as "4" do pass, since QVariant converts them.
    const QVariant v = map.value(QLatin1String(name));
    bool ok = false;
    out = v.toDouble(&ok);
    return ok && std::isfinite(out);
}

Value RadiusOf(const QVariant& value) {
    const QVariantMap map = value.toMap();
    CornerRadius r;
    if (Number(map, "topLeft", r.TopLeft) && Number(map, "topRight", r.TopRight) &&
        Number(map, "bottomRight", r.BottomRight) && Number(map, "bottomLeft", r.BottomLeft)) {
        return r;
    }
    // The empty Value holds std::monostate, its first alternative, which the converters answer
    // with Unset.
    return {};
}

Value ThicknessOf(const QVariant& value) {
    const QVariantMap map = value.toMap();
    Thickness t;
    if (Number(map, "left", t.Left) && Number(map, "top", t.Top) && Number(map, "right", t.Right) &&
        Number(map, "bottom", t.Bottom)) {
        return t;
    }
    return {};
}

// The keys must stay the same as those RadiusOf and ThicknessOf read, so that a result can be
// passed in again.
QVariant ToQml(const Value& value) {
    if (const auto* r = std::get_if<CornerRadius>(&value)) {
        return QVariantMap{{QStringLiteral("topLeft"), r->TopLeft},
                           {QStringLiteral("topRight"), r->TopRight},
                           {QStringLiteral("bottomRight"), r->BottomRight},
                           {QStringLiteral("bottomLeft"), r->BottomLeft}};
    }
    if (const auto* t = std::get_if<Thickness>(&value)) {
        return QVariantMap{{QStringLiteral("left"), t->Left},
                           {QStringLiteral("top"), t->Top},
                           {QStringLiteral("right"), t->Right},
                           {QStringLiteral("bottom"), t->Bottom}};
    }
    return {};
}

// The four converters share one type, so swapped arguments would still compile; callers must keep
// the order bottom, left, right, top. The result points at the argument itself, which therefore
// has to outlive the call, as the static converters do.
template <typename Converter>
const Converter* BySide(const QString& keep, const Converter& bottom, const Converter& left,
                        const Converter& right, const Converter& top) {
    if (keep == QLatin1String("Bottom")) {
        return &bottom;
    }
    if (keep == QLatin1String("Left")) {
        return &left;
    }
    if (keep == QLatin1String("Right")) {
        return &right;
    }
    if (keep == QLatin1String("Top")) {
        return &top;
    }
    return nullptr;
}

}  // namespace

// With keep "Bottom" and radii topLeft 4, topRight 6, bottomRight 8, bottomLeft 2, the result is
// 0, 0, 8, 2.
QVariant LayoutConverters::cornerRadius(const QString& keep, const QVariant& radius) const {
    const auto* convert = BySide(keep, CornerRadiusConverters::Bottom, CornerRadiusConverters::Left,
                                 CornerRadiusConverters::Right, CornerRadiusConverters::Top);
    return convert ? ToQml((*convert)(RadiusOf(radius))) : QVariant();
}

QVariant LayoutConverters::thickness(const QString& keep, const QVariant& thickness) const {
    const auto* convert = BySide(keep, ThicknessConverters::Bottom, ThicknessConverters::Left,
                                 ThicknessConverters::Right, ThicknessConverters::Top);
    return convert ? ToQml((*convert)(ThicknessOf(thickness))) : QVariant();
}
