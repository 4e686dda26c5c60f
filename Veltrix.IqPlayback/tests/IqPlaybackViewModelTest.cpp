#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"

#include <gtest/gtest.h>
#include <QFuture>
#include <QPromise>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix/ViewModels/IqFilePicker.h"
#include "testing/ModulePaneHost.h"

namespace iq_playback_model_test {

using module_pane_host::Announcements;
using module_pane_host::Host;

// The time is given once because it reads the same in both locales.
struct NameCase {
    std::string path;
    const char* dateEn;
    const char* dateDe;
    const char* time;
};

TEST(IqPlaybackRecordedStart, ComesFromTheFileNameAloneInTheUsersLocale) {
    const std::string longTail(4096, 'x');
    // Date and time are judged apart: 30 February spoils only the date, and hour 24 or second 60
    // only the time. A field must match whole, so a date of seven digits or with a leading space
    // is refused, and so is "143005.wav", where no '_' parts the time from the extension. A
    // doubled '_' makes an empty third field and pushes the date into the fourth, so both are
    // unknown. Bytes that are not UTF-8 matter only inside the two fields.
    const NameCase cases[] = {
        {"/rec/Veltrix_IQ_20240315_143005_7100000HZ.wav", "15 March 2024", "15 März 2024", "14:30:05"},
        // A '_' in a folder's name shifts nothing: only the file's name is read.
        {"/rec/my_files/Veltrix_IQ_20240315_143005_7100000HZ.wav", "15 March 2024", "15 März 2024",
         "14:30:05"},
        {"Veltrix_IQ_20240315_143005", "15 March 2024", "15 März 2024", "14:30:05"},
        {"/rec/test.wav", "Unknown", "Unknown", "Unknown"},
        {"", "Unknown", "Unknown", "Unknown"},
        {"/rec/", "Unknown", "Unknown", "Unknown"},
        {"/rec/Veltrix_IQ_20240230_143005_7100000HZ.wav", "Unknown", "Unknown", "14:30:05"},
        {"/rec/Veltrix_IQ_20240315_240000_7100000HZ.wav", "15 March 2024", "15 März 2024", "Unknown"},
        {"/rec/Veltrix_IQ_20240315_235960_7100000HZ.wav", "15 March 2024", "15 März 2024", "Unknown"},
        {"/rec/Veltrix_IQ_2024031_143005.wav", "Unknown", "Unknown", "Unknown"},
        {"/rec/Veltrix_IQ_ 20240315_143005", "Unknown", "Unknown", "14:30:05"},
        {"/rec/Veltrix_IQ__20240315_143005", "Unknown", "Unknown", "Unknown"},
        {"/rec/Veltrix_IQ_20240315", "15 March 2024", "15 März 2024", "Unknown"},
        {"/rec/Veltrix_IQ_20240315_143005_" + longTail + ".wav", "15 March 2024", "15 März 2024", "14:30:05"},
        {std::string(4096, '_'), "Unknown", "Unknown", "Unknown"},
        {"/rec/\xff\xfe_IQ_20240315_143005_\xc3(.wav", "15 March 2024", "15 März 2024", "14:30:05"},
        {"/rec/Veltrix_IQ_2024\xff"
         "0315_1430\xc3\xa9.wav",
         "Unknown", "Unknown", "Unknown"},
    };
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    for (const auto& c : cases) {
        // Keeps failure messages short for the names of 4096 characters.
        const std::string shown = c.path.substr(0, 60);
        EXPECT_EQ(IqPlaybackViewModel::GetDate(c.path, en).toStdString(), c.dateEn) << shown;
        EXPECT_EQ(IqPlaybackViewModel::GetDate(c.path, de).toStdString(), c.dateDe) << shown;
        EXPECT_EQ(IqPlaybackViewModel::GetTime(c.path, en).toStdString(), c.time) << shown;
        EXPECT_EQ(IqPlaybackViewModel::GetTime(c.path, de).toStdString(), c.time) << shown;
    }
}

TEST(IqPlaybackClocks, ShowHoursMinutesAndSecondsOfTheDay) {
    struct Case {
        qint64 offset;
        quint64 seconds;
        const char* text;
    };
    // The clock is the sum modulo 86400 seconds: 23:30:00 plus 3600 is 84600 + 3600 = 88200, which
    // leaves 1800, or 00:30:00. UINT64_MAX leaves 25215, or 07:00:15; turning the seconds into a
    // signed type first would break that row.
    const Case cases[] = {
        {0, 0, "00:00:00"},
        {0, 59, "00:00:59"},
        {0, 3 * 3600 + 5 * 60, "03:05:00"},
        {23 * 3600 + 30 * 60, 3600, "00:30:00"},
        {0, 90000, "01:00:00"},
        {23 * 3600 + 59 * 60 + 50, 15, "00:00:05"},
        {0, UINT64_MAX, "07:00:15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IqPlaybackViewModel::ClockText(c.offset, c.seconds).toStdString(), c.text)
            << c.offset << " + " << c.seconds;
    }
}

// Answers the picker's question with what the test prepared.
class ScriptedPicker : public IqFilePicker {
public:
    // Failure reports the error through the future, Throw raises it before a future exists; the
    // model must survive both.
    enum class Answer { Path, Cancel, Failure, Throw };
    Answer answer = Answer::Path;
    QString path;
    QString suggested;
    int asked = 0;

    void SuggestFile(const QString& file) override { suggested = file; }

    QFuture<QString> OpenIQFileDialogAsync() override {
        ++asked;
        if (answer == Answer::Throw) {
            throw std::runtime_error("Invalid owner");
        }
        QPromise<QString> promise;
        promise.start();
        if (answer == Answer::Failure) {
            promise.setException(std::make_exception_ptr(std::runtime_error("Invalid owner")));
        } else {
            // An empty path stands for a cancelled dialog.
            promise.addResult(answer == Answer::Path ? path : QString());
        }
        // The future is already finished when the model gets it.
        promise.finish();
        return promise.future();
    }
};

class IqPlaybackViewModelTest : public ::testing::Test {
protected:
    // Declared before the model and so destroyed after it: the model holds pointers to the host's
    // controllers.
    Host host_;
    IqPlaybackViewModel model_;
};

TEST_F(IqPlaybackViewModelTest, AnnouncedFileNameRefreshesNameDateTimeAndOffsetInThatOrder) {
    model_.SetModuleController(&host_.moduleController);
    Announcements seen(model_);
    host_.primary.SetIQFilename("/rec/my_files/Veltrix_IQ_20240315_143005_7100000HZ.wav");
    // The offset is announced along with the name although it stays 0 here.
    EXPECT_EQ(seen.names,
              (std::vector<std::string>{"IQFilename", "IQStartDate", "IQStartTime", "StartTimeSpan"}));
    EXPECT_EQ(model_.IQFilename(), "Veltrix_IQ_20240315_143005_7100000HZ.wav");
    EXPECT_EQ(model_.StartTimeSpan(), 0) << "the option is off";

    seen.names.clear();
    // A position change announces the seconds first, then the text derived from them.
    host_.primary.SetCurrentTimeSeconds(12);
    host_.primary.SetTotalTimeSeconds(60);
    host_.primary.SetStarted(true);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"CurrentTimeSeconds", "CurrentTime", "TotalTimeSeconds",
                                                    "TotalTime", "Started"}));
    EXPECT_EQ(model_.CurrentTime(), "00:00:12");
    EXPECT_EQ(model_.TotalTime(), "00:01:00");
}

