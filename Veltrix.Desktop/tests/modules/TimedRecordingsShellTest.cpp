// The timed recordings in the whole program over the real engine: the scheduler, on a clock the
// test moves, starts the FILE device and records a timed event's audio through the Recording pane,
// then ends a second event by closing the program; and the editor window, opened from the menu,
// answered through the program's own message boxes.
#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix.NativeBackend/CoreRadioNativeBackendImpl.h"
#include "Veltrix.Recording/NameGenerator.h"
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix.ScheduledEvents/ViewModels/ScheduledEventsViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"

namespace timed_recordings_shell_test {

using veltrix::testing::ShellHarness;

// The ceiling, in milliseconds, passed to each wait below. A wait ends on a condition in the
// running program and not on a fixed sleep, so this value matters only when something fails to
// happen.
constexpr int kWaitMs = 60000;
constexpr uint64_t kCentre = 100000000;
// 100300000, the figure expected later in the name of the recorded file.
constexpr uint64_t kStation = kCentre + 300000;

// Null when the module is absent or is of another type, so both tests assert on the result before
// they use it.
ScheduledEventsViewModel* TimedRecordings() {
    return dynamic_cast<ScheduledEventsViewModel*>(
        ModuleControllerSingleton::Instance().GetModuleByName("ScheduledEvents"));
}

// The path is asked of the backend at each call, which is why the editor test keeps a copy before
// it destroys the program.
std::filesystem::path EventsFile() {
    return std::filesystem::path(ShellHarness::Backend().GetSettingsPath()) / "events.json";
}

// Reads in binary, so the string's size is the file's length, which HeaderMatchesFile relies on. A
// file that cannot be opened gives an empty string and no error, so a search in it simply finds
// nothing.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The day is fixed at 1 March 2025 and has no link to the real date. Events and the moved clock
// both take their times from here, so they compare within one day. The result is dereferenced
// unchecked: the parts must form a valid time.
DateTime Today(int h, int mi, int s = 0) {
    return *DateTime::FromParts(2025, 3, 1, h, mi, s, 0, DateTimeKind::Unspecified);
}

// The end is derived from the start, so the end and the duration cannot disagree: 10:00 with 30
// minutes ends at 10:30.
std::shared_ptr<ScheduledEventModel> TimedEvent(const std::string& title, DateTime start, int minutes,
                                                EndEventTypes end) {
    return std::make_shared<ScheduledEventModel>(title, start, *start.Add(TimeSpan::FromMinutes(minutes)),
                                                 TimeSpan::FromMinutes(minutes), 0, TimeSpan(), 0,
                                                 StartEventTypes::RecordingAudio, end, std::string("None"),
                                                 std::string("Primary SP"), false, false);
}

// Whether the RIFF and data sizes in the header match the file's length.
bool HeaderMatchesFile(const std::filesystem::path& path, std::string& detail) {
    const std::string bytes = ReadAll(path);
    // 44 bytes is the smallest usual WAV header: 12 for RIFF and WAVE, 24 for a plain format chunk
    // and 8 for the head of the data chunk.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) {
        detail = "no RIFF header";
        return false;
    }
    uint32_t riff = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    // The first chunk follows the 12 bytes of "RIFF", size and "WAVE". The condition keeps the
    // four-byte name and four-byte size of each chunk inside the buffer before they are read.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            detail = "RIFF " + std::to_string(riff) + ", data " + std::to_string(size) + ", file " +
                     std::to_string(bytes.size()) + " from " + std::to_string(at + 8);
            // The RIFF size leaves out its own first 8 bytes, and the data must run to the end of
            // the file, so a chunk after the data also fails. With 1000 bytes of audio behind a
            // 44-byte header, the file has 1044 bytes, RIFF must say 1036, and data, found at 36,
            // must say 1000.
            return riff == bytes.size() - 8 && size == bytes.size() - at - 8;
        }
        // RIFF pads a chunk of odd length with one byte that its size does not count. A 16-byte
        // format chunk at 12 leads to 12 + 8 + 16 = 36.
        at += 8 + size + (size & 1);
    }
    detail = "no data chunk";
    return false;
}

