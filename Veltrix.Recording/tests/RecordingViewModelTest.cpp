// The Recording pane's model over the real module host and stand-in receivers, writing real files.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix.Recording/NameGenerator.h"
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix.Recording/tests/RecordingTestSupport.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"
#include "testing/ModulePaneHost.h"

namespace recording_view_model_test {

using recording_test::ReadWav;

// The tests play the part of the host: they hand blocks and notices to the model directly and then
// judge the files left in the temporary folder.
class RecordingViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tuned and the centre frequency differ on purpose, so a file name shows which one was
        // used: 98500000 for audio, 98000000 for IQ.
        host_.primary.SetDeviceTunedFrequency(98500000);
        host_.primary.SetDeviceCenterFrequency(98000000);
        host_.primary.SetDeviceSampleRate(2000000.0);
        model_ = std::make_unique<RecordingViewModel>();
        model_->SetModuleController(&host_.moduleController);
        model_->SetPathName(dir_.path());
        host_.primary.SetStarted(true);
        model_->OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "Started");
    }
    // The order of the entries is unspecified, which is why the tests first assert that there is
    // exactly one file.
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path().toStdString())) {
            files.push_back(entry.path());
        }
        return files;
    }
    // qWaitFor runs the event loop while it waits, so an end reported from elsewhere can still
    // reach the model.
    bool WaitIdle() {
        return QTest::qWaitFor([&] { return !model_->IsRecording(); }, 60000);
    }

    // Members are destroyed in reverse, so the model goes first and can still give its references
    // back to the host.
    module_pane_host::Host host_;
    QTemporaryDir dir_;
    std::unique_ptr<RecordingViewModel> model_;
};

// One reference is held as soon as the source has started, before anything is recorded. A model
// that kept it when destroyed would leave the receiver delivering audio to nobody.
TEST_F(RecordingViewModelTest, HoldsOneAudioReferenceOnItsSourceAndGivesItBackWhenDestroyed) {
    EXPECT_EQ(host_.primary.AudioCallbackReferences(), 1);
    EXPECT_EQ(model_->SelectedSourceName(), PrimarySourceName);
    model_.reset();
    EXPECT_EQ(host_.primary.AudioCallbackReferences(), 0);
}

// Five blocks are offered and two belong in the file: the open one, and the muted one sent after
// the squelch option is switched off. That switch must therefore act during a running recording.
TEST_F(RecordingViewModelTest, SquelchMutedBlocksStayOutOfTheFileOnlyWhileUseSquelchIsOn) {
    model_->SetUseAudioPreroll(false);
    model_->SetUseSquelchEnabled(true);
    model_->ToggleRecording();
    ASSERT_TRUE(model_->IsRecording());
    const std::vector<float> open(960, 0.25f);
    const std::vector<float> muted(960, -0.5f);
    model_->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None, open, false);
    model_->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None, muted, true);
    // Neither of these two may be written: the first comes from another receiver than the selected
    // source, the second is IQ during an audio recording.
    model_->OnReceiverAudioAvailable(DeviceIdentifier::Secondary, VrxIdentifier::None, muted, false);
    model_->OnDeviceIqAvailable(DeviceIdentifier::Primary, muted);
    model_->SetUseSquelchEnabled(false);
    model_->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None, muted, true);
    model_->ToggleRecording();
    EXPECT_FALSE(model_->IsRecording());
    // The model's meter falls back to its floor of -100 once the recording ends.
    EXPECT_EQ(model_->LeftPeak(), -100.0f);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("Veltrix_Audio_"));
    EXPECT_TRUE(files[0].filename().string().ends_with("_98500000HZ.wav"));
    const auto samples = ReadWav(files[0].string()).Samples();
    // Two blocks of 960 values. The first value is 0.25 * 32768 = 8192 from the open block, the
    // last -0.5 * 32768 = -16384 from the muted one.
    ASSERT_EQ(samples.size(), 1920u);
    EXPECT_EQ(samples.front(), 8192);
    EXPECT_EQ(samples.back(), -16384);
}

