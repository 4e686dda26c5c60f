// The program's looks under both variants of the theme, end to end: the whole program over the
// real engine plays a generated recording with a settings pop-up and the About dialog open; it is
// grabbed with the dark theme applied, the light theme is put in its place, and it is grabbed
// again. Named places show their keys' colours in each grab, and the chrome recolours everywhere.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/ThemeProbes.h"

namespace theme_variants_shell_test {

using veltrix::testing::HexArgb;
using veltrix::testing::NearRgb;
using veltrix::testing::ThemeKeyColour;

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

// A translucent colour painted over an opaque one.
QColor Over(QColor top, QColor under) {
    const double a = top.alphaF();
    auto mix = [&](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

// A named place and the key whose colour shows there: at a share of the element's size plus
// `inset` units (clear of its content).
struct Probe {
    const char* place;
    const char* element;
    const char* key;
    double xShare = 0;
    double yShare = 0;
    QPointF inset{2, 2};
    // A translucent key shows over this one.
    const char* under = nullptr;
    // The element's child of that name is the place (a pop-up's panel inside its border).
    const char* child = nullptr;
    // What shows through a translucent element is seen this far beside the place.
    QPointF beside{};
    // The key of the element's disabled look.
    const char* disabledKey = nullptr;
};

const Probe kProbes[] = {
    {"window", "MainView", "Color/Window.Background", 0, 0.5, {-2, 0}},
    {"working area", "CenterPanelGrid", "Brush/WorkingArea.Background", 0, 0, {2, 2}},
    {"panel", "SideBar", "Brush/WorkingArea.Panel.Background", 1, 1, {-4, -4}},
    {"tool bar", "ToolBar", "Brush/ToolBar.Background", 1, 0, {-3, 1}},
    {"separator",
     "DeviceSeparator",
     "Brush/Separator.Background",
     0.5,
     0.5,
     {0, 0},
     "Brush/ToolBar.Background"},
    {"pop-up",
     "RecordingSettingsPopupBorder",
     "ComboBoxDropDownBackground",
     0,
     0,
     {4, 6},
     nullptr,
     "PopupPanel",
     {-8, 0}},
    {"band button",
     "BandButton0",
     "Color/Button.Background",
     0,
     0.5,
     {8, 0},
     nullptr,
     nullptr,
     {},
     "ToggleButtonBackgroundDisabled"},
    {"module pane", "FrequenciesToolBar", "Brush/ToolBar.Background", 1, 1, {-3, -3}},
    {"dialog", "AboutDialogView", "Color/Window.Background", 0, 0, {3, 3}},
    {"dialog buttons", "ControlButtonsPanel", "Brush/Dialog.ControlButtonsPanel.Background", 0, 0, {3, 3}},
};

struct Seen {
    QColor colour;
    QColor expected;
};

// The element a probe names (a window's root for a dialog's own window).
QQuickItem* ProbeItem(ShellHarness& shell, const Probe& probe) {
    QQuickItem* item = shell.Item(probe.element);
    if (!item) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String(probe.element)) {
                return static_cast<QQuickWindow*>(window)->contentItem();
            }
        }
        return nullptr;
    }
    if (probe.child) {
        return item->findChild<QQuickItem*>(QLatin1String(probe.child));
    }
    return item;
}

// Every probe's colour in a fresh grab of its window and its key's colour now.
std::vector<Seen> Look(ShellHarness& shell) {
    std::vector<Seen> seen;
    for (const Probe& probe : kProbes) {
        QQuickItem* item = ProbeItem(shell, probe);
        if (!item || !item->window()) {
            ADD_FAILURE() << probe.place << ": no element " << probe.element;
            seen.push_back({});
            continue;
        }
        const QImage grab = shell.Grab(item->window());
        const QPointF at = item->mapToScene(QPointF(item->width() * probe.xShare + probe.inset.x(),
                                                    item->height() * probe.yShare + probe.inset.y()));
        const QPoint pixel(int(at.x() * grab.width() / item->window()->width()),
                           int(at.y() * grab.height() / item->window()->height()));
        QColor expected =
            ThemeKeyColour(probe.disabledKey && !item->isEnabled() ? probe.disabledKey : probe.key);
        double opacity = 1;
        for (QQuickItem* up = item; up; up = up->parentItem()) {
            opacity *= up->opacity();
        }
        expected.setAlphaF(expected.alphaF() * opacity);
        if (probe.under && expected.isValid()) {
            expected = Over(expected, ThemeKeyColour(probe.under));
        } else if (!probe.beside.isNull() && expected.isValid()) {
            const QPointF aside = at + probe.beside;
            expected =
                Over(expected, grab.pixelColor(int(aside.x() * grab.width() / item->window()->width()),
                                               int(aside.y() * grab.height() / item->window()->height())));
        }
        seen.push_back({grab.pixelColor(pixel), expected});
    }
    return seen;
}

