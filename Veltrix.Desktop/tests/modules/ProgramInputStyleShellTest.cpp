// The input controls of the running program in the program's own style: the whole program over
// the real engine plays a generated recording; the device list's drop-down, a side-bar section
// under the pointer, the side bar's scroll bar under the pointer, the Other Actions menu and the
// Remote Devices dialog are grabbed and probed where their backgrounds are drawn, under the dark
// theme and again under the light one. Then the stored servers' names, which come from outside,
// are shown as the program shows them: never as markup, and a very long one on one line.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.NativeBackend/CoreRadioNativeBackendImpl.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"
#include "testing/ThemeProbes.h"

namespace program_input_style_shell_test {

using veltrix::testing::HexArgb;
using veltrix::testing::NearRgb;
using veltrix::testing::ThemeKeyColour;

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

void SaveGrab(const QImage& grab, const std::string& name) {
    const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS");
    if (!folder.isEmpty()) {
        grab.save(folder + u'/' + QString::fromStdString(name) + QStringLiteral(".png"));
    }
}

QPoint At(const QQuickItem& item, double xShare, double yShare) {
    return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
}

bool Shown(const QQuickItem* item) {
    return item && item->isVisible() && item->window() && item->window()->isVisible();
}

// Every item under `root`, depth first.
void Walk(QQuickItem* root, const std::function<void(QQuickItem*)>& visit) {
    if (!root) {
        return;
    }
    visit(root);
    for (QQuickItem* child : root->childItems()) {
        Walk(child, visit);
    }
}

bool Inherits(const QObject* object, const char* className) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

// Whether a part of a control (its background, content or pop-up panel) was made by the
// program's own style rather than by the toolkit's plain one, which stands in for a control the
// style has no template of.
bool FromOwnStyle(const QObject* part) {
    const QQmlContext* context = part ? qmlContext(part) : nullptr;
    return context && context->baseUrl().toString().contains(QLatin1String("Veltrix/Styles/"));
}

// A click as a user gives it, the pointer moved there first (the device list did not open for a
// press that came with no move over it).
void ClickOn(ShellHarness& shell, const char* name) {
    QTest::mouseMove(&shell.WindowOf(name), shell.At(name));
    shell.Click(name);
}

// The colour seen at a point once it stops changing (pop-ups fade in, the plain scroll bar fades
// its thumb in).
QColor Settled(ShellHarness& shell, QQuickWindow* window, QPoint at) {
    QColor last;
    int same = 0;
    ShellHarness::WaitFor(
        [&] {
            const QColor now = shell.Grab(window).pixelColor(at);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        },
        kWaitMs);
    return last;
}

// One probe of a scene: where, what showed there, and the key that should have painted it. A
// control the style has no template of yet is drawn by the toolkit's plain style, which paints
// the palette that follows the theme: then the probe is held to the key behind that palette
// entry (`plainKey`), or, where the plain style draws no theme colour at all, to nothing but the
// change under the light palette.
struct Probe {
    QPoint at;
    QColor seen;
    std::string key;  // the key the probe is held to; empty: none
    QColor keyColour;
    int tolerance = 2;
    // The style's key, while the control is still drawn by the plain style.
    std::string awaiting;
};

struct Scene {
    ShellHarness& shell;
    std::map<std::string, Probe>& probes;

    // Records what shows at `at` in `window`, held to `styleKey` when the part comes from the
    // program's style and to `plainKey` (may be null) otherwise.
    void Record(const std::string& name, QQuickWindow* window, QPoint at, bool fromStyle,
                const char* styleKey, const char* plainKey, int tolerance = 2) {
        Probe probe;
        probe.at = at;
        probe.seen = Settled(shell, window, at);
        probe.tolerance = tolerance;
        const char* key = fromStyle ? styleKey : plainKey;
        if (!fromStyle) {
            probe.awaiting = styleKey;
        }
        if (key) {
            probe.key = key;
            probe.keyColour = ThemeKeyColour(key);
        }
        probes[name] = probe;
    }
};

// Opens the receiver pane's device list with a click; its drop-down in `popup`.
void OpenDeviceList(ShellHarness& shell, QObject*& popup) {
    // The pane's view comes a little after the pane itself.
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            QQuickItem* found = shell.Item("DeviceList");
            return Shown(found) && found->isEnabled();
        },
        kWaitMs));
    QQuickItem& list = shell.Required("DeviceList");
    popup = list.property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    ClickOn(shell, "DeviceList");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return popup->property("visible").toBool(); }, kWaitMs));
}

