/*
 * Loads a piece of QML into a window, waits until it is shown and reads its pixels back, so that
 * tests can judge a control by the colours it draws. The constructor builds the scene and leaves
 * either a window or an error text; the calls that grab, hover or wait for a frame use that window
 * unchecked, so Ready() has to be asked first. The palette class overwrites the theme's colours
 * with distinct codes, which lets a probed colour be turned back into a key, and restores the old
 * values when destroyed. The gallery code runs one harness per table entry and saves the pictures.
 */
#include "testing/StyleHarness.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

#include <cmath>
#include <cstdlib>
#include <set>

#include "Veltrix/Themes/ThemeResources.h"

namespace veltrix::testing {

// Alpha is not compared, and an invalid QColor counts as black because its channels read 0. With a
// tolerance of 2, a channel of 100 matches 98 to 102.
bool NearColour(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// HexArgb puts alpha first, so opaque pure green comes out as #ff00ff00.
std::string HexOf(QColor colour) {
    return colour.name(QColor::HexArgb).toStdString();
}

// ---------------------------------------------------------------------------------------------

StyleHarness::StyleHarness(const QString& body, QSize size, const QStringList& imports) {
    // Where the theme's and the controls' modules live, as the program's engine has them.
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Connected before the component is made, so that warnings given while the scene loads are
    // kept too.
    QObject::connect(&engine_, &QQmlEngine::warnings,
                     [this](const QList<QQmlError>& warnings) { warnings_ += warnings; });
    // The chained arg calls fill %1 to %4 in turn. The body is appended only after them, so a
    // percent sign followed by a digit in it stays as written. Imports A and B become the two
    // lines "import A" and "import B"; an empty list adds no line.
    const QString qml = QStringLiteral(
                            "import QtQuick\n"
                            "import QtQuick.Controls\n"
                            "import QtQuick.Layouts\n"
                            "import Veltrix.Themes\n"
                            "import Veltrix.Controls\n"
                            "%4"
                            "Window {\n"
                            "    width: %1; height: %2\n"
                            "    color: \"%3\"\n")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(kStyleSentinel.name(QColor::HexArgb))
                            .arg(imports.isEmpty() ? QString()
                                                   : QStringLiteral("import ") +
                                                         imports.join(QStringLiteral("\nimport ")) + u'\n') +
                        body + QStringLiteral("\n}\n");
    QQmlComponent component(&engine_);
    // The URL gives the in-memory text a base for relative addresses and the name that error
    // messages show.
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/style_harness.qml")));
    // create() returns null when the text cannot be loaded; otherwise the caller owns the object,
    // hence the unique_ptr. On failure window_ stays null as well, and that is what Ready() looks
    // at.
    root_.reset(component.create());
    if (!root_) {
        error_ = component.errorString();
        return;
    }
    // window_ only points at the object root_ owns, so it must not be deleted or used after root_
    // is reset.
    window_ = qobject_cast<QQuickWindow*>(root_.get());
    if (!window_) {
        error_ = QStringLiteral("the root is no window");
        return;
    }
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_)) {
        // window_ is kept here, so Ready() can be true while Problems() is not empty. A caller
        // that needs a drawn scene checks both, as ShootGallery does.
        error_ = QStringLiteral("the window was not exposed");
    }
    // Grabs are read back pixel by pixel: the software scene graph draws the same pixels on every
    // machine. It is chosen before the process's first window (testing/QuickTestMain.h).
    if (window_->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        error_ = QStringLiteral("the scene graph is not the software one");
        // Ready() turns false, although root_ still holds the shown window until the harness is
        // destroyed.
        window_ = nullptr;
    }
}

StyleHarness::~StyleHarness() {
    // The scene goes while the other members are still alive: its objects belong to engine_'s
    // contexts, and a warning given during teardown can still be added to warnings_.
    root_.reset();
}

// One line per problem, the harness's own error first. The list grows as the scene runs, so a
// warning caused by a later hover or click shows only in a call made after it.
QString StyleHarness::Problems() const {
    QStringList texts;
    if (!error_.isEmpty()) {
        texts << error_;
    }
    for (const QQmlError& warning : warnings_) {
        texts << warning.toString();
    }
    return texts.join(u'\n');
}