// The scheduler's time stands still between assignments to the test's clock, while audio runs in
// real time. Each step therefore sets a time, waits for the program to react, and only then moves
// on: 9:59:55 starts the device, 10:00 the recording, 10:30 ends both, and the same pattern an
// hour later ends in the close request.
TEST(TimedRecordingsInTheProgram, RecordAnEventFromTheStoppedFileDeviceAndCloseTheProgramAtTheLast) {
    ShellHarness::Options options;
    options.route = veltrix::testing::AlsaRoute::PacedWavFile;
    ShellHarness shell(options);
    const auto source = ShellHarness::Home().Path() / "Veltrix_IQ_20240315_120000_100000000HZ.wav";
    // The signal's 300000 is the distance of kStation from kCentre, and its 1000 is the tone
    // frequency measured in the recorded audio.
    shell_steps::MakeRecording(source, kCentre, 2000000, 40, {"300000:1000:0"});

    RecordingViewModel* recording =
        dynamic_cast<RecordingViewModel*>(ModuleControllerSingleton::Instance().GetModuleByName("Recording"));
    ScheduledEventsViewModel* timed = TimedRecordings();
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(timed, nullptr);
    IRadioDeviceController* primary = ModuleControllerSingleton::Instance()[PrimarySourceName];
    ASSERT_NE(primary, nullptr);
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);

    // The FILE device with its recording played and stopped by hand: a timed start plays it again
    // without the file dialog that a start from the pane raises.
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, source.string()));
    // The wait covers the timed module's own view of the device as well, so that the scheduler has
    // taken in the stop before its clock is replaced.
    primary->Stop();
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return !primary->Started() && !timed->Started(); }, kWaitMs));

    DateTime now = Today(9, 0);
    // Each tick reads the clock once: the count tells the ticks that have run.
    int clockReads = 0;
    // The clock holds a reference to the test's variable, so a plain assignment to it is what
    // moves the scheduler's time.
    timed->SetClock([&now, &clockReads] {
        ++clockReads;
        return now;
    });
    {
        // The stream is a temporary, closed at the end of this statement, so the whole list is on
        // disk before ResetEvents reads it. The first title holds a path separator and a parent
        // step on purpose, to be checked in the file name.
        std::ofstream(EventsFile(), std::ios::binary) << JsonEventModel::ToJson(
            {0,
             {TimedEvent("Night/../news", Today(10, 0), 30, EndEventTypes::RecordingEnd),
              TimedEvent("Last", Today(11, 0), 30, EndEventTypes::CloseApplication)}});
    }
    timed->ResetEvents();
    ASSERT_EQ(timed->Events().size(), 2u);
    ModuleControllerSingleton::Instance().PostEvent(
        IModuleControllerEvent(IModuleControllerEvent::EventType::SourceReady, DeviceIdentifier::Primary));

    // Five seconds ahead of the 10:00 event the device must already run while the recorder is
    // still idle. However long the waits take, the start cannot arrive before the clock is set
    // again.
    now = Today(9, 59, 55);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return primary->Started(); }, kWaitMs))
        << "the device was not started";
    EXPECT_FALSE(recording->IsRecording());
    // Five seconds to tune before the recording starts.
    pane->SetDemodulatorIndex(static_cast<int>(pane->AvailableDemodulators().indexOf("WFM")));
    pane->SetDeviceTunedFrequency(kStation);
    // The clock moves on only once the controller reports the station, since both the file name
    // and the measured tone depend on the tuning.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return primary->DeviceTunedFrequency() == kStation; }, kWaitMs));
    now = Today(10, 0, 0);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->IsRecording(); }, kWaitMs));
    // Moving the clock adds no audio, so the recorder has to run for six real seconds to leave
    // enough for the tone measurement.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->Recorder().DurationSeconds() >= 6; }, kWaitMs));
    now = Today(10, 30, 0);
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return !recording->IsRecording() && !primary->Started(); }, kWaitMs))
        << "recording " << recording->IsRecording() << ", device " << primary->Started();

    const auto folder = ShellHarness::Home().Path() / "Documents";
    // A copy taken now, because the second event changes the recorder's output name.
    const QString name = recording->OutputFileName();
    const auto audioFile = folder / name.toStdString();
    ASSERT_TRUE(std::filesystem::exists(audioFile)) << audioFile;
    EXPECT_TRUE(name.startsWith("Veltrix_Audio_")) << name.toStdString();
    EXPECT_TRUE(name.endsWith("_100300000HZ_" + NameGenerator::SafeNamePart("Night/../news") + ".wav"))
        << name.toStdString();
    // A separator left in the name would show here: "a/../b.wav" under the folder has the parent
    // "a/..", not the folder itself.
    EXPECT_EQ(audioFile.parent_path(), folder) << "the title reached no other folder";
    const auto tone = shell_steps::MeasureTone(audioFile, 1000, 1, 5.5);
    // The tolerance accepts 995 to 1005 Hz.
    EXPECT_NEAR(tone.frequency, 1000.0, 5.0) << tone.line;
    EXPECT_GE(tone.snrDb, 30.0) << tone.line;
    ::testing::Test::RecordProperty("timed_recording_tone_snr_db", tone.snrDbText);
    std::printf("timed recording: %s\n", tone.line.c_str());

    // The last event closes the program: by then its recording is stopped and its file complete.
    int closeRequests = 0;
    // These flags start at the values that fail the checks below, so a handler that never ran
    // cannot pass for a good result.
    bool recordingAtClose = true;
    bool deviceAtClose = true;
    bool headerAtClose = false;
    std::string headerDetail;
    // The state is sampled inside the handler because the order is what is tested: looked at
    // later, a recording stopped just after the request would seem the same as one stopped before
    // it.
    ModuleControllerSingleton::Instance().OnRequestToClose().Subscribe([&] {
        ++closeRequests;
        recordingAtClose = recording->IsRecording();
        deviceAtClose = primary->Started();
        headerAtClose = HeaderMatchesFile(folder / recording->OutputFileName().toStdString(), headerDetail);
    });
    // The device the first event stopped starts again for the second one.
    now = Today(10, 59, 55);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return primary->Started(); }, kWaitMs));
    now = Today(11, 0, 0);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->IsRecording(); }, kWaitMs));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return recording->Recorder().DurationSeconds() >= 2; }, kWaitMs));
    // A second recording under the first one's name would overwrite it.
    EXPECT_NE(recording->OutputFileName(), name);
    now = Today(11, 30, 0);
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return closeRequests > 0; }, kWaitMs));
    // A few more ticks: the request is made once.
    const int readsAtClose = clockReads;
    // The clock still stands at 11:30, so a scheduler that repeated its request at each tick would
    // have raised the count above one by the third further reading.
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return clockReads >= readsAtClose + 3; }, kWaitMs))
        << "no ticks after the close request";
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(recordingAtClose) << "the stop was posted before the close request";
    EXPECT_FALSE(deviceAtClose);
    EXPECT_TRUE(headerAtClose) << headerDetail;
    EXPECT_TRUE(ShellHarness::WaitFor([&] { return !shell.MainWindow().isVisible(); }, kWaitMs))
        << "the program did not close";
    ASSERT_TRUE(shell.Quit());
}

