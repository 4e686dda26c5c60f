/*
 * Presents the primary receiver's IQ file playback to the pane. Getters read straight from the
 * controller, and its change notices are passed on together with the names of the properties
 * derived from them. The recording's start date and time come from the file's name, not its
 * contents. SetModuleController must come first, since it finds the controller and subscribes to
 * it.
 */
#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"

#include <QDebug>
#include <QFuture>
#include <QTime>
#include <exception>
#include <string_view>
#include <vector>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/ViewModels/IqFilePicker.h"

namespace {

constexpr int SecondsPerDay = 24 * 60 * 60;

// A path without a slash is returned whole, and one that ends in a slash gives an empty name. The
// result points into the caller's text, which must outlive it.
std::string_view FileNameOf(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The '_'-separated field of the file's name (empty fields between adjacent separators count).
std::optional<std::string_view> NameField(const std::string& path, size_t index) {
    // Fields count from 0: in "/rec/a_b_20240229_101530_c.wav" field 2 is "20240229" and field 3
    // is "101530".
    std::string_view rest = FileNameOf(path);
    if (rest.empty()) {
        return std::nullopt;
    }
    for (size_t i = 0;; ++i) {
        const auto separator = rest.find('_');
        if (i == index) {
            // Without a further separator this takes all the rest, so the last field keeps the
            // file's extension.
            return rest.substr(0, separator);
        }
        if (separator == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(separator + 1);
    }
}

// Exactly `digits` ASCII digits and nothing else.
std::optional<std::vector<int>> Digits(std::string_view text, size_t digits) {
    // The exact length lets callers index the digits without further checks.
    if (text.size() != digits) {
        return std::nullopt;
    }
    std::vector<int> values;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        values.push_back(c - '0');
    }
    return values;
}

const QString Unknown = QStringLiteral("Unknown");

}  // namespace

namespace iq_recording_name {

std::optional<QDate> StartDate(const std::string& path) {
    const auto field = NameField(path, 2);
    const auto d = field ? Digits(*field, 8) : std::nullopt;
    if (!d) {
        return std::nullopt;
    }
    const int year = (*d)[0] * 1000 + (*d)[1] * 100 + (*d)[2] * 10 + (*d)[3];
    const int month = (*d)[4] * 10 + (*d)[5];
    const int day = (*d)[6] * 10 + (*d)[7];
    const QDate date(year, month, day);
    // QDate knows the calendar: 20240229 is a date, 20230229 is not and gives nothing.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// Seconds since midnight: "101530" gives 36000 + 900 + 30 = 36930. A name that ends right after
// this field, as in "101530.wav", gives nothing, because the extension makes the field too long.
std::optional<int> StartTimeOfDay(const std::string& path) {
    const auto field = NameField(path, 3);
    const auto d = field ? Digits(*field, 6) : std::nullopt;
    if (!d) {
        return std::nullopt;
    }
    const int hour = (*d)[0] * 10 + (*d)[1];
    const int minute = (*d)[2] * 10 + (*d)[3];
    const int second = (*d)[4] * 10 + (*d)[5];
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return hour * 3600 + minute * 60 + second;
}

}  // namespace iq_recording_name

IqPlaybackViewModel::IqPlaybackViewModel(QObject* parent) : ObservableObject(parent) {}

// The subscribed callback captures this, so it must be removed before the object goes.
IqPlaybackViewModel::~IqPlaybackViewModel() {
    Unsubscribe();
}

void IqPlaybackViewModel::Unsubscribe() {
    // The controller may have gone before this pane; the host still lists it while it lives.
    if (controller_ && controllerToken_ != 0 && moduleController_ &&
        (*moduleController_)[PrimarySourceName] == controller_) {
        controller_->PropertyChanged().Unsubscribe(controllerToken_);
    }
    controllerToken_ = 0;
}

// Without a controller, this getter and those down to RepeatEnabled give false, 0 or an empty
// name, so the pane can read them before there is a device.
bool IqPlaybackViewModel::Started() const {
    return controller_ && controller_->Started();
}

bool IqPlaybackViewModel::ShowFileControls() const {
    return controller_ && controller_->ShowFileControls();
}

bool IqPlaybackViewModel::SupportsStreamSeeking() const {
    return controller_ && controller_->SupportsStreamSeeking();
}

quint64 IqPlaybackViewModel::CurrentTimeSeconds() const {
    return controller_ ? controller_->CurrentTimeSeconds() : 0;
}

quint64 IqPlaybackViewModel::TotalTimeSeconds() const {
    return controller_ ? controller_->TotalTimeSeconds() : 0;
}

std::string IqPlaybackViewModel::ControllerFileName() const {
    return controller_ ? controller_->IQFilename() : std::string();
}

QString IqPlaybackViewModel::IQFilename() const {
    const std::string path = ControllerFileName();
    return QString::fromStdString(std::string(FileNameOf(path)));
}

bool IqPlaybackViewModel::RepeatEnabled() const {
    return controller_ && controller_->RepeatEnabled();
}

void IqPlaybackViewModel::SetRepeatEnabled(bool value) {
    if (!controller_ || value == controller_->RepeatEnabled()) {
        return;
    }
    controller_->SetRepeatEnabled(value);
    RaisePropertyChanged("RepeatEnabled");
}

void IqPlaybackViewModel::SetUseRecordedStartTime(bool value) {
    if (value == useRecordedStartTime_) {
        return;
    }
    // Stored before UpdateStartTime, which reads it. The copy under the key is what
    // UpdateDeviceController reads back later.
    useRecordedStartTime_ = value;
    if (moduleController_) {
        moduleController_->Set(UseRecordedStartTimeKey, value);
    }
    UpdateStartTime();
}

QString IqPlaybackViewModel::GetDate(const std::string& path, const QLocale& locale) {
    const auto date = iq_recording_name::StartDate(path);
    return date ? locale.toString(*date, QStringLiteral("dd MMMM yyyy")) : Unknown;
}

QString IqPlaybackViewModel::GetTime(const std::string& path, const QLocale& locale) {
    const auto seconds = iq_recording_name::StartTimeOfDay(path);
    // Adding the seconds to midnight gives the time of day: 36930 becomes 10:15:30.
    return seconds ? locale.toString(QTime(0, 0).addSecs(*seconds), QStringLiteral("HH:mm:ss")) : Unknown;
}

QString IqPlaybackViewModel::ClockText(qint64 offsetSeconds, quint64 seconds) {
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -3600 becomes 82800.
    const qint64 offset = ((offsetSeconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
    // The seconds are reduced before the addition, so even a huge count cannot overflow. With
    // 82800 and 7200 the sum of 90000 wraps to 3600, shown as 01:00:00.
    const auto ofDay =
        static_cast<qint64>((static_cast<quint64>(offset) + seconds % SecondsPerDay) % SecondsPerDay);
    return QStringLiteral("%1:%2:%3")
        .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
}

void IqPlaybackViewModel::SetSeek(quint32 seconds) {
    if (controller_) {
        controller_->SetSeek(seconds);
    }
}

void IqPlaybackViewModel::UpdateIQFile(const QString& path) {
    if (!controller_) {
        return;
    }
    try {
        controller_->UpdateIqFileName(path.toStdString());
    } catch (const std::exception& e) {
        qWarning().noquote() << "The IQ file could not be switched:" << e.what();
        // Leaves before the notices below, so a failed switch does not announce a new name.
        return;
    }
    RaisePropertyNames("IQFilename IQStartDate IQStartTime");
}

void IqPlaybackViewModel::SelectIqFile() {
    // Without a picker the command does nothing.
    if (!picker_) {
        return;
    }
    QFuture<QString> chosen;
    try {
        // The picker opens where the recording that plays is, not in the home folder.
        picker_->SuggestFile(QString::fromStdString(ControllerFileName()));
        chosen = picker_->OpenIQFileDialogAsync();
    } catch (const std::exception& e) {
        qWarning().noquote() << "The IQ file picker could not open:" << e.what();
        return;
    }
    // With this as context, the continuation runs in this object's thread and is cancelled if the
    // object is destroyed while the dialog is open.
    chosen
        .then(this,
              [this](const QString& path) {
                  // An empty path means no file was chosen, so the current recording stays.
                  if (!path.isEmpty()) {
                      UpdateIQFile(path);
                  }
              })
        .onFailed(this, [](const std::exception& e) {
            // Catches a failure that arrives through the future, after the try block above has
            // been left.
            qWarning().noquote() << "The IQ file picker failed:" << e.what();
        });
}

void IqPlaybackViewModel::UpdateStartTime() {
    // With the option off, or with a name that holds no valid time, the span stays 0 and the clock
    // counts from midnight.
    startTimeSpan_ = 0;
    if (useRecordedStartTime_) {
        startTimeSpan_ = iq_recording_name::StartTimeOfDay(ControllerFileName()).value_or(0);
    }
    RaisePropertyChanged("StartTimeSpan");
}

void IqPlaybackViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    // The controller's property names are reused as the pane's own, so the notice goes on
    // unchanged; an empty name is not passed on.
    if (!name.empty()) {
        RaisePropertyChanged(name);
    }
    if (name == "IQFilename") {
        RaisePropertyNames("IQStartDate IQStartTime");
        // A new file has its own start time, so the span is worked out again from its name.
        UpdateStartTime();
    } else if (name == "CurrentTimeSeconds") {
        RaisePropertyChanged("CurrentTime");
    } else if (name == "TotalTimeSeconds") {
        RaisePropertyChanged("TotalTime");
    }
}

void IqPlaybackViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    // Must run before moduleController_ changes, because it looks the controller up in the old
    // host.
    Unsubscribe();
    moduleController_ = value;
    UpdateDeviceController();
}

void IqPlaybackViewModel::UpdateDeviceController() {
    if (!moduleController_) {
        return;
    }
    // Assigned directly rather than through the setter, which would write the value just read back
    // to the host. A missing key reads as false.
    useRecordedStartTime_ = moduleController_->Get(UseRecordedStartTimeKey, false);
    controller_ = (*moduleController_)[PrimarySourceName];
    if (controller_) {
        // The token is kept because Unsubscribe needs it; 0 there means that nothing is
        // subscribed.
        controllerToken_ = controller_->PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) {
                RadioDeviceController_PropertyChanged(name);
            });
    }
}