QRect SceneRect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// Visits every visible element under root; `visit` returns whether to go on into its children.
template <typename Visit>
void EachVisible(QQuickItem* root, Visit visit) {
    std::vector<QQuickItem*> stack{root};
    while (!stack.empty()) {
        QQuickItem* item = stack.back();
        stack.pop_back();
        if (!item->isVisible() || !visit(item)) {
            continue;
        }
        for (QQuickItem* child : item->childItems()) {
            stack.push_back(child);
        }
    }
}

// The drawn displays (spectra, waterfall, digits, meters, pads, level bars): what they show is
// the signal's.
std::vector<QRect> Displays(QQuickItem* root) {
    std::vector<QRect> found;
    EachVisible(root, [&](QQuickItem* item) {
        const QString type = QString::fromLatin1(item->metaObject()->className());
        if (item->inherits("QQuickPaintedItem") || item->inherits("QQuickProgressBar") ||
            type.startsWith(QLatin1String("Waterfall"))) {
            found.push_back(SceneRect(item));
            return false;
        }
        return true;
    });
    return found;
}

// The name of the topmost visible element at a point of the window, for the failure report.
std::string NameAt(QQuickItem* item, QPointF scene) {
    const auto children = item->childItems();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QQuickItem* child = *it;
        if (child->isVisible() && child->opacity() > 0 && !child->inherits("QQuickOverlay") &&
            child->contains(child->mapFromScene(scene))) {
            return NameAt(child, scene);
        }
    }
    const QString name = item->objectName();
    return (name.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : name).toStdString();
}

// One colour throughout the 8x8 block at (x, y), or nothing (text, icons, edges).
std::optional<QColor> Plain(const QImage& image, int x, int y) {
    const QColor first = image.pixelColor(x, y);
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            if (!NearRgb(image.pixelColor(x + dx, y + dy), first)) {
                return std::nullopt;
            }
        }
    }
    return first;
}

// Where the theme gives no colour of its own: the layouts' literal colours (the cards #FF333333,
// the profile grid's black, the progress track #FF5C5C5C), and the accent of the checked toggles,
// which putting another theme in place does not change.
std::vector<QColor> StaysByDesign() {
    return {QColor::fromRgba(0xFF333333), QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFF5C5C5C),
            ThemeKeyColour("ToggleButtonBackgroundChecked")};
}

// A colour that stays by design only inside the elements named so: the frequency list's tab strip
// and grid headers, whose literal #FF2D2D2D is also the dark button background, and the pop-ups'
// panels in the toolkit's dark layer (#FF2B2B2B, within the tolerance of that too), and the stop
// icon's literal red. Anywhere else
// a block of these colours that kept it bypasses the theme.
struct LiteralPlace {
    const char* namePrefix;
    QColor colour;
};

std::vector<LiteralPlace> LiteralPlaces() {
    return {{"ListTabControl", QColor::fromRgba(0xFF2D2D2D)},
            {"Header_", QColor::fromRgba(0xFF2D2D2D)},
            {"PopupPanel", ThemeKeyColour("ComboBoxDropDownBackground")},
            {"StopIcon", QColor::fromRgba(0xFFFF0000)}};
}

// The scene rectangles of the visible elements of the literal places, each with its colour.
std::vector<std::pair<QRect, QColor>> LiteralAreas(QQuickItem* root,
                                                   const std::vector<LiteralPlace>& places) {
    std::vector<std::pair<QRect, QColor>> found;
    EachVisible(root, [&](QQuickItem* item) {
        for (const LiteralPlace& place : places) {
            if (item->objectName().startsWith(QLatin1String(place.namePrefix))) {
                found.emplace_back(SceneRect(item), place.colour);
            }
        }
        return true;
    });
    return found;
}