// --- the editor ---

// The program's message box now showing, or null.
QWindow* MessageBoxWindow() {
    // Qt also lists top-level windows that are hidden, so the name alone is not enough to tell
    // that a box is showing.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("MessageBox") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// The text of the message box now showing.
QString MessageBoxMessage() {
    // The cast passes null through, so with no box showing the list stays empty and the result is
    // an empty string.
    auto* box = qobject_cast<QQuickWindow*>(MessageBoxWindow());
    std::vector<QQuickItem*> items;
    if (box) {
        items.push_back(box->contentItem());
    }
    // A depth-first walk of the visual tree, with a stack in place of recursion. The first item
    // named "Text" ends it, and the last child of an item is looked at first.
    while (!items.empty()) {
        QQuickItem* item = items.back();
        items.pop_back();
        if (item->objectName() == QLatin1String("Text")) {
            return item->property("text").toString();
        }
        for (QQuickItem* child : item->childItems()) {
            items.push_back(child);
        }
    }
    return {};
}

// Returns only once no box is showing, so the next call cannot take this box for its own. A fatal
// assertion leaves just this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Answer(ShellHarness& shell, const char* title, const char* button) {
    ASSERT_TRUE(ShellHarness::WaitFor([] { return MessageBoxWindow() != nullptr; }, kWaitMs)) << title;
    EXPECT_EQ(MessageBoxWindow()->title(), QString::fromLatin1(title));
    shell.Click((std::string("MessageBoxButton_") + button).c_str());
    ASSERT_TRUE(ShellHarness::WaitFor([] { return MessageBoxWindow() == nullptr; }, kWaitMs));
}

