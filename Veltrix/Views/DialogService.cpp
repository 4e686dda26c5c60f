/*
 * Builds dialog windows from QML in one shared engine and reports each window's closing through a
 * future. Show() creates the window, gives it ownership of the data context, sets its modality and
 * position, connects the closing handlers and only then shows it. Hiding the window delivers its
 * result and schedules its deletion; destruction without hiding delivers an empty one.
 */
#include "DialogService.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPromise>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <memory>

#include "Veltrix.Shared/ICoreRadioBackendSingleton.h"

namespace {

QPointer<QQmlEngine> engine;

// An owner that is hidden or minimised has no useful geometry, so its screen is used instead. An
// owner at (100, 100) of 800 by 600 has its centre at (499, 399), which puts a 400 by 200 window
// at (299, 299).
void Centre(QWindow& window, QWindow* owner) {
    QRect area;
    if (owner && owner->isVisible() && owner->windowState() != Qt::WindowMinimized) {
        area = owner->geometry();
    } else if (auto* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

}  // namespace

void DialogService::SetEngine(QQmlEngine* value) {
    engine = value;
}

QQmlEngine& DialogService::Engine() {
    // The QPointer turns null when its engine is destroyed, so this test covers that case as well
    // as first use.
    if (!engine) {
        // Owned by the application object, so it goes before the toolkit does.
        engine = new QQmlEngine(QCoreApplication::instance());
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    return *engine;
}

DialogService::Dialog DialogService::Show(const QUrl& view, QObject* dataContext, QWindow* owner) {
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    Dialog dialog{nullptr, promise->future()};

    QQmlComponent component(&Engine(), view);
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(dataContext)}}));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (!window) {
        qWarning().noquote() << "A dialog could not be built:" << component.errorString();
        // No window exists to adopt the data context, so one without a parent would leak.
        if (dataContext && !dataContext->parent()) {
            delete dataContext;
        }
        promise->addResult(QVariant());
        promise->finish();
        return dialog;
    }
    static_cast<void>(made.release());  // the dialog stays open past this call
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    if (dataContext) {
        dataContext->setParent(window);
    }
    if (owner) {
        window->setTransientParent(owner);
        window->setModality(Qt::WindowModal);
    } else {
        window->setFlag(Qt::WindowStaysOnTopHint, true);
        window->setModality(Qt::NonModal);
    }
    Centre(*window, owner);

    auto finish = [promise, window] {
        if (promise->future().isFinished()) {
            return;
        }
        promise->addResult(window->property("dialogResult"));
        promise->finish();
    };
    // The result must be read before deleteLater() takes the window and its property away.
    QObject::connect(window, &QWindow::visibleChanged, window, [window, finish](bool visible) {
        if (!visible) {
            finish();
            window->deleteLater();
        }
    });
    // By now the QML property is gone, so an unanswered promise gets an empty value and nobody
    // waits for ever.
    QObject::connect(window, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) {
            promise->addResult(QVariant());
            promise->finish();
        }
    });
    window->show();
    dialog.window = window;
    return dialog;
}

QWindow* DialogService::MainWindow() {
    auto* backend = veltrix::ICoreRadioBackendSingleton::get_Instance();
    if (!backend) {
        return nullptr;
    }
    try {
        // The shell registers its QQuickWindow.
        return static_cast<QQuickWindow*>(backend->GetMainWindow());
    } catch (const std::exception&) {
        return nullptr;
    }
}
