/*
 * Loads a small QML scene with two attached texts, one eliding and one not, shows it in a window
 * and checks the tooltip of the attached behaviour. The test narrows, rewrites and widens the
 * eliding text in turn, so every step starts from the state the one before left.
 */
#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <memory>

#include "Veltrix.StoredFrequencies/Behaviors/TextTrimmingTooltipBehavior.h"

void qml_register_types_Veltrix_StoredFrequencies();

namespace text_trimming_tooltip_test {

// Taking the function's address makes the linker keep the module's QML type registration, and
// volatile stops the compiler from dropping the otherwise unread pointer.
[[maybe_unused]] volatile auto kKeep = &qml_register_types_Veltrix_StoredFrequencies;

const QByteArray kScene = R"(
import QtQuick
import Veltrix.StoredFrequencies
Item {
    property alias elided: elided
    property alias plain: plain
    Text {
        id: elided
        width: 300
        elide: Text.ElideRight
        text: "Deutschlandfunk Kultur, evening programme"
        TextTrimmingTooltipBehavior.attach: true
    }
    Text {
        id: plain
        y: 40
        width: 20
        text: "Deutschlandfunk Kultur, evening programme"
        TextTrimmingTooltipBehavior.attach: true
    }
}
)";

QString ToolTipOf(QObject* text) {
    auto* behavior = qmlAttachedPropertiesObject<TextTrimmingTooltipBehavior>(text, false);
    return behavior ? behavior->property("toolTip").toString() : QStringLiteral("<none>");
}

TEST(TextTrimmingTooltip, HoldsTheWholeTextExactlyWhileEllipsisCutsIt) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/trimming-test/Scene.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    QQuickWindow window;
    root->setParentItem(window.contentItem());
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* elided = root->property("elided").value<QQuickItem*>();
    auto* plain = root->property("plain").value<QQuickItem*>();
    const QString whole = QStringLiteral("Deutschlandfunk Kultur, evening programme");
    EXPECT_EQ(ToolTipOf(elided), "");
    elided->setWidth(60);
    // The tooltip may follow the new width only once events have run, so the condition is polled
    // for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolTipOf(elided) == whole; }, 10000))
        << ToolTipOf(elided).toStdString();
    elided->setProperty("text", QStringLiteral("Short"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolTipOf(elided).isEmpty(); }, 10000));
    elided->setProperty("text", whole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolTipOf(elided) == whole; }, 10000));
    elided->setWidth(390);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ToolTipOf(elided).isEmpty(); }, 10000));
    // Without eliding there is never a tooltip, however narrow.
    EXPECT_EQ(ToolTipOf(plain), "");

    // Detached: the tooltip stays as it was.
    elided->setWidth(60);
    // The full tooltip has to be there before detaching, or the last check would have nothing to
    // preserve.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ToolTipOf(elided) == whole; }, 10000));
    qmlAttachedPropertiesObject<TextTrimmingTooltipBehavior>(elided, false)->setProperty("attach", false);
    elided->setWidth(390);
    // An absence of change can't be polled for; the fixed wait gives a behaviour that still
    // listened time to clear the text.
    QTest::qWait(50);
    EXPECT_EQ(ToolTipOf(elided), whole);
}

}  // namespace text_trimming_tooltip_test
