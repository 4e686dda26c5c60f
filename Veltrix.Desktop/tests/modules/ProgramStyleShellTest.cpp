// The program's own control style in the running program: the whole program over the real engine
// plays a generated recording, and the controls that read wrongly under the toolkit's plain style
// are grabbed and probed where the templates draw them.
#include <gtest/gtest.h>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtGui/QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Styles/VeltrixStyle.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/ThemeProbes.h"

namespace program_style_shell_test {

using veltrix::testing::HexArgb;
using veltrix::testing::NearRgb;
using veltrix::testing::ThemeKeyColour;

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

// Keeps a picture of the window for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
void SaveGrab(const QImage& grab, const char* name) {
    const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS");
    if (!folder.isEmpty()) {
        grab.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

bool Shown(ShellHarness& shell, const char* name) {
    QQuickItem* item = shell.Item(name);
    return item && item->isVisible() && item->window() && item->window()->isExposed();
}

// The scene point at a share of the element's size.
QPoint At(QQuickItem& item, double xShare, double yShare) {
    return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
}

// The brightest grey level in the element's middle band (where its text is).
int Brightest(const QImage& grab, QQuickItem& item) {
    int brightest = 0;
    const QPoint from = At(item, 0.0, 0.3);
    const QPoint to = At(item, 0.8, 0.7);
    for (int y = from.y(); y <= to.y(); ++y) {
        for (int x = from.x(); x <= to.x(); ++x) {
            brightest = std::max(brightest, qGray(grab.pixel(x, y)));
        }
    }
    return brightest;
}

TEST(ProgramStyle, TheMenuTheSwitchesAndTheSlidersReadAsTheyShouldInTheRunningProgram) {
    ShellHarness shell;
    EXPECT_EQ(QQuickStyle::name().toStdString(), veltrix::styles::kStyleName);
    const auto recording = ShellHarness::Home().Path() / "station.wav";
    shell_steps::MakeRecording(recording, 100000000, 1000000, 60, {"200000:1000:0"});
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
    const QColor accent = ThemeKeyColour("SystemAccentColor");
    const QColor menu = ThemeKeyColour("Brush/Menu.Background");
    ASSERT_TRUE(accent.isValid() && menu.isValid());

    // An enabled switch that is on shows the accent track (the knob sits at its right end).
    QQuickItem& stepSnap = shell.Required("StepSnapSwitch");
    ASSERT_TRUE(stepSnap.property("checked").toBool());
    QQuickItem* stepTrack = stepSnap.property("indicator").value<QQuickItem*>();
    ASSERT_NE(stepTrack, nullptr);
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return NearRgb(shell.Grab().pixelColor(At(*stepTrack, 0.15, 0.5)), accent, 2); }, kWaitMs))
        << HexArgb(shell.Grab().pixelColor(At(*stepTrack, 0.15, 0.5)));
    // The volume slider's filled part is the accent too.
    QQuickItem* volume = shell.Item("VolumeSlider");
    ASSERT_NE(volume, nullptr);
    QQuickItem* groove = volume->property("background").value<QQuickItem*>();
    const double filled = volume->property("visualPosition").toDouble() / 2;
    EXPECT_TRUE(NearRgb(shell.Grab().pixelColor(At(*groove, filled, 0.5)), accent, 2))
        << HexArgb(shell.Grab().pixelColor(At(*groove, filled, 0.5)));

