// The program's control style: that it is the one the toolkit uses, that each template loads,
// and the looks that read wrongly under the toolkit's plain style, probed in offscreen grabs of
// single controls over a sentinel colour.
#include <gtest/gtest.h>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQuickControls2/QQuickStyle>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Styles/PickerLook.h"
#include "Veltrix/Styles/VeltrixStyle.h"
#include "testing/QmlTextWindow.h"

// The theme's types are registered by an object nothing else here refers to.
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();

namespace style_test {

[[maybe_unused]] volatile auto kKeepThemes = &qml_register_types_Veltrix_Themes;
[[maybe_unused]] volatile auto kKeepControls = &qml_register_types_Veltrix_Controls;

// What shows where a control draws nothing of its own.
const QColor kSentinel(0, 255, 0);

// A window of the test's QML; Key reads a colour the document's root holds.
class StyledWindow : public veltrix::testing::QmlTextWindow {
public:
    explicit StyledWindow(const QByteArray& qml) : QmlTextWindow(qml, "style_test.qml") {}
    QColor Key(const char* property) { return Root().property(property).value<QColor>(); }
};

bool Near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A colour with its alpha, painted over an opaque one at a further opacity.
QColor Over(QColor top, QColor under, double opacity = 1.0) {
    const double a = top.alphaF() * opacity;
    auto mix = [&](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

std::string Hex(QColor c) {
    return c.name(QColor::HexArgb).toStdString();
}

template <typename Condition>
bool Eventually(Condition condition) {
    return QTest::qWaitFor(condition, 20000);
}

// One of every control the style gives a template, as the views write them.
const QByteArray kEveryControlQml = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 600; height: 400
    color: "#FF00FF00"
    Column {
        Button { objectName: "Button"; text: "Press" }
        Button { objectName: "Toggle"; text: "Toggle"; checkable: true }
        ToolButton { objectName: "ToolButton"; text: "Tool" }
        RoundButton { objectName: "RoundButton"; text: "R" }
        CheckBox { objectName: "CheckBox"; text: "Check" }
        Switch { objectName: "Switch" }
        Slider { objectName: "Slider" }
        TabBar { objectName: "TabBar"; TabButton { text: "One" } TabButton { text: "Two" } }
        Label { objectName: "Label"; text: "Label" }
        ToolSeparator { objectName: "ToolSeparator" }
    }
    Menu { objectName: "Menu"; MenuItem { text: "Entry" } MenuSeparator {} }
    Popup { objectName: "Popup" }
}
)";

TEST(ProgramStyle, IsTheToolkitsStyleAndEveryTemplateLoads) {
    EXPECT_EQ(QQuickStyle::name().toStdString(), veltrix::styles::kStyleName);
    StyledWindow w(kEveryControlQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    QQuickItem* background = w.Item("Button").property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->objectName().toStdString(), "StyleButtonBackground");
    // Our templates, not Basic's, draw the controls the program's faults were seen in.
    const struct {
        const char* control;
        const char* part;
        const char* name;
    } kParts[] = {
        {"Toggle", "background", "StyleButtonBackground"},
        {"ToolButton", "background", "StyleButtonBackground"},
        {"Switch", "indicator", "SwitchTrack"},
        {"Slider", "handle", "SliderThumb"},
        {"CheckBox", "indicator", "CheckBoxBox"},
        {"Menu", "background", "StyleMenuBackground"},
        {"Popup", "background", "StylePopupBackground"},
    };
    for (const auto& part : kParts) {
        QObject* control = w.Find(QString::fromLatin1(part.control));
        if (!control) {
            control = w.Window().findChild<QObject*>(QString::fromLatin1(part.control));
        }
        ASSERT_NE(control, nullptr) << part.control;
        QQuickItem* item = control->property(part.part).value<QQuickItem*>();
        ASSERT_NE(item, nullptr) << part.control;
        EXPECT_EQ(item->objectName().toStdString(), part.name) << part.control;
    }
}

// Switches and sliders as the side bar uses them, with the colours their keys give.
const QByteArray kTogglesQml = R"(
import QtQuick
import QtQuick.Controls
import Veltrix.Themes
Window {
    width: 400; height: 200
    color: "#FF00FF00"
    readonly property color accent: Theme.ref("SystemAccentColor")
    readonly property color outline: Theme.ref("SystemBaseMediumColor")
    readonly property color knobOn: Theme.ref("SystemBaseHighColor")
    readonly property color track: Theme.ref("SystemBaseMediumLowColor")
    Switch { objectName: "On"; x: 0; y: 0; checked: true }
    Switch { objectName: "Off"; x: 60; y: 0; checked: false }
    Switch { objectName: "OnDisabled"; x: 120; y: 0; checked: true; enabled: false }
    Switch { objectName: "OffDisabled"; x: 180; y: 0; checked: false; enabled: false }
    Slider { objectName: "Slider"; x: 0; y: 60; width: 300; from: 0; to: 100; value: 50 }
    Slider { objectName: "SliderDisabled"; x: 0; y: 110; width: 300; from: 0; to: 100; value: 50; enabled: false }
}
)";

