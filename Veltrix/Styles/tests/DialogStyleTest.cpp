// The dialogs' classes, the key-coded palette and the gallery: which key a probed pixel comes
// from, the dialogs' geometry by their items, every control under the dark and the light palette,
// and names, titles and messages holding markup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtNetwork/QTcpServer>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/StyleHarness.h"

// Builds small QML scenes in a StyleHarness, waits until they are painted, then reads single
// pixels and item properties back. Tests that ask which theme key painted a pixel create a
// KeyCodedPalette over the application's theme first and turn the probed colour back into its key
// with KeyOf; the others compare sizes, literal colours or saved pictures. The theme is shared by
// the whole process, so a test that changes it has to put it back before the next one runs.
// Painting lags behind the test code, which is why the first probe of a scene usually sits in a
// wait, and the probes after it often share one grab.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Shared();

namespace dialog_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

// Storing the address in a volatile variable keeps the reference to the registration function
// through optimisation, so the linker has to keep the module that defines it. Without it a
// statically linked QML module can be dropped and its types are unknown to the scenes.
[[maybe_unused]] volatile auto kKeepViews = &qml_register_types_Veltrix;
[[maybe_unused]] volatile auto kKeepShared = &qml_register_types_Veltrix_Shared;

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so the full 20
// seconds are spent only when a check fails.
constexpr int kWaitMs = 20000;

// A colour painted over an opaque one at an opacity.
QColor Over(QColor top, QColor under, double opacity) {
    // Each channel is mixed on its own and rounded to the nearest integer: 201 over 100 at 0.5 is
    // 150.5 and becomes 151. The result is opaque, and any alpha in the two inputs is ignored.
    auto mix = [&](int t, int u) { return int(std::lround(t * opacity + u * (1 - opacity))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

// The window pixel of an item's point, in item pixels.
QColor PixelOf(const QImage& grab, const QQuickItem& item, QPointF point) {
    // The scene position indexes the image directly, so this holds while one scene unit is one
    // image pixel. Points at half units name a pixel's centre: 0.5 in an item at x 10 maps to 10.5
    // and reads column 10. Points may lie outside the item, with negative coordinates, to read
    // what is painted beside it.
    const QPointF at = item.mapToScene(point);
    return grab.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

// Walks the visual tree depth first, each parent before its children. It appends to the list
// without clearing it, so the caller decides whether results add up, and the item must not be
// null.
void AllItems(QQuickItem* item, std::vector<QQuickItem*>& items) {
    items.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        AllItems(child, items);
    }
}

TEST(StylePalette, EveryColourKeyHasItsOwnCodeAndTheThemeGetsItsColoursBack) {
    ThemeApplication& theme = ThemeRegistry::Application();
    const QString light = QStringLiteral("Color/Control.Border.Light");
    // Read before the palette exists, so that it is the theme's real colour and not a code; the
    // last line of the test compares against it.
    const QVariant before = ThemeRegistry().value(light);
    {
        // The inner block limits the palette's life: its end is what gives the theme its colours
        // back, and the check after the block depends on that.
        KeyCodedPalette palette(theme);
        const QStringList keys = palette.Keys();
        ASSERT_TRUE(keys.contains(light));
        ASSERT_TRUE(keys.contains(QStringLiteral("Color/Control.Border.Dark")));
        ASSERT_TRUE(keys.contains(QStringLiteral("SystemAccentColor")));
        for (const QString& key : keys) {
            // The round trip also proves the codes unique. If two keys shared a code, KeyOf could
            // return only one of them and the check would fail for the other.
            EXPECT_EQ(palette.KeyOf(palette.ColourOf(key)), key) << key.toStdString();
            // A code too close to the sentinel, the colour behind the scene, would let a pixel
            // where nothing is painted pass for a themed one.
            EXPECT_FALSE(NearColour(palette.ColourOf(key), kStyleSentinel, 2)) << key.toStdString();
        }
        // Brushes bound to a key follow its code.
        EXPECT_EQ(ThemeRegistry().value(QStringLiteral("Brush/Control.Border.Light")).value<QColor>(),
                  palette.ColourOf(light));
    }
    EXPECT_EQ(ThemeRegistry().value(light), before);
}

TEST(StylePalette, ButtonBorderRowsMapToTheLightAndDarkBorderKeys) {
    // Created before the harnesses in the loop, so each scene is built, painted and destroyed
    // while the coded colours are in force.
    KeyCodedPalette palette(ThemeRegistry::Application());
    // The pressed button turns its border round.
    const struct {
        const char* state;
        const char* qml;
        // The keys expected in the first and the last pixel row of the button's background.
        const char* top;
        const char* bottom;
    } kCases[] = {
        {"rest", R"(Button { objectName: "Control"; x: 10; y: 10; width: 120; text: "Press" })",
         "Color/Control.Border.Light", "Color/Control.Border.Dark"},
        {"pressed",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 120; text: "Press"; down: true })",
         "Color/Control.Border.Dark", "Color/Control.Border.Light"},
        {"dialog control button",
         R"(DialogControlButton { objectName: "Control"; x: 10; y: 10; text: "OK" })",
         "Color/Control.Border.Light", "Color/Control.Border.Dark"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        StyleHarness h(QString::fromLatin1(c.qml));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        h.PointerAway();
        QQuickItem* background = h.Find(QStringLiteral("Control"), QStringLiteral("background"));
        ASSERT_NE(background, nullptr);
        const double w = background->width();
        // The centre of the last pixel row: for a background 30 high this is 29.5, which reads row
        // 29, while 30 would already lie below the item.
        const double bottom = background->height() - 0.5;
        // Only the top row is waited for. Once it shows its key the scene is taken as painted, and
        // the remaining probes read one grab, so they all describe the same frame.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return palette.KeyOf(PixelOf(h.Grab(), *background, {w / 2, 0.5})) == QLatin1String(c.top);
            },
            kWaitMs))
            << HexOf(PixelOf(h.Grab(), *background, {w / 2, 0.5}));
        const QImage grab = h.Grab();
        EXPECT_EQ(palette.KeyOf(PixelOf(grab, *background, {w / 2, bottom})).toStdString(), c.bottom)
            << HexOf(PixelOf(grab, *background, {w / 2, bottom}));
        // The fill inside the border is a key of its own, neither border's.
        const QString fill = palette.KeyOf(PixelOf(grab, *background, {6, background->height() / 2}));
        // KeyOf gives an empty string for a colour that is no key's code. Without this check a
        // blended pixel would pass the inequality below simply by not being a key.
        EXPECT_FALSE(fill.isEmpty()) << HexOf(PixelOf(grab, *background, {6, background->height() / 2}));
        EXPECT_NE(fill, QLatin1String(c.top));
    }
}

