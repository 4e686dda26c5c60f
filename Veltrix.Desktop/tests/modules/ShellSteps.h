#pragma once

// Steps the module panes' program tests share: playing a recording through the receiver pane's
// own picker, as a newcomer does, and reading back what has played.

#include <QtCore/QObject>

#include <QtCore/QStringList>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ShellHarness.h"

class MainRadioViewModel;

namespace shell_steps {

// Writes a generated recording of `seconds` at `rate` samples a second around `centre` with the
// recording maker, each station as the maker takes it ("offset:tone:level", "am:…"); throws with
// the maker's own message when it fails.
void MakeRecording(const std::filesystem::path& path, int64_t centre, int rate, double seconds,
                   const QStringList& stations);

// What the tone measurer finds in a WAV file from `fromS` to `toS` seconds when it looks for
// `toneHz`: the tone's frequency, its SNR in dB and the measurer's whole line; throws with the
// reason when the measurer fails or its line lacks them.
struct MeasuredTone {
    double frequency = 0;
    double snrDb = 0;
    // The SNR as the measurer wrote it, for the test's recorded properties.
    std::string snrDbText;
    std::string line;
};
MeasuredTone MeasureTone(const std::filesystem::path& wav, double toneHz, double fromS, double toS);

// The program's file dialog while it shows, or null.
QObject* VisibleFileDialog(veltrix::testing::ShellHarness& shell);

// The index of the "FILE" entry in the pane's device list once the list holds it (the program fills
// it in the background, after the network discovery when that is on), or -1 when it never does.
int FileDeviceIndex(MainRadioViewModel& pane);

// Chooses the "FILE" entry of the pane's device list, types the path into the dialog that asks
// for it and waits until the recording plays (fatal failures on the way).
void PlayThroughThePanePicker(veltrix::testing::ShellHarness& shell, MainRadioViewModel& pane,
                              const std::string& path);

// The last `seconds` of what has played so far on the stream (left channel), or nothing while
// less has played.
std::vector<float> LastSound(double seconds, uint32_t& rate, int stream = 0);

}  // namespace shell_steps