TEST_F(IqPlaybackViewModelTest, RecordedStartOptionIsStoredAsTextAndShiftsTheClocksAtTheNextPosition) {
    host_.primary.SetIQFilename("/rec/Veltrix_IQ_20240315_233000_7100000HZ.wav");
    model_.SetModuleController(&host_.moduleController);
    Announcements seen(model_);

    model_.SetUseRecordedStartTime(true);
    EXPECT_EQ(host_.moduleController.Get(IqPlaybackViewModel::UseRecordedStartTimeKey, "?"), "True");
    // Only the offset is announced, not the clocks, so bound texts keep their old value until the
    // next position arrives.
    EXPECT_EQ(seen.names, std::vector<std::string>{"StartTimeSpan"});
    EXPECT_EQ(model_.StartTimeSpan(), 23 * 3600 + 30 * 60);
    host_.primary.SetCurrentTimeSeconds(3600);
    EXPECT_EQ(model_.CurrentTime(), "00:30:00");

    seen.names.clear();
    model_.SetUseRecordedStartTime(true);
    EXPECT_TRUE(seen.names.empty());
    model_.SetUseRecordedStartTime(false);
    EXPECT_EQ(host_.moduleController.Get(IqPlaybackViewModel::UseRecordedStartTimeKey, "?"), "False");
    EXPECT_EQ(seen.names, std::vector<std::string>{"StartTimeSpan"});
    // The getter works with the offset as it is now, so the same 3600 seconds read without it at
    // once.
    EXPECT_EQ(model_.CurrentTime(), "01:00:00");

    // A name without a start gives no offset even with the option on.
    model_.SetUseRecordedStartTime(true);
    host_.primary.SetIQFilename("/rec/test.wav");
    EXPECT_EQ(model_.StartTimeSpan(), 0);
}