    // WFM has no AGC: its switch is drawn at half opacity and differs from an enabled one.
    shell.Click("AgcExpanderHeader");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "AgcSwitch"); }, kWaitMs));
    QQuickItem& agc = shell.Required("AgcSwitch");
    EXPECT_FALSE(agc.isEnabled());
    EXPECT_EQ(agc.opacity(), 0.5);
    SaveGrab(shell.Grab(), "agc-disabled");

    // The Other Actions menu: every entry on the menu colour with light text, whatever lies
    // behind the pop-up.
    shell.Click("OtherActionsButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, "MenuEntry0"); }, kWaitMs));
    QQuickItem* border = shell.Item("OtherActionsPopupBorder");
    ASSERT_NE(border, nullptr);
    // This pane's own entries: other panes have menus of their own.
    std::vector<QQuickItem*> entries;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("MenuEntry%1").arg(i);
        std::vector<QQuickItem*> stack{border};
        while (!stack.empty()) {
            QQuickItem* item = stack.back();
            stack.pop_back();
            if (item->objectName() == name && item->isVisible()) {
                entries.push_back(item);
                break;
            }
            for (QQuickItem* child : item->childItems()) {
                stack.push_back(child);
            }
        }
    }
    ASSERT_GE(entries.size(), 3u);
    // The pop-up grows to its content's width (animated): probed once every entry lies inside it.
    const auto inside = [&] {
        const QRectF panel = border->mapRectToScene(QRectF(0, 0, border->width(), border->height()));
        return border->opacity() > 0 && std::all_of(entries.begin(), entries.end(), [&](QQuickItem* entry) {
                   return panel.contains(
                       entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height())));
               });
    };
    ASSERT_TRUE(ShellHarness::WaitFor(inside, kWaitMs));
    const double panelOpacity = border->opacity();
    // The pop-up's own translucency (a style of the theme) lets a little through; the entry
    // itself covers what is behind it.
    const int tolerance = int(std::ceil((1 - panelOpacity) * 255)) + 2;
    // While the pop-up is still growing its entries are narrower than their texts, whose ends
    // then stand where the probe looks: probed once a frame shows every entry's end on the menu
    // colour (or the time-out passes, and the checks below say where it did not).
    QImage grab;
    ShellHarness::WaitFor(
        [&] {
            grab = shell.Grab();
            return std::all_of(entries.begin(), entries.end(), [&](QQuickItem* entry) {
                return NearRgb(grab.pixelColor(At(*entry, 0.97, 0.5)), menu, tolerance);
            });
        },
        kWaitMs);
    for (QQuickItem* entry : entries) {
        const std::string name = entry->objectName().toStdString();
        EXPECT_TRUE(NearRgb(grab.pixelColor(At(*entry, 0.97, 0.5)), menu, tolerance))
            << name << ": " << HexArgb(grab.pixelColor(At(*entry, 0.97, 0.5))) << " for " << HexArgb(menu);
        EXPECT_GT(Brightest(grab, *entry), 180) << name << " shows no light text";
    }
    SaveGrab(shell.Grab(), "other-actions");
}

// One scene of the running program, probed where the style's rows and templates draw: the tool
// bar's strip, a tool-bar button under the pointer and one held down, a checked tool-bar toggle,
// an enabled switch's track, the volume slider's filled part, the dock's tab headers and the
// Preferences dialog's button bar.
struct Probe {
    QPoint at;
    QColor seen;
    // Where the probe is a text's ink: the colour beside the text, which its edges blend with.
    QColor under = {};
};

// The first item of that objectName under root, breadth first.
QQuickItem* FindIn(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> pending{root};
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i]->objectName() == name) {
            return pending[i];
        }
        for (QQuickItem* child : pending[i]->childItems()) {
            pending.push_back(child);
        }
    }
    return nullptr;
}

// The pixel of the item's box that stands farthest from the colour beside it: where the text's
// ink covers a pixel whole, or most nearly so.
QPoint Ink(const QImage& grab, QQuickItem& item, QColor under) {
    const QRect box =
        item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toAlignedRect() & grab.rect();
    QPoint best = box.center();
    int farthest = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            const int d = std::abs(c.red() - under.red()) + std::abs(c.green() - under.green()) +
                          std::abs(c.blue() - under.blue());
            if (d > farthest) {
                farthest = d;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

// Whether seen is the key's colour laid over under at one coverage in every channel (a text's
// anti-aliased edge), and covers at least half of it.
bool InkOf(QColor seen, QColor key, QColor under) {
    double shares[3];
    const int s[3] = {seen.red(), seen.green(), seen.blue()};
    const int k[3] = {key.red(), key.green(), key.blue()};
    const int u[3] = {under.red(), under.green(), under.blue()};
    double lowest = 1, highest = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(k[i] - u[i]) < 24) {
            // A channel the two hardly differ in says nothing of the coverage; it stays between them.
            if (std::abs(s[i] - u[i]) > std::abs(k[i] - u[i]) + 4) {
                return false;
            }
            continue;
        }
        shares[i] = double(s[i] - u[i]) / double(k[i] - u[i]);
        lowest = std::min(lowest, shares[i]);
        highest = std::max(highest, shares[i]);
    }
    return lowest >= 0.5 && highest <= 1.05 && highest - lowest <= 0.12;
}