// The receiver pane's device list with its drop-down open (the list takes a choice only while
// the receiver is stopped): an entry at rest shows the drop-down's panel.
void DropDownScene(Scene scene) {
    ShellHarness& shell = scene.shell;
    QObject* popup = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDeviceList(shell, popup));
    QQuickItem& list = shell.Required("DeviceList");
    auto* view = popup->property("contentItem").value<QQuickItem*>();
    auto* panel = popup->property("background").value<QQuickItem*>();
    ASSERT_TRUE(view && panel);
    QQuickItem* first = nullptr;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            Walk(view, [&](QQuickItem* item) {
                // Not the entry the list highlights on opening (the current one): that one wears
                // the highlight, not the panel.
                if (!first && Inherits(item, "QQuickItemDelegate") && item->height() > 0 &&
                    item->isVisible() && !item->property("highlighted").toBool()) {
                    first = item;
                }
            });
            return first != nullptr;
        },
        kWaitMs));
    QQuickWindow* window = list.window();
    QTest::mouseMove(window, At(list, 0.5, 0.5));
    scene.Record("drop-down entry at rest", window, At(*first, 0.97, 0.5), FromOwnStyle(panel),
                 "ComboBoxDropDownBackground", "Color/Window.Background");
    SaveGrab(shell.Grab(), "input-drop-down");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs));
}

// The side bar with every section open, long enough to scroll, and the pointer on its scroll
// bar's track below the thumb: the bar widens and shows its track.
void ScrollBarScene(Scene scene) {
    ShellHarness& shell = scene.shell;
    // From the bottom up: opening a section moves only the headers below it, out of view.
    for (const char* section : {"OptionsExpander", "BandsExpander", "AudioExpander", "AgcExpander",
                                "ControlExpander", "DeviceExpander"}) {
        QQuickItem& expander = shell.Required(section);
        if (!expander.property("expanded").toBool()) {
            ClickOn(shell, (std::string(section) + "Header").c_str());
            ASSERT_TRUE(
                ShellHarness::WaitFor([&] { return expander.property("expanded").toBool(); }, kWaitMs))
                << section;
        }
    }
    QQuickItem& viewer = shell.Required("renderingParamsPanelScrollViewer");
    QQuickItem* bar = nullptr;
    Walk(&viewer, [&](QQuickItem* item) {
        if (!bar && Inherits(item, "QQuickScrollBar") &&
            item->property("orientation").toInt() == Qt::Vertical) {
            bar = item;
        }
    });
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return bar->property("size").toDouble() < 0.7 && Shown(bar); }, kWaitMs))
        << "the side bar does not scroll: " << bar->property("size").toDouble();
    auto* thumb = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(thumb, nullptr);
    const double size = bar->property("size").toDouble();
    const double position = bar->property("position").toDouble();
    // Below the thumb, clear of the line-down arrow at the bar's end.
    const double track = position + size + (1 - position - size) / 2;
    QQuickWindow* window = bar->window();
    QTest::mouseMove(window, At(*bar, 0.5, track));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return bar->property("hovered").toBool(); }, kWaitMs));
    const bool fromStyle = FromOwnStyle(thumb);
    scene.Record("scroll bar thumb", window, At(*thumb, 0.5, 0.5), fromStyle, "ScrollBarThumbBackgroundColor",
                 nullptr);
    scene.Record("scroll bar track", window, At(*bar, 0.5, track), fromStyle, "ScrollBarTrackFillPointerOver",
                 nullptr);
    SaveGrab(shell.Grab(), "input-scroll-bar");
}