TEST(ProgramStyle, SwitchesShowTheAccentTrackWhenOnAndHalfOpacityWhenDisabled) {
    StyledWindow w(kTogglesQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    QTest::mouseMove(&w.Window(), QPoint(390, 190));
    const QColor accent = w.Key("accent");
    const QColor outline = w.Key("outline");
    const QColor knobOn = w.Key("knobOn");
    ASSERT_TRUE(accent.isValid() && outline.isValid() && knobOn.isValid());
    // The track's left end (the knob sits right when on), its middle, and the knob's centre.
    auto track = [&](const char* name, double xShare) {
        QQuickItem* indicator = w.Item(name).property("indicator").value<QQuickItem*>();
        return w.At(*indicator, xShare, 0.5);
    };
    auto knob = [&](const char* name) {
        QQuickItem* indicator = w.Item(name).property("indicator").value<QQuickItem*>();
        return w.At(*indicator->findChild<QQuickItem*>(QStringLiteral("SwitchKnob")), 0.5, 0.5);
    };
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(track("On", 0.15)), accent); }))
        << Hex(w.Grab().pixelColor(track("On", 0.15)));
    const QImage grab = w.Grab();
    const struct {
        const char* place;
        QPoint at;
        QColor expected;
    } kProbes[] = {
        {"on: the track is the accent", track("On", 0.15), accent},
        {"on: the knob is light", knob("On"), Over(knobOn, kSentinel)},
        {"off: the track is empty", track("Off", 0.5), kSentinel},
        {"off: the knob is the outline's colour", knob("Off"), Over(outline, kSentinel)},
        {"off: the outline", track("Off", 0.5) - QPoint(0, 10), Over(outline, kSentinel)},
        {"on, disabled: the track at half opacity", track("OnDisabled", 0.15), Over(accent, kSentinel, 0.5)},
        {"off, disabled: the knob at half opacity", knob("OffDisabled"), Over(outline, kSentinel, 0.5)},
    };
    for (const auto& probe : kProbes) {
        EXPECT_TRUE(Near(grab.pixelColor(probe.at), probe.expected))
            << probe.place << ": " << Hex(grab.pixelColor(probe.at)) << " for " << Hex(probe.expected);
    }
    // The on and off tracks differ, and a disabled switch differs from the enabled one.
    EXPECT_FALSE(Near(grab.pixelColor(track("On", 0.15)), grab.pixelColor(track("Off", 0.15)), 40));
    EXPECT_FALSE(Near(grab.pixelColor(track("On", 0.15)), grab.pixelColor(track("OnDisabled", 0.15)), 20));
    EXPECT_EQ(w.Item("OnDisabled").opacity(), 0.5);
}