// Searches the object tree below root_ first, then the item trees of the open windows. findChild
// looks at descendants only, so the root window's own name is not matched. The result is null
// without a window, even when root_ holds some other object.
QObject* StyleHarness::FindObject(const QString& objectName) const {
    if (!window_) {
        return nullptr;
    }
    if (QObject* found = root_->findChild<QObject*>(objectName)) {
        return found;
    }
    // Pop-ups' items live under the window's overlay; a repeater's items and the windows the
    // scene opens have no object parent in the scene, only a parent item.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick) {
            continue;
        }
        // Starting at the content item's parent, where it has one, takes in the content item's
        // siblings too. The vector is a stack, so the walk goes depth first and last child first:
        // with children A and B, all of B's subtree is looked at before A. This decides which item
        // is returned when a name occurs twice.
        std::vector<QQuickItem*> pending{
            quick->contentItem()->parentItem() ? quick->contentItem()->parentItem() : quick->contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (item->objectName() == objectName) {
                return item;
            }
            for (QQuickItem* child : item->childItems()) {
                pending.push_back(child);
            }
        }
    }
    return nullptr;
}

QQuickItem* StyleHarness::Find(const QString& objectName, const QString& part) const {
    QObject* found = FindObject(objectName);
    if (!found) {
        return nullptr;
    }
    if (part.isEmpty()) {
        // A pop-up is an object but not an item, so asking for it by name alone gives null here,
        // while a part of it such as "background" is still found below.
        return qobject_cast<QQuickItem*>(found);
    }
    // The part is the name of a property on the found object. A property that does not exist, or
    // that holds no item, gives null.
    return found->property(part.toLatin1().constData()).value<QQuickItem*>();
}

QPoint StyleHarness::At(const QQuickItem& item, double xShare, double yShare) const {
    return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
}

QImage StyleHarness::Grab() {
    // Each call renders and copies the whole window, so code that needs several pixels of one
    // state should grab once and read them from that image.
    return window_->grabWindow();
}

QColor StyleHarness::Probe(const QQuickItem& item, double xShare, double yShare) {
    // At() counts in window units and pixelColor in image pixels; the two agree at a device pixel
    // ratio of 1. A point outside the image gives an invalid colour.
    return Grab().pixelColor(At(item, xShare, yShare));
}

bool StyleHarness::WaitForColour(const QQuickItem& item, double xShare, double yShare, QColor expected,
                                 int timeoutMs) {
    // qWaitFor runs the event loop between tries, which lets animations and bindings move on. Each
    // try takes a new grab and compares with NearColour's default tolerance. The item is held by
    // reference and has to outlive the wait.
    return QTest::qWaitFor([&] { return NearColour(Probe(item, xShare, yShare), expected); }, timeoutMs);
}

bool StyleHarness::WaitForFrame(int timeoutMs) {
    bool drawn = false;
    // Connected before the update is asked for, so that the frame cannot slip by unseen. With
    // window_ as the context the lambda runs on the window's thread, even when a render loop emits
    // the signal from another.
    const auto connection =
        QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [&drawn] { drawn = true; });
    // A scene in which nothing changes draws no new frame by itself, so without this request the
    // wait could run into its timeout.
    window_->update();
    const bool ok = QTest::qWaitFor([&] { return drawn; }, timeoutMs);
    // The lambda writes to the local variable drawn; left connected, a later frame would write to
    // a variable that no longer exists.
    QObject::disconnect(connection);
    return ok;
}

void StyleHarness::Hover(const QQuickItem& item) {
    QTest::mouseMove(window_, At(item));
}

void StyleHarness::PointerAway() {
    // In the default 360 by 200 window this is the point (358, 198): still inside, so the window
    // gets the move, but off the controls as long as a scene leaves that corner free.
    QTest::mouseMove(window_, QPoint(window_->width() - 2, window_->height() - 2));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Adds the dictionary itself, then whatever is merged into it, at any depth. The pointers are not
// owned, and a dictionary merged in two places is listed twice.
void Dictionaries(ResourceDictionary& dictionary, std::vector<ResourceDictionary*>& out) {
    out.push_back(&dictionary);
    for (const auto& merged : dictionary.Merged()) {
        Dictionaries(*merged, out);
    }
}

// Takes the list's own resources with their merged dictionaries, then does the same for each child
// list.
void Dictionaries(StyleList& list, std::vector<ResourceDictionary*>& out) {
    Dictionaries(list.Resources(), out);
    for (StyleList* child : list.Children()) {
        Dictionaries(*child, out);
    }
}

// The i-th colour of the code: steps of 8 in each channel keep any two codes apart by more than
// twice the probe tolerance, and no code is near the sentinel (its green stays below 240), black
// or white.
QColor Code(int index) {
    // The index is written in base 27, one digit per channel. Index 30 has the digits 3, 1 and 0
    // and gives (40, 24, 24). Red and green reach at most 224 and blue 232, and the codes repeat
    // after 27 * 27 * 27 = 19683 keys.
    constexpr int kLevels = 27;
    const int r = 16 + 8 * (index % kLevels);
    const int g = 16 + 8 * ((index / kLevels) % kLevels);
    const int b = 24 + 8 * ((index / (kLevels * kLevels)) % kLevels);
    return QColor(r, g, b);
}

}  // namespace