std::map<std::string, Probe> ProbeScene(ShellHarness& shell) {
    std::map<std::string, Probe> probes;
    const auto record = [&](const std::string& name, QPoint at) {
        probes[name] = Probe{at, shell.Grab().pixelColor(at)};
    };
    const auto rect = [](QQuickItem& item) {
        return item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toRect();
    };
    const QRect bar = rect(shell.Required("ToolBar"));
    const QRect left = rect(shell.Required("ToolBarLeft"));
    const QRect right = rect(shell.Required("toolBarRightSlot"));
    EXPECT_GT(right.left() - left.right(), 8) << "no free strip between the tool bar's groups";
    record("tool bar", QPoint((left.right() + right.left()) / 2, bar.center().y()));

    // The side bar's toggle, checked while the side bar shows.
    QQuickItem& sideBar = shell.Required("HidePanelButton");
    EXPECT_TRUE(sideBar.property("checked").toBool());
    record("checked toggle button", At(sideBar, 0.12, 0.5));
    QQuickItem& stepSnap = shell.Required("StepSnapSwitch");
    if (auto* track = stepSnap.property("indicator").value<QQuickItem*>()) {
        record("switch track", At(*track, 0.15, 0.5));
    }
    QQuickItem& volume = shell.Required("VolumeSlider");
    if (auto* groove = volume.property("background").value<QQuickItem*>()) {
        record("slider fill", At(*groove, volume.property("visualPosition").toDouble() / 2, 0.5));
    }

    // Under the pointer and held down: the button's corner, clear of its icon.
    QQuickWindow& window = shell.MainWindow();
    QQuickItem& hovered = shell.Required("DisplaySettingsButton");
    QTest::mouseMove(&window, At(hovered, 0.5, 0.5));
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return hovered.property("hovered").toBool(); }));
    record("hovered button", At(hovered, 0.12, 0.5));
    QQuickItem& pressed = shell.Required("ZoomInButton");
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, At(pressed, 0.5, 0.5));
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return pressed.property("down").toBool(); }));
    record("pressed button", At(pressed, 0.12, 0.5));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, At(pressed, 0.5, 0.5));

    // The spectra dock's tab headers: its first tab selected, the others not; the texts' ink
    // against the header beside it, then a tab that is not selected under the pointer.
    QQuickItem& selected = shell.Required("DockTab_AuxSP");
    QQuickItem& unselected = shell.Required("DockTab_AudioSP");
    EXPECT_TRUE(selected.property("checked").toBool());
    EXPECT_FALSE(unselected.property("checked").toBool());
    const auto title = [&](const std::string& name, const char* dock, QQuickItem& tab) {
        QQuickItem& text = shell.Required((std::string("DockTabTitle_") + dock).c_str());
        const QImage grab = shell.Grab();
        const QColor under = grab.pixelColor(tab.mapToScene(QPointF(3, tab.height() / 2)).toPoint());
        const QPoint at = Ink(grab, text, under);
        probes[name] = Probe{at, grab.pixelColor(at), under};
    };
    title("selected tab text", "AuxSP", selected);
    title("tab text", "AudioSP", unselected);
    QQuickItem& hoveredTab = shell.Required("DockTab_WFMMPX");
    QTest::mouseMove(&window, At(hoveredTab, 0.5, 0.5));
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return hoveredTab.property("hovered").toBool(); }));
    // Beside the text, inside the header's one-pixel border.
    record("tab under the pointer", hoveredTab.mapToScene(QPointF(3, hoveredTab.height() / 2)).toPoint());

    // The Preferences dialog from the pane's menu: its button bar, clear of the buttons.
    MainRadioViewModel* pane = shell.Application().MainPane();
    bool opened = false;
    for (const QVariant& entry : pane ? pane->MainRadioMenuItems() : QVariantList{}) {
        const QVariantMap map = entry.toMap();
        auto* command = qobject_cast<Command*>(map.value(QStringLiteral("command")).value<QObject*>());
        if (map.value(QStringLiteral("header")).toString() == QStringLiteral("Preferences") && command) {
            command->execute(map.value(QStringLiteral("parameter")));
            opened = true;
        }
    }
    EXPECT_TRUE(opened) << "no Preferences entry in the pane's menu";
    QQuickWindow* preferences = nullptr;
    EXPECT_TRUE(ShellHarness::WaitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QStringLiteral("GlobalSettingsView") && w->isExposed()) {
                preferences = qobject_cast<QQuickWindow*>(w);
            }
        }
        return preferences != nullptr;
    }));
    if (!preferences) {
        return probes;
    }
    QQuickItem* panel = FindIn(preferences->contentItem(), QStringLiteral("ControlButtonsPanel"));
    QQuickItem* row = panel ? FindIn(panel, QStringLiteral("DialogButtonsRow")) : nullptr;
    EXPECT_TRUE(panel && row) << "the dialog shows no button bar";
    if (panel && row) {
        const QPoint at = panel->mapToScene(QPointF(3, 3)).toPoint();
        // Probed once a frame shows the bar's colour (or the time-out passes, and the check
        // says what showed instead).
        const QColor barColour = ThemeKeyColour("Brush/Dialog.ControlButtonsPanel.Background");
        ShellHarness::WaitFor([&] { return NearRgb(shell.Grab(preferences).pixelColor(at), barColour, 2); },
                              kWaitMs);
        probes["dialog button bar"] = Probe{at, shell.Grab(preferences).pixelColor(at)};
        int buttons = 0;
        for (QQuickItem* button : row->childItems()) {
            if (button->isVisible() && button->inherits("QQuickAbstractButton")) {
                ++buttons;
                EXPECT_GE(button->width(), 100) << button->objectName().toStdString();
            }
        }
        EXPECT_GE(buttons, 1);
    }
    preferences->close();
    return probes;
}

