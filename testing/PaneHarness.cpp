/*
 * Builds a receiver pane on a running engine in a real Qt Quick window and drives it the way a
 * user would, with QTest mouse and key events. The constructor brings things up in dependency
 * order (engine, module host, device path, window, view model and view), waiting on the event loop
 * between steps and throwing std::runtime_error when one does not come. Everything lives in one
 * Parts struct, which the lookup, click and picker methods reach through WindowOf or directly. A
 * second pane, for an additional receiver, can be opened on the same path, and it has to be closed
 * before the first one goes. Teardown runs in reverse, with the views before their view models and
 * the engine last.
 */
#include "testing/PaneHarness.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "testing/QuickLayoutWait.h"

// The QML modules are linked statically; naming their registration keeps them in the program.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Dock();
void qml_register_types_Veltrix_Shared();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();

namespace veltrix::testing {

using veltrix::native::CoreRadioNativeBackendImpl;
using veltrix::native::QtUiDispatcher;

// Declaration order matters: when the constructor throws, the destructor body does not run and the
// members go in reverse order, so windows still go before the panes they show, and the path before
// the host and the backend it refers to.
struct PaneHarness::Parts {
    models_test::InMemorySettingsStore store;
    GlobalSettingsProvider globalSettings{store};
    DisplayRouterController router;
    AudioAgcProfilesController agcProfiles{globalSettings};
    ColourPaletteController palettes{globalSettings};
    std::unique_ptr<CoreRadioNativeBackendImpl> backend;
    std::unique_ptr<ModuleController> host;
    std::unique_ptr<RadioDeviceController> path;
    std::unique_ptr<MainRadioViewModel> pane;
    std::unique_ptr<QQuickView> window;
    // Position in the pane's device list, or -1 when the list has no file player.
    int fileIndex = -1;
    std::unique_ptr<MainRadioViewModel> vrxPane;
    std::unique_ptr<QQuickView> vrxWindow;

