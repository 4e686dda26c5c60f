#pragma once

// The whole desktop program in the test's process: the real engine, the App with its main window,
// default layout and every pane, on the offscreen platform with the software scene graph, in a
// temporary HOME whose ALSA route the test picks. Elements are found by objectName in the main
// window and in every other window of the program (floating panes, dialogs); input goes through
// QTest as the user gives it.
//
// The engine keeps the settings file it found first for the life of the process, and the program's
// singletons do not start a second App after Quit: a test program runs one harness (its HOME is
// made by the harness and removed by Shutdown at the end of the run).

#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "testing/TempHome.h"

class App;

namespace veltrix::native {
class CoreRadioNativeBackendImpl;
}

namespace veltrix::testing {

class ShellHarness {
public:
    struct Options {
        // Where the sound goes; read what played with Home().ReadAlsaWav().
        AlsaRoute route = AlsaRoute::Null;
        AlsaWavSettings wav;
        QSize windowSize{1400, 900};
        // A settings file (config.json) left in the HOME before the engine starts, as a user or an
        // earlier version left it; empty: none. Only the process's first harness writes it.
        std::string settingsText;
    };

    // Starts the program; throws std::runtime_error when its window does not come.
    explicit ShellHarness(Options options);
    ShellHarness() : ShellHarness(Options{}) {}
    ~ShellHarness();
    ShellHarness(const ShellHarness&) = delete;
    ShellHarness& operator=(const ShellHarness&) = delete;

    // The program's HOME and engine, shared by every harness of the process.
    static TempHome& Home();
    static veltrix::native::CoreRadioNativeBackendImpl& Backend();
    // The settings file, and one of its sections as python3's json module reads it.
    static std::filesystem::path ConfigFile();
    static std::string ReadSectionWithPython(const std::string& section);
    // Ends the engine and removes the HOME (once, at the end of the run).
    static void Shutdown();

    App& Application();
    QQuickWindow& MainWindow();

    // The first element of that objectName, breadth first, in the main window, then in the
    // program's other windows; null when there is none.
    QQuickItem* Item(const char* objectName) const;
    QQuickItem& Required(const char* objectName) const;
    QQuickWindow& WindowOf(const char* objectName) const;
    // A point of the element (shares of its width and height) in its window's coordinates.
    QPoint At(const char* objectName, double xShare = 0.5, double yShare = 0.5) const;
    QString Text(const char* objectName) const;

    void Click(const char* objectName, Qt::MouseButton button = Qt::LeftButton);
    // As a user waits for a control to become usable before pressing it (Start stays disabled
    // while the device list is being refreshed, which a loaded machine makes slow); throws when
    // it does not within the time-out.
    void ClickWhenEnabled(const char* objectName, int timeoutMs = 60000);
    void ClickAt(QQuickWindow& window, QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void Drag(QQuickWindow& window, QPoint from, QPoint to);
    // Brings a pane of the dock layout to the front by its tab ("IqPlayback", "AGC", ...).
    void ShowPane(const std::string& dockId);
    QImage Grab(QQuickWindow* window = nullptr);

    // Quits as the menu's Quit does and runs the event loop until the program has closed; false
    // when it did not within the time-out.
    bool Quit(int timeoutMs = 60000);

    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

private:
    std::unique_ptr<App> app_;
    bool quit_ = false;
};

}  // namespace veltrix::testing
