/*
 * Exposes recording to QML as bindable properties and to the application as a module. Property
 * reads come from cached fields or straight from the recorder, so a getter always gives the
 * present value and a notification only tells QML to read again. The IModule overrides bring in
 * sample blocks, timed events and changes of sources or settings, and these lead to the same start
 * and stop methods that the user's toggle calls. The selected source, the record type and the two
 * count-related names are the state that ties these paths together.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Recording/NameGenerator.h"
#include "Veltrix.Recording/Recording.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IRadioDeviceController;

// The Recording pane's model: which source and what (its audio, or its device's IQ) goes into
// the next file, the pre-roll and squelch options, and the running recording's facts. It keeps the
// per-source reference counts that make the controllers deliver audio and IQ. The recorder's
// events come on its worker thread and are handled here on the user-interface thread.
namespace veltrix::native {
class QtCallQueue;
}

// Changes are raised in the implementation by property name, given as strings, so renaming a
// property here means renaming it in those strings too; the compiler does not notice a mismatch.
class RecordingViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.Recording.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.Recording")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool IsRecording READ IsRecording NOTIFY IsRecordingChanged)
    Q_PROPERTY(QStringList RecordingTypes READ RecordingTypes CONSTANT)
    Q_PROPERTY(int RecordingType READ RecordingTypeValue NOTIFY RecordingTypeChanged)
    Q_PROPERTY(QString RecordingTypeName READ RecordingTypeName NOTIFY RecordingTypeNameChanged)
    Q_PROPERTY(int SelectedTypeIndex READ SelectedTypeIndex WRITE SetSelectedTypeIndex NOTIFY
                   SelectedTypeIndexChanged)
    Q_PROPERTY(QStringList ActiveSources READ ActiveSources NOTIFY ActiveSourcesChanged)
    Q_PROPERTY(int SelectedSourceIndex READ SelectedSourceIndex WRITE SetSelectedSourceIndex NOTIFY
                   SelectedSourceIndexChanged)
    Q_PROPERTY(QString SelectedSourceName READ SelectedSourceName NOTIFY SelectedSourceNameChanged)
    Q_PROPERTY(
        bool UseAudioPreroll READ UseAudioPreroll WRITE SetUseAudioPreroll NOTIFY UseAudioPrerollChanged)
    Q_PROPERTY(bool UseSquelchEnabled READ UseSquelchEnabled WRITE SetUseSquelchEnabled NOTIFY
                   UseSquelchEnabledChanged)
    Q_PROPERTY(bool UseSquelchAvailable READ UseSquelchAvailable NOTIFY UseSquelchAvailableChanged)
    Q_PROPERTY(QString PathName READ PathName WRITE SetPathName NOTIFY PathNameChanged)
    Q_PROPERTY(QString OutputFileName READ OutputFileName NOTIFY OutputFileNameChanged)
    Q_PROPERTY(QString OutputSize READ OutputSize NOTIFY OutputSizeChanged)
    Q_PROPERTY(QString Duration READ Duration NOTIFY DurationChanged)
    Q_PROPERTY(float LeftPeak READ LeftPeak NOTIFY LeftPeakChanged)
    Q_PROPERTY(float RightPeak READ RightPeak NOTIFY RightPeakChanged)
    Q_PROPERTY(QString PrerollFillLevel READ PrerollFillLevel NOTIFY PrerollFillLevelChanged)
    Q_PROPERTY(qint64 Overflows READ Overflows NOTIFY OverflowsChanged)

public:
    // These keys are read in SetModuleController and written by the matching setters. Changing one
    // makes the choice a user has already stored fall back to its default.
    static constexpr const char* PropertyRecordingType = "Recording.RecordType";
    static constexpr const char* PropertyUsePreroll = "Recording.UsePrerollEnable";
    static constexpr const char* PropertyUseSquelch = "Recording.UseSquelchEnable";

    // Without a factory the recorder writes real files.
    explicit RecordingViewModel(Recording::WriterFactory writerFactory = {}, QObject* parent = nullptr);
    ~RecordingViewModel() override;
    RecordingViewModel(const RecordingViewModel&) = delete;
    RecordingViewModel& operator=(const RecordingViewModel&) = delete;

    // Follows the primary device only, and changes when that device reports its "Started"
    // property.
    bool Started() const { return started_; }
    // Asks the recorder each time rather than keeping a flag, so the two cannot disagree.
    bool IsRecording() const { return recorder_->IsRecording(); }
    // The order is tied to SelectedTypeIndex: position 1 must remain IQ, because
    // SetSelectedTypeIndex tests for that number.
    QStringList RecordingTypes() const { return {QStringLiteral("Audio"), QStringLiteral("IQ")}; }
    ::RecordingType RecordingType() const { return recordType_; }
    // The numeric value of the enumeration, which is not the same thing as the position in
    // RecordingTypes.
    int RecordingTypeValue() const { return static_cast<int>(recordType_); }
    QString RecordingTypeName() const { return NameGenerator::TypeToString(recordType_); }
    int SelectedTypeIndex() const { return selectedTypeIndex_; }
    void SetSelectedTypeIndex(int value);
    QStringList ActiveSources() const;
    int SelectedSourceIndex() const { return selectedSourceIndex_; }
    // Moves the audio count from the old source to the new one; the index already selected, or one
    // out of range, changes nothing.
    void SetSelectedSourceIndex(int value);
    QString SelectedSourceName() const { return QString::fromStdString(selectedSourceName_); }
    bool UseAudioPreroll() const { return useAudioPreroll_; }
    void SetUseAudioPreroll(bool value);
    bool UseSquelchEnabled() const { return useSquelchEnabled_; }
    void SetUseSquelchEnabled(bool value);
    // Squelch applies to received audio only; IQ blocks are written without regard to it.
    bool UseSquelchAvailable() const { return recordType_ == ::RecordingType::Audio; }
    QString PathName() const { return pathName_; }
    // Holds for this model only: nothing is stored, and a later change of the RecordingFolder
    // setting replaces it.
    void SetPathName(const QString& value);
    QString OutputFileName() const { return outputFileName_; }
    QString OutputSize() const;
    QString Duration() const;
    // Reads -100 dB while nothing is being recorded.
    float LeftPeak() const { return PeakDb(recorder_->LeftPeak()); }
    float RightPeak() const { return PeakDb(recorder_->RightPeak()); }
    QString PrerollFillLevel() const;
    qint64 Overflows() const { return static_cast<qint64>(recorder_->Overflows()); }
    // The reason the last recording ended on its own; empty when it did not.
    QString LastAbortReason() const { return lastAbortReason_; }

    // A start from here has no recording name and no timed identifier, which marks it as the
    // user's own and protects it from timed events.
    Q_INVOKABLE void ToggleRecording();
    // Does nothing when a recording is already running or the selected source has no controller,
    // so callers check IsRecording afterwards to learn the outcome.
    void StartRecording();
    // Also ends the link to a timed event, so that event's later end finds nothing to stop.
    void StopRecording();
    // The reference is good only as long as this model, which owns the recorder.
    Recording& Recorder() { return *recorder_; }

    void OnReceiverAudioAvailable(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                  std::span<const float> samples, bool squelchMuted) override;
    void OnDeviceIqAvailable(DeviceIdentifier deviceId, std::span<const float> samples) override;
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override;
    // A start is refused while the user's own recording runs; an end acts only on the recording
    // its own event began.
    void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) override;
    void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                   const std::string& displayName, const std::string& propertyName) override;
    void OnGlobalSettingsPropertyChanged(const std::string& propertyName) override;
    // Setting the controller already in place does nothing. A new one is registered with, its
    // first source is selected and the stored options are loaded.
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "Recording"; }

signals:
    void StartedChanged();
    void IsRecordingChanged();
    void RecordingTypeChanged();
    void RecordingTypeNameChanged();
    void SelectedTypeIndexChanged();
    void ActiveSourcesChanged();
    void SelectedSourceIndexChanged();
    void SelectedSourceNameChanged();
    void UseAudioPrerollChanged();
    void UseSquelchEnabledChanged();
    void UseSquelchAvailableChanged();
    void PathNameChanged();
    void OutputFileNameChanged();
    void OutputSizeChanged();
    void DurationChanged();
    void LeftPeakChanged();
    void RightPeakChanged();
    void PrerollFillLevelChanged();
    void OverflowsChanged();

private:
    float PeakDb(float peak) const;
    void SelectSource(int index, bool deselectFirst);
    // Lowers the count but keeps the name and index, which SelectSource then replaces.
    void DeselectSource();
    void UpdateSources();
    int SourceNameToIndex(const std::string& name) const;
    IRadioDeviceController* Controller(const std::string& name) const;
    // The controller of the device that delivers a source's IQ: a virtual receiver's parent.
    std::string DeviceSourceName(const std::string& sourceName) const;
    // Must follow each change of the record type or the pre-roll option, as the recorder is told
    // only the combined result.
    void ApplyPrerollForType();
    QString SettingsFolder() const;
    void OnRecorderProgress();
    void OnRecorderAborted(const QString& reason, const std::string& fileName);

    // Carries the recorder's size and abort events to this object's thread, so it must exist
    // before the first of them is raised.
    veltrix::native::QtCallQueue* posted_ = nullptr;
    // Set in the constructor and released only in the destructor, which is why the methods use it
    // without a null test.
    std::unique_ptr<Recording> recorder_;
    ::RecordingType recordType_ = ::RecordingType::Audio;
    // The user's choice as kept in the settings. A timed start sets recordType_ alone, so the two
    // can differ.
    int selectedTypeIndex_ = 0;
    // Names the primary source before any selection has been made; until SelectSource succeeds no
    // audio count stands behind it.
    std::string selectedSourceName_ = PrimarySourceName;
    int selectedSourceIndex_ = 0;
    // Together with the receiver identifier this is a copy from the controller, taken at
    // selection, that decides which blocks are accepted.
    DeviceIdentifier selectedDeviceId_ = DeviceIdentifier::None;
    VrxIdentifier selectedVrxId_ = VrxIdentifier::None;
    bool useAudioPreroll_ = false;
    bool useSquelchEnabled_ = false;
    bool started_ = false;
    // Not owned. It stays null until the application sets it, and the methods that can run earlier
    // test for that.
    IModuleController* moduleController_ = nullptr;
    // When empty, StartRecording uses the Documents folder under the home directory.
    QString pathName_;
    // First the generated name, then corrected to the one the recorder really opened.
    QString outputFileName_;
    // Filled by a timed event and cleared by the user's toggle.
    QString recordName_;
    // The device source whose IQ count this recording raised; empty when none was raised.
    std::string iqCountedSource_;
    QString lastAbortReason_;
    // The timed recording whose start began the running recording; none for the user's own.
    std::optional<uint64_t> scheduledRecordingId_;
};

// From now on the "Recording" pane holds this model, shown by its view.
void RegisterRecordingModule();