// The AGC section open with the pointer on its header.
void ExpanderScene(Scene scene) {
    ShellHarness& shell = scene.shell;
    QQuickItem& expander = shell.Required("AgcExpander");
    if (!expander.property("expanded").toBool()) {
        ClickOn(shell, "AgcExpanderHeader");
    }
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return expander.property("expanded").toBool(); }, kWaitMs));
    QQuickItem& header = shell.Required("AgcExpanderHeader");
    QQuickWindow* window = header.window();
    QTest::mouseMove(window, At(header, 0.5, 0.5));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return header.property("hovered").toBool(); }, kWaitMs));
    // Between the title on the left and the chevron on the right.
    scene.Record("expander header under the pointer", window, At(header, 0.75, 0.5), true,
                 "ButtonBackgroundPointerOver", nullptr);
    // The open section's content, at its right edge (clear of its controls).
    const QPointF below = header.mapToItem(&expander, QPointF(0, header.height()));
    const QPoint body = expander.mapToScene(QPointF(expander.width() - 3, below.y() + 4)).toPoint();
    scene.Record("open expander's content", window, body, true, "ExpanderDropDownBackground", nullptr);
    SaveGrab(shell.Grab(), "input-expander");
}

// The tool bar's Other Actions menu: an entry at rest and one under the pointer.
void OtherActionsScene(Scene scene) {
    ShellHarness& shell = scene.shell;
    ClickOn(shell, "OtherActionsButton");
    QQuickItem* border = nullptr;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            border = shell.Item("OtherActionsPopupBorder");
            return Shown(border) && Shown(shell.Item("MenuEntry0"));
        },
        kWaitMs));
    std::vector<QQuickItem*> entries;
    Walk(border, [&](QQuickItem* item) {
        if (item->objectName().startsWith(QLatin1String("MenuEntry")) && item->isVisible() &&
            item->isEnabled()) {
            entries.push_back(item);
        }
    });
    ASSERT_GE(entries.size(), 2u);
    // The pop-up grows to its content (animated): probed once both entries lie inside it.
    const auto inside = [&] {
        const QRectF panel = border->mapRectToScene(QRectF(0, 0, border->width(), border->height()));
        return border->opacity() > 0 &&
               std::all_of(entries.begin(), entries.begin() + 2, [&](QQuickItem* entry) {
                   return panel.contains(
                       entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height())));
               });
    };
    ASSERT_TRUE(ShellHarness::WaitFor(inside, kWaitMs));
    QQuickWindow* window = border->window();
    QQuickItem& hovered = *entries[1];
    QTest::mouseMove(window, At(hovered, 0.5, 0.5));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return hovered.property("hovered").toBool(); }, kWaitMs));
    // The pop-up's own translucency (a style of the theme) lets a little of what is behind through:
    // read once its fade has ended.
    double opacity = -1;
    int same = 0;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            shell.Grab();  // a frame, for the fade to move on
            const double now = border->opacity();
            same = now == opacity ? same + 1 : 0;
            opacity = now;
            return same >= 3;
        },
        kWaitMs));
    const int tolerance = int(std::ceil((1 - border->opacity()) * 255)) + 2;
    const bool fromStyle = FromOwnStyle(entries[0]->property("background").value<QObject*>());
    // Right of the entries' texts, inside the panel's rounded border.
    scene.Record("menu entry at rest", window, At(*entries[0], 0.85, 0.5), fromStyle, "Brush/Menu.Background",
                 nullptr, tolerance);
    scene.Record("menu entry under the pointer", window, At(hovered, 0.85, 0.5), fromStyle,
                 "ButtonBackgroundPointerOver", nullptr, tolerance);
    SaveGrab(shell.Grab(), "input-other-actions");
    ClickOn(shell, "OtherActionsButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !Shown(shell.Item("MenuEntry0")); }, kWaitMs));
}