// Replaces the box's content as a user would: Ctrl+A selects the old text, the first key
// overwrites it, and Return commits the value. The text goes through Latin-1, so characters
// outside it cannot be typed.
void TypeInto(ShellHarness& shell, const char* objectName, const QString& text) {
    QQuickItem& box = shell.Required(objectName);
    box.forceActiveFocus();
    QQuickWindow& window = shell.WindowOf(objectName);
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : text.toLatin1()) {
        QTest::keyClick(&window, c);
    }
    QTest::keyClick(&window, Qt::Key_Return);
}

// The entry is found by its label, so its place among the first 30 may change. The function
// returns once the editor's window is exposed, because the steps that follow send it clicks and
// keys.
void OpenFromTheMenu(ShellHarness& shell) {
    shell.Click("OtherActionsButton");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "MenuEntry" + std::to_string(i);
        QQuickItem* entry = shell.Item(name.c_str());
        if (entry && entry->property("text").toString() == QLatin1String("Timed Recordings")) {
            shell.Click(name.c_str());
            ASSERT_TRUE(ShellHarness::WaitFor(
                [&] {
                    QQuickItem* field = shell.Item("AddEventButton");
                    return field && field->window() && field->window()->isExposed();
                },
                kWaitMs));
            return;
        }
    }
    FAIL() << "no menu entry \"Timed Recordings\"";
}

