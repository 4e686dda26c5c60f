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

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Styles/VeltrixStyle.h"
#include "Veltrix/Themes/ThemeResources.h"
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
// an enabled switch's track and the volume slider's filled part.
struct Probe {
    QPoint at;
    QColor seen;
};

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
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(probes.count(e.probe)) << e.probe;
        const QColor key = ThemeKeyColour(e.key);
        ASSERT_TRUE(key.isValid()) << e.key;
        const QColor seen = probes.at(e.probe).seen;
        EXPECT_TRUE(NearRgb(seen, key, 2))
            << e.probe << ": " << HexArgb(seen) << " for " << e.key << " " << HexArgb(key);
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
    // Drawn by the templates: the switch and the slider.
    for (const char* name : {"switch track", "slider fill"}) {
        const QJsonObject other = read.value(QLatin1String(name)).toObject();
        ASSERT_FALSE(other.isEmpty()) << name;
        EXPECT_FALSE(NearRgb(QColor(other.value("seen").toString()), probes.at(name).seen, 2))
            << name << " reads the same under the plain style: " << HexArgb(probes.at(name).seen);
    }
}

}  // namespace program_style_shell_test