// The Remote Devices dialog: its text fields, clear of their text.
void RemoteDevicesScene(Scene scene) {
    ShellHarness& shell = scene.shell;
    shell.Application().OpenServerListDialog();
    // The fields show for the server chosen in the list.
    QQuickItem* entry = nullptr;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            Walk(shell.Item("listBoxControl"), [&](QQuickItem* item) {
                if (!entry && Inherits(item, "QQuickItemDelegate") && item->isVisible() &&
                    item->height() > 0) {
                    entry = item;
                }
            });
            return entry != nullptr;
        },
        kWaitMs))
        << "the dialog lists no stored server";
    QTest::mouseMove(entry->window(), At(*entry, 0.5, 0.5));
    QTest::mouseClick(entry->window(), Qt::LeftButton, Qt::NoModifier, At(*entry, 0.5, 0.5));
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return Shown(shell.Item("IPHostnameTextBox")) && Shown(shell.Item("PortTextBox")); }, kWaitMs));
    // Away from the fields, so that none is under the pointer.
    QTest::mouseMove(entry->window(), At(*entry, 0.5, 0.5));
    for (const char* name : {"DisplayNameTextBox", "IPHostnameTextBox", "PortTextBox"}) {
        QQuickItem& field = shell.Required(name);
        QQuickWindow* window = field.window();
        if (field.hasActiveFocus()) {
            continue;  // a focused field wears its focus look
        }
        const bool enabled = field.isEnabled();
        scene.Record(std::string("text field ") + name, window, At(field, 0.96, 0.5),
                     FromOwnStyle(field.property("background").value<QObject*>()),
                     enabled ? "TextControlBackground" : "TextControlBackgroundDisabled",
                     "TextControlBackground");
    }
    SaveGrab(shell.Grab(&shell.WindowOf("PortTextBox")), "input-remote-devices");
    ClickOn(shell, "CloseButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !Shown(shell.Item("PortTextBox")); }, kWaitMs));
}

void Play(ShellHarness& shell, MainRadioViewModel& pane) {
    const auto recording = ShellHarness::Home().Path() / "input-scene.wav";
    shell_steps::MakeRecording(recording, 100000000, 1000000, 60, {"200000:1000:0"});
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, pane, recording.string()));
}

// Each probe shows the key it is held to, as the theme resolves that key now.
void ExpectKeys(const std::map<std::string, Probe>& probes, const char* palette) {
    for (const auto& [name, probe] : probes) {
        if (probe.key.empty()) {
            continue;
        }
        ASSERT_TRUE(probe.keyColour.isValid()) << name << ": the theme has no " << probe.key;
        if (probe.keyColour.alpha() < 255) {
            // A translucent key shows what is under it: only the palette comparison holds it.
            continue;
        }
        EXPECT_TRUE(NearRgb(probe.seen, probe.keyColour, probe.tolerance))
            << palette << " " << name << " at " << probe.at.x() << "," << probe.at.y() << ": "
            << HexArgb(probe.seen) << " for " << probe.key << " " << HexArgb(probe.keyColour);
    }
}

TEST(ProgramInputStyle, TheInputControlsShowTheirKeysAndEveryProbeChangesUnderTheLightPalette) {
    // As on a desktop with a pointer (the offscreen platform asks for no hover effects).
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    // A stored server, for the Remote Devices dialog to show its fields for.
    ShellHarness::Options options;
    options.settingsText = R"({"networkserver_sources": [{"ip_address": "127.0.0.1", "port": 9, )"
                           R"("display_name": "Rooftop"}]})";
    ShellHarness shell(options);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    std::map<std::string, Probe> dark;
    std::map<std::string, Probe> light;
    const auto playingScenes = [&](std::map<std::string, Probe>& probes) {
        ASSERT_NO_FATAL_FAILURE(ScrollBarScene({shell, probes}));
        ASSERT_NO_FATAL_FAILURE(ExpanderScene({shell, probes}));
        ASSERT_NO_FATAL_FAILURE(OtherActionsScene({shell, probes}));
        ASSERT_NO_FATAL_FAILURE(RemoteDevicesScene({shell, probes}));
    };

    // The device list before the recording plays, the rest while it plays.
    ASSERT_NO_FATAL_FAILURE(DropDownScene({shell, dark}));
    ASSERT_NO_FATAL_FAILURE(Play(shell, *pane));
    ASSERT_NO_FATAL_FAILURE(playingScenes(dark));
    ASSERT_NO_FATAL_FAILURE(ExpectKeys(dark, "dark"));

    // The light palette put in place of the dark one, as the program's theme switch does; the
    // same scenes again, the device list once the receiver has stopped.
    ThemeApplication* theme = ThemeApplication::Current();
    ASSERT_NE(theme, nullptr);
    const QPoint toolBar = At(shell.Required("ToolBar"), 0.5, 0.02);
    ASSERT_TRUE(theme->ReplaceTheme(QStringLiteral("/Themes/Dark"),
                                    ThemeLoader::LoadStyleList(QStringLiteral("/Themes/Light"))));
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] { return NearRgb(shell.Grab().pixelColor(toolBar), ThemeKeyColour("Brush/ToolBar.Background")); },
        kWaitMs))
        << "the window did not take the light palette";
    ASSERT_NO_FATAL_FAILURE(playingScenes(light));
    shell.ClickWhenEnabled("StartStopButton");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !pane->Started(); }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(DropDownScene({shell, light}));
    ASSERT_NO_FATAL_FAILURE(ExpectKeys(light, "light"));

    std::string awaiting;
    for (const auto& [name, probe] : dark) {
        ASSERT_TRUE(light.count(name)) << name;
        const Probe& other = light.at(name);
        EXPECT_FALSE(NearRgb(probe.seen, other.seen, 2))
            << name << " reads the same under both palettes: " << HexArgb(probe.seen) << " at "
            << probe.at.x() << "," << probe.at.y() << " and " << other.at.x() << "," << other.at.y();
        if (!probe.awaiting.empty()) {
            awaiting += name + " (" + probe.awaiting + "); ";
        }
    }
    // Which probes the plain style still draws, for whoever reads the run.
    ::testing::Test::RecordProperty("drawn_by_the_plain_style", awaiting);
    if (!awaiting.empty()) {
        std::cout << "Drawn by the toolkit's plain style, held to the palette: " << awaiting << "\n";
    }
}

