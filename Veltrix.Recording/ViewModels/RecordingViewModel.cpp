/*
 * Turns a stream of audio or IQ blocks into recordings, deciding which blocks reach the recorder
 * and when a file begins and ends. Blocks come in from the module controller, are matched against
 * the selected source and type, and go on to the recorder. The user's toggle and timed events both
 * start through StartRecording, and StopRecording ends a file and hands back what was raised for
 * it. Selecting a source raises its audio count at once, while the IQ count is held just for the
 * length of an IQ recording. A module controller must be set before a source can be selected or
 * recorded.
 */
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <cmath>
#include <stdexcept>

#include "QtCallQueue.h"
#include "Veltrix.Module/IModuleController.h"
#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Shell/MessageBox.h"

// An empty factory selects the recorder's default constructor. The queue is created before the
// handlers that push through it are subscribed.
RecordingViewModel::RecordingViewModel(Recording::WriterFactory writerFactory, QObject* parent)
    : ObservableObject(parent),
      recorder_(writerFactory ? std::make_unique<Recording>(std::move(writerFactory))
                              : std::make_unique<Recording>()) {
    // The worker thread raises these: each is handed to this object's thread through a queue of
    // our own (Qt's event queue hands its data over where the thread sanitizer cannot see it), and
    // one that arrives after this object is gone goes with the queue.
    posted_ = new veltrix::native::QtCallQueue(this);
    // The outer lambda runs where the recorder raises the event and does nothing but queue; the
    // inner one touches the model's state.
    recorder_->OnOutputSizeChanged().Subscribe([this] { posted_->Push([this] { OnRecorderProgress(); }); });
    recorder_->OnRecordingAborted().Subscribe([this](const std::string& reason) {
        // The file names the recording: an abort that arrives after the user has started the next
        // one must not end that one.
        const QString text = QString::fromStdString(reason);
        // Read at the moment of the abort: inside the posted call the recorder could already name
        // the next file.
        const std::string file = recorder_->FileName();
        posted_->Push([this, text, file] { OnRecorderAborted(text, file); });
    });
    recorder_->OnPrerollFillLevelChanged().Subscribe([this] { RaisePropertyChanged("PrerollFillLevel"); });
}

RecordingViewModel::~RecordingViewModel() {
    // The file is closed and the worker gone before the counts are handed back.
    if (recorder_->IsRecording()) {
        // Stops the recorder directly rather than through StopRecording, so no property changes
        // are raised during destruction and iqCountedSource_ still names the count to hand back
        // below.
        recorder_->Stop();
    }
    // The recorder's handlers capture this object and its queue, so the recorder has to go while
    // both still exist.
    recorder_.reset();
    if (moduleController_) {
        // Still set only when a recording was running, because StopRecording clears it after
        // lowering the count.
        if (!iqCountedSource_.empty()) {
            if (auto* device = Controller(iqCountedSource_)) {
                device->SetIqCallbackReferences(device->IqCallbackReferences() - 1);
            }
        }
        // Lowers the count taken by SelectSource. A count already at zero is passed over here
        // instead of throwing as DeselectSource does, since an exception leaving a destructor ends
        // the program.
        if (auto* controller = Controller(selectedSourceName_);
            controller && controller->AudioCallbackReferences() > 0) {
            controller->SetAudioCallbackReferences(controller->AudioCallbackReferences() - 1);
        }
        moduleController_->Unregister(this);
    }
}

// Gives null while no module controller is set, and callers also treat null as a source that is
// not there. The lookup is made afresh each time, so no controller pointer outlives its source in
// this class.
IRadioDeviceController* RecordingViewModel::Controller(const std::string& name) const {
    return moduleController_ ? (*moduleController_)[name] : nullptr;
}

// A source without a receiver identifier is its own device. A virtual receiver maps to the
// secondary device's name if it sits on that one, otherwise to the primary's.
std::string RecordingViewModel::DeviceSourceName(const std::string& sourceName) const {
    auto* controller = Controller(sourceName);
    if (!controller || controller->VrxId() == VrxIdentifier::None) {
        return sourceName;
    }
    return controller->DeviceId() == DeviceIdentifier::Secondary ? SecondarySourceName : PrimarySourceName;
}

void RecordingViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    moduleController_ = value;
    if (!value) {
        return;
    }
    value->Register(this);
    // Nothing is released first: selectedSourceName_ starts out as the primary source although no
    // count has been raised for it, so deselecting would lower a count this model never took.
    SelectSource(0, false);
    pathName_ = SettingsFolder();
    // The stored options go straight into the fields, because the setters would write the same
    // values back to the settings.
    selectedTypeIndex_ = value->Get(PropertyRecordingType, int32_t{0});
    useAudioPreroll_ = value->Get(PropertyUsePreroll, true);
    useSquelchEnabled_ = value->Get(PropertyUseSquelch, false);
    recordType_ = NameGenerator::IndexToType(selectedTypeIndex_);
    // Comes last because it depends on both the record type and the pre-roll option read above.
    ApplyPrerollForType();
}

QString RecordingViewModel::SettingsFolder() const {
    const auto& folder = moduleController_->GlobalSettingsProvider().RecordingFolder();
    // The settings leave the folder empty while the home has no Documents folder; the recordings
    // go there all the same (it is made at the start), and the pane says so.
    return folder && !folder->empty() ? QString::fromStdString(*folder)
                                      : QDir::home().filePath(QStringLiteral("Documents"));
}

void RecordingViewModel::ApplyPrerollForType() {
    recorder_->SetPrerollEnabled(recordType_ == ::RecordingType::Audio && useAudioPreroll_);
}

QStringList RecordingViewModel::ActiveSources() const {
    QStringList names;
    if (moduleController_) {
        for (const auto& name : moduleController_->ActiveSources()) {
            names << QString::fromStdString(name);
        }
    }
    return names;
}

