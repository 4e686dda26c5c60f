// Steps the module panes' program tests share.
#include "ShellSteps.h"

#include <gtest/gtest.h>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "App.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ChildProgram.h"

namespace shell_steps {

// The maker runs as a separate process. Anything but a finished run with exit code 0 becomes an
// exception carrying its error output, so a test cannot go on with a missing or partial recording.
void MakeRecording(const std::filesystem::path& path, int64_t centre, int rate, double seconds,
                   const QStringList& stations) {
    // The maker reads its arguments by position: path, centre, rate, seconds, then the stations.
    // QString::number keeps six significant digits, so 40.0 goes out as "40".
    std::vector<std::string> arguments{path.string(), std::to_string(centre), std::to_string(rate),
                                       QString::number(seconds).toStdString()};
    for (const QString& station : stations) {
        arguments.push_back(station.toStdString());
    }
    const auto run =
        veltrix::testing::RunProgram(VELTRIX_MAKE_IQ_RECORDING, arguments, std::chrono::minutes(10));
    if (!run.finished || run.exitCode != 0) {
        throw std::runtime_error("the recording could not be made: " + run.err);
    }
}

// Runs the measurer as a separate process and picks two numbers out of the text it prints. The
// whole trimmed line is kept too, for failure messages.
MeasuredTone MeasureTone(const std::filesystem::path& wav, double toneHz, double fromS, double toS) {
    const auto run = veltrix::testing::RunProgram(
        VELTRIX_MEASURE_TONE,
        {wav.string(), QString::number(toneHz).toStdString(), QString::number(fromS).toStdString(),
         QString::number(toS).toStdString()},
        std::chrono::minutes(2));
    if (!run.finished || run.exitCode != 0) {
        throw std::runtime_error("the tone could not be measured: " + run.err);
    }
    const QString line = QString::fromStdString(run.out);
    // The group takes digits, a dot and a minus sign, so `"snr_db": 41.7` yields 41.7. A value
    // written as a word such as nan does not match and ends in the exception below.
    const auto snr = QRegularExpression(QStringLiteral("\"snr_db\":\\s*([-0-9.]+)")).match(line);
    const auto frequency = QRegularExpression(QStringLiteral("\"frequency\":\\s*([-0-9.]+)")).match(line);
    if (!snr.hasMatch() || !frequency.hasMatch()) {
        throw std::runtime_error("the tone measurer said: " + line.toStdString());
    }
    // These initialisers follow the order of MeasuredTone's fields, so reordering the struct would
    // swap frequency and SNR without a compile error.
    return {frequency.captured(1).toDouble(), snr.captured(1).toDouble(), snr.captured(1).toStdString(),
            line.trimmed().toStdString()};
}

using veltrix::testing::ShellHarness;

namespace {
constexpr int kWaitMs = 60000;
}  // namespace

// The last `seconds` of what has played so far (left channel), or nothing while less has played.
std::vector<float> LastSound(double seconds, uint32_t& rate, int stream) {
    // Until the stream's file exists the result is empty and `rate` keeps the caller's value.
    if (!std::filesystem::exists(ShellHarness::Home().AlsaWavPath(stream))) {
        return {};
    }
    const auto wav = ShellHarness::Home().ReadAlsaWav(stream);
    rate = wav.sampleRate;
    const auto left = wav.Channel(0);
    // Half a second at 48000 samples a second makes 24000 samples.
    const auto count = static_cast<size_t>(seconds * rate);
    // Too little sound gives an empty result, not a shorter one. It also keeps the iterator below
    // from stepping back past the start.
    if (rate == 0 || left.size() < count) {
        return {};
    }
    return std::vector<float>(left.end() - static_cast<std::ptrdiff_t>(count), left.end());
}

QObject* VisibleFileDialog(ShellHarness& shell) {
    for (QObject* child : shell.MainWindow().findChildren<QObject*>()) {
        // The class is matched by part of its name, so the dialog's concrete type need not be
        // known here.
        if (QString::fromLatin1(child->metaObject()->className()).contains("FileDialog") &&
            child->property("visible").toBool()) {
            return child;
        }
    }
    return nullptr;
}

int FileDeviceIndex(MainRadioViewModel& pane) {
    int index = -1;
    ShellHarness::WaitFor(
        [&] {
            // The list is fetched anew on each poll because it may still be filling.
            const auto devices = pane.AvailableDevices();
            const auto file = std::find_if(devices.begin(), devices.end(), [](const QVariant& entry) {
                return entry.toMap().value("Type").toString() == "FILE";
            });
            index = file == devices.end() ? -1 : static_cast<int>(file - devices.begin());
            return index >= 0;
        },
        kWaitMs);
    return index;
}

// An ASSERT here leaves this function but not its caller, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE.
void PlayThroughThePanePicker(ShellHarness& shell, MainRadioViewModel& pane, const std::string& path) {
    const int fileIndex = FileDeviceIndex(pane);
    ASSERT_GE(fileIndex, 0) << "the device list has no file entry";
    auto openDialog = [&] { return VisibleFileDialog(shell); };
    // Choosing the file entry asks for the file; with the entry chosen already, Start does.
    pane.SetSelectedDeviceIndex(fileIndex);
    if (!ShellHarness::WaitFor([&] { return openDialog() != nullptr; }, 5000)) {
        shell.ClickWhenEnabled("StartStopButton");
    }
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return openDialog() != nullptr; }, kWaitMs))
        << "no file dialog; device " << pane.SelectedDeviceIndex() << " of " << fileIndex << ", overlay " <<
        [&] {
            auto* overlay = shell.Application().ViewModel()->property("OverlayViewModel").value<QObject*>();
            return overlay ? overlay->property("MessageBoxText").toString().toStdString()
                           : std::string("none");
        }();
    QQuickWindow* window = &shell.MainWindow();
    // Ctrl+L switches the dialog to typed path entry, so it has to come before the characters.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    for (const char c : path) {
        QTest::keyClick(window, c);
    }
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return openDialog() == nullptr; }, kWaitMs));
    // The button toggles, so clicking it while the recording already plays would stop it.
    if (!pane.Started()) {
        shell.ClickWhenEnabled("StartStopButton");
    }
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return pane.Started(); }, kWaitMs))
        << "the recording did not start";
}

}  // namespace shell_steps