TEST(ProgramStyle, SlidersFillUpToTheValueInTheAccentAndTheRestFaintly) {
    StyledWindow w(kTogglesQml);
    ASSERT_TRUE(w.Ready());
    QTest::mouseMove(&w.Window(), QPoint(390, 190));
    const QColor accent = w.Key("accent");
    const QColor track = w.Key("track");
    QQuickItem& slider = w.Item("Slider");
    // The thumb sits in the middle; a quarter and three quarters of the way are clear of it.
    auto along = [&](QQuickItem& item, double share) {
        QQuickItem* groove = item.property("background").value<QQuickItem*>();
        return w.At(*groove, share, 0.5);
    };
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(along(slider, 0.25)), accent); }))
        << Hex(w.Grab().pixelColor(along(slider, 0.25)));
    const QImage grab = w.Grab();
    EXPECT_TRUE(Near(grab.pixelColor(along(slider, 0.75)), Over(track, kSentinel)))
        << Hex(grab.pixelColor(along(slider, 0.75)));
    // Disabled, the filled part gives up the accent.
    QQuickItem& disabled = w.Item("SliderDisabled");
    EXPECT_FALSE(Near(grab.pixelColor(along(disabled, 0.25)), accent, 20))
        << Hex(grab.pixelColor(along(disabled, 0.25)));
}

// A menu and a pop-up opened over the sentinel: their panels cover it completely.
const QByteArray kPopupsQml = R"(
import QtQuick
import QtQuick.Controls
import Veltrix.Themes
Window {
    width: 400; height: 300
    color: "#FF00FF00"
    readonly property color menu: Theme.ref("Brush/Menu.Background")
    Menu {
        id: menu
        objectName: "Menu"
        x: 10; y: 10
        MenuItem { objectName: "First"; text: "First entry" }
        MenuItem { objectName: "Second"; text: "Second entry" }
    }
    Popup {
        id: popup
        objectName: "Popup"
        x: 250; y: 10; width: 120; height: 100
        Label { text: "Inside" }
    }
    Component.onCompleted: { menu.open(); popup.open() }
}
)";

TEST(ProgramStyle, MenusAndPopupsAreOpaqueInTheMenuColour) {
    StyledWindow w(kPopupsQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    QTest::mouseMove(&w.Window(), QPoint(395, 295));
    const QColor menu = w.Key("menu");
    ASSERT_TRUE(menu.isValid());
    ASSERT_EQ(menu.alpha(), 255);
    ASSERT_TRUE(Eventually([&] {
        QQuickItem* second =
            w.Window().contentItem()->window()->findChild<QQuickItem*>(QStringLiteral("Second"));
        return second && second->isVisible() && second->width() > 0;
    }));
    QQuickItem* first = w.Window().findChild<QQuickItem*>(QStringLiteral("First"));
    QQuickItem* second = w.Window().findChild<QQuickItem*>(QStringLiteral("Second"));
    QQuickItem* popup =
        w.Window().findChild<QObject*>(QStringLiteral("Popup"))->property("background").value<QQuickItem*>();
    ASSERT_TRUE(first && second && popup);
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(w.At(*second, 0.95, 0.5)), menu); }))
        << Hex(w.Grab().pixelColor(w.At(*second, 0.95, 0.5)));
    // Entries, the gap between them and the pop-up's panel all show the menu colour.
    const QImage grab = w.Grab();
    for (const QPoint at : {w.At(*first, 0.95, 0.5), w.At(*first, 0.02, 0.1), w.At(*second, 0.95, 0.95),
                            w.At(*popup, 0.5, 0.8), w.At(*popup, 0.9, 0.2)}) {
        EXPECT_TRUE(Near(grab.pixelColor(at), menu))
            << at.x() << "," << at.y() << ": " << Hex(grab.pixelColor(at));
    }
}