// ---- a stored server's name, from outside -------------------------------------------------------

// Requests a listener has been sent, by request line.
class Listener : public QObject {
public:
    Listener() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("the listener could not listen");
        }
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { received_ += QString::fromLatin1(socket->readAll()); });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    int Connections() const { return connections_; }
    const QString& Received() const { return received_; }

private:
    QTcpServer server_;
    int connections_ = 0;
    QString received_;
};

// The texts under `root` that show any of `names` (or part of one).
std::vector<QQuickItem*> TextsShowing(QQuickItem* root, const QStringList& names) {
    std::vector<QQuickItem*> texts;
    Walk(root, [&](QQuickItem* item) {
        if (!Inherits(item, "QQuickText") || !item->isVisible()) {
            return;
        }
        const QString text = item->property("text").toString();
        for (const QString& name : names) {
            if (!text.isEmpty() && text.contains(name.left(40))) {
                texts.push_back(item);
                return;
            }
        }
    });
    return texts;
}

// A text shows its name literally: as plain text, laid out character by character (markup would
// lay out as an image or nothing, far narrower than its characters).
void ExpectLiteral(QQuickItem& text, const QString& name, const char* where) {
    EXPECT_EQ(text.property("textFormat").toInt(), 0) << where << ": not plain text";  // Text.PlainText
    const QString shown = text.property("text").toString();
    const double characters = QFontMetricsF(text.property("font").value<QFont>()).horizontalAdvance(shown);
    EXPECT_GE(text.implicitWidth(), 0.9 * characters)
        << where << ": " << text.implicitWidth() << " wide for " << characters << " of characters";
    EXPECT_TRUE(shown.contains(name)) << where << " shows " << shown.left(80).toStdString();
}

// A text holding a very long name stays on one line, no higher than the other entries, is cut at
// its end and stays inside its window.
void ExpectOneLine(QQuickItem& text, QQuickItem& entry, double lineHeight, const char* where) {
    EXPECT_EQ(text.property("lineCount").toInt(), 1) << where;
    EXPECT_TRUE(text.property("truncated").toBool()) << where << ": not cut";
    EXPECT_LE(entry.height(), lineHeight + 0.5) << where << ": the entry grew";
    const QRectF shown = text.mapRectToScene(QRectF(0, 0, text.width(), text.height()));
    EXPECT_LE(shown.right(), text.window()->width()) << where << ": the text runs out of its window";
    EXPECT_LE(text.height(), lineHeight) << where;
}

// The entry (list item) a text belongs to.
QQuickItem* EntryOf(QQuickItem* text) {
    for (QQuickItem* item = text; item; item = item->parentItem()) {
        if (Inherits(item, "QQuickItemDelegate")) {
            return item;
        }
    }
    return nullptr;
}

