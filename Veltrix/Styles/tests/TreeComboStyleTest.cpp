// Tree views, tool tips and drop-down lists in the program's style: a tree's items inside its
// border and padding and the chevron column of an item without children; the rounded corners of
// a tool tip, probed pixel by pixel under the key-coded palette; and the device list's entries,
// cut on one line however long, and shown as written whatever markup a server's name holds.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QtNetwork/QTcpServer>
#include <cmath>
#include <string>
#include <vector>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/QuickLayoutWait.h"
#include "testing/StyleHarness.h"

void qml_register_types_Veltrix();

namespace tree_combo_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

[[maybe_unused]] volatile auto kKeepViews = &qml_register_types_Veltrix;

constexpr int kWaitMs = 20000;

QRectF SceneBox(const QQuickItem& item) {
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// The window pixel at a point of the item, in item pixels.
QColor PixelOf(const QImage& grab, const QQuickItem& item, QPointF point) {
    const QPointF at = item.mapToScene(point);
    return grab.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

void AllItems(QQuickItem* item, std::vector<QQuickItem*>& items) {
    items.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        AllItems(child, items);
    }
}

// Every visible item of that objectName in the windows the scene shows (pop-ups' lists included).
std::vector<QQuickItem*> Shown(const QString& objectName) {
    std::vector<QQuickItem*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible()) {
            continue;
        }
        std::vector<QQuickItem*> items;
        AllItems(
            quick->contentItem()->parentItem() ? quick->contentItem()->parentItem() : quick->contentItem(),
            items);
        for (QQuickItem* item : items) {
            if (item->objectName() == objectName && item->isVisible()) {
                found.push_back(item);
            }
        }
    }
    return found;
}

QQuickItem* ShownWithText(const QString& objectName, const QString& text) {
    for (QQuickItem* item : Shown(objectName)) {
        if (item->property("text").toString() == text) {
            return item;
        }
    }
    return nullptr;
}

// A picture of the scene for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
void KeepPicture(StyleHarness& h, const QString& name) {
    if (const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS"); !folder.isEmpty()) {
        h.Grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }
}

QColor ThemeColour(const char* key) {
    return ThemeRegistry().value(QString::fromLatin1(key)).value<QColor>();
}

// The colour a brush key paints a box's top edge with: its own, or its gradient's first stop.
QColor TopColour(const char* key) {
    const QVariant value = ThemeRegistry().value(QString::fromLatin1(key));
    const QVariantList stops = value.toMap().value(QStringLiteral("stops")).toList();
    return stops.isEmpty() ? value.value<QColor>()
                           : stops.front().toMap().value(QStringLiteral("color")).value<QColor>();
}

// A colour with its alpha over the sentinel.
QColor OverSentinel(QColor top) {
    const double a = top.alphaF();
    auto mix = [&](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), kStyleSentinel.red()), mix(top.green(), kStyleSentinel.green()),
                  mix(top.blue(), kStyleSentinel.blue()));
}

// ---------------------------------------------------------------------------------------------
// Tree views

// Three items at the top, the first with a child of its own.
void FillTree(QStandardItemModel& model) {
    auto* alpha = new QStandardItem(QStringLiteral("Alpha"));
    alpha->appendRow(new QStandardItem(QStringLiteral("Alpha child")));
    model.appendRow(alpha);
    model.appendRow(new QStandardItem(QStringLiteral("Beta")));
    model.appendRow(new QStandardItem(QStringLiteral("Gamma")));
}

