#pragma once

#include <QtQuickTest/quicktest.h>
#include <QtQuick/QQuickItem>

namespace veltrix::testing {

// Whether the element stands where the next frame draws it. An element that has just appeared
// (a pop-up's content, a row that a setting shows) sits at its layout's origin until the layout's
// polish at the next frame places it, and a loaded machine makes that frame late: a press aimed
// at the element's geometry before then lands where it will not be drawn.
inline bool IsLaidOut(const QQuickItem& item) {
    for (const QQuickItem* at = &item; at; at = at->parentItem()) {
        if (QQuickTest::qIsPolishScheduled(at)) {
            return false;
        }
    }
    return true;
}

// How long a click waits for its element's layout: a frame, however late, comes well within it.
inline constexpr int kLayoutWaitMs = 10000;

}  // namespace veltrix::testing