// A rich text of the program's own that loads from the listener: once the listener has its
// request, any load the texts shown before had asked for would have reached it first. The
// listener then holds that one connection only.
void ExpectNothingFetched(ShellHarness& shell, Listener& listener, const char* what) {
    QQmlEngine* engine = qmlEngine(shell.MainWindow().contentItem());
    ASSERT_NE(engine, nullptr);
    QQmlComponent component(engine);
    component.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; "
                                     "text: '<img src=\"http://127.0.0.1:%1/barrier\" width=4 height=4>' }")
                          .arg(listener.Port())
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> barrier(component.create());
    ASSERT_NE(barrier, nullptr) << component.errorString().toStdString();
    static_cast<QQuickItem*>(barrier.get())->setParentItem(shell.MainWindow().contentItem());
    const int before = listener.Connections();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return listener.Received().contains("/barrier"); }, kWaitMs))
        << "the program's own rich text loaded nothing from the listener";
    EXPECT_FALSE(listener.Received().contains(QLatin1String("/x "))) << listener.Received().toStdString();
    EXPECT_EQ(before, 0) << what << " reached the listener";
    EXPECT_EQ(listener.Connections(), 1) << what << " reached the listener";
}

TEST(ProgramInputStyle, AStoredServersNameShowsLiterallyAndAVeryLongOneStaysOnOneLine) {
    Listener listener;
    const QString markup = QStringLiteral("<img src=http://127.0.0.1:%1/x>").arg(listener.Port());
    const QString longName = QStringLiteral("Long") + QString(100000, u'M');
    QJsonArray servers;
    for (const QString& name : {markup, longName}) {
        // Nothing listens at the servers' own address: listing them opens no connection.
        servers.append(QJsonObject{{"ip_address", "127.0.0.1"},
                                   {"port", 9},
                                   {"host_name", ""},
                                   {"display_name", name},
                                   {"user_name", ""},
                                   {"password", ""},
                                   {"tolvann", false}});
    }
    ShellHarness::Options options;
    options.settingsText = QJsonDocument(QJsonObject{{"networkserver_sources", servers}})
                               .toJson(QJsonDocument::Compact)
                               .toStdString();
    ShellHarness shell(options);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    const auto listed = [&](const QString& name) {
        const QVariantList devices = pane->AvailableDevices();
        return std::any_of(devices.begin(), devices.end(), [&](const QVariant& device) {
            return device.toMap().value("DisplayName").toString().startsWith(name);
        });
    };
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return listed(markup) && listed(longName); }, kWaitMs))
        << "the stored servers are not in the device list";

    // The device list's drop-down.
    QObject* popup = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDeviceList(shell, popup));
    QQuickItem& list = shell.Required("DeviceList");
    auto* view = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    std::vector<QQuickItem*> markupTexts;
    std::vector<QQuickItem*> longTexts;
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            markupTexts = TextsShowing(view, {markup});
            longTexts = TextsShowing(view, {longName});
            return !markupTexts.empty() && !longTexts.empty();
        },
        kWaitMs))
        << "the drop-down shows none of the stored servers";
    SaveGrab(shell.Grab(), "server-names-drop-down");
    for (QQuickItem* text : markupTexts) {
        ExpectLiteral(*text, markup, "drop-down");
    }
    // An entry of an ordinary name gives the height of one line.
    QQuickItem* markupEntry = EntryOf(markupTexts.front());
    ASSERT_NE(markupEntry, nullptr);
    for (QQuickItem* text : longTexts) {
        QQuickItem* entry = EntryOf(text);
        ASSERT_NE(entry, nullptr);
        ExpectOneLine(*text, *entry, markupEntry->height(), "drop-down");
    }
    QQuickWindow* window = list.window();
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs));

    // The Remote Devices dialog's list of servers, and its name field once the server is chosen.
    shell.Application().OpenServerListDialog();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return Shown(shell.Item("listBoxControl")); }, kWaitMs));
    QQuickItem& serverList = shell.Required("listBoxControl");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [&] {
            markupTexts = TextsShowing(&serverList, {markup});
            longTexts = TextsShowing(&serverList, {longName});
            return !markupTexts.empty() && !longTexts.empty();
        },
        kWaitMs))
        << "the dialog lists none of the stored servers";
    SaveGrab(shell.Grab(&shell.WindowOf("listBoxControl")), "server-names-dialog");
    for (QQuickItem* text : markupTexts) {
        ExpectLiteral(*text, markup, "server list");
    }
    markupEntry = EntryOf(markupTexts.front());
    ASSERT_NE(markupEntry, nullptr);
    for (QQuickItem* text : longTexts) {
        QQuickItem* entry = EntryOf(text);
        ASSERT_NE(entry, nullptr);
        ExpectOneLine(*text, *entry, markupEntry->height(), "server list");
    }
    QQuickWindow* dialog = serverList.window();
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, At(*markupEntry, 0.5, 0.5));
    QQuickItem& nameBox = shell.Required("DisplayNameTextBox");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return nameBox.property("text").toString() == markup; }, kWaitMs));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingFetched(shell, listener, "a server's name"));
    ClickOn(shell, "CloseButton");
}

