#include "LayoutConverters.h"

#include <QVariantMap>
#include <algorithm>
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

QString N(double v) {
    return QString::number(v, 'g', 10);
}

double NonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

// A rectangle with an elliptic arc of radii (rx, ry) at each corner, clockwise from the top left;
// the radii of the two corners on each side are scaled down together where they would overlap.
struct Corner {
    double rx = 0, ry = 0;
};

QString RoundedRect(double x, double y, double w, double h, Corner tl, Corner tr, Corner br, Corner bl) {
    w = NonNegative(w);
    h = NonNegative(h);
    double scale = 1;
    auto fit = [&](double a, double b, double room) {
        if (a + b > room && a + b > 0) {
            scale = std::min(scale, room / (a + b));
        }
    };
    fit(tl.rx, tr.rx, w);
    fit(bl.rx, br.rx, w);
    fit(tl.ry, bl.ry, h);
    fit(tr.ry, br.ry, h);
    for (Corner* c : {&tl, &tr, &br, &bl}) {
        c->rx *= scale;
        c->ry *= scale;
        if (c->rx <= 0 || c->ry <= 0) {
            c->rx = c->ry = 0;
        }
    }
    QString p;
    auto arc = [&](const Corner& c, double ex, double ey) {
        if (c.rx > 0) {
            p += QStringLiteral("A %1 %2 0 0 1 %3 %4 ").arg(N(c.rx), N(c.ry), N(ex), N(ey));
        }
    };
    p += QStringLiteral("M %1 %2 ").arg(N(x + tl.rx), N(y));
    p += QStringLiteral("L %1 %2 ").arg(N(x + w - tr.rx), N(y));
    arc(tr, x + w, y + tr.ry);
    p += QStringLiteral("L %1 %2 ").arg(N(x + w), N(y + h - br.ry));
    arc(br, x + w - br.rx, y + h);
    p += QStringLiteral("L %1 %2 ").arg(N(x + bl.rx), N(y + h));
    arc(bl, x, y + h - bl.ry);
    p += QStringLiteral("L %1 %2 ").arg(N(x), N(y + tl.ry));
    arc(tl, x + tl.rx, y);
    p += QStringLiteral("Z");
    return p;
}

}  // namespace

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

LayoutConverters::Outline LayoutConverters::BoxOutline(double width, double height,
                                                       const CornerRadius& radius, const Thickness& border) {
    const double l = NonNegative(border.Left), t = NonNegative(border.Top);
    const double r = NonNegative(border.Right), b = NonNegative(border.Bottom);
    const double tl = NonNegative(radius.TopLeft), tr = NonNegative(radius.TopRight);
    const double br = NonNegative(radius.BottomRight), bl = NonNegative(radius.BottomLeft);
    Outline outline;
    outline.outer = RoundedRect(0, 0, width, height, {tl, tl}, {tr, tr}, {br, br}, {bl, bl});
    outline.inner =
        RoundedRect(l, t, width - l - r, height - t - b, {NonNegative(tl - l), NonNegative(tl - t)},
                    {NonNegative(tr - r), NonNegative(tr - t)}, {NonNegative(br - r), NonNegative(br - b)},
                    {NonNegative(bl - l), NonNegative(bl - b)});
    return outline;
}

QVariantMap LayoutConverters::boxOutline(double width, double height, const QVariant& radius,
                                         const QVariant& border) const {
    const Value r = RadiusOf(radius);
    const Value t = ThicknessOf(border);
    const auto* rv = std::get_if<CornerRadius>(&r);
    const auto* tv = std::get_if<Thickness>(&t);
    const Outline outline = BoxOutline(width, height, rv ? *rv : CornerRadius{}, tv ? *tv : Thickness{});
    return {{QStringLiteral("outer"), outline.outer}, {QStringLiteral("inner"), outline.inner}};
}