TEST(ThemedProgram, TheDarkAndTheLightThemeShowTheirKeysAndRecolourAllTheChrome) {
    ShellHarness::Options options;
    options.windowSize = QSize(1400, 900);
    ShellHarness shell(options);
    const auto recording = ShellHarness::Home().Path() / "station.wav";
    shell_steps::MakeRecording(recording, 100000000, 1000000, 60, {"200000:1000:0"});
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));

    // The band buttons, a settings pop-up of a module pane and a dialog in view. The Control
    // section is closed, so that the band buttons stand inside the side bar's view.
    pane->setProperty("ControlExpanderOpen", false);
    shell.Click("BandsExpanderHeader");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            QQuickItem* band = shell.Item("BandButton0");
            QQuickItem* sideBar = shell.Item("renderingParamsPanelScrollViewer");
            return band && sideBar && band->isVisible() && SceneRect(sideBar).contains(SceneRect(band));
        },
        kWaitMs));
    shell.Click("RecordingSettingsButton");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return shell.Item("RecordingSettingsPopupBorder") &&
                   shell.Required("RecordingSettingsPopupBorder").isVisible();
        },
        kWaitMs));
    shell.Application().OpenAboutDialog();
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return shell.Item("OkButton") && shell.Required("OkButton").isVisible(); }, kWaitMs));

    const std::vector<Seen> dark = Look(shell);
    const QImage darkGrab = shell.Grab();
    const std::vector<QColor> stays = StaysByDesign();
    const auto literalAreas = LiteralAreas(shell.MainWindow().contentItem(), LiteralPlaces());

    ThemeApplication* theme = ThemeApplication::Current();
    ASSERT_NE(theme, nullptr);
    ASSERT_TRUE(theme->ReplaceTheme(QStringLiteral("/Themes/Dark"),
                                    ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Light"))));
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            return NearRgb(shell.Grab(&shell.WindowOf("OkButton")).pixelColor(2, 2),
                           QColor::fromRgba(0xFFF0F0F0));
        },
        kWaitMs))
        << "the window did not take the light theme";
    const std::vector<Seen> light = Look(shell);
    const QImage lightGrab = shell.Grab();

    for (std::size_t i = 0; i < std::size(kProbes); ++i) {
        const Probe& probe = kProbes[i];
        EXPECT_TRUE(dark[i].expected.isValid() && NearRgb(dark[i].colour, dark[i].expected))
            << probe.place << " dark: " << HexArgb(dark[i].colour) << " for " << probe.key << " "
            << HexArgb(dark[i].expected);
        EXPECT_TRUE(light[i].expected.isValid() && NearRgb(light[i].colour, light[i].expected))
            << probe.place << " light: " << HexArgb(light[i].colour) << " for " << probe.key << " "
            << HexArgb(light[i].expected);
        // The pop-up's panel is the toolkit's dark layer in both; it shows the colours under it.
        if (std::string(probe.place) != "pop-up") {
            EXPECT_FALSE(NearRgb(dark[i].colour, light[i].colour))
                << probe.place << " stayed " << HexArgb(dark[i].colour);
        }
    }

    // Every block of plain chrome recolours, outside the displays and where the layouts write
    // their own colours.
    ASSERT_EQ(darkGrab.size(), lightGrab.size());
    const double scale = double(darkGrab.width()) / shell.MainWindow().width();
    const auto displays = Displays(shell.MainWindow().contentItem());
    // The track of a switch that is on shows the accent, which, like the checked toggles', is
    // no colour of the dark or the light set; seen through a translucent pop-up it matches no
    // colour of StaysByDesign.
    std::vector<QRect> onTracks;
    EachVisible(shell.MainWindow().contentItem(), [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("SwitchTrack") && item->parentItem() &&
            item->parentItem()->property("checked").toBool()) {
            onTracks.push_back(SceneRect(item));
        }
        return true;
    });
    std::ostringstream stayed;
    int plain = 0;
    int unchanged = 0;
    for (int y = 0; y + 8 <= darkGrab.height(); y += 8) {
        for (int x = 0; x + 8 <= darkGrab.width(); x += 8) {
            const QRect block(int(x / scale), int(y / scale), int(std::ceil(8 / scale)),
                              int(std::ceil(8 / scale)));
            bool onDisplay = false;
            for (const QRect& display : displays) {
                onDisplay = onDisplay || display.intersects(block);
            }
            const auto before = Plain(darkGrab, x, y);
            const auto after = Plain(lightGrab, x, y);
            if (onDisplay || !before || !after) {
                continue;
            }
            bool literal = false;
            for (const QColor& colour : stays) {
                literal = literal || NearRgb(*before, colour);
            }
            for (const auto& [area, colour] : literalAreas) {
                literal = literal || (area.contains(block) && NearRgb(*before, colour));
            }
            for (const QRect& track : onTracks) {
                literal = literal || track.contains(block);
            }
            if (literal) {
                continue;
            }
            ++plain;
            if (NearRgb(*before, *after)) {
                if (++unchanged <= 60) {
                    stayed << "\n  (" << x << "," << y << ") " << HexArgb(*before) << " "
                           << NameAt(shell.MainWindow().contentItem(), QPointF(x / scale + 4, y / scale + 4));
                }
            }
        }
    }
    EXPECT_GT(plain, 1000);
    EXPECT_EQ(unchanged, 0) << "blocks that kept their colour:" << stayed.str();
}

}  // namespace theme_variants_shell_test