TEST_F(RecordingViewModelTest,
       AVirtualReceiversIqIsCountedOnItsDeviceAndAScheduledStartWhileRecordingIsIgnored) {
    controllers_test::StubRadioDeviceController vrx(DeviceIdentifier::Primary, VrxIdentifier::Zero);
    const std::string vrxName =
        VrxIdentifierHelper::SourceName(DeviceIdentifier::Primary, VrxIdentifier::Zero);
    host_.moduleController.RegisterSource(vrxName, &vrx);
    model_->SetSelectedTypeIndex(1);
    // The event names the source to record and carries a title that tries to climb out of the
    // folder.
    const ModuleRecordingEvent start(ModuleRecordingEvent::RecordingType::IQ, vrxName, "../../etc/x\n");
    model_->OnModuleScheduledEvent(start);
    ASSERT_TRUE(model_->IsRecording());
    EXPECT_EQ(model_->SelectedSourceName().toStdString(), vrxName);
    // The reference is counted on the device, whose IQ the virtual receiver shares; the receiver's
    // own count stays 0.
    EXPECT_EQ(host_.primary.IqCallbackReferences(), 1);
    EXPECT_EQ(vrx.IqCallbackReferences(), 0);
    // The same event again: without the check for a running recording it would take a second
    // reference that the single end below would not give back.
    model_->OnModuleScheduledEvent(start);
    EXPECT_EQ(host_.primary.IqCallbackReferences(), 1) << "a second start counts nothing";
    model_->OnDeviceIqAvailable(DeviceIdentifier::Primary, std::vector<float>(400, 0.5f));
    model_->OnModuleScheduledEvent(ModuleScheduledEvent(ModuleScheduledEvent::EventType::Recording,
                                                        ModuleScheduledEvent::EventAction::End));
    EXPECT_FALSE(model_->IsRecording());
    EXPECT_EQ(host_.primary.IqCallbackReferences(), 0);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u) << "the title stays inside the folder";
    // In the title "../../etc/x" plus a line break, the slashes and the break become '-', giving
    // "..-..-etc-x-", and then the leading dots go.
    EXPECT_TRUE(files[0].filename().string().ends_with("_98000000HZ_-..-etc-x-.wav")) << files[0];
    const auto file = ReadWav(files[0].string());
    // Byte 60 holds the sample rate, here the device's and not an audio rate.
    EXPECT_EQ(file.U32(60), 2000000u);
    EXPECT_EQ(file.Samples().size(), 400u);
    // The stub lives on this function's stack while the host lives on in the fixture, so it has to
    // be taken out before it goes.
    host_.moduleController.UnregisterSource(vrxName);
}

// Separators and control characters become '-' first and leading dots are dropped afterwards:
// "../.." turns into "..-.." and then "-..", while ".." leaves nothing and the name ends without a
// title. Titles are cut at 64 characters.
TEST(NameGenerator, TitlesLoseSeparatorsAndControlCharactersAndAreBounded) {
    const QDateTime time(QDate(2025, 3, 3), QTime(14, 5, 9));
    const std::pair<QString, QString> rows[] = {
        {"", "Veltrix_Audio_20250303_140509_98500000HZ.wav"},
        {"News", "Veltrix_Audio_20250303_140509_98500000HZ_News.wav"},
        {"../..", "Veltrix_Audio_20250303_140509_98500000HZ_-...wav"},
        {"..", "Veltrix_Audio_20250303_140509_98500000HZ.wav"},
        {"a/b\\c\td", "Veltrix_Audio_20250303_140509_98500000HZ_a-b-c-d.wav"},
        {QString(200, u'x'), "Veltrix_Audio_20250303_140509_98500000HZ_" + QString(64, u'x') + ".wav"},
    };
    for (const auto& [title, name] : rows) {
        EXPECT_EQ(NameGenerator::GenerateName(98500000, time, "Audio", title), name) << title.toStdString();
    }
}

TEST_F(RecordingViewModelTest, AMissingFolderIsCreatedFirst) {
    // Two levels are missing, so creating only the last one would not be enough.
    const QString folder = dir_.filePath("new/Recordings");
    model_->SetPathName(folder);
    model_->ToggleRecording();
    model_->ToggleRecording();
    // The name of the finished file remains available after the recording has stopped.
    EXPECT_TRUE(std::filesystem::exists((folder + "/" + model_->OutputFileName()).toStdString()));
}

// A limit on the file size stands in for the full disk. The failure occurs in the writer, so it
// may reach the model only after some more blocks have been sent.
TEST_F(RecordingViewModelTest, AFullDiskEndsTheRecordingWithItsCauseAndAHeaderThatFitsTheBytes) {
    model_->SetUseAudioPreroll(false);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error whose
    // text is the "too large" looked for below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Five blocks of 1000 values take 10000 bytes. The 2 bytes left over hold half a frame, so the
    // writer has to cut the file back to 10000. Only the soft limit is lowered, as an ordinary
    // process could not raise the hard one again.
    limit.rlim_cur = 80 + 10002;
    setrlimit(RLIMIT_FSIZE, &limit);
    model_->ToggleRecording();
    const std::vector<float> block(1000, 0.25f);
    for (int i = 0; i < 20 && model_->IsRecording(); ++i) {
        model_->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None, block, false);
    }
    const bool idle = WaitIdle();
    // Restored before the first assertion, because an ASSERT leaves the function and the limit
    // holds for the whole process, including later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(model_->LastAbortReason().contains("too large", Qt::CaseInsensitive))
        << model_->LastAbortReason().toStdString();
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const auto file = ReadWav(files[0].string());
    // The data length leaves out the 80-byte header, the RIFF length at offset 4 only the first 8
    // bytes.
    EXPECT_EQ(file.U32(76), file.bytes.size() - 80);
    EXPECT_EQ(file.U32(4), file.bytes.size() - 8);
    EXPECT_EQ(file.U32(76) % 4, 0u) << "the file ends at a whole frame";
    EXPECT_EQ(file.U32(76), 10000u);
}

// No file can be created in /proc, so the recording fails at its start; the user has to learn the
// cause just as for a failure midway.
TEST_F(RecordingViewModelTest, AFolderThatTakesNoFilesEndsTheRecordingWithItsCause) {
    model_->SetPathName("/proc");
    model_->ToggleRecording();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(model_->LastAbortReason().isEmpty());
}

}  // namespace recording_view_model_test