TEST(TreeStyle, ThreeItemsShowInsideTheBorderAndPaddingAndAChildlessItemsChevronColumnIsTen) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    QStandardItemModel model;
    FillTree(model);
    // The toolkit's own TreeView (QtQuick) hides the style's from an unqualified name: a view
    // reaches the styled one through the controls' import.
    StyleHarness h(QStringLiteral(R"(
        property QtObject treeModel: null
        Controls.TreeView { objectName: "Tree"; x: 20; y: 20; width: 240; height: 160; model: treeModel })"),
                   QSize(300, 220), {QStringLiteral("QtQuick.Controls as Controls")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    h.Window().setProperty("treeModel", QVariant::fromValue<QObject*>(&model));
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* tree = h.Find(QStringLiteral("Tree"));
    ASSERT_NE(tree, nullptr);
    auto header = [](const char* text) {
        return ShownWithText(QStringLiteral("PART_HeaderPresenter"), QString::fromLatin1(text));
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return header("Alpha") && header("Beta") && header("Gamma"); }, kWaitMs))
        << "the tree shows " << Shown(QStringLiteral("PART_HeaderPresenter")).size() << " items";

    // Inside the border (1) and the padding (3) on every side; the first item starts right there.
    const QRectF inner = SceneBox(*tree).adjusted(4, 4, -4, -4);
    double top = inner.top();
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        SCOPED_TRACE(name);
        QQuickItem* item = header(name)->parentItem();
        ASSERT_TRUE(item && item->inherits("QQuickTreeViewDelegate"));
        const QRectF box = SceneBox(*item);
        EXPECT_DOUBLE_EQ(box.left(), inner.left());
        EXPECT_DOUBLE_EQ(box.right(), inner.right());
        EXPECT_DOUBLE_EQ(box.top(), top);
        EXPECT_LE(box.bottom(), inner.bottom());
        top = box.bottom();
    }

    // Under the pointer an item's fill shows from the padding's inner edge on; the padding and
    // the box outside it keep the tree's background.
    QQuickItem* gamma = header("Gamma")->parentItem();
    QQuickItem* fill = gamma->findChild<QQuickItem*>(QStringLiteral("TreeViewItemBackground"));
    ASSERT_NE(fill, nullptr);
    h.Hover(*fill);
    const QColor hovered = palette.ColourOf(QStringLiteral("SystemListLowColor"));
    const QColor background = ThemeColour("TextControlBackground");
    ASSERT_FALSE(NearColour(hovered, background));
    const double y = SceneBox(*fill).center().y();
    auto at = [&](double x) { return h.Grab().pixelColor(int(std::floor(x)), int(std::floor(y))); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return NearColour(at(inner.left() + 0.5), hovered); }, kWaitMs))
        << HexOf(at(inner.left() + 0.5)) << " for " << HexOf(hovered);
    EXPECT_TRUE(NearColour(at(inner.right() - 0.5), hovered)) << HexOf(at(inner.right() - 0.5));
    for (const double x :
         {inner.left() - 0.5, inner.left() - 2.5, inner.right() + 0.5, inner.right() + 2.5}) {
        EXPECT_TRUE(NearColour(at(x), background))
            << x << ": " << HexOf(at(x)) << " for " << HexOf(background);
    }

    // The border: the pointer-over brush while the pointer is over the tree; keyboard focus
    // leaves the resting one.
    // The border stands over the window, whose sentinel shows through a translucent brush.
    const QColor rest = OverSentinel(TopColour("TextControlBorderBrush"));
    const QColor over = OverSentinel(TopColour("TextControlBorderBrushPointerOver"));
    ASSERT_FALSE(NearColour(rest, over)) << HexOf(rest);
    auto edge = [&] { return PixelOf(h.Grab(), *tree, {tree->width() / 2, 0.5}); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return NearColour(edge(), over); }, kWaitMs))
        << HexOf(edge()) << " for " << HexOf(over);
    h.PointerAway();
    tree->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return NearColour(edge(), rest); }, kWaitMs))
        << HexOf(edge()) << " for " << HexOf(rest);
    ASSERT_TRUE(h.WaitForFrame());
    EXPECT_TRUE(NearColour(edge(), rest)) << "focused: " << HexOf(edge());

    // The chevron column: the chevron width for an item without children, at its depth too, and
    // a wider one the pointer can hit for an item that opens.
    tree->property("treeView")
        .value<QObject*>()
        ->metaObject()
        ->invokeMethod(tree->property("treeView").value<QObject*>(), "expand", Q_ARG(int, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return header("Alpha child") != nullptr; }, kWaitMs));
    const struct {
        const char* name;
        bool opens;
        int depth;
    } kItems[] = {{"Alpha", true, 0}, {"Alpha child", false, 1}, {"Beta", false, 0}, {"Gamma", false, 0}};
    double openerColumn = 0;
    for (const auto& row : kItems) {
        SCOPED_TRACE(row.name);
        QQuickItem* text = header(row.name);
        ASSERT_NE(text, nullptr);
        QQuickItem* item = text->parentItem();
        QQuickItem* column = item->property("indicator").value<QQuickItem*>();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->objectName().toStdString(), "PART_ExpandCollapseChevronContainer");
        EXPECT_EQ(item->property("depth").toInt(), row.depth);
        EXPECT_EQ(column->isVisible(), row.opens);
        if (row.opens) {
            EXPECT_GT(column->width(), 10);
            openerColumn = column->width();
        } else {
            EXPECT_EQ(column->width(), 10);
        }
        // The text follows the column at once (the item padding's left side is 0), after the
        // indentation of its depth.
        EXPECT_DOUBLE_EQ(SceneBox(*text).left(), SceneBox(*column).right());
        EXPECT_DOUBLE_EQ(SceneBox(*column).left(), inner.left() + row.depth * openerColumn);
    }
    KeepPicture(h, QStringLiteral("tree-view"));
}

