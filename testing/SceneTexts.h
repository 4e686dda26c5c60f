#pragma once

// The texts a person sees in a Qt Quick window, from the items' own geometry: each visible text
// item's painted box, cut by its clipping ancestors and the window. Tests use it to find texts
// that cover each other.

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <sstream>
#include <string>
#include <vector>

namespace veltrix::testing {

namespace scene_texts {

inline void CollectItems(QQuickItem* item, std::vector<QQuickItem*>& out) {
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        CollectItems(child, out);
    }
}

inline std::vector<QQuickItem*> AllItems(QQuickWindow* window) {
    std::vector<QQuickItem*> items;
    CollectItems(window->contentItem(), items);
    return items;
}

// What of the item can be seen: the rectangle (in its own coordinates) cut by every clipping
// ancestor and the window.
inline QRectF ShownRect(QQuickItem* item, const QRectF& rect, QQuickWindow* window) {
    QRectF shown = item->mapRectToScene(rect) & QRectF(0, 0, window->width(), window->height());
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) {
            shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
    }
    return shown;
}

inline bool Opaque(QQuickItem* item) {
    for (QQuickItem* up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0.01) {
            return false;
        }
    }
    return true;
}

// The painted text of a text item: its content box placed by its alignment and padding.
inline QRectF TextRect(QQuickItem* text) {
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    const double left = text->property("leftPadding").toDouble();
    const double right = text->property("rightPadding").toDouble();
    const double top = text->property("topPadding").toDouble();
    const double bottom = text->property("bottomPadding").toDouble();
    const int h = text->property("horizontalAlignment").toInt();
    const int v = text->property("verticalAlignment").toInt();
    double x = left;
    if (h & Qt::AlignRight) {
        x = text->width() - right - width;
    } else if (h & Qt::AlignHCenter) {
        x = left + (text->width() - left - right - width) / 2;
    }
    double y = top;
    if (v & Qt::AlignBottom) {
        y = text->height() - bottom - height;
    } else if (v & Qt::AlignVCenter) {
        y = top + (text->height() - top - bottom - height) / 2;
    }
    return QRectF(x, y, width, height);
}

struct ShownText {
    QQuickItem* item;
    QRectF rect;
    QString text;
};

inline std::vector<ShownText> ShownTexts(QQuickWindow* window) {
    std::vector<ShownText> texts;
    for (QQuickItem* item : AllItems(window)) {
        // The drawn read-outs (frequency digits, S-meter) count as text too: their figures are.
        const bool drawn = item->inherits("Digits") || item->inherits("SMeterBar");
        if (!(drawn || item->inherits("QQuickText")) || !item->isVisible() || !Opaque(item)) {
            continue;
        }
        const QString text = drawn ? QString::fromLatin1(item->metaObject()->className())
                                   : item->property("text").toString().trimmed();
        if (text.isEmpty()) {
            continue;
        }
        const QRectF shown =
            ShownRect(item, drawn ? QRectF(0, 0, item->width(), item->height()) : TextRect(item), window);
        if (shown.width() > 0.5 && shown.height() > 0.5) {
            texts.push_back({item, shown, text});
        }
    }
    return texts;
}

inline std::string Describe(const ShownText& t) {
    std::ostringstream out;
    out << '"' << t.text.left(30).toStdString() << "\" (" << t.item->objectName().toStdString() << ") at "
        << t.rect.x() << ',' << t.rect.y() << ' ' << t.rect.width() << 'x' << t.rect.height();
    return out.str();
}

// Pairs of texts that cover each other by more than a pixel either way.
inline std::vector<std::string> Overlaps(QQuickWindow* window) {
    const auto texts = ShownTexts(window);
    std::vector<std::string> found;
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const QRectF common = texts[i].rect & texts[j].rect;
            if (common.width() > 1 && common.height() > 1) {
                found.push_back(Describe(texts[i]) + " and " + Describe(texts[j]));
            }
        }
    }
    return found;
}

}  // namespace scene_texts

// Pairs of texts on screen that cover each other by more than a pixel either way, described.
inline std::vector<std::string> TextOverlaps(QQuickWindow* window) {
    return scene_texts::Overlaps(window);
}

}  // namespace veltrix::testing
