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
#include <string>

class MainRadioView;
class MainRadioViewModel;
class QQuickItem;
class QQuickView;
class RadioDeviceController;

namespace veltrix::testing {

class PaneHarness {
public:
    // The window an element is looked for in: the main pane's, or the additional receiver's.
    enum class In { MainPane, VirtualReceiverPane };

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
    QQuickItem* Item(const char* objectName, In in = In::MainPane) const;
    // Its rectangle in window coordinates.
    QRectF SceneRect(const char* objectName, In in = In::MainPane) const;
    QImage Grab(In in = In::MainPane);
    void Click(const char* objectName, In in = In::MainPane);
    void ClickAt(QPointF scenePosition, In in = In::MainPane);
    void Resize(QSize size);

    // An additional receiver of the path, started, its pane in a second window of the main
    // window's size: the pane "Add VRX" places beside the main one, owned by it. Needs a started
    // path; throws std::runtime_error when the receiver or its view does not come. The pane and its
    // receiver go with the harness.
    MainRadioViewModel& AddVirtualReceiverPane();
    // Closes that pane as the user closing its tab; its receiver leaves the path.
    void CloseVirtualReceiverPane();

    // Plays a recording through the pane's own picker: the IQ file entry chosen (or Start clicked
    // when it already is), Ctrl+L, the path and Enter in the file dialog, then Start when the
    // choice did not start it. Throws std::runtime_error when a step does not come.
    void PlayThroughThePicker(const std::string& path);
    // The pane's file dialog while it is open.
    QObject* OpenFileDialog() const;

    // Lets the event loop run until the condition holds (false after timeoutMs).
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

    // Makes a new view over the same path, and a new view model when asked (a new main pane binds
    // the path afresh: it refreshes the device list, which stops a running device); the old ones go.
    void RebuildView(bool newViewModel = false);

private:
    // MainRadioView.qml in the window over the pane.
    void ShowPane(QQuickView& window, MainRadioViewModel& pane);

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace veltrix::testing
