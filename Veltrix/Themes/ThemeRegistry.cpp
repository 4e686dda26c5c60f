/*
 * Hands theme resources to QML in forms a script can read, and keeps the application palette in
 * step with them. value and styleValue look up the current ThemeApplication and pass what they
 * find through ToQml, which unpacks brushes, transforms and value structs into colours, numbers,
 * maps and lists. Application supplies that instance and builds one itself when none is current.
 * Changes travel two ways: the hub's Changed signal is forwarded as revisionChanged, and for the
 * instance built here ResourcesChanged recomputes the palette.
 */
#include "ThemeRegistry.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

#include "ThemeResources.h"

namespace {

QVariantMap Quad(const char* a, double va, const char* b, double vb, const char* c, double vc, const char* d,
                 double vd) {
    return {{QLatin1String(a), va}, {QLatin1String(b), vb}, {QLatin1String(c), vc}, {QLatin1String(d), vd}};
}

// The fallback is used when the key is not found; ApplyPalette nests two calls to try a second key
// before settling on a fixed colour.
QColor Colour(ThemeApplication& application, const char* key, const QColor& fallback) {
    const ThemeLookup found = application.Find(QLatin1String(key));
    return found.Found() ? ThemeHub::ColourOf(found) : fallback;
}

void ApplyPalette(ThemeApplication& application) {
    // The palette belongs to QGuiApplication, so under a plain core application, or with none
    // created yet, nothing is done.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    const QColor text = Colour(application, "Color/Button.Foreground",
                               Colour(application, "TextControlForeground", Qt::white));
    QPalette palette;
    palette.setColor(QPalette::Window, Colour(application, "Color/Window.Background", Qt::black));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Colour(application, "TextControlBackground", Qt::black));
    palette.setColor(QPalette::AlternateBase,
                     Colour(application, "Color/WorkingArea.Panel.Background", Qt::black));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, Colour(application, "Color/Button.Background", Qt::black));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, text);
    palette.setColor(QPalette::Highlight, Colour(application, "SystemAccentColor", Qt::blue));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, Colour(application, "Color/ToolTip.Background", Qt::black));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Mid, Colour(application, "Color/Button.Background.PointerOver", Qt::gray));
    palette.setColor(QPalette::Dark, Colour(application, "Color/Button.Background.Pressed", Qt::black));
    palette.setColor(QPalette::Light, Colour(application, "Color/Button.Background.PointerOver", Qt::gray));
    // The toolkit's pickers show a pressed row in this colour and dim what lies behind them in
    // the shadow's.
    palette.setColor(QPalette::Midlight, Colour(application, "Color/Button.Background.Pressed", Qt::black));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::PlaceholderText, Colour(application, "SystemBaseMediumLowColor", Qt::gray));
    // setColor without a group writes all groups, so the Disabled colours have to come after the
    // general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     Colour(application, "Color/Button.Background.Disabled", Qt::black));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     Colour(application, "SystemBaseMediumLowColor", Qt::gray));
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     Colour(application, "SystemBaseMediumLowColor", Qt::gray));
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     Colour(application, "SystemBaseMediumLowColor", Qt::gray));
    // A resource change that alters none of these colours leaves the application palette alone.
    if (QGuiApplication::palette() != palette) {
        QGuiApplication::setPalette(palette);
    }
}

}  // namespace

// Application() runs before the connection is made, so changes signalled while the resources are
// being filled do not reach this object.
ThemeRegistry::ThemeRegistry(QObject* parent) : QObject(parent) {
    Application();
    connect(&ThemeHub::Instance(), &ThemeHub::Changed, this, &ThemeRegistry::revisionChanged);
}

ThemeApplication& ThemeRegistry::Application() {
    if (ThemeApplication* current = ThemeApplication::Current()) {
        return *current;
    }
    // Lives as long as the process: the brushes it built are shared by every binding. It is
    // current before it is filled, so the bindings that filling wakes end here and not in a
    // second one.
    static ThemeApplication* own = nullptr;
    // Built and filled once. If another instance was current and has since been unset, the code
    // below makes this one current again without a second Populate or a second palette connection.
    if (!own) {
        own = new ThemeApplication;
        ThemeApplication::SetCurrent(own);
        own->Populate();
        FollowWithPalette(*own);
    }
    ThemeApplication::SetCurrent(own);
    return *own;
}