// An empty or unknown name gives 0, the first source, so the result alone does not tell whether
// the name was found.
int RecordingViewModel::SourceNameToIndex(const std::string& name) const {
    if (name.empty() || !moduleController_) {
        return 0;
    }
    const auto names = moduleController_->ActiveSources();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void RecordingViewModel::SelectSource(int index, bool deselectFirst) {
    if (!moduleController_) {
        return;
    }
    const auto names = moduleController_->ActiveSources();
    // Tested before the old source is released, so an index out of range leaves the selection and
    // its count as they were.
    if (index < 0 || index >= static_cast<int>(names.size())) {
        return;
    }
    if (deselectFirst) {
        DeselectSource();
    }
    auto* controller = Controller(names[static_cast<size_t>(index)]);
    if (!controller) {
        return;
    }
    // This is the one audio count the model holds for its selection; DeselectSource or the
    // destructor takes it back.
    controller->SetAudioCallbackReferences(controller->AudioCallbackReferences() + 1);
    // The identifiers are kept so that each incoming block can be matched without looking up the
    // controller.
    selectedDeviceId_ = controller->DeviceId();
    selectedVrxId_ = controller->VrxId();
    selectedSourceName_ = names[static_cast<size_t>(index)];
    selectedSourceIndex_ = index;
    // The pre-roll still holds audio of the previous source, which must not open a recording of
    // the new one.
    recorder_->ResetPreroll();
    RaisePropertyNames("SelectedSourceIndex SelectedSourceName PrerollFillLevel");
}

void RecordingViewModel::DeselectSource() {
    if (selectedSourceName_.empty()) {
        return;
    }
    if (auto* controller = Controller(selectedSourceName_)) {
        // The model raised this count when it selected the source, so zero here means the counting
        // has gone out of step. Going on would make it negative.
        if (controller->AudioCallbackReferences() <= 0) {
            throw std::logic_error("Audio callback reference mismatch");
        }
        controller->SetAudioCallbackReferences(controller->AudioCallbackReferences() - 1);
    }
}

void RecordingViewModel::SetSelectedSourceIndex(int value) {
    if (value != selectedSourceIndex_) {
        SelectSource(value, true);
    }
}

// While the selected source still resolves, only the list is announced. Otherwise the recording
// ends and the first remaining source is selected.
void RecordingViewModel::UpdateSources() {
    if (!Controller(selectedSourceName_)) {
        if (recorder_->IsRecording()) {
            // Runs before the counts are forgotten: when a virtual receiver has vanished but its
            // device remains, this still lowers the device's IQ count.
            StopRecording();
        }
        // The vanished source's counts went with it.
        iqCountedSource_.clear();
        // With no name left, DeselectSource has nothing to release if no source can be selected
        // now and one is picked later.
        selectedSourceName_.clear();
        SelectSource(0, false);
    }
    RaisePropertyChanged("ActiveSources");
}

void RecordingViewModel::SetSelectedTypeIndex(int value) {
    if (value == selectedTypeIndex_) {
        return;
    }
    selectedTypeIndex_ = value;
    // Index 1 is IQ and every other value means audio. The change does not touch an IQ count
    // already raised; that stays tied to iqCountedSource_ until the recording stops.
    recordType_ = value == 1 ? ::RecordingType::IQ : ::RecordingType::Audio;
    ApplyPrerollForType();
    if (moduleController_) {
        moduleController_->Set(PropertyRecordingType, int32_t{value});
    }
    // Squelch availability and the pre-roll level are announced too, because both follow from the
    // record type.
    RaisePropertyNames(
        "SelectedTypeIndex RecordingType RecordingTypeName UseSquelchAvailable PrerollFillLevel");
}

void RecordingViewModel::SetUseAudioPreroll(bool value) {
    if (value == useAudioPreroll_) {
        return;
    }
    useAudioPreroll_ = value;
    // IQ never records audio pre-roll, whatever the switch says.
    ApplyPrerollForType();
    RaisePropertyNames("UseAudioPreroll PrerollFillLevel");
    if (moduleController_) {
        moduleController_->Set(PropertyUsePreroll, value);
    }
}

void RecordingViewModel::SetUseSquelchEnabled(bool value) {
    if (value == useSquelchEnabled_) {
        return;
    }
    useSquelchEnabled_ = value;
    RaisePropertyChanged("UseSquelchEnabled");
    if (moduleController_) {
        moduleController_->Set(PropertyUseSquelch, value);
    }
}

void RecordingViewModel::SetPathName(const QString& value) {
    if (value != pathName_) {
        pathName_ = value;
        RaisePropertyChanged("PathName");
    }
}

QString RecordingViewModel::OutputSize() const {
    // For example, 1572864 bytes are divided twice by 1024 and shown as "1.50 MB".
    const float megabytes = static_cast<float>(recorder_->OutputSize()) / 1024.0f / 1024.0f;
    return QStringLiteral("%1 MB").arg(static_cast<double>(megabytes), 0, 'f', 2);
}

// Splits whole seconds into padded fields: 3725 gives 1 hour, 2 minutes and 5 seconds, shown as
// "01:02:05".
QString RecordingViewModel::Duration() const {
    const uint64_t seconds = recorder_->DurationSeconds();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Two fill steps make one second, so a fill count of 6 is shown as 3s.
QString RecordingViewModel::PrerollFillLevel() const {
    return QStringLiteral("%1s / %2s")
        .arg(recorder_->PrerollFillCount() / 2)
        .arg(Recording::PrerollFillMax() / 2);
}

float RecordingViewModel::PeakDb(float peak) const {
    if (!recorder_->IsRecording() || peak < 0.0f) {
        return -100.0f;
    }
    // Converts a linear amplitude to decibels relative to 1.0: a peak of 1.0 gives 0 dB, and 0.5
    // gives about -6 dB.
    return static_cast<float>(20.0 * std::log10(static_cast<double>(peak)));
}

void RecordingViewModel::OnReceiverAudioAvailable(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                                  std::span<const float> samples, bool squelchMuted) {
    // Device and receiver must both match, since a device and its virtual receivers share the
    // device identifier. Muted blocks are dropped when the squelch option is on, so the file
    // closes up over the pause instead of holding silence.
    if (deviceId == selectedDeviceId_ && vrxId == selectedVrxId_ && recordType_ == ::RecordingType::Audio &&
        !(useSquelchEnabled_ && squelchMuted)) {
        recorder_->Write(samples);
    }
}

void RecordingViewModel::OnDeviceIqAvailable(DeviceIdentifier deviceId, std::span<const float> samples) {
    // Only the device is compared: a virtual receiver has no IQ of its own, so selecting one
    // records the IQ of its device.
    if (deviceId == selectedDeviceId_ && recordType_ == ::RecordingType::IQ) {
        recorder_->Write(samples);
    }
}

void RecordingViewModel::OnModuleControllerEvent(const IModuleControllerEvent& ev) {
    if (ev.Type() != IModuleControllerEvent::EventType::SourceReady) {
        UpdateSources();
    }
}

void RecordingViewModel::OnModuleScheduledEvent(const ModuleScheduledEvent& ev) {
    if (ev.Type() != ModuleScheduledEvent::EventType::Recording) {
        return;
    }
    if (ev.Action() == ModuleScheduledEvent::EventAction::Start) {
        const auto* recording = dynamic_cast<const ModuleRecordingEvent*>(&ev);
        if (!recording) {
            return;
        }
        // The event's own type wins if it is audio or IQ; with any other value the current type
        // stays in force.
        auto type = recordType_;
        if (recording->RecordType() == ::RecordingType::Audio ||
            recording->RecordType() == ::RecordingType::IQ) {
            type = recording->RecordType();
        }
        const int index = SourceNameToIndex(recording->Source());
        if (recorder_->IsRecording()) {
            if (!scheduledRecordingId_) {
                // The user's own recording is not cut off by a timed one; the scheduler is told
                // and tries again once this one has stopped.
                recording->Refuse();
                return;
            }
            if (type == recordType_ && index == selectedSourceIndex_) {
                // The scheduler's own recording, started again for an event it still covers (an
                // edited event, the list read again): the file goes on, now ended by this start.
                scheduledRecordingId_ = recording->RecordingId();
                return;
            }
            // Reached when a timed recording runs with another type or source. Stopping it also
            // clears its identifier, so the end event of the earlier recording no longer matches.
            StopRecording();
        }
        // Set directly rather than through SetSelectedTypeIndex, so a timed event does not
        // overwrite the type stored in the settings.
        recordType_ = type;
        ApplyPrerollForType();
        recordName_ = QString::fromStdString(recording->RecordingName());
        if (index != selectedSourceIndex_) {
            SelectSource(index, true);
        }
        RaisePropertyNames("RecordingType RecordingTypeName");
        StartRecording();
        // StartRecording can return without starting, for instance when the source has no
        // controller, and the identifier must then stay unset.
        if (recorder_->IsRecording()) {
            scheduledRecordingId_ = recording->RecordingId();
        }
    } else if (recorder_->IsRecording() && scheduledRecordingId_ == ev.RecordingId()) {
        // Only the recording that this event's start began: the end of an event whose start never
        // recorded must not stop the user's recording or another event's.
        StopRecording();
    }
}

void RecordingViewModel::OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                                   const std::string&, const std::string& propertyName) {
    // Only the primary device itself is followed here, whichever source is selected.
    if (deviceId != DeviceIdentifier::Primary || vrxId != VrxIdentifier::None) {
        return;
    }
    if (propertyName == "Started") {
        auto* primary = Controller(PrimarySourceName);
        started_ = primary && primary->Started();
        if (!started_ && recorder_->IsRecording()) {
            StopRecording();
        }
    } else if (propertyName == "DeviceSampleRate") {
        // A file is started with one sample rate, so it cannot go on across a change. An audio
        // recording, though fixed at 48000, is ended as well.
        if (recorder_->IsRecording()) {
            StopRecording();
        }
    } else {
        return;
    }
    // Done after any stop, so audio buffered before the change is not joined to what comes after
    // it.
    recorder_->ResetPreroll();
    RaisePropertyNames("Started PrerollFillLevel");
}

void RecordingViewModel::OnGlobalSettingsPropertyChanged(const std::string& propertyName) {
    if (propertyName == "RecordingFolder" && moduleController_) {
        pathName_ = SettingsFolder();
        RaisePropertyChanged("PathName");
    }
}

void RecordingViewModel::ToggleRecording() {
    if (recorder_->IsRecording()) {
        StopRecording();
    } else {
        // Drops the name a timed event may have left, which would otherwise end up in the user's
        // file name.
        recordName_.clear();
        StartRecording();
    }
}

void RecordingViewModel::StartRecording() {
    auto* controller = Controller(selectedSourceName_);
    if (!controller || recorder_->IsRecording()) {
        return;
    }
    const bool iq = recordType_ == ::RecordingType::IQ;
    // For a virtual receiver the device is a different controller from the source: the source
    // supplies the tuned frequency, the device the centre frequency, sample rate and IQ.
    const std::string deviceName = DeviceSourceName(selectedSourceName_);
    auto* device = Controller(deviceName);
    if (!device) {
        return;
    }
    const uint64_t frequency = iq ? device->DeviceCenterFrequency() : controller->DeviceTunedFrequency();
    outputFileName_ = NameGenerator::GenerateName(frequency, QDateTime::currentDateTime(),
                                                  NameGenerator::TypeToString(recordType_), recordName_);
    const double deviceRate = device->DeviceSampleRate();
    // The rate is clamped before the cast, because converting a double outside the range of the
    // integer type is undefined behaviour.
    const uint32_t sampleRate =
        iq ? static_cast<uint32_t>(std::clamp(deviceRate, 0.0, 4294967295.0)) : uint32_t{48000};
    // A fresh home has no Documents folder; the recordings go where the user expects them.
    const QString folder =
        pathName_.isEmpty() ? QDir::home().filePath(QStringLiteral("Documents")) : pathName_;
    QDir().mkpath(folder);
    if (iq) {
        // A virtual receiver only stores its own count: its device delivers the IQ.
        device->SetIqCallbackReferences(device->IqCallbackReferences() + 1);
        // Remembers the device by name, so the same count is lowered at the stop even if the type
        // or source has been changed by then.
        iqCountedSource_ = deviceName;
    }
    lastAbortReason_.clear();
    recorder_->Start(QDir(folder).filePath(outputFileName_).toStdString(), 2, sampleRate, !iq);
    RaisePropertyNames(
        "OutputFileName OutputSize Duration IsRecording LeftPeak RightPeak Overflows PrerollFillLevel");
}

void RecordingViewModel::StopRecording() {
    // Stopping comes first, so the file is finished before the IQ delivery it relied on is
    // released.
    recorder_->Stop();
    scheduledRecordingId_.reset();
    if (!iqCountedSource_.empty()) {
        if (auto* device = Controller(iqCountedSource_)) {
            device->SetIqCallbackReferences(device->IqCallbackReferences() - 1);
        }
        iqCountedSource_.clear();
    }
    // The recorder may have opened another name than the one asked for, as when a taken name gets
    // a counter. Only the part after the last slash is compared: "/rec/a_2.wav" gives "a_2.wav".
    const QString actual = QString::fromStdString(recorder_->FileName()).section(u'/', -1);
    if (!actual.isEmpty() && actual != outputFileName_) {
        outputFileName_ = actual;
        RaisePropertyChanged("OutputFileName");
    }
    RaisePropertyNames("IsRecording LeftPeak RightPeak OutputSize Duration Overflows");
}

void RecordingViewModel::OnRecorderProgress() {
    // Checked on progress too, so the pane shows the real name while the recording is still
    // running.
    const QString actual = QString::fromStdString(recorder_->FileName()).section(u'/', -1);
    if (!actual.isEmpty() && actual != outputFileName_) {
        outputFileName_ = actual;
        RaisePropertyChanged("OutputFileName");
    }
    RaisePropertyNames("OutputSize LeftPeak RightPeak Duration Overflows PrerollFillLevel");
}

void RecordingViewModel::OnRecorderAborted(const QString& reason, const std::string& fileName) {
    // By the time the queued call runs, the user may have stopped this recording or begun another;
    // either way there is nothing left to end.
    if (!recorder_->IsRecording() || recorder_->FileName() != fileName) {
        return;
    }
    const QString file = QString::fromStdString(recorder_->FileName());
    // The recorder's abort does not hand back the IQ count or clear the timed identifier, so the
    // normal stop still has to run.
    StopRecording();
    // Set after the stop and before the message, so the model is already in its stopped state when
    // the user is told.
    lastAbortReason_ = reason;
    qWarning().noquote() << "Recording to" << file << "stopped:" << reason;
    MessageBox::Show(nullptr, QStringLiteral("Recording Stopped"),
                     QStringLiteral("The recording to %1 stopped: %2").arg(file, reason),
                     MessageBoxButtons::Ok, MessageBoxIcon::Error);
}