// ---------------------------------------------------------------------------------------------
// Tool tips

TEST(ToolTipStyle, CornersAreRoundedWithRadiusFour) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        ToolTip { objectName: "Tip"; x: 40; y: 60; text: "Start/Stop"; visible: true; delay: 0; timeout: -1 })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* box = h.Find(QStringLiteral("StyleToolTipBackground"));
    ASSERT_NE(box, nullptr);
    const QString border = palette.KeyOf(ThemeColour("ToolTipBorderBrush"));
    const QString fill = palette.KeyOf(ThemeColour("ToolTipBackground"));
    ASSERT_FALSE(border.isEmpty());
    ASSERT_FALSE(fill.isEmpty());
    ASSERT_NE(border, fill);
    // Beside the text, inside the padding.
    const QPointF beside(3.5, box->height() / 2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return palette.KeyOf(PixelOf(h.Grab(), *box, beside)) == fill; }, kWaitMs))
        << HexOf(PixelOf(h.Grab(), *box, beside));
    const QImage grab = h.Grab();
    KeepPicture(h, QStringLiteral("tool-tip"));
    // Each corner in its own frame: the pixel at the corner lies wholly outside a quarter circle of
    // radius 4 (any radius above 3.4 leaves it so); the border runs straight from 4 along each
    // edge (any radius above 4 would still bend it there); the pixel two in along the diagonal is
    // fill, inside the border's bend.
    const double w = box->width();
    const double hgt = box->height();
    const struct {
        const char* corner;
        double x0;
        double y0;
        double dx;
        double dy;
    } kCorners[] = {{"top left", 0, 0, 1, 1},
                    {"top right", w - 1, 0, -1, 1},
                    {"bottom right", w - 1, hgt - 1, -1, -1},
                    {"bottom left", 0, hgt - 1, 1, -1}};
    for (const auto& c : kCorners) {
        SCOPED_TRACE(c.corner);
        auto pixel = [&](double along, double down) {
            return PixelOf(grab, *box, {c.x0 + c.dx * along + 0.5, c.y0 + c.dy * down + 0.5});
        };
        EXPECT_TRUE(NearColour(pixel(0, 0), kStyleSentinel)) << HexOf(pixel(0, 0));
        EXPECT_EQ(palette.KeyOf(pixel(4, 0)), border) << HexOf(pixel(4, 0));
        EXPECT_EQ(palette.KeyOf(pixel(0, 4)), border) << HexOf(pixel(0, 4));
        EXPECT_EQ(palette.KeyOf(pixel(2, 2)), fill) << HexOf(pixel(2, 2));
    }
}