// Works in two passes: every original is recorded before the first code is set. A dictionary
// reached twice would otherwise have its code saved as the original the second time. The slots
// keep plain pointers, so the application's dictionaries have to outlive the palette.
KeyCodedPalette::KeyCodedPalette(ThemeApplication& application) {
    std::vector<ResourceDictionary*> dictionaries;
    Dictionaries(application.Resources(), dictionaries);
    for (const auto& list : application.StyleLists()) {
        Dictionaries(*list, dictionaries);
    }
    // A key a dictionary gives a colour of its own; the same name takes the same code wherever
    // it is defined, so that every layer agrees on it.
    for (ResourceDictionary* dictionary : dictionaries) {
        for (const QString& key : dictionary->OwnKeys()) {
            const ThemeLookup own = dictionary->FindOwn(key);
            // Only values stored as a plain QColor are coded; a value of another type under a key
            // is left alone.
            if (!own.Found() || own.value.typeId() != QMetaType::QColor) {
                continue;
            }
            slots_.push_back({dictionary, key, own.value});
            // emplace leaves an existing entry as it is, so a name found in several dictionaries
            // has one colour but a slot for each place.
            colours_.emplace(key, QColor());
        }
    }
    int index = 0;
    // The map is sorted, so codes follow key order and not the order of the dictionaries. The same
    // set of keys gets the same codes in every run, but a new key shifts the codes of those sorted
    // after it.
    for (auto& [key, colour] : colours_) {
        colour = Code(index++);
    }
    for (const Slot& slot : slots_) {
        slot.dictionary->Set(slot.key, QVariant::fromValue(colours_.at(slot.key)));
    }
}

KeyCodedPalette::~KeyCodedPalette() {
    // Each place gets back its own value, even where dictionaries gave one key different colours.
    // Two palettes alive at once must go in reverse order of creation, because the second has
    // saved the first one's codes as its originals.
    for (const Slot& slot : slots_) {
        slot.dictionary->Set(slot.key, slot.original);
    }
}

QStringList KeyCodedPalette::Keys() const {
    QStringList keys;
    for (const auto& entry : colours_) {
        keys << entry.first;
    }
    return keys;
}

QColor KeyCodedPalette::ColourOf(const QString& key) const {
    const auto it = colours_.find(key);
    return it == colours_.end() ? QColor() : it->second;
}

