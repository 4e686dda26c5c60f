// The program's own control style in the running program: the whole program over the real engine
// plays a generated recording, and the controls that read wrongly under the toolkit's plain style
// are grabbed and probed where the templates draw them.
#include <gtest/gtest.h>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/Styles/VeltrixStyle.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"

namespace program_style_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

// Keeps a picture of the window for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
void SaveGrab(const QImage& grab, const char* name) {
    const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS");
    if (!folder.isEmpty()) {
        grab.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

std::string Hex(QColor c) {
    return c.name(QColor::HexArgb).toStdString();
}

bool Shown(ShellHarness& shell, const char* name) {
    QQuickItem* item = shell.Item(name);
    return item && item->isVisible() && item->window() && item->window()->isExposed();
}

// A key's colour as the application resolves it now; invalid when it gives none.
QColor KeyColour(const char* key) {
    ThemeApplication* theme = ThemeApplication::Current();
    const ThemeLookup found = theme ? theme->Find(QLatin1String(key)) : ThemeLookup{};
    return found.Found() ? ThemeHub::ColourOf(found) : QColor();
}

bool Near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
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
    const QColor accent = KeyColour("SystemAccentColor");
    const QColor menu = KeyColour("Brush/Menu.Background");
    ASSERT_TRUE(accent.isValid() && menu.isValid());

    // An enabled switch that is on shows the accent track (the knob sits at its right end).
    QQuickItem& stepSnap = shell.Required("StepSnapSwitch");
    ASSERT_TRUE(stepSnap.property("checked").toBool());
    QQuickItem* stepTrack = stepSnap.property("indicator").value<QQuickItem*>();
    ASSERT_NE(stepTrack, nullptr);
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return Near(shell.Grab().pixelColor(At(*stepTrack, 0.15, 0.5)), accent, 2); }, kWaitMs))
        << Hex(shell.Grab().pixelColor(At(*stepTrack, 0.15, 0.5)));
    // The volume slider's filled part is the accent too.
    QQuickItem* volume = shell.Item("VolumeSlider");
    ASSERT_NE(volume, nullptr);
    QQuickItem* groove = volume->property("background").value<QQuickItem*>();
    const double filled = volume->property("visualPosition").toDouble() / 2;
    EXPECT_TRUE(Near(shell.Grab().pixelColor(At(*groove, filled, 0.5)), accent, 2))
        << Hex(shell.Grab().pixelColor(At(*groove, filled, 0.5)));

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
    const QImage grab = shell.Grab();
    for (QQuickItem* entry : entries) {
        const std::string name = entry->objectName().toStdString();
        // The pop-up's own translucency (a style of the theme) lets a little through; the
        // entry itself covers what is behind it.
        const int tolerance = int(std::ceil((1 - panelOpacity) * 255)) + 2;
        EXPECT_TRUE(Near(grab.pixelColor(At(*entry, 0.97, 0.5)), menu, tolerance))
            << name << ": " << Hex(grab.pixelColor(At(*entry, 0.97, 0.5))) << " for " << Hex(menu);
        EXPECT_GT(Brightest(grab, *entry), 180) << name << " shows no light text";
    }
    SaveGrab(shell.Grab(), "other-actions");
}

}  // namespace program_style_shell_test