// Plays a generated recording through the program's own file picker.
void Play(ShellHarness& shell) {
    const auto recording = ShellHarness::Home().Path() / "scene.wav";
    shell_steps::MakeRecording(recording, 100000000, 1000000, 60, {"200000:1000:0"});
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, recording.string()));
}

// The same scene under the toolkit's plain style, written for the comparison below; runs only
// when that test starts this program for it.
TEST(ProgramStyle, SceneUnderThePlainStyle) {
    const QString out = qEnvironmentVariable("VELTRIX_PLAIN_SCENE_OUT");
    if (out.isEmpty()) {
        GTEST_SKIP() << "run by ProgramStyle.EveryProbeOfTheSceneMatchesItsKey";
    }
    // As on a desktop with a pointer (the offscreen platform asks for no hover effects).
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    ShellHarness shell;
    ASSERT_NO_FATAL_FAILURE(Play(shell));
    ASSERT_EQ(QQuickStyle::name(), QStringLiteral("Basic"));
    QJsonObject written;
    for (const auto& [name, probe] : ProbeScene(shell)) {
        written[QString::fromStdString(name)] =
            QJsonObject{{"x", probe.at.x()}, {"y", probe.at.y()}, {"seen", probe.seen.name(QColor::HexArgb)}};
    }
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(written).toJson());
    SaveGrab(shell.Grab(), "scene-plain");
}

// The program over the real engine, grabbed under its own style: every probe shows its key's
// colour (and the dark theme's value), and what the templates draw differs from the same scene
// under the toolkit's plain style, which a second run of this program grabs.
TEST(ProgramStyle, EveryProbeOfTheSceneMatchesItsKey) {
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    ShellHarness shell;
    ASSERT_NO_FATAL_FAILURE(Play(shell));
    const std::map<std::string, Probe> probes = ProbeScene(shell);
    SaveGrab(shell.Grab(), "scene-style");
    struct Expected {
        const char* probe;
        const char* key;
        QColor value;  // the dark theme's
    };
    const Expected expected[] = {
        {"tool bar", "Brush/ToolBar.Background", QColor::fromRgba(0xFF2C2C2C)},
        {"hovered button", "Brush/ToolBar.Button.Background.PointerOver", QColor::fromRgba(0xFF404040)},
        {"pressed button", "Brush/ToolBar.Button.Background.Pressed", QColor::fromRgba(0xFF171717)},
        {"checked toggle button", "ToggleButtonBackgroundChecked", QColor::fromRgba(0xFF0078D7)},
        {"switch track", "SystemAccentColor", QColor::fromRgba(0xFF0078D7)},
        {"slider fill", "SystemAccentColor", QColor::fromRgba(0xFF0078D7)},
        {"selected tab text", "Brush/TabItem.Header.Foreground.Selected", QColor::fromRgba(0xFF1D93E5)},
        {"tab text", "Brush/TabItem.Header.Foreground", QColor::fromRgba(0xFFFFFFFF)},
        {"tab under the pointer", "Brush/TabItem.Header.Background.NotSelectedPointerOver",
         QColor::fromRgba(0xFF1C97EA)},
        {"dialog button bar", "Brush/Dialog.ControlButtonsPanel.Background", QColor::fromRgba(0xFF141414)},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(probes.count(e.probe)) << e.probe;
        const QColor key = ThemeKeyColour(e.key);
        ASSERT_TRUE(key.isValid()) << e.key;
        const Probe& probe = probes.at(e.probe);
        const QColor seen = probe.seen;
        // A text's ink: the key's colour, blended at its edges with what is beside it.
        const bool matches = probe.under.isValid() ? InkOf(seen, key, probe.under) : NearRgb(seen, key, 2);
        EXPECT_TRUE(matches) << e.probe << ": " << HexArgb(seen) << " for " << e.key << " " << HexArgb(key)
                             << (probe.under.isValid() ? " over " + HexArgb(probe.under) : std::string());
        if (e.value.isValid()) {
            EXPECT_EQ(HexArgb(key), HexArgb(e.value)) << e.key;
        }
    }

    // The same scene under the plain style, in a program of its own (the style is the process's).
    const QString out = QString::fromStdString((ShellHarness::Home().Path() / "plain-scene.json").string());
    QProcess plain;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELTRIX_TEST_CONTROL_STYLE", "Basic");
    environment.insert("VELTRIX_PLAIN_SCENE_OUT", out);
    plain.setProcessEnvironment(environment);
    plain.setProcessChannelMode(QProcess::ForwardedChannels);
    plain.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProgramStyle.SceneUnderThePlainStyle")});
    ASSERT_TRUE(plain.waitForFinished(600000));
    ASSERT_EQ(plain.exitCode(), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject read = QJsonDocument::fromJson(file.readAll()).object();
    // Drawn by the templates: the switch, the slider and the tab header's fill.
    for (const char* name : {"switch track", "slider fill", "tab under the pointer"}) {
        const QJsonObject other = read.value(QLatin1String(name)).toObject();
        ASSERT_FALSE(other.isEmpty()) << name;
        EXPECT_FALSE(NearRgb(QColor(other.value("seen").toString()), probes.at(name).seen, 2))
            << name << " reads the same under the plain style: " << HexArgb(probes.at(name).seen);
    }
}

// Whether the item is one of the tool bars' buttons (plain, toggle or repeating).
bool IsToolBarButton(const QQuickItem& item) {
    for (const QMetaObject* meta = item.metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()).startsWith(QLatin1String("ToolBarButton"))) {
            return true;
        }
    }
    return false;
}