TEST(StylePalette, DisabledSwitchWithoutTextIsItsEnabledLookAtHalfOpacity) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        Switch { objectName: "On"; x: 10; y: 10; checked: true }
        Switch { objectName: "Disabled"; x: 10; y: 60; checked: true; enabled: false })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* on = h.Find(QStringLiteral("On"), QStringLiteral("indicator"));
    QQuickItem* disabled = h.Find(QStringLiteral("Disabled"), QStringLiteral("indicator"));
    ASSERT_TRUE(on && disabled);
    EXPECT_EQ(h.Find(QStringLiteral("Disabled"))->opacity(), 0.5);
    // Waits for an exact code, since a frame not yet painted or a blended colour maps to no key.
    // The track's key is read from the enabled switch because the disabled one shows a mixture
    // that cannot be looked up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !palette.KeyOf(h.Probe(*on, 0.15, 0.5)).isEmpty(); }, kWaitMs))
        << HexOf(h.Probe(*on, 0.15, 0.5));
    const QString track = palette.KeyOf(h.Probe(*on, 0.15, 0.5));
    // The disabled switch is painted over the sentinel, so half of each channel comes from there:
    // a track channel of 40 over a background channel of 240 has to read 140. The comparison
    // allows a tolerance because the renderer may round differently.
    const QColor expected = Over(palette.ColourOf(track), kStyleSentinel, 0.5);
    EXPECT_TRUE(NearColour(h.Probe(*disabled, 0.15, 0.5), expected))
        << track.toStdString() << ": " << HexOf(h.Probe(*disabled, 0.15, 0.5)) << " for " << HexOf(expected);
}