// The toolkit's pickers, dressed from code (the panes' file pickers) and from a view (the folder
// picker of the preferences), over a light window: their panel, their path bar and the folder
// names in it read light on dark, as the rest of the program does.
const QByteArray kPickersQml = R"(
import QtQuick
import QtQuick.Dialogs
import Veltrix.Styles as Styles
Window {
    width: 800; height: 600
    color: "#FFFFFFFF"
    FileDialog { objectName: "FilePicker"; title: "Select IQ File"; currentFolder: "file:///usr/share" }
    FolderDialog { id: folder; objectName: "FolderPicker"; title: "Select Recording Folder"; currentFolder: "file:///usr/share" }
    Styles.PickerLook { picker: folder }
}
)";

void AllItems(QQuickItem* item, std::vector<QQuickItem*>& items) {
    items.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        AllItems(child, items);
    }
}

TEST(ProgramStyle, FileAndFolderPickersReadLightOnDark) {
    for (const char* name : {"FilePicker", "FolderPicker"}) {
        SCOPED_TRACE(name);
        StyledWindow w(kPickersQml);
        ASSERT_TRUE(w.Ready());
        EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
        QObject* picker = w.Window().findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(picker, nullptr);
        if (std::string(name) == "FilePicker") {
            veltrix::styles::DressWhenShown(picker);
        }
        QMetaObject::invokeMethod(picker, "open");
        QQuickItem* root = w.Window().contentItem();
        while (root->parentItem()) {
            root = root->parentItem();
        }
        // The path bar once it shows its folders' buttons.
        QQuickItem* bar = nullptr;
        std::vector<QQuickItem*> names;
        ASSERT_TRUE(Eventually([&] {
            std::vector<QQuickItem*> items;
            AllItems(root, items);
            bar = nullptr;
            names.clear();
            for (QQuickItem* item : items) {
                if (item->inherits("QQuickFolderBreadcrumbBar") && item->isVisible()) {
                    bar = item;
                }
            }
            if (bar) {
                std::vector<QQuickItem*> inBar;
                AllItems(bar, inBar);
                for (QQuickItem* item : inBar) {
                    if (item->objectName() == QLatin1String("ButtonText") && item->isVisible() &&
                        item->width() > 4) {
                        names.push_back(item);
                    }
                }
            }
            return bar && !names.empty() && bar->width() > 0;
        }));
        QQuickItem* fill = bar->property("background").value<QQuickItem*>();
        ASSERT_NE(fill, nullptr);
        const QImage grab = w.Grab();
        // The bar's fill, beside its last folder's button.
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QPoint beside(int(barBox.right()) - 4, int(barBox.center().y()));
        const int fillGrey = qGray(grab.pixel(beside));
        EXPECT_LT(fillGrey, 100) << Hex(grab.pixelColor(beside));
        // Every folder name shows strokes far lighter than the fill.
        for (QQuickItem* text : names) {
            const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            int brightest = 0;
            for (int y = int(box.top()); y < int(box.bottom()); ++y) {
                for (int x = int(box.left()); x < int(box.right()); ++x) {
                    brightest = std::max(brightest, qGray(grab.pixel(x, y)));
                }
            }
            EXPECT_GT(brightest - fillGrey, 100) << text->property("text").toString().toStdString();
        }
        // The picker's own panel, just inside its top left corner, below the header.
        QQuickItem* panel = bar;
        while (panel->parentItem() && !panel->parentItem()->inherits("QQuickOverlay")) {
            panel = panel->parentItem();
        }
        const QPoint inside = w.At(*panel, 0.5, 0.6);
        EXPECT_LT(qGray(grab.pixel(inside)), 100) << Hex(grab.pixelColor(inside));
    }
}