// Every module pane's tool bar: its items start the strip's padding and a button's margin (3 + 2)
// from the strip's top left corner and end as far from its bottom; its buttons are 32 square and
// neighbours stand two margins (4) apart.
TEST(ProgramStyle, ModuleToolBarsStandTheirButtonsInsideThePaddingAndTheirMargins) {
    ShellHarness shell;
    const struct {
        const char* pane;
        const char* strip;
    } kStrips[] = {
        {"Frequencies", "FrequenciesToolBar"}, {"AuxSP", "AuxToolBar"},
        {"Recording", "RecordingToolBar"},     {"Diversity", "DiversityToolBar"},
        {"IqPlayback", "PlaybackToolBar"},     {"Profiles", "ProfilesToolBar"},
    };
    for (const auto& c : kStrips) {
        SCOPED_TRACE(c.strip);
        shell.ShowPane(c.pane);
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell, c.strip); }, kWaitMs));
        QQuickItem& strip = shell.Required(c.strip);
        // The strip's buttons, grouped by the row that holds them.
        std::map<QQuickItem*, std::vector<QQuickItem*>> rows;
        std::vector<QQuickItem*> pending{&strip};
        for (size_t i = 0; i < pending.size(); ++i) {
            for (QQuickItem* child : pending[i]->childItems()) {
                if (!child->isVisible()) {
                    continue;
                }
                if (IsToolBarButton(*child)) {
                    rows[child->parentItem()].push_back(child);
                } else {
                    pending.push_back(child);
                }
            }
        }
        ASSERT_FALSE(rows.empty());
        // The strip's own row: the one whose items start nearest its left edge.
        const auto sceneBox = [](const QQuickItem& item) {
            return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
        };
        const QRectF bar = sceneBox(strip);
        QQuickItem* row = nullptr;
        for (const auto& [parent, buttons] : rows) {
            if (!row || sceneBox(*parent).left() < sceneBox(*row).left()) {
                row = parent;
            }
        }
        std::vector<QQuickItem*> items;
        for (QQuickItem* child : row->childItems()) {
            if (child->isVisible() && child->width() > 0) {
                items.push_back(child);
            }
        }
        std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
        ASSERT_FALSE(items.empty());
        const QRectF first = sceneBox(*items.front());
        EXPECT_EQ(first.left() - bar.left(), 5);
        EXPECT_EQ(first.top() - bar.top(), 5);
        EXPECT_EQ(bar.bottom() - first.bottom(), 5);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!IsToolBarButton(*items[i])) {
                continue;
            }
            const std::string name = items[i]->objectName().toStdString();
            EXPECT_EQ(items[i]->width(), 32) << name;
            EXPECT_EQ(items[i]->height(), 32) << name;
            if (i + 1 < items.size() && IsToolBarButton(*items[i + 1])) {
                EXPECT_EQ(items[i + 1]->x() - (items[i]->x() + items[i]->width()), 4)
                    << name << " and " << items[i + 1]->objectName().toStdString();
            }
        }
    }
}

}  // namespace program_style_shell_test
