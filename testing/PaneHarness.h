#pragma once

// One receiver pane in a window on the real engine, for the desktop's end-to-end tests.
//
// The harness starts the engine (through the native bridge), the controllers of the main device
// path, the pane's view model, and MainRadioView.qml in a window of the given size with the view
// model as its data context. Elements are found by objectName; input goes to the window by QTest
// events at scene positions; grabs are of the whole window. Run it under QT_QPA_PLATFORM=offscreen
// with the software scene graph (set before the application is made) and inside a TempHome
// routed where the test wants the audio.
//
//     PaneHarness harness({1400, 800});
//     harness.Pane().SetSelectedDeviceIndex(harness.FileDeviceIndex());
//     harness.Click("StartStopButton");

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class MainRadioView;
class MainRadioViewModel;
class QQuickItem;
class QQuickView;
class RadioDeviceController;

namespace veltrix::testing {

class PaneHarness {
public:
    explicit PaneHarness(QSize windowSize = {1400, 800});
    ~PaneHarness();
    PaneHarness(const PaneHarness&) = delete;
    PaneHarness& operator=(const PaneHarness&) = delete;

    MainRadioViewModel& Pane();
    RadioDeviceController& Path();
    MainRadioView& View();
    QQuickView& Window();
    // The device list's entry of the IQ file player.
    int FileDeviceIndex() const;

    // The element of that objectName (nullptr when there is none).
    QQuickItem* Item(const char* objectName) const;
    // Its rectangle in window coordinates.
    QRectF SceneRect(const char* objectName) const;
    QImage Grab();
    void Click(const char* objectName);
    void ClickAt(QPointF scenePosition);
    void Resize(QSize size);

    // Lets the event loop run until the condition holds (false after timeoutMs).
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

    // Makes a new view over the same path, and a new view model when asked (a new main pane binds
    // the path afresh: it refreshes the device list, which stops a running device); the old ones go.
    void RebuildView(bool newViewModel = false);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace veltrix::testing