TEST(TimedRecordingsEditor, OpensFromTheMenuAndAsksBeforeSavingOrDroppingEdits) {
    // Held in an optional so that the test can end the program itself and then look at what was
    // written on the way out.
    std::optional<ShellHarness> program;
    program.emplace();
    ShellHarness& shell = *program;
    ScheduledEventsViewModel* model = TimedRecordings();
    ASSERT_NE(model, nullptr);
    // Does nothing when there is no file, so the reset that follows starts from an empty list
    // either way.
    std::filesystem::remove(EventsFile());
    model->ResetEvents();
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(shell));
    QQuickWindow& editor = shell.WindowOf("AddEventButton");
    EXPECT_EQ(editor.title(), "Timed Recordings");
    EXPECT_EQ(editor.size(), QSize(820, 630));
    EXPECT_FALSE(shell.Required("DeleteEventButton").isEnabled());
    EXPECT_FALSE(shell.Required("EventFields").isVisible());

    shell.Click("AddEventButton");
    ASSERT_TRUE(
        ShellHarness::WaitFor([&] { return shell.Required("TitleTextBox").hasActiveFocus(); }, kWaitMs))
        << "the focus is in the Name box";
    EXPECT_TRUE(shell.Required("EventFields").isVisible());

    // An empty title: reported, nothing saved.
    shell.Click("SaveButton");
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Empty Event Fields", "Ok"));
    EXPECT_FALSE(std::filesystem::exists(EventsFile()));

    TypeInto(shell, "TitleTextBox", "Morning");
    EXPECT_EQ(model->TitleField(), "Morning");
    // A second event at the same time clashes: No keeps the file as it was, Yes writes it.
    shell.Click("AddEventButton");
    TypeInto(shell, "TitleTextBox", "Evening");
    shell.Click("SaveButton");
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Event Clash!", "No"));
    // Nothing has been saved yet in this test, so the file left as it was means no file at all.
    EXPECT_FALSE(std::filesystem::exists(EventsFile()));
    EXPECT_TRUE(model->Modified());
    shell.Click("SaveButton");
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Event Clash!", "Yes"));
    ASSERT_TRUE(std::filesystem::exists(EventsFile()));
    EXPECT_FALSE(model->Modified());
    // Kept for two later uses: to put the file back after the failed save, and to show that
    // closing without saving left it untouched.
    const std::string saved = ReadAll(EventsFile());
    EXPECT_NE(saved.find("\"Morning\""), std::string::npos);
    EXPECT_NE(saved.find("\"Evening\""), std::string::npos);

    // A save that cannot write the file (a folder stands in its place) says why; the edits, the
    // Save button and the window stay.
    std::filesystem::remove(EventsFile());
    // A folder at that path makes opening it for writing fail even for a user whom file
    // permissions would not stop.
    std::filesystem::create_directory(EventsFile());
    TypeInto(shell, "TitleTextBox", "Late");
    shell.Click("SaveButton");
    // Answer() does not fit here: after its click it waits for no box to show, while this click is
    // followed by a second box with the failure.
    ASSERT_TRUE(ShellHarness::WaitFor([] { return MessageBoxWindow() != nullptr; }, kWaitMs));
    EXPECT_EQ(MessageBoxWindow()->title(), "Event Clash!");
    shell.Click("MessageBoxButton_Yes");
    ASSERT_TRUE(ShellHarness::WaitFor(
        [] {
            QWindow* box = MessageBoxWindow();
            // The clash box may still be up when this first runs, so the title decides and not
            // merely that a box is visible.
            return box && box->title() == QLatin1String("Timed Recordings");
        },
        kWaitMs))
        << "the failed save was not reported";
    // Read before the answer, which closes the box that holds the text.
    const QString reason = MessageBoxMessage();
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Timed Recordings", "Ok"));
    EXPECT_NE(reason.indexOf("could not be saved"), -1) << reason.toStdString();
    EXPECT_TRUE(model->Modified());
    EXPECT_TRUE(shell.Required("SaveButton").isEnabled());
    EXPECT_NE(model->EditorWindow(), nullptr);
    EXPECT_EQ(model->Events()[1]->Title(), std::string("Late"));
    // Removes the empty folder, then restores the earlier file behind the editor's back. The model
    // keeps its unsaved edits, and the restored file is what a later discard reads.
    std::filesystem::remove(EventsFile());
    std::ofstream(EventsFile(), std::ios::binary) << saved;

    // The duration box takes whole numbers within 1..9999.
    struct Row {
        const char* typed;
        double shown;
    };
    // The order of the rows matters, because refused text leaves the value of the row before. "0"
    // and "10000" are pulled to the limits, "12.5" is refused and keeps 9999, spaces and a plus
    // sign are accepted, and "abc" keeps 7.
    const Row rows[] = {{"0", 1}, {"10000", 9999}, {"12.5", 9999}, {" +7 ", 7}, {"abc", 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        TypeInto(shell, "EventDuration", QString::fromLatin1(row.typed));
        EXPECT_EQ(model->EventDuration(), row.shown);
        EXPECT_EQ(shell.Text("EventDuration"), QString::number(row.shown));
    }
    // The last accepted entry, 7, has reached the selected event and not just the box.
    EXPECT_EQ(model->Events()[1]->Duration(), TimeSpan::FromMinutes(7));
    EXPECT_TRUE(model->Modified());

    // Escape in a field is "Close": it asks first, and No keeps the editor with its edits.
    shell.Required("TitleTextBox").forceActiveFocus();
    QTest::keyClick(&shell.WindowOf("TitleTextBox"), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Unsaved Changes", "No"));
    EXPECT_NE(model->EditorWindow(), nullptr);
    EXPECT_TRUE(model->Modified());

    // Close with edits: Yes drops them by reading the saved list again.
    shell.Click("CloseButton");
    ASSERT_NO_FATAL_FAILURE(Answer(shell, "Unsaved Changes", "Yes"));
    ASSERT_TRUE(ShellHarness::WaitFor([&] { return model->EditorWindow() == nullptr; }, kWaitMs));
    EXPECT_FALSE(model->Modified());
    ASSERT_EQ(model->Events().size(), 2u);
    // The duration was not touched before the save, so the file holds the five minutes a new event
    // gets, and the 7 typed since is gone.
    EXPECT_EQ(model->Events()[1]->Duration(), TimeSpan::FromMinutes(5));
    EXPECT_EQ(ReadAll(EventsFile()), saved);

    // The program ends with the editor open on unsaved edits: it asks nothing, keeps the edits and
    // quits (a refused close would cancel the quit).
    ASSERT_NO_FATAL_FAILURE(OpenFromTheMenu(shell));
    shell.Click("AddEventButton");
    TypeInto(shell, "TitleTextBox", "Night");
    // Without a pending edit the quit would have nothing to ask about, and the check for a missing
    // box would prove nothing.
    ASSERT_TRUE(model->Modified());
    ASSERT_TRUE(shell.Quit());
    EXPECT_EQ(MessageBoxWindow(), nullptr);
    // Taken while the program is still alive, since the path comes from its backend.
    const auto file = EventsFile();
    // Destroys the program, so the model and shell references must not be used from here on. The
    // file is read only afterwards because the edits are written as the module ends.
    program.reset();
    EXPECT_NE(ReadAll(file).find("\"Night\""), std::string::npos)
        << "the edits were saved as the module ended";
}

}  // namespace timed_recordings_shell_test