// ---------------------------------------------------------------------------------------------
// The device list

// The tool bar's device list over a view model of the stored devices' names.
const QString kDeviceListQml = QStringLiteral(R"(
    property QtObject paneModel: null
    ToolBarLeft { x: 10; y: 10; viewModel: paneModel }
    %1)");

// The members of the pane's view model the device list reads, over a list of devices' names.
class DeviceListModel {
public:
    DeviceListModel() {
        const struct {
            const char* member;
            QVariant value;
        } kMembers[] = {{"SelectedDeviceIndex", 0},
                        {"RefreshDevicesComplete", true},
                        {"Started", false},
                        {"ShowDeviceControls", true},
                        {"SupportsDeviceSelection", true},
                        {"IsMainReceiver", false},
                        {"ShowFileControls", false},
                        {"SupportsMultipleVrxAndStarted", false},
                        {"SupportsRemoteInformation", false}};
        for (const auto& m : kMembers) {
            map.insert(QString::fromLatin1(m.member), m.value);
        }
    }
    QQmlPropertyMap map;
};

QVariantList Devices(const QStringList& names) {
    QVariantList devices;
    for (const QString& name : names) {
        devices << QVariantMap{{QStringLiteral("DisplayName"), name}};
    }
    return devices;
}

// Opens the list as the user does and waits for the entry of that name, laid out.
QQuickItem* OpenAndFind(StyleHarness& h, QQuickItem& list, const QString& name) {
    QTest::mouseClick(&h.Window(), Qt::LeftButton, Qt::NoModifier, h.At(list));
    QQuickItem* entry = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            entry = ShownWithText(QStringLiteral("ComboBoxItemText"), name);
            // The list's polish places and shows its other entries as well.
            return entry != nullptr && entry->window() != nullptr && entry->width() > 0 &&
                   veltrix::testing::IsLaidOut(*entry);
        },
        kWaitMs);
    return shown ? entry : nullptr;
}

void ExpectOneCutLine(QQuickItem& text, QQuickItem& within, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(text.property("lineCount").toInt(), 1);
    EXPECT_TRUE(text.property("truncated").toBool()) << "not cut";
    EXPECT_EQ(text.property("textFormat").toInt(), 0) << "read as markup";
    const QFontMetricsF metrics(text.property("font").value<QFont>());
    EXPECT_LT(text.property("contentHeight").toDouble(), 1.5 * metrics.height());
    const QRectF box = SceneBox(text);
    const QRectF room = SceneBox(within);
    EXPECT_GE(box.left(), room.left());
    EXPECT_LE(box.right(), room.right());
    EXPECT_LE(text.property("contentWidth").toDouble(), box.width() + 0.5);
}