QString KeyCodedPalette::KeyOf(QColor probe, int tolerance) const {
    for (const auto& [key, colour] : colours_) {
        // Two codes differ by at least 8 in some channel, so a tolerance of up to 3 can match only
        // one key. From 4 on a probe halfway between two codes fits both, and the first in key
        // order wins.
        if (NearColour(probe, colour, tolerance)) {
            return key;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

const std::vector<GalleryEntry>& Gallery() {
    // Fields left out at the end of an entry take GalleryEntry's defaults. Type and state together
    // name the picture file, so each pair has to stay unique. The shares choose what is probed:
    // the slider has value 0.5, so 0.25 lies on the filled half, marked as accent, and 0.75 on the
    // unfilled half.
    const QString kAccent = QStringLiteral("the accent");
    // Hover as on a desktop, whatever the offscreen platform's hint.
    static const std::vector<GalleryEntry> entries = {
        {"Button", "rest", R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Press" })",
         false, "background", 0.08, 0.5},
        {"Button", "pointer-over",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Press"; hoverEnabled: true })",
         true, "background", 0.08, 0.5},
        {"Button", "pressed",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Press"; down: true })", false,
         "background", 0.08, 0.5},
        {"Button", "disabled",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Press"; enabled: false })",
         false, "background", 0.08, 0.5},
        {"ToggleButton", "rest",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Toggle"; checkable: true })",
         false, "background", 0.08, 0.5},
        {"ToggleButton", "checked",
         R"(Button { objectName: "Control"; x: 10; y: 10; width: 140; text: "Toggle"; checkable: true; checked: true })",
         false, "background", 0.08, 0.5, kAccent},
        {"ToolButton", "rest",
         R"(ToolButton { objectName: "Control"; x: 10; y: 10; width: 80; text: "Tool" })", false, "-"},
        {"ToolButton", "pointer-over",
         R"(ToolButton { objectName: "Control"; x: 10; y: 10; width: 80; text: "Tool"; hoverEnabled: true })",
         true, "background", 0.08, 0.5},
        {"ToolButton", "pressed",
         R"(ToolButton { objectName: "Control"; x: 10; y: 10; width: 80; text: "Tool"; down: true })", false,
         "background", 0.08, 0.5},
        {"RoundButton", "rest",
         R"(RoundButton { objectName: "Control"; x: 10; y: 10; width: 60; height: 60; text: "R" })", false,
         "background", 0.5, 0.2},
        // Unchecked, the box is an outline only.
        {"CheckBox", "unchecked", R"(CheckBox { objectName: "Control"; x: 10; y: 10; text: "Check" })", false,
         "-"},
        {"CheckBox", "checked",
         R"(CheckBox { objectName: "Control"; x: 10; y: 10; text: "Check"; checked: true })", false,
         "indicator", 0.15, 0.5, kAccent},
        {"CheckBox", "disabled",
         R"(CheckBox { objectName: "Control"; x: 10; y: 10; text: "Check"; checked: true; enabled: false })",
         false, "indicator", 0.15, 0.5},
        {"Switch", "on", R"(Switch { objectName: "Control"; x: 10; y: 10; checked: true })", false,
         "indicator", 0.15, 0.5, kAccent},
        {"Switch", "off", R"(Switch { objectName: "Control"; x: 10; y: 10 })", false, "-"},
        {"Switch", "disabled",
         R"(Switch { objectName: "Control"; x: 10; y: 10; checked: true; enabled: false })", false,
         "indicator", 0.15, 0.5, kAccent},
        {"Slider", "rest", R"(Slider { objectName: "Control"; x: 10; y: 10; width: 200; value: 0.5 })", false,
         "background", 0.25, 0.5, kAccent},
        {"Slider", "disabled",
         R"(Slider { objectName: "Control"; x: 10; y: 10; width: 200; value: 0.5; enabled: false })", false,
         "background", 0.75, 0.5},
        // Tab headers have no fill of their own: the strip behind them gives it.
        {"TabButton", "selected",
         R"(TabBar { x: 10; y: 10; width: 240; TabButton { objectName: "Control"; text: "One" } TabButton { text: "Two" } })",
         false, "-"},
        {"TabButton", "not-selected",
         R"(TabBar { x: 10; y: 10; width: 240; TabButton { text: "One" } TabButton { objectName: "Control"; text: "Two" } })",
         false, "-"},
        {"Label", "rest", R"(Label { objectName: "Control"; x: 10; y: 10; text: "Label" })", false, "-"},
        {"ToolSeparator", "rest", R"(ToolSeparator { objectName: "Control"; x: 10; y: 10; height: 40 })",
         false, "-"},
        {"ComboBox", "rest",
         R"(ComboBox { objectName: "Control"; x: 10; y: 10; width: 160; model: ["One", "Two"] })", false,
         "background", 0.05, 0.5},
        {"TextField", "rest",
         R"(TextField { objectName: "Control"; x: 10; y: 10; width: 160; text: "Text" })", false,
         "background", 0.9, 0.5},
        {"Popup", "open",
         R"(Popup { objectName: "Control"; x: 10; y: 10; width: 150; height: 80; visible: true; Label { text: "Inside" } })",
         false, "background", 0.5, 0.8},
        {"Menu", "open",
         R"(Menu { objectName: "Control"; x: 10; y: 10; visible: true; MenuItem { text: "Entry" } MenuSeparator {} MenuItem { text: "Other" } })",
         false, "background", 0.9, 0.5},
        {"MenuBar", "rest",
         R"(MenuBar { objectName: "Control"; x: 10; y: 10; width: 200; Menu { title: "File" } Menu { title: "Edit" } })",
         false, "background", 0.9, 0.5},
        {"ListBox", "rest",
         R"(ListBox { objectName: "Control"; x: 10; y: 10; width: 160; height: 90; ListView { anchors.fill: parent; model: ["One", "Two"]; delegate: ItemDelegate { width: ListView.view.width; text: modelData } } })",
         false, "background", 0.5, 0.9},
        {"ListBox", "pointer-over",
         R"(ListBox { objectName: "Control"; x: 10; y: 10; width: 160; height: 90; ListView { anchors.fill: parent; model: ["One", "Two"]; delegate: ItemDelegate { width: ListView.view.width; text: modelData } } })",
         true, "background", 0.5, 0.9},
        {"ToolTip", "shown",
         R"(Item { x: 40; y: 60; width: 80; height: 20; ToolTip { objectName: "Control"; text: "A tip"; visible: true } })",
         false, "background", 0.9, 0.5},
        {"ToolBarButton", "pointer-over",
         R"(ToolBarButton { objectName: "Control"; x: 10; y: 10; iconKey: "fa-light fa-gears"; hoverEnabled: true })",
         true, "background", 0.12, 0.5},
        {"ToolBarToggleButton", "checked",
         R"(ToolBarToggleButton { objectName: "Control"; x: 10; y: 10; iconKey: "fa-light fa-gears"; checked: true })",
         false, "background", 0.12, 0.5, kAccent},
        {"DialogControlButton", "rest",
         R"(DialogControlButton { objectName: "Control"; x: 10; y: 10; text: "OK" })", false, "background",
         0.08, 0.5},
        {"DialogHeader", "rest",
         R"(DialogHeader { objectName: "Control"; x: 30; y: 10; width: 200; text: "Header" })", false, "-"},
        {"DialogButtonsPanel", "rest",
         R"(DialogButtonsPanel { objectName: "Control"; x: 0; y: 10; width: 300; DialogControlButton { text: "OK" } })",
         false, "", 0.02, 0.5},
    };
    // The table is built on the first call and lives until the process ends, so callers may keep
    // references to its entries.
    return entries;
}

QString GalleryFolder(const QString& fallback) {
    const QString wanted = qEnvironmentVariable("VELTRIX_STYLE_GALLERY_DIR");
    // A variable that is set but empty reads the same as one that is not set, so both give the
    // fallback.
    return wanted.isEmpty() ? fallback : wanted;
}

// The palette's name goes into the file names only; the caller has to apply the palette itself
// beforehand. An entry that fails is skipped and the rest go on, so the result can be shorter than
// the gallery and should be matched by its entry, not by position. problems may be null.
std::vector<GalleryShot> ShootGallery(const QString& paletteName, const QString& folder,
                                      QStringList* problems) {
    std::vector<GalleryShot> shots;
    // mkpath makes missing parents too and succeeds when the folder exists. If it fails, the saves
    // below report it file by file.
    QDir().mkpath(folder);
    for (const GalleryEntry& entry : Gallery()) {
        const QString name = entry.type + u'-' + entry.state;
        StyleHarness harness(entry.qml);
        QQuickItem* control = harness.Ready() ? harness.Find(QStringLiteral("Control")) : nullptr;
        // Looked up as an object as well, because for Popup, Menu and ToolTip the item is null.
        // Whether the element exists is judged by this pointer.
        QObject* object = harness.Ready() ? harness.FindObject(QStringLiteral("Control")) : nullptr;
        if (!harness.Ready() || !object || !harness.Problems().isEmpty()) {
            if (problems) {
                *problems << name + QStringLiteral(": ") +
                                 (harness.Problems().isEmpty() ? QStringLiteral("no element Control")
                                                               : harness.Problems());
            }
            continue;
        }
        // Hovering needs an item to aim at. Otherwise the pointer is parked, so that its place
        // from an earlier entry cannot cause a hover look.
        if (entry.hover && control) {
            harness.Hover(*control);
        } else {
            harness.PointerAway();
        }
        QQuickItem* fillItem = nullptr;
        // "-" skips the lookup, whereas an empty part asks Find for the control itself. With
        // fillItem null the wait below ends at once and the shot's fill stays invalid.
        if (entry.fillPart != QLatin1String("-")) {
            fillItem = harness.Find(QStringLiteral("Control"), entry.fillPart);
        }
        // Pop-ups show once their items have a size; each entry is drawn at least once more after
        // the pointer has moved.
        const bool shown = QTest::qWaitFor(
            [&] { return !fillItem || (fillItem->isVisible() && fillItem->width() > 0); }, 20000);
        if (!shown || !harness.WaitForFrame()) {
            if (problems) {
                *problems << name + QStringLiteral(": not drawn");
            }
            continue;
        }
        // The entry is copied and the picture is taken by value, so the shot stays usable after
        // this round's harness is destroyed.
        GalleryShot shot{entry, harness.Grab(), QColor(), {}};
        if (fillItem) {
            // Read from the picture that is saved, not through Probe, which would grab again and
            // might see a later frame.
            shot.fill = shot.image.pixelColor(harness.At(*fillItem, entry.fillX, entry.fillY));
        }
        shot.file = QDir(folder).filePath(name + u'-' + paletteName + QStringLiteral(".png"));
        // save() stands left of the && so that the file is written even when problems is null. A
        // shot that could not be written is still returned.
        if (!shot.image.save(shot.file) && problems) {
            *problems << name + QStringLiteral(": could not write ") + shot.file;
        }
        shots.push_back(std::move(shot));
    }
    return shots;
}

}  // namespace veltrix::testing
