#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QThreadPool>

#include <filesystem>
#include <memory>
#include <optional>

#include "CoreRadioNativeBackendImpl.h"
#include "DialogTestSupport.h"
#include "QtUiDispatcher.h"
#include "testing/TempHome.h"

namespace dialogs_test {

// One HOME and one engine for the whole program: the engine keeps the settings file it found
// first for the life of the process.
class Engine {
public:
    static Engine& Instance() {
        if (!instance_) {
            instance_.reset(new Engine());
        }
        return *instance_;
    }
    // Called once at the end of the run.
    static void Shutdown() {
        instance_.reset();
        // Adapters released on an engine thread leave their dispatchers to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
    }
    // Before the first Instance(): the engine's sound plays at its own pace into a WAV file of the
    // HOME (48 kHz stereo) instead of being discarded. Each test runs in a process of its own.
    static void PlayToWavFile() { playToWav_ = true; }
    veltrix::native::CoreRadioNativeBackendImpl& Backend() { return *backend_; }
    veltrix::testing::TempHome& Home() { return *home_; }
    std::filesystem::path ConfigFile() const {
        return std::filesystem::path(backend_->GetSettingsPath()) / "config.json";
    }

    // The stored section as python3's json module reads it from config.json.
    QJsonDocument ReadSection(const char* section) const {
        const auto text = Python(
            QStringLiteral("import json,sys;print(json.dumps(json.load(open(sys.argv[1]))[sys.argv[2]]))"),
            {}, {QString::fromStdString(ConfigFile().string()), QString::fromLatin1(section)});
        return QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"));
    }

    ~Engine() {
        // A device-list refresh may still be running on the thread pool, and it calls the engine
        // (in the program the application object waits for the pool before the engine goes).
        QThreadPool::globalInstance()->waitForDone();
        backend_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        home_.reset();
    }

private:
    Engine() {
        home_.emplace();
        if (playToWav_) {
            home_->RouteAlsaToPacedWavFile({.sampleRate = 48000, .channels = 2});
        } else {
            home_->RouteAlsaToNull();
        }
        backend_ = std::make_unique<veltrix::native::CoreRadioNativeBackendImpl>(
            veltrix::native::QtUiDispatcher::Factory());
        EXPECT_TRUE(backend_->Start());
    }

    static inline std::unique_ptr<Engine> instance_;
    static inline bool playToWav_ = false;
    std::optional<veltrix::testing::TempHome> home_;
    std::unique_ptr<veltrix::native::CoreRadioNativeBackendImpl> backend_;
};

}  // namespace dialogs_test