    // Throws for a second pane that is not open, so callers never see a null window. The main
    // window exists from the constructor to the destructor and is not checked.
    QQuickView& WindowOf(In in) const {
        if (in == In::VirtualReceiverPane) {
            if (!vrxWindow) {
                throw std::runtime_error("no additional receiver's pane");
            }
            return *vrxWindow;
        }
        return *window;
    }
};

PaneHarness::PaneHarness(QSize windowSize) : parts_(std::make_unique<Parts>()) {
    using Registration = void (*)();
    // Taking the addresses is enough to make the linker bring in the registrations; the functions
    // are not called here.
    static volatile Registration keep[] = {
        &qml_register_types_Veltrix,        &qml_register_types_Veltrix_Dock,
        &qml_register_types_Veltrix_Shared, &qml_register_types_Veltrix_Shared_Controls,
        &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Controls};
    (void)keep;
    auto& p = *parts_;
    p.backend = std::make_unique<CoreRadioNativeBackendImpl>(QtUiDispatcher::Factory());
    if (!p.backend->Start()) {
        throw std::runtime_error("the engine did not start");
    }
    p.host = std::make_unique<ModuleController>(
        ModuleController::Services{p.store, p.globalSettings, p.router, p.agcProfiles, p.palettes});
    // The path gets raw pointers to the router, the host and the AGC profiles, so these must
    // outlive it; hence the destructor drops the path before the host.
    p.path =
        std::make_unique<RadioDeviceController>(*p.backend, nullptr, &p.router, p.host.get(), &p.agcProfiles);
    if (!WaitFor([&] { return p.path->RefreshDevicesComplete(); })) {
        throw std::runtime_error("the device list did not come");
    }
    p.window = std::make_unique<QQuickView>();
    // Each QQuickView has an engine of its own, so this is repeated for the second window, and it
    // must precede loading the QML, whose imports are looked up there.
    p.window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    p.window->setResizeMode(QQuickView::SizeRootObjectToView);
    p.window->resize(windowSize);
    RebuildView();
    p.window->show();
    if (!QTest::qWaitForWindowExposed(p.window.get())) {
        throw std::runtime_error("the window was not shown");
    }
    // Keys reach the focused element only in the active window (an X server without a window
    // manager activates nothing by itself).
    p.window->requestActivate();
    (void)QTest::qWaitForWindowActive(p.window.get(), 5000);
    // The new pane refreshes the device list once more.
    if (!WaitFor([&] { return p.path->RefreshDevicesComplete() && !p.pane->AvailableDevices().isEmpty(); })) {
        throw std::runtime_error("the pane's device list did not come");
    }
    const auto devices = p.pane->AvailableDevices();
    // The index is the distance from the start of the list: with FILE as the third entry it is 2.
    // It is worked out once, here, and RebuildView does not refresh it.
    const auto file = std::find_if(devices.begin(), devices.end(), [](const QVariant& entry) {
        return entry.toMap().value("Type").toString() == "FILE";
    });
    p.fileIndex = file == devices.end() ? -1 : static_cast<int>(file - devices.begin());
}

// Each part goes before what it refers to: the second pane, whose owner is the main pane, then the
// main window, its view model, the path and the host. Events already queued are delivered first,
// while their receivers still exist.
PaneHarness::~PaneHarness() {
    auto& p = *parts_;
    QCoreApplication::processEvents();
    CloseVirtualReceiverPane();
    p.window.reset();
    p.pane.reset();
    p.path.reset();
    p.host.reset();
    // A device-list refresh may still be running on the thread pool, and it calls the engine
    // (in the program the application object waits for the pool before the engine goes).
    QThreadPool::globalInstance()->waitForDone();
    p.backend.reset();
    // Adapters released on an engine thread leave their dispatchers to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Delivers the remaining events of other kinds. Deferred deletions are requested by type just
    // before, because Qt may hold them back in a plain call like this one.
    QCoreApplication::sendPostedEvents();
}

void PaneHarness::RebuildView(bool newViewModel) {
    auto& p = *parts_;
    // An empty source destroys the old root item, so no view is left bound to the view model that
    // may be replaced below.
    p.window->setSource(QUrl());
    // The constructor calls this with the default false, and the missing pane is what makes the
    // first view model.
    if (newViewModel || !p.pane) {
        p.pane.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        p.pane = std::make_unique<MainRadioViewModel>(
            MainRadioViewModel::Services{p.host.get(), &p.globalSettings, &p.palettes});
        p.pane->SetRadioDeviceController(p.path.get());
    }
    ShowPane(*p.window, *p.pane);
}

void PaneHarness::ShowPane(QQuickView& window, MainRadioViewModel& pane) {
    window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/MainRadioView.qml")));
    // A qrc URL loads synchronously, so the root is there at once. The cast gives null both when
    // the QML failed to load and when its root is another type.
    auto* view = qobject_cast<MainRadioView*>(window.rootObject());
    if (!view) {
        QString errors;
        for (const auto& error : window.errors()) {
            errors += error.toString() + "\n";
        }
        throw std::runtime_error("the pane's view was not built: " + errors.toStdString());
    }
    view->SetPalettes(&parts_->palettes);
    view->setViewModel(&pane);
}

// Holds one such pane at a time; CloseVirtualReceiverPane must come before another call. The
// reference is valid until that close.
MainRadioViewModel& PaneHarness::AddVirtualReceiverPane() {
    auto& p = *parts_;
    if (p.vrxPane) {
        throw std::runtime_error("the harness holds one additional receiver's pane");
    }
    // The cast covers both a null result and a receiver of another type.
    auto* vrx = dynamic_cast<VirtualReceiverController*>(p.path->AddVirtualReceiver());
    if (!vrx) {
        throw std::runtime_error("no additional receiver");
    }
    p.vrxPane = std::make_unique<MainRadioViewModel>(
        MainRadioViewModel::Services{p.host.get(), &p.globalSettings, &p.palettes});
    p.vrxPane->SetRadioDeviceController(vrx);
    p.vrxPane->SetVirtualReceiverOwner(p.pane.get());
    vrx->Start(-1);
    p.vrxWindow = std::make_unique<QQuickView>();
    p.vrxWindow->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    p.vrxWindow->setResizeMode(QQuickView::SizeRootObjectToView);
    p.vrxWindow->resize(p.window->size());
    ShowPane(*p.vrxWindow, *p.vrxPane);
    p.vrxWindow->show();
    if (!QTest::qWaitForWindowExposed(p.vrxWindow.get())) {
        throw std::runtime_error("the additional receiver's window was not shown");
    }
    // The start was requested before the window was made; its completion is awaited only here,
    // while the event loop runs.
    if (!WaitFor([&] { return vrx->ReceiverStarted(); })) {
        throw std::runtime_error("the additional receiver did not start");
    }
    return *p.vrxPane;
}

// Does nothing harmful without a second pane, so the destructor calls it unconditionally. The
// window goes first because its view is bound to the pane.
void PaneHarness::CloseVirtualReceiverPane() {
    auto& p = *parts_;
    p.vrxWindow.reset();
    if (p.vrxPane) {
        // As the user closing its tab: the pane lets go of the receiver, which the path removes.
        p.vrxPane->OnClose();
        p.vrxPane.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The reference dangles after RebuildView(true), which replaces the view model.
MainRadioViewModel& PaneHarness::Pane() {
    return *parts_->pane;
}
RadioDeviceController& PaneHarness::Path() {
    return *parts_->path;
}
// Any RebuildView ends this reference. The cast needs no check, since ShowPane throws for a root
// of another type.
MainRadioView& PaneHarness::View() {
    return *qobject_cast<MainRadioView*>(parts_->window->rootObject());
}
QQuickView& PaneHarness::Window() {
    return *parts_->window;
}
int PaneHarness::FileDeviceIndex() const {
    return parts_->fileIndex;
}

namespace {

// Breadth first over the item tree (a repeater's items are not QObject children of their parent),
// so an outer element wins over an inner one of the same name.
QQuickItem* FindItem(QQuickItem* root, const char* objectName) {
    std::vector<QQuickItem*> level{root};
    while (!level.empty()) {
        std::vector<QQuickItem*> next;
        for (QQuickItem* item : level) {
            if (item->objectName() == QLatin1String(objectName)) {
                return item;
            }
            const auto children = item->childItems();
            // Children are queued in the order of their parents, so among equals on one level the
            // first in that order wins. With children A and B, where B and a child of A share the
            // name, B is found.
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return nullptr;
}

}  // namespace

// The search starts at the view's root item, so pop-ups in the window's overlay are not found.
QQuickItem* PaneHarness::Item(const char* objectName, In in) const {
    QQuickItem* root = parts_->WindowOf(in).rootObject();
    return root ? FindItem(root, objectName) : nullptr;
}

QRectF PaneHarness::SceneRect(const char* objectName, In in) const {
    QQuickItem* item = Item(objectName, in);
    if (!item) {
        throw std::runtime_error(std::string("no element named ") + objectName);
    }
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QImage PaneHarness::Grab(In in) {
    return parts_->WindowOf(in).grabWindow();
}

// The item is looked up afresh on each poll, as it may appear or be replaced meanwhile. A time-out
// is not an error by itself: SceneRect then throws if the element is missing, otherwise the click
// goes to where it stands.
void PaneHarness::Click(const char* objectName, In in) {
    // As a user aims at what is drawn (see IsLaidOut).
    (void)WaitFor(
        [&] {
            QQuickItem* item = Item(objectName, in);
            return item && IsLaidOut(*item);
        },
        kLayoutWaitMs);
    ClickAt(SceneRect(objectName, in).center(), in);
}

// The position is rounded to whole pixels: (10.5, 20.4) is clicked at (11, 20).
void PaneHarness::ClickAt(QPointF scenePosition, In in) {
    QTest::mouseClick(&parts_->WindowOf(in), Qt::LeftButton, Qt::NoModifier, scenePosition.toPoint());
}

// Resizes the main window only. One pass of events does not promise settled layouts; Click waits
// for them itself.
void PaneHarness::Resize(QSize size) {
    parts_->window->resize(size);
    QCoreApplication::processEvents();
}

QObject* PaneHarness::OpenFileDialog() const {
    QQuickItem* root = parts_->window->rootObject();
    if (!root) {
        return nullptr;
    }
    for (QObject* child : root->findChildren<QObject*>()) {
        // The class is matched by part of its name, so QQuickFileDialog counts as well. A dialog
        // object may exist while closed, hence the test of its visible property.
        if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog") &&
            child->property("visible").toBool()) {
            return child;
        }
    }
    return nullptr;
}

void PaneHarness::PlayThroughThePicker(const std::string& path) {
    auto& p = *parts_;
    p.pane->SetRepeatEnabled(true);
    // Choosing the entry opens the dialog only when it is a change; with the entry already
    // selected, Start has to open it.
    if (p.pane->SelectedDeviceIndex() != p.fileIndex) {
        p.pane->SetSelectedDeviceIndex(p.fileIndex);
    } else {
        Click("StartStopButton");
    }
    if (!WaitFor([&] { return OpenFileDialog() != nullptr; })) {
        throw std::runtime_error("no file dialog");
    }
    QQuickWindow* window = p.window.get();
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    // Each byte becomes one key click, so the path has to be plain ASCII.
    for (const char c : path) {
        QTest::keyClick(window, c);
    }
    QTest::keyClick(window, Qt::Key_Return);
    if (!WaitFor([&] { return OpenFileDialog() == nullptr; })) {
        throw std::runtime_error("the file dialog stayed");
    }
    if (!p.pane->Started()) {
        // The comparison is exact, so the path must be spelt as the pane reports it. Start is
        // clicked only after the name has arrived.
        if (!WaitFor([&] { return p.pane->IQFilename() == QString::fromStdString(path); })) {
            throw std::runtime_error("the file was not taken");
        }
        Click("StartStopButton");
    }
    if (!WaitFor([&] { return p.pane->Started(); })) {
        throw std::runtime_error("the recording did not start");
    }
}

// The condition is tested between rounds of event processing, so it should be quick and free of
// side effects.
bool PaneHarness::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace veltrix::testing
