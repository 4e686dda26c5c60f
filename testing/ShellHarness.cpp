#include "testing/ShellHarness.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "App.h"
#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "testing/ChildProgram.h"
#include "testing/QuickLayoutWait.h"

namespace veltrix::testing {

namespace {

struct Program {
    std::optional<TempHome> home;
    std::unique_ptr<veltrix::native::CoreRadioNativeBackendImpl> backend;
};

std::unique_ptr<Program>& TheProgram() {
    static std::unique_ptr<Program> program;
    return program;
}

Program& Started(const ShellHarness::Options& options) {
    auto& program = TheProgram();
    if (program) {
        return *program;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Kept only once the engine has started: after a start that threw (an engine library that
    // does not load), the next harness tries again instead of meeting a program without engine.
    auto fresh = std::make_unique<Program>();
    fresh->home.emplace();
    switch (options.route) {
        case AlsaRoute::WavFile:
            fresh->home->RouteAlsaToWavFile(options.wav);
            break;
        case AlsaRoute::PacedWavFile:
            fresh->home->RouteAlsaToPacedWavFile(options.wav);
            break;
        case AlsaRoute::FailingDevice:
            fresh->home->RouteAlsaToFailingDevice();
            break;
        default:
            fresh->home->RouteAlsaToNull();
            break;
    }
    if (!options.settingsText.empty()) {
        // Where the engine looks for its settings in this HOME.
        const std::filesystem::path folder = fresh->home->Path() / ".veltrix";
        std::filesystem::create_directories(folder);
        std::ofstream file(folder / "config.json", std::ios::binary | std::ios::trunc);
        file << options.settingsText;
        if (!file.flush()) {
            throw std::runtime_error("the settings file could not be written");
        }
    }
    fresh->backend = std::make_unique<veltrix::native::CoreRadioNativeBackendImpl>(
        veltrix::native::QtUiDispatcher::Factory());
    if (!fresh->backend->Start()) {
        throw std::runtime_error("the engine did not start");
    }
    program = std::move(fresh);
    return *program;
}

// Breadth first over the item tree (a repeater's items are not QObject children of their parent),
// so an outer element wins over an inner one of the same name.
QQuickItem* FindItem(QQuickItem* root, const QString& name) {
    std::vector<QQuickItem*> level{root};
    while (!level.empty()) {
        std::vector<QQuickItem*> next;
        for (QQuickItem* item : level) {
            if (item->objectName() == name) {
                return item;
            }
            const auto children = item->childItems();
            next.insert(next.end(), children.begin(), children.end());
        }
        level = std::move(next);
    }
    return nullptr;
}

}  // namespace

ShellHarness::ShellHarness(Options options) {
    Program& program = Started(options);
    app_ = std::make_unique<App>(*program.backend);
    if (!app_->Start() || !app_->Window()) {
        throw std::runtime_error("the program did not start");
    }
    if (!QTest::qWaitForWindowExposed(app_->Window(), 60000)) {
        throw std::runtime_error("the main window was not shown");
    }
    // The program shows its window maximized on a first start: on the offscreen platform that is
    // the platform's small screen, too narrow for the right column's tabs.
    app_->Window()->showNormal();
    app_->Window()->resize(options.windowSize);
    if (!WaitFor([&] { return app_->Window()->size() == options.windowSize; }, 10000)) {
        throw std::runtime_error("the main window kept its size");
    }
    app_->Window()->requestActivate();
    (void)QTest::qWaitForWindowActive(app_->Window(), 5000);
}

ShellHarness::~ShellHarness() {
    if (!quit_) {
        Quit();
    }
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TempHome& ShellHarness::Home() {
    if (!TheProgram()) {
        throw std::runtime_error("no program has started");
    }
    return *TheProgram()->home;
}

veltrix::native::CoreRadioNativeBackendImpl& ShellHarness::Backend() {
    if (!TheProgram()) {
        throw std::runtime_error("no program has started");
    }
    return *TheProgram()->backend;
}

std::filesystem::path ShellHarness::ConfigFile() {
    return std::filesystem::path(Backend().GetSettingsPath()) / "config.json";
}

std::string ShellHarness::ReadSectionWithPython(const std::string& section) {
    const auto python =
        RunProgram("python3",
                   {"-c", "import json,sys;print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))",
                    ConfigFile().string(), section},
                   std::chrono::minutes(1));
    if (!python.finished || python.exitCode != 0) {
        throw std::runtime_error("python3 could not read the section " + section + ": " + python.err);
    }
    return QString::fromStdString(python.out).trimmed().toStdString();
}

void ShellHarness::Shutdown() {
    auto& program = TheProgram();
    if (!program) {
        return;
    }
    // A device-list refresh may still be running on the thread pool, and it calls the engine
    // (in the program the application object waits for the pool before the engine goes).
    QThreadPool::globalInstance()->waitForDone();
    program->backend.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    program->home.reset();
    program.reset();
}

App& ShellHarness::Application() {
    return *app_;
}

QQuickWindow& ShellHarness::MainWindow() {
    return *app_->Window();
}

QQuickItem* ShellHarness::Item(const char* objectName) const {
    const QString name = QString::fromLatin1(objectName);
    QQuickWindow* main = app_ ? app_->Window() : nullptr;
    std::vector<QQuickWindow*> windows;
    if (main) {
        windows.push_back(main);
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick != main) {
            windows.push_back(quick);
        }
    }
    for (QQuickWindow* window : windows) {
        if (QQuickItem* item = FindItem(window->contentItem(), name)) {
            return item;
        }
        // Items declared in a window's own file are its children, not its content item's.
        if (auto* item = window->findChild<QQuickItem*>(name)) {
            return item;
        }
    }
    return nullptr;
}

QQuickItem& ShellHarness::Required(const char* objectName) const {
    QQuickItem* item = Item(objectName);
    if (!item) {
        throw std::runtime_error(std::string("no element named ") + objectName);
    }
    return *item;
}

QQuickWindow& ShellHarness::WindowOf(const char* objectName) const {
    QQuickWindow* window = Required(objectName).window();
    if (!window) {
        throw std::runtime_error(std::string("the element is in no window: ") + objectName);
    }
    return *window;
}

QPoint ShellHarness::At(const char* objectName, double xShare, double yShare) const {
    QQuickItem& item = Required(objectName);
    return item.mapToScene(QPointF(item.width() * xShare, item.height() * yShare)).toPoint();
}

QString ShellHarness::Text(const char* objectName) const {
    return Required(objectName).property("text").toString();
}

void ShellHarness::Click(const char* objectName, Qt::MouseButton button) {
    // As a user aims at what is drawn. An element a constant stream of changes keeps re-laying
    // out is clicked where it stands after the wait.
    (void)WaitFor(
        [&] {
            QQuickItem* item = Item(objectName);
            return item && IsLaidOut(*item);
        },
        kLayoutWaitMs);
    ClickAt(WindowOf(objectName), At(objectName), button);
}

void ShellHarness::ClickWhenEnabled(const char* objectName, int timeoutMs) {
    if (!WaitFor(
            [&] {
                QQuickItem* item = Item(objectName);
                return item && item->isVisible() && item->isEnabled();
            },
            timeoutMs)) {
        throw std::runtime_error(std::string("the element never became usable: ") + objectName);
    }
    Click(objectName);
}

void ShellHarness::ClickAt(QQuickWindow& window, QPoint point, Qt::MouseButton button) {
    QTest::mouseClick(&window, button, Qt::NoModifier, point);
}

void ShellHarness::Drag(QQuickWindow& window, QPoint from, QPoint to) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(&window, from + (to - from) * i / steps);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, to);
}

void ShellHarness::ShowPane(const std::string& dockId) {
    // As a user does: a click on what shows of the tab (a row wider than its dock clips the tabs
    // at its edge, and a tab's middle may lie under the all-tabs button), or, for a tab wholly
    // out of view, its entry in the all-tabs list.
    const std::string tab = "DockTab_" + dockId;
    QQuickItem& item = Required(tab.c_str());
    QRectF shown = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    QQuickItem* row = nullptr;
    for (QQuickItem* parent = item.parentItem(); parent; parent = parent->parentItem()) {
        if (parent->clip()) {
            shown &= parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
            if (!row) {
                row = parent;
            }
        }
    }
    if (shown.width() >= 4 && shown.height() >= 4) {
        ClickAt(WindowOf(tab.c_str()), shown.center().toPoint());
    } else {
        QQuickItem* list = nullptr;
        for (QQuickItem* parent = row; parent && !list; parent = parent->parentItem()) {
            list = FindItem(parent, QStringLiteral("DockTabList"));
        }
        if (!list) {
            throw std::runtime_error("the tab is out of view and its row has no tab list: " + tab);
        }
        QQuickWindow& window = *list->window();
        ClickAt(window, list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint());
        const std::string entry = "DockTabListItem_" + dockId;
        if (!WaitFor([&] { return Item(entry.c_str()) && Item(entry.c_str())->isVisible(); }, 10000)) {
            throw std::runtime_error("the tab list shows no entry " + entry);
        }
        Click(entry.c_str());
    }
    QCoreApplication::processEvents();
}

QImage ShellHarness::Grab(QQuickWindow* window) {
    return (window ? window : app_->Window())->grabWindow();
}

bool ShellHarness::Quit(int timeoutMs) {
    if (quit_) {
        return true;
    }
    quit_ = true;
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(timeoutMs);
    QTimer::singleShot(0, app_.get(), [this] { app_->quit(); });
    QGuiApplication::exec();
    return !timedOut;
}

bool ShellHarness::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace veltrix::testing