// ---- a pane's title and a message, from outside --------------------------------------------------

// The visible texts of the program's windows that show the text.
std::vector<QQuickItem*> ShownAnywhere(const QString& text) {
    std::vector<QQuickItem*> texts;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible()) {
            continue;
        }
        QQuickItem* root =
            quick->contentItem()->parentItem() ? quick->contentItem()->parentItem() : quick->contentItem();
        for (QQuickItem* item : TextsShowing(root, {text})) {
            texts.push_back(item);
        }
    }
    return texts;
}

// A pane titled by the stored layout the program restores at its start, and a message box the
// program shows, both holding markup: each text shows the characters as written, and nothing is
// fetched from the address in them.
TEST(ProgramInputStyle, MarkupInAStoredPaneTitleAndInAMessageShowsLiterallyAndLoadsNothing) {
    Listener listener;
    const QString bad = QStringLiteral("<b>x</b><img src=http://127.0.0.1:%1/x>").arg(listener.Port());
    // A layout the program stored in its settings, its main pane titled with the markup.
    std::ifstream file(VELTRIX_MODELS_FIXTURES "/dock_layout.json");
    std::string layout((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string stored = "\"Title\": \"Receiver\"";
    const std::size_t at = layout.find(stored);
    ASSERT_NE(at, std::string::npos) << "the stored layout names no main pane";
    layout.replace(at, stored.size(), "\"Title\": \"" + bad.toStdString() + "\"");
    ASSERT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(layout)).isObject());
    ShellHarness::Options options;
    // Written as text: a JSON object of Qt's would sort the keys, and the layout's references
    // must follow the entries they name.
    options.settingsText = "{\"dock_window\": {\"version\": \"0\", \"layout\": " + layout + "}}";
    ShellHarness shell(options);
    ASSERT_NE(shell.Application().MainPane(), nullptr);
    ASSERT_EQ(shell.Application().MainPane()->Title(), bad) << "the stored layout was not taken up";

    QFuture<MessageBoxResult> answer;
    const struct {
        const char* where;
        std::function<void()> show;
        std::size_t texts;  // at least this many texts show it then, in every window
    } kCases[] = {
        {"pane title", [] {}, 1},  // its tab
        {"message box",
         [&] {
             answer = MessageBox::Show(nullptr, bad, bad, MessageBoxButtons::Ok, MessageBoxIcon::Warning);
         },
         1 + 2},  // the box's title line and its text
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.where);
        c.show();
        std::vector<QQuickItem*> texts;
        ASSERT_TRUE(ShellHarness::WaitFor(
            [&] {
                texts = ShownAnywhere(bad);
                return texts.size() >= c.texts;
            },
            kWaitMs))
            << texts.size() << " texts show it";
        for (QQuickItem* text : texts) {
            ExpectLiteral(*text, bad, c.where);
            EXPECT_EQ(text->property("text").toString(), bad) << c.where;
        }
    }
    EXPECT_EQ(shell.Required("DockTabTitle_MainSP").property("text").toString(), bad);
    SaveGrab(shell.Grab(), "pane-title-markup");
    ASSERT_NO_FATAL_FAILURE(ExpectNothingFetched(shell, listener, "a pane's title or a message"));
    ClickOn(shell, "MessageBoxButton_Ok");
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return answer.isFinished(); }, kWaitMs));
}

}  // namespace program_input_style_shell_test