// The file picker's rows give a recording beyond 4 GiB its true size (the toolkit's own rows
// listed 4.49 GB as 188.63 MiB, the size modulo 4 GiB), and a row still picks its file.
TEST(ProgramStyle, TheFilePickerListsARecordingBeyondFourGibibytesAtItsSizeAndPicksIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString big = folder.filePath(QStringLiteral("Veltrix_IQ_20250301_100000_100000000HZ.wav"));
    const QString small = folder.filePath(QStringLiteral("small.wav"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: no disk is taken for it.
        ASSERT_TRUE(file.resize(4'492'761'006LL));
        QFile other(small);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        ASSERT_TRUE(other.resize(2048));
    }
    const QByteArray qml = QByteArray(R"(
import QtQuick
import QtQuick.Dialogs
Window {
    width: 800; height: 600
    FileDialog { objectName: "FilePicker"; title: "Select IQ File"; currentFolder: ")") +
                           QUrl::fromLocalFile(folder.path()).toString().toUtf8() + R"(" }
}
)";
    StyledWindow w(qml);
    ASSERT_TRUE(w.Ready());
    QObject* picker = w.Window().findChild<QObject*>(QStringLiteral("FilePicker"));
    ASSERT_NE(picker, nullptr);
    veltrix::styles::DressWhenShown(picker);
    QMetaObject::invokeMethod(picker, "open");
    QQuickItem* root = w.Window().contentItem();
    while (root->parentItem()) {
        root = root->parentItem();
    }
    std::map<QString, QQuickItem*> sizes;
    ASSERT_TRUE(Eventually([&] {
        std::vector<QQuickItem*> items;
        AllItems(root, items);
        sizes.clear();
        for (QQuickItem* item : items) {
            if (item->objectName() == QLatin1String("fileRowSize") && item->isVisible()) {
                sizes[item->property("text").toString()] = item;
            }
        }
        return sizes.size() == 2;
    }));
    EXPECT_EQ(sizes.count(QStringLiteral("4.18 GiB")), 1u);
    EXPECT_EQ(sizes.count(QStringLiteral("2.00 KiB")), 1u);
    for (const auto& [text, item] : sizes) {
        std::cout << "[ figures  ] listed size: " << text.toStdString() << "\n";
    }
    // A click on the big one's row, then Open: the picker answers with that file.
    QQuickItem* row = sizes[QStringLiteral("4.18 GiB")];
    while (row && !row->inherits("QQuickFileDialogDelegate")) {
        row = row->parentItem();
    }
    ASSERT_NE(row, nullptr);
    QSignalSpy accepted(picker, SIGNAL(accepted()));
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(Eventually([&] { return picker->property("selectedFile").toUrl().toLocalFile() == big; }))
        << picker->property("selectedFile").toUrl().toString().toStdString();
    QTest::mouseDClick(&w.Window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(Eventually([&] { return accepted.count() == 1; }));
}

// The views' tool-bar buttons take their fills from the style's rows.
const QByteArray kToolBarQml = R"(
import QtQuick
import Veltrix.Themes
import Veltrix.Controls
Window {
    id: window
    width: 300; height: 100
    color: "#FF00FF00"
    readonly property color checkedOver: Theme.ref("ToggleButtonBackgroundCheckedPointerOver")
    readonly property color over: Theme.ref("Brush/ToolBar.Button.Background.PointerOver")
    property int behindClicks: 0
    MouseArea { anchors.fill: parent; onClicked: window.behindClicks++ }
    // Hover as on a desktop, whatever the offscreen platform's hint.
    Row {
        x: 10; y: 10
        ToolBarToggleButton { objectName: "Toggle"; iconKey: "fa-light fa-gears"; hoverEnabled: true }
        ToolBarButton { objectName: "Plain"; iconKey: "fa-light fa-gears"; hoverEnabled: true }
        ToolBarButton { objectName: "Disabled"; iconKey: "fa-light fa-gears"; enabled: false; hoverEnabled: true }
    }
}
)";

TEST(ProgramStyle, ToolBarButtonsFillAsTheStyleResolvesTheirState) {
    StyledWindow w(kToolBarQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    QQuickItem& toggle = w.Item("Toggle");
    toggle.setProperty("checked", true);
    const QColor checkedOver = w.Key("checkedOver");
    const QColor over = w.Key("over");
    ASSERT_TRUE(checkedOver.isValid() && over.isValid());
    ASSERT_FALSE(Near(checkedOver, over, 10));
    // Beside the icon, clear of the rounded corners.
    const auto edge = [&](QQuickItem& item) { return w.At(item, 0.12, 0.5); };
    const struct {
        const char* button;
        QColor expected;
    } kHovered[] = {
        {"Toggle", checkedOver},
        {"Plain", over},
        // Disabled: no fill, whatever the pointer does.
        {"Disabled", kSentinel},
    };
    for (const auto& probe : kHovered) {
        QQuickItem& button = w.Item(probe.button);
        QTest::mouseMove(&w.Window(), w.At(button, 0.5, 0.5));
        EXPECT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(edge(button)), probe.expected); }))
            << probe.button << ": " << Hex(w.Grab().pixelColor(edge(button))) << " for "
            << Hex(probe.expected);
    }
    // A click on the disabled button reaches what lies behind it.
    QTest::mouseClick(&w.Window(), Qt::LeftButton, Qt::NoModifier, w.At(w.Item("Disabled"), 0.5, 0.5));
    EXPECT_TRUE(Eventually([&] { return w.Window().property("behindClicks").toInt() == 1; }));
}