// Applies the palette at once, because the signal reports later changes only. The application is
// both sender and context, so the connection ends with it and the captured reference does not
// outlive it. Calling this twice for one application would connect twice.
void ThemeRegistry::FollowWithPalette(ThemeApplication& application) {
    ApplyPalette(application);
    QObject::connect(&application, &ThemeApplication::ResourcesChanged, &application,
                     [&application] { ApplyPalette(application); });
}

quint64 ThemeRegistry::Revision() const {
    return ThemeHub::Instance().Revision();
}

QVariant ThemeRegistry::ToQml(const QVariant& value) {
    // Types are compared exactly: an object is unpacked only if the variant holds it as QObject*,
    // and a variant typed with a derived pointer would fall through to the end and be returned as
    // it is.
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QObject*>()) {
        QObject* object = value.value<QObject*>();
        if (const auto* brush = qobject_cast<ThemeBrush*>(object)) {
            if (!brush->IsGradient()) {
                return brush->PaintedColour();
            }
            // "position" and "color" are the property names of QML's GradientStop. The stop
            // colours go out as stored, with the brush's opacity beside them and not multiplied
            // in.
            QVariantList stops;
            for (const auto& stop : brush->Stops()) {
                stops << QVariantMap{{QStringLiteral("position"), stop.offset},
                                     {QStringLiteral("color"), stop.colour}};
            }
            return QVariantMap{{QStringLiteral("stops"), stops},
                               {QStringLiteral("opacity"), brush->Opacity()}};
        }
        if (const auto* transform = qobject_cast<ThemeScaleTransform*>(object)) {
            return QVariantMap{{QStringLiteral("scaleX"), transform->scaleX},
                               {QStringLiteral("scaleY"), transform->scaleY}};
        }
        if (const auto* easing = qobject_cast<ThemeEasing*>(object)) {
            return easing->Name();
        }
        if (const auto* family = qobject_cast<ThemeFontFamily*>(object)) {
            return family->Resolved();
        }
        if (auto* recycling = qobject_cast<ThemeControlRecycling*>(object)) {
            // The dictionary owns it: a view that reads it must not take it over (the script
            // engine deletes the parentless objects it is handed).
            QQmlEngine::setObjectOwnership(recycling, QQmlEngine::CppOwnership);
            return QVariant::fromValue<QObject*>(recycling);
        }
        // A null pointer fails all the casts and ends here too, as an invalid variant.
        return {};
    }
    if (type == QMetaType::fromType<ThemeThickness>()) {
        const auto t = value.value<ThemeThickness>();
        return Quad("left", t.left, "top", t.top, "right", t.right, "bottom", t.bottom);
    }
    if (type == QMetaType::fromType<ThemeCornerRadius>()) {
        const auto c = value.value<ThemeCornerRadius>();
        return Quad("topLeft", c.topLeft, "topRight", c.topRight, "bottomRight", c.bottomRight, "bottomLeft",
                    c.bottomLeft);
    }
    if (type == QMetaType::fromType<ThemeTimeSpan>()) {
        return double(value.value<ThemeTimeSpan>().milliseconds);
    }
    if (type == QMetaType::fromType<ThemeGridLength>()) {
        return value.value<ThemeGridLength>().pixels;
    }
    if (type == QMetaType::fromType<QList<ThemeBoxShadow>>()) {
        QVariantList shadows;
        for (const auto& s : value.value<QList<ThemeBoxShadow>>()) {
            shadows << QVariantMap{{QStringLiteral("offsetX"), s.offsetX},
                                   {QStringLiteral("offsetY"), s.offsetY},
                                   {QStringLiteral("blur"), s.blur},
                                   {QStringLiteral("spread"), s.spread},
                                   {QStringLiteral("color"), s.colour}};
        }
        return shadows;
    }
    // Plain colours, numbers and strings need no conversion.
    return value;
}

// A key that is not found gives an invalid variant, which QML sees as undefined.
QVariant ThemeRegistry::value(const QString& key) const {
    const ThemeLookup found = Application().Find(key);
    return found.Found() ? ToQml(found.value) : QVariant();
}

QVariant ThemeRegistry::styleValue(const QString& selector, const QString& property) const {
    // Searched from the last list to the first, so a later list overrides an earlier one. The
    // override is per property: if the last list has the selector but does not set the property,
    // the search goes on, and the value comes from the nearest earlier list that does.
    const auto& lists = Application().StyleLists();
    for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
        if (const ThemeStyle* style = (*it)->FindStyle(selector)) {
            const auto setter = style->Value(property);
            if (setter) {
                return ToQml(*setter);
            }
        }
    }
    return {};
}
