#include "Program.h"

#include <pthread.h>
#include <signal.h>

#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "App.h"
#include "CoreRadioBackendSingleton.h"
#include "VeltrixStyle.h"

bool Program::IsServerMode(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "--server";
}

int Program::Main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (IsServerMode(arguments)) {
        // The server takes SIGINT and SIGTERM with sigwait. Blocked before the engine is loaded,
        // they cannot reach a thread that started before the server did and end the process
        // under the server's feet.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    }

    veltrix::ICoreRadioBackend* backend = nullptr;
    try {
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
            backend->ExecuteServer(arguments);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Veltrix: the server ended with an error: %s\n", e.what());
            return 1;
        }
        return 0;
    }

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Veltrix"));
    veltrix::styles::Use();
    App app(*backend);
    if (!app.Start()) {
        return 1;
    }
    return QGuiApplication::exec();
}
