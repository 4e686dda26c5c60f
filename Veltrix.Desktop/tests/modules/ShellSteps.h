#pragma once

// Steps the module panes' program tests share: playing a recording through the receiver pane's
// own picker, as a newcomer does, and reading back what has played.

#include <QtCore/QObject>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/ShellHarness.h"

class MainRadioViewModel;

namespace shell_steps {

// The program's file dialog while it shows, or null.
QObject* VisibleFileDialog(veltrix::testing::ShellHarness& shell);

// Chooses the "FILE" entry of the pane's device list, types the path into the dialog that asks
// for it and waits until the recording plays (fatal failures on the way).
void PlayThroughThePanePicker(veltrix::testing::ShellHarness& shell, MainRadioViewModel& pane,
                              const std::string& path);

// The last `seconds` of what has played so far on the stream (left channel), or nothing while
// less has played.
std::vector<float> LastSound(double seconds, uint32_t& rate, int stream = 0);

}  // namespace shell_steps