// A title bar's caption buttons alone in a window of their own (the window manager draws the
// program's frames, so no view shows them yet).
const QByteArray kCaptionQml = R"(
import QtQuick
import Veltrix.Themes
import Veltrix.Controls
Window {
    width: 300; height: 100
    color: "#FF00FF00"
    readonly property color over: Theme.ref("Brush/CaptionButtons.Button.Background.PointerOver")
    CaptionButtons { objectName: "Caption"; anchors.right: parent.right; height: 32 }
}
)";

TEST(ProgramStyle, TheCloseCaptionButtonTurnsRedUnderThePointerAndClosesItsWindow) {
    StyledWindow w(kCaptionQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    QQuickItem& close = w.Item("PART_CloseButton");
    QQuickItem& minimise = w.Item("PART_MinimizeButton");
    EXPECT_EQ(close.width(), 45);
    EXPECT_EQ(close.height(), 32);
    EXPECT_EQ(close.x() - (w.Item("PART_RestoreButton").x() + 45), 2);
    EXPECT_FALSE(w.Item("PART_FullScreenButton").isVisible());
    // Beside the glyph, which sits in the middle.
    const auto beside = [&](QQuickItem& button) { return w.At(button, 0.15, 0.5); };
    QTest::mouseMove(&w.Window(), QPoint(5, 95));
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(beside(close)), kSentinel); }))
        << "at rest: " << Hex(w.Grab().pixelColor(beside(close)));
    // The glyph is drawn in the caption's foreground.
    QQuickItem* glyph = close.findChild<QQuickItem*>(QStringLiteral("CaptionGlyph"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->width(), 11);
    EXPECT_FALSE(Near(w.Grab().pixelColor(w.At(*glyph, 0.5, 0.5)), kSentinel, 40));

    // A picture of the glyphs for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
    if (const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS"); !folder.isEmpty()) {
        w.Grab().save(folder + QStringLiteral("/caption-buttons.png"));
    }
    QTest::mouseMove(&w.Window(), w.At(minimise, 0.5, 0.5));
    const QColor over = Over(w.Key("over"), kSentinel);
    EXPECT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(beside(minimise)), over); }))
        << "minimise under the pointer: " << Hex(w.Grab().pixelColor(beside(minimise))) << " for "
        << Hex(over);
    const struct {
        const char* state;
        std::function<void()> act;
        QColor expected;
    } kClose[] = {
        {"under the pointer", [&] { QTest::mouseMove(&w.Window(), w.At(close, 0.5, 0.5)); },
         QColor(0xE8, 0x11, 0x23)},
        {"pressed",
         [&] { QTest::mousePress(&w.Window(), Qt::LeftButton, Qt::NoModifier, w.At(close, 0.5, 0.5)); },
         QColor(0xF1, 0x70, 0x7A)},
    };
    for (const auto& step : kClose) {
        step.act();
        EXPECT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(beside(close)), step.expected); }))
            << step.state << ": " << Hex(w.Grab().pixelColor(beside(close))) << " for " << Hex(step.expected);
    }
    // The pointer left, the minimise button is clear again.
    EXPECT_TRUE(Near(w.Grab().pixelColor(beside(minimise)), kSentinel))
        << Hex(w.Grab().pixelColor(beside(minimise)));
    QTest::mouseRelease(&w.Window(), Qt::LeftButton, Qt::NoModifier, w.At(close, 0.5, 0.5));
    EXPECT_TRUE(Eventually([&] { return !w.Window().isVisible(); }));
}

