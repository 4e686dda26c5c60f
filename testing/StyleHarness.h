#pragma once

// The style harness: controls of the program's own style shown in an offscreen window of their
// own over a sentinel colour, drawn by the software scene graph and probed pixel by pixel (+-2);
// a key-coded test palette that gives every colour key of the theme its own colour, so that a
// probed colour names the key it came from; and a gallery of every control type the program
// uses, in each state, written as PNG files for a person to look at.
//
// The test program's main sets the software scene graph and the style before the application
// (testing/QuickTestMain.h).

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

class ResourceDictionary;
class ThemeApplication;

namespace veltrix::testing {

// What shows where a control draws nothing of its own.
inline const QColor kStyleSentinel{0, 255, 0};

// Equal within the tolerance in each of red, green and blue.
bool NearColour(QColor a, QColor b, int tolerance = 2);
std::string HexOf(QColor colour);

class StyleHarness {
public:
    // body: QML items put into a window painted in the sentinel colour, with QtQuick, its
    // controls and layouts, Veltrix.Themes, Veltrix.Controls and the further imports imported.
    explicit StyleHarness(const QString& body, QSize size = {360, 200}, const QStringList& imports = {});
    ~StyleHarness();
    StyleHarness(const StyleHarness&) = delete;
    StyleHarness& operator=(const StyleHarness&) = delete;

    bool Ready() const { return window_ != nullptr; }
    // The load error, or every warning the engine gave.
    QString Problems() const;
    QQuickWindow& Window() { return *window_; }

    // An element of that objectName (pop-ups' items included), or a part of it ("background",
    // "indicator", ...); null when there is none.
    QQuickItem* Find(const QString& objectName, const QString& part = {}) const;
    QObject* FindObject(const QString& objectName) const;
    // The window point at shares of the item's width and height.
    QPoint At(const QQuickItem& item, double xShare = 0.5, double yShare = 0.5) const;

    QImage Grab();
    QColor Probe(const QQuickItem& item, double xShare, double yShare);
    // Waits (on the scene, never a fixed time) until the probe is within +-2 of expected.
    bool WaitForColour(const QQuickItem& item, double xShare, double yShare, QColor expected,
                       int timeoutMs = 20000);
    // Waits until the scene has been drawn once more (a frame rendered after the call).
    bool WaitForFrame(int timeoutMs = 20000);

    // The pointer as a user moves it: over the item's centre, or off every control.
    void Hover(const QQuickItem& item);
    void PointerAway();

private:
    QQmlEngine engine_;
    QList<QQmlError> warnings_;
    QString error_;
    std::unique_ptr<QObject> root_;
    QQuickWindow* window_ = nullptr;
};

// Every colour key of the theme (each key a dictionary gives a colour of its own) takes a colour
// no other key has, until the palette is destroyed; brushes bound to those keys follow. Probes
// map back to key names.
class KeyCodedPalette {
public:
    explicit KeyCodedPalette(ThemeApplication& application);
    ~KeyCodedPalette();
    KeyCodedPalette(const KeyCodedPalette&) = delete;
    KeyCodedPalette& operator=(const KeyCodedPalette&) = delete;

    QStringList Keys() const;
    // Invalid for a key that is no colour key.
    QColor ColourOf(const QString& key) const;
    // The key whose colour the probe is (+-tolerance); empty when it is none of them.
    QString KeyOf(QColor probe, int tolerance = 2) const;

private:
    struct Slot {
        ResourceDictionary* dictionary;
        QString key;
        QVariant original;
    };
    std::vector<Slot> slots_;
    std::map<QString, QColor> colours_;
};

// One control of the gallery in one state.
struct GalleryEntry {
    QString type;   // the control type as the views write it
    QString state;  // "rest", "pointer-over", "pressed", "checked", "disabled", ...
    QString qml;    // the control, objectName "Control" (or holding such an element)
    bool hover = false;
    // Where its fill is: a part of the "Control" element ("" for the element itself) and shares
    // of that part's size. No fill (a flat control at rest, a label): fillPart "-".
    QString fillPart;
    double fillX = 0.5;
    double fillY = 0.5;
    // Why the fill is the same under every palette (the accent, which no palette sets); empty
    // where each palette gives the fill its own colour.
    QString sameByDesign = {};
};

// Every control type the program's views use, each in the states it shows.
const std::vector<GalleryEntry>& Gallery();

struct GalleryShot {
    GalleryEntry entry;
    QImage image;
    QColor fill;  // invalid where the entry has no fill
    QString file;
};

// The folder the gallery goes to: $VELTRIX_STYLE_GALLERY_DIR when set, else the given fallback.
QString GalleryFolder(const QString& fallback);
// Shows every entry over the sentinel and writes "<type>-<state>-<paletteName>.png" into the
// folder (made when missing). Problems (entries that did not load) go to problems.
std::vector<GalleryShot> ShootGallery(const QString& paletteName, const QString& folder,
                                      QStringList* problems);

}  // namespace veltrix::testing