// The dialog classes' sizes, read from the items as laid out.
TEST(DialogStyle, ButtonsHeadersAndSeparatorsTakeTheThemesSizes) {
    // Both layouts have a spacing of 0, so every distance measured below comes from the items' own
    // sizes and margins. The column starts at x 40 to leave room on its left for header bars that
    // reach past it.
    StyleHarness h(QStringLiteral(R"(
        ColumnLayout {
            objectName: "Content"
            x: 40; y: 10; width: 300
            spacing: 0
            DialogHeader { objectName: "Header1"; text: "Header" }
            DialogHeader { objectName: "Header2"; level: 2; text: "Second" }
            DialogSeparator { objectName: "Micro"; kind: "Micro" }
            DialogSeparator { objectName: "Small"; kind: "Small" }
            DialogSeparator { objectName: "Plain" }
            DialogSeparator { objectName: "Large"; kind: "Large" }
        }
        RowLayout {
            x: 10; y: 300
            spacing: 0
            DialogControlButton { objectName: "Short"; text: "OK" }
            DialogSeparator { objectName: "Between"; kind: "ControlButton" }
            DialogControlButton { objectName: "Long"; text: "A label far longer than the minimum width" }
        })"),
                   QSize(600, 400));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* content = h.Find(QStringLiteral("Content"));
    ASSERT_NE(content, nullptr);
    // Taken in scene coordinates, as the header bars are below, because a bar is nested deeper
    // than the column and its own x says nothing about the column's edge.
    const QRectF box = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
    for (const char* name : {"Header1", "Header2"}) {
        SCOPED_TRACE(name);
        QQuickItem* header = h.Find(QString::fromLatin1(name));
        ASSERT_NE(header, nullptr);
        // Searched under its header and not through the harness, because both headers hold a bar
        // of this name and a search of the whole scene could not tell them apart.
        QQuickItem* bar = header->findChild<QQuickItem*>(QStringLiteral("DialogHeaderBar"));
        ASSERT_NE(bar, nullptr);
        const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // With the column at 40 and 300 wide, the bar has to run from 28 to 352, which makes it
        // 324 wide.
        EXPECT_DOUBLE_EQ(barBox.left(), box.left() - 12);
        EXPECT_DOUBLE_EQ(barBox.right(), box.right() + 12);
        QQuickItem* text = bar->findChild<QQuickItem*>(QStringLiteral("DialogHeaderText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->property("font").value<QFont>().bold());
        EXPECT_EQ(text->property("textFormat").toInt(), 0);  // plain text
    }
    const struct {
        const char* name;
        // The entry named "Plain" sets no kind, so its 20 by 20 is the default size.
        double width;
        double height;
    } kSeparators[] = {{"Micro", 3, 3}, {"Small", 6, 6}, {"Plain", 20, 20}, {"Large", 40, 40}};
    for (const auto& s : kSeparators) {
        QQuickItem* separator = h.Find(QString::fromLatin1(s.name));
        ASSERT_NE(separator, nullptr) << s.name;
        EXPECT_EQ(separator->width(), s.width) << s.name;
        EXPECT_EQ(separator->height(), s.height) << s.name;
        // A separator is pure space: it may have child items, but none of them may be visible.
        for (QQuickItem* child : separator->childItems()) {
            EXPECT_FALSE(child->isVisible()) << s.name << " paints something";
        }
    }
    EXPECT_EQ(h.Find(QStringLiteral("Between"))->width(), 15);
    QQuickItem* shortButton = h.Find(QStringLiteral("Short"));
    QQuickItem* longButton = h.Find(QStringLiteral("Long"));
    // "OK" needs less room than the minimum, so the width is exactly 100. The long label has to
    // widen its button, but by how much depends on the font, hence only a loose lower bound for
    // it.
    EXPECT_EQ(shortButton->width(), 100);
    EXPECT_GT(longButton->width(), 150);
    // The gap between two buttons: their own margins and the separator.
    const double gap = longButton->mapToScene(QPointF(0, 0)).x() -
                       shortButton->mapToScene(QPointF(shortButton->width(), 0)).x();
    // With no row spacing, the 21 units are the first button's right margin, the 15 wide separator
    // and the second button's left margin.
    EXPECT_EQ(gap, 3 + 15 + 3);
}

// The preferences and the About dialog as the program shows them: the bar of control buttons in
// the dark theme's bar colour, its button at least the minimum width, the header bars 12 past the
// content on both sides and drawn whole there (not clipped by a scrolled area).
TEST(DialogStyle, PreferencesAndAboutButtonBarAndHeaders) {
    const struct {
        const char* view;
        const char* header;
    } kDialogs[] = {{"GlobalSettingsView", "PreferencesHeader"}, {"AboutDialogView", "InformationHeader"}};
    for (const auto& dialog : kDialogs) {
        SCOPED_TRACE(dialog.view);
        StyleHarness h(QStringLiteral("%1 { visible: true }").arg(QLatin1String(dialog.view)),
                       QSize(100, 100), {QStringLiteral("Veltrix")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        QQuickItem* ok = h.Find(QStringLiteral("OkButton"));
        QQuickItem* bar = h.Find(QStringLiteral("ControlButtonsPanel"));
        QQuickItem* header = h.Find(QString::fromLatin1(dialog.header));
        QQuickItem* content = h.Find(QStringLiteral("itemsPanel"));
        ASSERT_TRUE(ok && bar && header && content);
        // The pixels come from the window that holds the button, which need not be the one the
        // harness grabs. It has to be exposed before its grabs can be relied on.
        QQuickWindow* window = ok->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_GE(ok->width(), 100);
        // A literal colour, since no key-coded palette is active here. The test therefore needs
        // the dark theme loaded, and a test that swaps the theme has to swap it back.
        const QColor barColour = QColor::fromRgba(0xFF141414);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return NearColour(PixelOf(window->grabWindow(), *bar, {4, bar->height() / 2}), barColour);
            },
            kWaitMs))
            << HexOf(PixelOf(window->grabWindow(), *bar, {4, bar->height() / 2}));
        const QImage grab = window->grabWindow();
        // Beside the button, inside the bar.
        EXPECT_TRUE(NearColour(PixelOf(grab, *ok, {-10, ok->height() / 2}), barColour));
        QQuickItem* headerBar = header->findChild<QQuickItem*>(QStringLiteral("DialogHeaderBar"));
        ASSERT_NE(headerBar, nullptr);
        const double left = headerBar->mapToScene(QPointF(0, 0)).x();
        const double right = headerBar->mapToScene(QPointF(headerBar->width(), 0)).x();
        EXPECT_DOUBLE_EQ(left, content->mapToScene(QPointF(0, 0)).x() - 12);
        EXPECT_DOUBLE_EQ(right, content->mapToScene(QPointF(content->width(), 0)).x() + 12);
        // The bar's outline at both ends, against the window beside it.
        const double middle = headerBar->height() / 2;
        // The window's colour three units left of the bar serves as reference for both ends. If a
        // scrolled area cut the overhang off, the end pixels would show this same colour instead
        // of the outline.
        const QColor outside = PixelOf(grab, *headerBar, {-3, middle});
        EXPECT_FALSE(NearColour(PixelOf(grab, *headerBar, {0.5, middle}), outside)) << "left end clipped";
        EXPECT_FALSE(NearColour(PixelOf(grab, *headerBar, {headerBar->width() - 0.5, middle}), outside))
            << "right end clipped";
    }
}

// The message box with every button of a short caption.
TEST(DialogStyle, MessageBoxButtonsAreAtLeastTheMinimumWidth) {
    // The view model is a plain script object with the members the box reads by name. The captions
    // are kept short so that their text alone would not make a button 100 wide.
    StyleHarness h(QStringLiteral(R"(
        MessageBox {
            visible: true
            viewModel: ({ Title: "Title", Text: "Text", HasLink: false, IconKey: "fa-solid fa-info",
                          IconColour: "#FF0078D7", Result: 0, ButtonClicked: function(result) {},
                          Buttons: [{ caption: "OK", result: 1 }, { caption: "No", result: 2 }] })
        })"),
                   QSize(100, 100), {QStringLiteral("Veltrix.Shared")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    // The object names are built from the captions, so a changed caption in the scene needs the
    // same change here.
    for (const char* name : {"MessageBoxButton_OK", "MessageBoxButton_No"}) {
        QQuickItem* button = h.Find(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->width(), 100) << name;
    }
}

TEST(StyleGallery, EveryControlsFillDiffersBetweenTheDarkAndTheLightPalette) {
    // Declared first so that it outlives the last loop: QTemporaryDir deletes its folder when
    // destroyed, and the saved pictures are read again there.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = veltrix::testing::GalleryFolder(temp.path());
    QStringList problems;
    // The first round relies on the dark theme being the loaded one when the test starts, because
    // nothing here sets it.
    const auto dark = veltrix::testing::ShootGallery(QStringLiteral("dark"), folder, &problems);
    ThemeApplication& theme = ThemeRegistry::Application();
    ASSERT_TRUE(theme.ReplaceTheme(QStringLiteral("/Themes/Dark"),
                                   ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Light"))));
    const auto light = veltrix::testing::ShootGallery(QStringLiteral("light"), folder, &problems);
    // Swapped back before any comparison of the pictures, so that a failed one cannot end the test
    // with the light theme still loaded for the tests after it.
    ASSERT_TRUE(theme.ReplaceTheme(QStringLiteral("/Themes/Light"),
                                   ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Dark"))));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    ASSERT_EQ(dark.size(), veltrix::testing::Gallery().size());
    // The two rounds are paired by index below, so a shorter light list would be read past its
    // end.
    ASSERT_EQ(light.size(), dark.size());
    for (std::size_t i = 0; i < dark.size(); ++i) {
        const auto& entry = dark[i].entry;
        const std::string name = (entry.type + u'-' + entry.state).toStdString();
        // Reading the file back shows that the picture was really saved: a missing or unreadable
        // file gives a null image of size 0 by 0, which does not match.
        EXPECT_TRUE(QImage(dark[i].file).size() == dark[i].image.size()) << name;
        EXPECT_TRUE(QImage(light[i].file).size() == light[i].image.size()) << name;
        // An entry without a valid fill colour has nothing to compare, so only its files are
        // checked.
        if (!dark[i].fill.isValid()) {
            continue;
        }
        EXPECT_FALSE(NearColour(dark[i].fill, kStyleSentinel)) << name << " shows no fill";
        EXPECT_FALSE(NearColour(light[i].fill, kStyleSentinel))
            << name << " shows no fill in the light palette";
        // The text is the reason why an entry looks alike in both palettes. Giving one reverses
        // the expectation: such an entry has to match, so a stale exemption fails as well.
        if (entry.sameByDesign.isEmpty()) {
            EXPECT_FALSE(NearColour(dark[i].fill, light[i].fill))
                << name << ": " << HexOf(dark[i].fill) << " in both";
        } else {
            EXPECT_TRUE(NearColour(dark[i].fill, light[i].fill))
                << name << " (" << entry.sameByDesign.toStdString() << "): " << HexOf(dark[i].fill) << " and "
                << HexOf(light[i].fill);
        }
    }
}

// Markup in what a user or a server names: shown as written, and nothing is fetched.
TEST(StyleBadInput, MarkupInNamesTitlesAndMessagesShowsLiterallyAndLoadsNothing) {
    QTcpServer listener;
    // Port 0 lets the system choose a free port, so parallel runs do not collide; the chosen port
    // is then written into the markup.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    // A text that is read as markup fetches its image from this one: the scene's loads reach a
    // listener, so the silence of the first means something.
    QTcpServer control;
    ASSERT_TRUE(control.listen(QHostAddress::LocalHost, 0));
    // Neither text contains a double quote or a backslash, because both are pasted into
    // double-quoted QML strings, where these would end the string or start an escape.
    const QString bad = QStringLiteral("<b>x</b><img src=http://127.0.0.1:%1/x>").arg(listener.serverPort());
    const QString marked = QStringLiteral("<img src='http://127.0.0.1:%1/y'>").arg(control.serverPort());
    StyleHarness h(QStringLiteral(R"(
        readonly property string bad: "%1"
        Column {
            x: 10; y: 40
            spacing: 4
            Button { objectName: "ServerButton"; text: bad }
            TabBar { TabButton { objectName: "PaneTab"; text: bad } }
            Label { objectName: "PaneTitle"; text: bad }
            ComboBox { objectName: "ServerList"; width: 300; model: [{ DisplayName: bad }]; textRole: "DisplayName" }
            CheckBox { text: bad }
            Switch { text: bad }
            DialogHeader { width: 300; text: bad }
            DialogTextBlock { width: 300; text: bad }
            DialogControlButton { text: bad }
            ToolBarButton { objectName: "Tipped"; iconKey: "fa-light fa-gears"; toolTipText: bad; hoverEnabled: true }
            Text { text: "%2"; textFormat: Text.RichText }
        }
        ToolTip { objectName: "Tip"; x: 300; y: 10; text: bad; visible: true; delay: 0; timeout: -1 }
        MessageBox {
            objectName: "Box"
            visible: true
            viewModel: ({ Title: bad, Text: bad, HasLink: false, IconKey: "", IconColour: "", Result: 0,
                          ButtonClicked: function(result) {}, Buttons: [{ caption: bad, result: 1 }] })
        })")
                       .arg(bad, marked),
                   QSize(700, 500), {QStringLiteral("Veltrix.Shared")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    // The tool-bar button's tip, as the pointer shows it.
    h.Hover(*h.Find(QStringLiteral("Tipped")));
    // This wait has to come before the check on the other listener: once this image request has
    // arrived, the scene has shown that its loads work and had time to happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.hasPendingConnections(); }, kWaitMs))
        << "the marked-up control text fetched nothing";
    // Every text the scene shows with the bad text, in the windows the scene has.
    std::vector<QQuickItem*> texts;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The condition runs repeatedly, so the list starts afresh on every try. Otherwise 7
            // texts found twice would count as 14 and end the wait too early.
            texts.clear();
            // Popups and the message box may have windows of their own, so all top-level windows
            // are searched and not just the harness's.
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                auto* quick = qobject_cast<QQuickWindow*>(window);
                if (!quick || !quick->isVisible()) {
                    continue;
                }
                std::vector<QQuickItem*> items;
                // Starts one level higher where the content item has a parent, so that items
                // beside the content are found too.
                AllItems(quick->contentItem()->parentItem() ? quick->contentItem()->parentItem()
                                                            : quick->contentItem(),
                         items);
                for (QQuickItem* item : items) {
                    // Matched by class name, which also covers types derived from it, such as
                    // labels. An editable field is a different class, so the combo box is checked
                    // separately further down.
                    if (item->inherits("QQuickText") && item->isVisible() &&
                        item->property("text").toString() == bad) {
                        texts.push_back(item);
                    }
                }
            }
            // Button, tab, label, check box, switch, header, body text, dialog button, two tips,
            // the message box's title, text and button.
            return texts.size() >= 13;
        },
        kWaitMs))
        << texts.size() << " texts show the name";
    QFontMetricsF metrics(texts.front()->property("font").value<QFont>());
    for (QQuickItem* text : texts) {
        // 0 is Text.PlainText. The default format, AutoText, judges by the content and would take
        // these tags for markup.
        EXPECT_EQ(text->property("textFormat").toInt(), 0)
            << text->parentItem()->metaObject()->className() << " reads the text as markup";
        // As written: every character takes its room, the markup's too.
        EXPECT_GT(text->property("implicitWidth").toDouble(),
                  metrics.horizontalAdvance(QStringLiteral("<b>x</b>")))
            << text->parentItem()->metaObject()->className();
    }
    // The combo box shows the server's name in its field.
    EXPECT_EQ(h.Find(QStringLiteral("ServerList"))->property("displayText").toString(), bad);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) {
            // Grabbing renders every visible window once more, which gives a load that starts only
            // on drawing its chance to happen before the final check.
            quick->grabWindow();
        }
    }
    // The server learns of a new connection through the event loop, so pending events are handled
    // before it is asked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections()) << "a text fetched from the address in a name";
}

}  // namespace dialog_style_test