TEST(ProgramStyle, CaptionButtonsMinimiseAndMaximiseTheirWindowAndAFixedOneCannotMaximise) {
    {
        StyledWindow w(kCaptionQml);
        ASSERT_TRUE(w.Ready());
        QTest::mouseClick(&w.Window(), Qt::LeftButton, Qt::NoModifier,
                          w.At(w.Item("PART_RestoreButton"), 0.5, 0.5));
        EXPECT_TRUE(Eventually([&] { return w.Window().windowStates() == Qt::WindowMaximized; }))
            << int(w.Window().windowStates());
        QTest::mouseClick(&w.Window(), Qt::LeftButton, Qt::NoModifier,
                          w.At(w.Item("PART_RestoreButton"), 0.5, 0.5));
        EXPECT_TRUE(Eventually([&] { return w.Window().windowStates() == Qt::WindowNoState; }))
            << int(w.Window().windowStates());
        QTest::mouseClick(&w.Window(), Qt::LeftButton, Qt::NoModifier,
                          w.At(w.Item("PART_MinimizeButton"), 0.5, 0.5));
        EXPECT_TRUE(Eventually([&] { return w.Window().windowStates() == Qt::WindowMinimized; }))
            << int(w.Window().windowStates());
        EXPECT_TRUE(w.Window().isVisible());
    }
    QByteArray fixed = kCaptionQml;
    fixed.replace("width: 300; height: 100",
                  "width: 300; height: 100; minimumWidth: 300; maximumWidth: 300; minimumHeight: 100; "
                  "maximumHeight: 100");
    StyledWindow w(fixed);
    ASSERT_TRUE(w.Ready());
    EXPECT_FALSE(w.Item("PART_RestoreButton").isEnabled());
    EXPECT_TRUE(w.Item("PART_MinimizeButton").isEnabled());
}

// A window of the program's own, with nothing set: the background the style's rows choose for a
// window granted no transparency, over its whole area.
const QByteArray kApplicationWindowQml = R"(
import QtQuick
import QtQuick.Controls
import Veltrix.Themes
ApplicationWindow {
    width: 200; height: 100
    readonly property color expected: Theme.ref("Brush/Window.Background")
    Rectangle { objectName: "Content"; anchors.fill: parent; anchors.margins: 20; color: "#FF00FF00" }
}
)";

TEST(ProgramStyle, AnApplicationWindowPaintsTheWindowBackground) {
    StyledWindow w(kApplicationWindowQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    const QColor background = w.Key("expected");
    ASSERT_TRUE(background.isValid());
    EXPECT_EQ(Hex(w.Window().color()), Hex(background));
    // The background shows around the content.
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(100, 50), kSentinel); }));
    const QImage grab = w.Grab();
    EXPECT_TRUE(Near(grab.pixelColor(5, 5), background)) << Hex(grab.pixelColor(5, 5));
    EXPECT_TRUE(Near(grab.pixelColor(195, 95), background)) << Hex(grab.pixelColor(195, 95));
}

