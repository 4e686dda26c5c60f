#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IqFilePicker;
class IRadioDeviceController;

// The start of a recording as the recorder writes it into the file's name: the third and fourth
// '_'-separated fields of the name are the date "yyyyMMdd" and the time of day "HHmmss". Only the
// file's own name is read, so a folder whose name holds a '_' shifts nothing.
namespace iq_recording_name {
std::optional<QDate> StartDate(const std::string& path);
// Seconds since midnight.
std::optional<int> StartTimeOfDay(const std::string& path);
}  // namespace iq_recording_name

// The IQ playback pane's model: the recording the main device path plays (its name, its recorded
// start, its clocks), repeat, seeking and switching to another file. Controller values are read
// on every access; only the recorded-start option and its offset are the pane's own. A module by
// interface only: it never registers with the host.
class IqPlaybackViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.IqPlayback.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.IqPlayback")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool ShowFileControls READ ShowFileControls NOTIFY ShowFileControlsChanged)
    Q_PROPERTY(bool SupportsStreamSeeking READ SupportsStreamSeeking NOTIFY SupportsStreamSeekingChanged)
    Q_PROPERTY(quint64 CurrentTimeSeconds READ CurrentTimeSeconds NOTIFY CurrentTimeSecondsChanged)
    Q_PROPERTY(quint64 TotalTimeSeconds READ TotalTimeSeconds NOTIFY TotalTimeSecondsChanged)
    Q_PROPERTY(QString CurrentTime READ CurrentTime NOTIFY CurrentTimeChanged)
    Q_PROPERTY(QString TotalTime READ TotalTime NOTIFY TotalTimeChanged)
    Q_PROPERTY(QString IQFilename READ IQFilename NOTIFY IQFilenameChanged)
    Q_PROPERTY(QString IQStartDate READ IQStartDate NOTIFY IQStartDateChanged)
    Q_PROPERTY(QString IQStartTime READ IQStartTime NOTIFY IQStartTimeChanged)
    Q_PROPERTY(bool RepeatEnabled READ RepeatEnabled WRITE SetRepeatEnabled NOTIFY RepeatEnabledChanged)
    Q_PROPERTY(bool UseRecordedStartTime READ UseRecordedStartTime WRITE SetUseRecordedStartTime NOTIFY
                   UseRecordedStartTimeChanged)
    // Seconds from midnight added to the clocks.
    Q_PROPERTY(qint64 StartTimeSpan READ StartTimeSpan NOTIFY StartTimeSpanChanged)

public:
    static constexpr const char* UseRecordedStartTimeKey = "IQPlayback.UseRecordedStartTime";

    explicit IqPlaybackViewModel(QObject* parent = nullptr);
    ~IqPlaybackViewModel() override;
    IqPlaybackViewModel(const IqPlaybackViewModel&) = delete;
    IqPlaybackViewModel& operator=(const IqPlaybackViewModel&) = delete;

    bool Started() const;
    bool ShowFileControls() const;
    bool SupportsStreamSeeking() const;
    quint64 CurrentTimeSeconds() const;
    quint64 TotalTimeSeconds() const;
    QString CurrentTime() const { return ClockText(startTimeSpan_, CurrentTimeSeconds()); }
    QString TotalTime() const { return ClockText(startTimeSpan_, TotalTimeSeconds()); }
    QString IQFilename() const;
    QString IQStartDate() const { return GetDate(ControllerFileName(), QLocale()); }
    QString IQStartTime() const { return GetTime(ControllerFileName(), QLocale()); }
    bool RepeatEnabled() const;
    void SetRepeatEnabled(bool value);
    bool UseRecordedStartTime() const { return useRecordedStartTime_; }
    void SetUseRecordedStartTime(bool value);
    qint64 StartTimeSpan() const { return startTimeSpan_; }

    // "dd MMMM yyyy" and "HH:mm:ss" of the recorded start in the locale; "Unknown" when the name
    // carries none.
    static QString GetDate(const std::string& path, const QLocale& locale);
    static QString GetTime(const std::string& path, const QLocale& locale);
    // "hh:mm:ss" of offset + seconds; whole days are dropped, so the clock wraps at midnight.
    static QString ClockText(qint64 offsetSeconds, quint64 seconds);

    Q_INVOKABLE void SetSeek(quint32 seconds);
    // Plays another file: the running device restarts with it.
    Q_INVOKABLE void UpdateIQFile(const QString& path);
    // Asks the view's picker for a recording and plays it; a cancelled choice changes nothing.
    Q_INVOKABLE void SelectIqFile();
    // The view hands its picker over while it shows this model.
    void SetIqFilePicker(std::shared_ptr<IqFilePicker> picker) { picker_ = std::move(picker); }

    void UpdateStartTime();
    void RadioDeviceController_PropertyChanged(const std::string& name);

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "IqPlayback"; }

signals:
    void StartedChanged();
    void ShowFileControlsChanged();
    void SupportsStreamSeekingChanged();
    void CurrentTimeSecondsChanged();
    void TotalTimeSecondsChanged();
    void CurrentTimeChanged();
    void TotalTimeChanged();
    void IQFilenameChanged();
    void IQStartDateChanged();
    void IQStartTimeChanged();
    void RepeatEnabledChanged();
    void UseRecordedStartTimeChanged();
    void StartTimeSpanChanged();

private:
    std::string ControllerFileName() const;
    void UpdateDeviceController();
    void Unsubscribe();

    IModuleController* moduleController_ = nullptr;
    IRadioDeviceController* controller_ = nullptr;
    uint64_t controllerToken_ = 0;
    bool useRecordedStartTime_ = false;
    qint64 startTimeSpan_ = 0;
    std::shared_ptr<IqFilePicker> picker_;
};

// From now on the "IQ Playback" pane holds this model, shown by its view.
void RegisterIqPlaybackModule();