TEST(ComboStyle, TheDeviceListsEntriesTakeTheThemesBoxAndLongNamesAreCutOnOneLine) {
    const struct {
        const char* what;
        QString name;
    } kNames[] = {
        {"a long name", QStringLiteral("Tolvan T2 at the far end of a very long network path, ").repeated(4)},
        {"100,000 characters", QString(100000, u'W')},
    };
    for (const auto& row : kNames) {
        SCOPED_TRACE(row.what);
        DeviceListModel vm;
        vm.map.insert(QStringLiteral("AvailableDevices"), Devices({QStringLiteral("Tolvan"), row.name}));
        vm.map.insert(QStringLiteral("SelectedDeviceIndex"), 1);
        StyleHarness h(kDeviceListQml.arg(QString()), QSize(400, 300), {QStringLiteral("Veltrix")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        h.Window().setProperty("paneModel", QVariant::fromValue<QObject*>(&vm.map));
        QQuickItem* list = h.Find(QStringLiteral("DeviceList"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return list->property("displayText").toString() == row.name; }, kWaitMs));
        // The field: the program's template, its text on one line inside the box.
        QQuickItem* field = list->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->objectName().toStdString(), "ComboBoxText");
        ExpectOneCutLine(*field, *list, "field");

        QQuickItem* text = OpenAndFind(h, *list, row.name);
        ASSERT_NE(text, nullptr) << "the open list shows no entry of the name";
        QQuickItem* item = text->parentItem();
        ASSERT_NE(item, nullptr);
        auto* popup = list->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        ExpectOneCutLine(*text, *item, "entry");
        // The entry's box: inset by the item margin (0,1,0,1) with corners of 5; the text 6 from
        // the left and 15 from the right of the item.
        QQuickItem* box = item->property("background").value<QQuickItem*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("radius").toDouble(), 5);
        const QRectF itemBox = SceneBox(*item);
        EXPECT_DOUBLE_EQ(SceneBox(*box).top(), itemBox.top() + 1);
        EXPECT_DOUBLE_EQ(SceneBox(*box).bottom(), itemBox.bottom() - 1);
        EXPECT_DOUBLE_EQ(SceneBox(*box).left(), itemBox.left());
        EXPECT_DOUBLE_EQ(SceneBox(*text).left(), itemBox.left() + 6);
        EXPECT_DOUBLE_EQ(SceneBox(*text).right(), itemBox.right() - 15);
        // The entry above it, a short name, is not cut.
        QQuickItem* shortText = ShownWithText(QStringLiteral("ComboBoxItemText"), QStringLiteral("Tolvan"));
        ASSERT_NE(shortText, nullptr);
        EXPECT_FALSE(shortText->property("truncated").toBool());
        EXPECT_DOUBLE_EQ(SceneBox(*item).top(), SceneBox(*shortText->parentItem()).bottom());
        KeepPicture(h, QStringLiteral("device-list-") + QString::number(row.name.size()));
        QTest::keyClick(&h.Window(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs));
    }
}

// A stored server's display name that holds markup: shown as written in the device list and its
// open list, and nothing is fetched from the address in it.
TEST(ComboBadInput, MarkupInAStoredServersNameShowsLiterallyAndLoadsNothing) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    // A text read as markup fetches its image from this one: the scene's loads reach a listener,
    // so the silence of the first means something.
    QTcpServer control;
    ASSERT_TRUE(control.listen(QHostAddress::LocalHost, 0));
    const QString bad = QStringLiteral("<img src=http://127.0.0.1:%1/x>").arg(listener.serverPort());
    const QString marked =
        QStringLiteral(R"(Text { text: "<img src='http://127.0.0.1:%1/y'>"; textFormat: Text.RichText })")
            .arg(control.serverPort());
    DeviceListModel vm;
    vm.map.insert(QStringLiteral("AvailableDevices"), Devices({bad, QStringLiteral("Tolvan")}));
    StyleHarness h(kDeviceListQml.arg(marked), QSize(400, 300), {QStringLiteral("Veltrix")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    h.Window().setProperty("paneModel", QVariant::fromValue<QObject*>(&vm.map));
    QQuickItem* list = h.Find(QStringLiteral("DeviceList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("displayText").toString() == bad; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.hasPendingConnections(); }, kWaitMs))
        << "the marked-up control text fetched nothing";

    QQuickItem* field = list->property("contentItem").value<QQuickItem*>();
    QQuickItem* entry = OpenAndFind(h, *list, bad);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(entry, nullptr) << "the open list shows no entry of the name";
    const QFontMetricsF metrics(entry->property("font").value<QFont>());
    for (QQuickItem* text : {field, entry}) {
        EXPECT_EQ(text->property("text").toString(), bad);
        EXPECT_EQ(text->property("textFormat").toInt(), 0) << "read as markup";
        // As written: every character of the markup takes its room.
        EXPECT_GT(text->property("implicitWidth").toDouble(),
                  metrics.horizontalAdvance(QStringLiteral("<img src=")));
    }
    ASSERT_TRUE(h.WaitForFrame());
    h.Grab();
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections()) << "a text fetched from the address in a name";
}

}  // namespace tree_combo_style_test