// A status bar and in-place actions as a view would write them.
const QByteArray kStatusBarQml = R"(
import QtQuick
import Veltrix.Themes
import Veltrix.Controls
Window {
    width: 400; height: 120
    color: "#FF00FF00"
    readonly property color bar: Theme.ref("Brush/StatusBar.Background")
    readonly property color barPressed: Theme.ref("Brush/StatusBar.Button.Background.Pressed")
    readonly property color barChecked: Theme.ref("Brush/StatusBar.ToggleButton.Background.Checked")
    readonly property color barTextDisabled: Theme.ref("Brush/StatusBar.Foreground.Disabled")
    readonly property color checkedText: Theme.ref("ToggleButtonForegroundChecked")
    readonly property color actionOver: Theme.ref("Brush/InPlaceAction.Background.PointerOver")
    readonly property color actionChecked: Theme.ref("Brush/InPlaceAction.Background.Checked")
    StatusBar {
        objectName: "Bar"
        y: 80; width: parent.width; height: 24
        StatusBarButton { objectName: "Checked"; styleType: "ToggleButton"; checked: true; text: "MMMMMM"; height: parent.height; hoverEnabled: true }
        StatusBarButton { objectName: "CheckedAway"; styleType: "ToggleButton"; checked: true; text: "MMMMMM"; height: parent.height; hoverEnabled: true }
        StatusBarButton { objectName: "Disabled"; text: "MMMMMM"; enabled: false; height: parent.height }
    }
    Row {
        x: 10; y: 10
        InPlaceActionButton { objectName: "Action"; glyph: "x"; size: "_Large"; hoverEnabled: true }
        InPlaceActionToggleButton { objectName: "ActionChecked"; glyph: "x"; size: "_Large"; checked: true }
        InPlaceActionButton { objectName: "ActionDisabled"; glyph: "x"; size: "_Large"; enabled: false }
    }
}
)";

TEST(ProgramStyle, StatusBarButtonsAndInPlaceActionsFillAsTheStyleResolvesTheirState) {
    StyledWindow w(kStatusBarQml);
    ASSERT_TRUE(w.Ready());
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    const QColor bar = w.Key("bar");
    ASSERT_TRUE(bar.isValid() && bar.alpha() == 255);
    // Clear of the texts and glyphs: a button's top left corner.
    const auto corner = [&](const char* name) { return w.At(w.Item(name), 0.05, 0.1); };
    QTest::mouseMove(&w.Window(), w.At(w.Item("Checked"), 0.5, 0.5));
    const struct {
        const char* button;
        QColor expected;
    } kProbes[] = {
        // Checked under the pointer: the pressed fill; checked away from it: its own.
        {"Checked", Over(w.Key("barPressed"), bar)},
        {"CheckedAway", Over(w.Key("barChecked"), bar)},
        // Disabled: no fill at all.
        {"Disabled", bar},
        {"ActionChecked", Over(w.Key("actionChecked"), kSentinel)},
        {"ActionDisabled", kSentinel},
    };
    for (const auto& probe : kProbes) {
        EXPECT_TRUE(Eventually([&] {
            return Near(w.Grab().pixelColor(corner(probe.button)), probe.expected);
        })) << probe.button
            << ": " << Hex(w.Grab().pixelColor(corner(probe.button))) << " for " << Hex(probe.expected);
    }
    QTest::mouseMove(&w.Window(), w.At(w.Item("Action"), 0.5, 0.5));
    EXPECT_TRUE(Eventually([&] {
        return Near(w.Grab().pixelColor(corner("Action")), Over(w.Key("actionOver"), kSentinel));
    })) << Hex(w.Grab().pixelColor(corner("Action")));
    // Texts: a checked toggle at rest in the standard checked text colour, a disabled button in
    // the bar's dimmed one. The large action's size.
    const auto textOf = [&](const char* name) {
        return w.Item(name)
            .findChild<QQuickItem*>(QStringLiteral("StatusBarButtonText"))
            ->property("color")
            .value<QColor>();
    };
    ASSERT_TRUE(w.Key("checkedText").isValid());
    EXPECT_EQ(Hex(textOf("CheckedAway")), Hex(w.Key("checkedText")));
    EXPECT_EQ(Hex(textOf("Disabled")), Hex(w.Key("barTextDisabled")));
    EXPECT_EQ(w.Item("Action").width(), 16 + 2 * 5);
}

}  // namespace style_test