TEST_F(IqPlaybackViewModelTest, HookupReadsTheStoredOptionAndHappensOnce) {
    // Stored before the hookup, which is when the model reads it.
    host_.moduleController.Set(IqPlaybackViewModel::UseRecordedStartTimeKey, true);
    model_.SetModuleController(&host_.moduleController);
    // A second subscription would announce the change below twice.
    model_.SetModuleController(&host_.moduleController);
    EXPECT_TRUE(model_.UseRecordedStartTime());
    Announcements seen(model_);
    host_.primary.SetShowFileControls(true);
    EXPECT_EQ(seen.names, std::vector<std::string>{"ShowFileControls"}) << "one subscription";
}

TEST_F(IqPlaybackViewModelTest, RepeatGoesToTheControllerOnlyWhenItChanges) {
    model_.SetModuleController(&host_.moduleController);
    Announcements seen(model_);
    // False is already the current value, so nothing may reach the controller.
    model_.SetRepeatEnabled(false);
    EXPECT_TRUE(host_.primary.setterCalls.empty());
    EXPECT_TRUE(seen.names.empty());
    model_.SetRepeatEnabled(true);
    EXPECT_EQ(host_.primary.setterCalls, std::vector<std::string>{"RepeatEnabled"});
    EXPECT_TRUE(model_.RepeatEnabled());
    EXPECT_EQ(seen.names.back(), "RepeatEnabled");
}

TEST_F(IqPlaybackViewModelTest, PickedFileIsPlayedAndACancelledOrFailedPickChangesNothing) {
    model_.SetModuleController(&host_.moduleController);
    auto picker = std::make_shared<ScriptedPicker>();
    model_.SetIqFilePicker(picker);
    Announcements seen(model_);

    for (auto answer :
         {ScriptedPicker::Answer::Cancel, ScriptedPicker::Answer::Failure, ScriptedPicker::Answer::Throw}) {
        picker->answer = answer;
        model_.SelectIqFile();
        // Gives a queued continuation the chance to run before the checks that nothing changed.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(picker->asked, 3);
    EXPECT_TRUE(host_.primary.fileNames.empty());
    EXPECT_TRUE(seen.names.empty());

    picker->answer = ScriptedPicker::Answer::Path;
    picker->path = "/rec/Veltrix_IQ_20240315_235950_7100000HZ.wav";
    host_.primary.SetIQFilename("/rec/playing/Veltrix_IQ_20240315_230000_7100000HZ.wav");
    // Setting the playing file announced its name too; dropped so that only the pick is counted.
    seen.names.clear();
    model_.SelectIqFile();
    // It opens at the recording that plays, in its folder.
    EXPECT_EQ(picker->suggested.toStdString(), "/rec/playing/Veltrix_IQ_20240315_230000_7100000HZ.wav");
    // The answer may be handled from the event loop, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host_.primary.fileNames.empty(); }, 10000));
    EXPECT_EQ(host_.primary.fileNames[0], picker->path.toStdString());
    // Unlike a name announced by the controller, the pick brings no StartTimeSpan.
    EXPECT_EQ(seen.names, (std::vector<std::string>{"IQFilename", "IQStartDate", "IQStartTime"}));
}

TEST_F(IqPlaybackViewModelTest, WithoutAHostNothingIsReadOrCalled) {
    EXPECT_FALSE(model_.Started());
    EXPECT_EQ(model_.IQStartDate(), "Unknown");
    // Before the hookup there is no controller, so calls are dropped, not kept for later: the seek
    // list below holds one 5, not two.
    model_.SetSeek(5);
    model_.UpdateIQFile("/x.wav");
    model_.SetRepeatEnabled(true);
    EXPECT_TRUE(host_.primary.seeks.empty());
    EXPECT_TRUE(host_.primary.fileNames.empty());
    model_.SetModuleController(&host_.moduleController);
    model_.SetSeek(5);
    EXPECT_EQ(host_.primary.seeks, std::vector<uint32_t>{5});
    EXPECT_EQ(model_.Name(), "IqPlayback");
}

}  // namespace iq_playback_model_test
