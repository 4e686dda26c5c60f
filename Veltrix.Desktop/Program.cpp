/*
 * Runs the process in one of two modes. Main blocks the stop signals for a server, loads and
 * starts the engine, then either hands the arguments to the server or sets up the Qt application,
 * style, scene graph and App in that order. ChooseSceneGraph lets Qt's own variables win, then the
 * program's setting, and in the automatic case creates a throwaway OpenGL context to read the
 * renderer's name. A failed engine load, a server error or an App that does not start gives exit
 * code 1.
 */
#include "Program.h"

#include <pthread.h>
#include <signal.h>

#include <QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "App.h"
#include "CoreRadioBackendSingleton.h"
#include "VeltrixStyle.h"

namespace {

// Goes through unsigned char because std::tolower is undefined for negative values, which a plain
// char may hold for bytes above 127.
std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The renderer a window drawing with OpenGL would get, or nothing where OpenGL cannot be had.
std::string OpenGlRendererName() {
    QOpenGLContext context;
    if (!context.create()) {
        return {};
    }
    QOffscreenSurface surface;
    // The surface takes the format the context really got, as makeCurrent needs the two to be
    // compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return {};
    }
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, since the characters belong to OpenGL;
    // glGetString may also return null, which becomes an empty name.
    std::string renderer = name != nullptr ? name : "";
    context.doneCurrent();
    return renderer;
}

}  // namespace

void Program::ChooseSceneGraph() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        return;
    }
    const Program::SceneGraph choice =
        Program::SceneGraphFromSetting(qEnvironmentVariable("VELTRIX_SCENE_GRAPH").toStdString());
    if (choice == Program::SceneGraph::OpenGl) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        return;
    }
    if (choice == Program::SceneGraph::Auto) {
        const std::string renderer = OpenGlRendererName();
        // An empty name from a failed probe matches no rasteriser, so that case returns here too
        // and leaves the choice to Qt.
        if (!Program::IsSoftwareRasteriser(renderer)) {
            return;
        }
        std::fprintf(stderr,
                     "Veltrix: OpenGL runs on the CPU here (%s); drawing with the software scene graph "
                     "(VELTRIX_SCENE_GRAPH=opengl keeps OpenGL)\n",
                     renderer.c_str());
    }
    // Reached for an explicit "software", or for Auto once the probe has named a CPU rasteriser.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

Program::SceneGraph Program::SceneGraphFromSetting(const std::string& setting) {
    // Case does not matter but blanks do: "OpenGL" selects OpenGl, while "opengl " with a trailing
    // blank falls through to Auto.
    const std::string value = Lowered(setting);
    if (value == "software") {
        return SceneGraph::Software;
    }
    if (value == "opengl") {
        return SceneGraph::OpenGl;
    }
    return SceneGraph::Auto;
}

bool Program::IsSoftwareRasteriser(const std::string& renderer) {
    // Mesa's llvmpipe, softpipe and classic swrast ("Software Rasterizer"), Google's SwiftShader,
    // Windows' fall-backs.
    static constexpr const char* names[] = {"llvmpipe",    "softpipe",    "software rasterizer",   "swrast",
                                            "swiftshader", "gdi generic", "microsoft basic render"};
    // Only the renderer is lowered, so entries in the table must be lower case. The search is for
    // a substring because drivers add details: "llvmpipe (LLVM, 256 bits)" matches "llvmpipe".
    const std::string lowered = Lowered(renderer);
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* name) { return lowered.find(name) != std::string::npos; });
}

bool Program::IsServerMode(const std::vector<std::string>& arguments) {
    // The emptiness test comes first because front() on an empty vector is undefined.
    return !arguments.empty() && arguments.front() == "--server";
}

int Program::Main(int argc, char** argv) {
    // Starts after argv[0], so the first argument proper is at the front, where IsServerMode
    // looks.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (IsServerMode(arguments)) {
        // The server takes SIGINT and SIGTERM with sigwait. Blocked before the engine is loaded,
        // they cannot reach a thread that started before the server did and end the process
        // under the server's feet.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Sets the mask of this thread only; threads created later inherit it, which is why it has
        // to come before the engine.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    }

    veltrix::ICoreRadioBackend* backend = nullptr;
    try {
        // A load failure ends the process, as there is no backend to go on with. A failed Start
        // below is only reported and the run continues.
        backend = &veltrix::native::CoreRadioBackendSingleton::Instance();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Veltrix: the engine could not be loaded: %s\n", e.what());
        return 1;
    }
    try {
        // Its answer is of no use here: a server or a window that follows reports what fails.
        backend->Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Veltrix: the engine could not be started: %s\n", e.what());
    }

    if (IsServerMode(arguments)) {
        try {
            // Receives the whole list, with "--server" still at its front.
            backend->ExecuteServer(arguments);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Veltrix: the server ended with an error: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    // Created only after the server branch has returned, so a server runs without a Qt
    // application. It must precede ChooseSceneGraph, whose probe needs the application object.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Veltrix"));
    veltrix::styles::Use();
    ChooseSceneGraph();
    // Declared after application and therefore destroyed before it.
    App app(*backend);
    if (!app.Start()) {
        return 1;
    }
    return QGuiApplication::exec();
}
