/*
 * Copies a source's current settings into a profile record, turns a record into readable text, and
 * writes a record back to the device and its receiver. An apply first looks up the record's device
 * in the primary source's list. If that device already runs, the settings are written at once;
 * otherwise the apply is parked in pendingApply_, a single-shot timer starts and the host is asked
 * to change device. CheckPendingApply has to be called when the started state changes, because
 * nothing here subscribes to it. A parked apply ends by the queued write, by the time-out or by a
 * newer apply, and pendingApply_ is emptied before its callback runs.
 */
#include "Veltrix.Profiles/Controllers/ProfileApplier.h"

#include <QFileInfo>
#include <algorithm>
#include <type_traits>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"

namespace {

// An absent text becomes a null QString, which adds nothing when it is appended to a summary line.
QString TextToQString(const settings_json::Text& text) {
    return text ? QString::fromStdString(*text) : QString();
}

// Absent and empty name the same thing to the user (an entry without a display name).
std::string TextOrEmpty(const settings_json::Text& text) {
    // RequiredDeviceIndex relies on this: a listed device without an id matches a record whose id
    // is an empty text.
    return text.value_or(std::string());
}

// The shortest digits that read back as the same value, with the locale's decimal separator.
template <typename T>
QString NumberText(T value, const QLocale& locale) {
    std::string digits;
    try {
        // A float is formatted as a float, because the widened value would show digits the user
        // never set: 0.1f would read 0.10000000149011612.
        digits = std::is_same_v<T, float> ? settings_json::FormatFloat(static_cast<float>(value))
                                          : settings_json::FormatDouble(static_cast<double>(value));
    } catch (const SettingsJsonError&) {
        // A value the JSON formatter refuses still gets a text, so one odd number cannot break a
        // whole summary.
        return locale.toString(static_cast<double>(value));
    }
    QString text = QString::fromStdString(digits);
    // Only the decimal point and a leading minus are localized, and no group separators are added:
    // with a decimal comma, -62.5 becomes -62,5. The sign is replaced as a string because a locale
    // may use something other than the ASCII hyphen.
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    if (text.startsWith(QLatin1Char('-'))) {
        text.replace(0, 1, locale.negativeSign());
    }
    return text;
}

// Floating values that differ, counting a NaN on either side as a difference.
template <typename T>
bool Differs(T a, T b) {
    // A NaN does not even equal itself, so SetParameters sends such a setting on each apply
    // instead of skipping it as unchanged.
    return !(a == b);
}

}  // namespace

// The timer is single-shot, so each start gives a parked apply one time-out. The interval can be
// changed later through SetApplyTimeoutMs.
ProfileApplier::ProfileApplier(ProblemReporter report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(DefaultApplyTimeoutMs);
    connect(&applyTimer_, &QTimer::timeout, this, [this] { FailPendingApply(); });
}

// A parked apply is dropped without calling its callback, so no caller code runs during
// destruction. A write already queued is discarded by Qt, since this object is its context.
ProfileApplier::~ProfileApplier() {
    applyTimer_.stop();
    pendingApply_.reset();
}

// An empty reporter is allowed; the message is then dropped.
void ProfileApplier::Report(const QString& message) {
    if (report_) {
        report_(message);
    }
}

// Gives null until a module controller is set, so callers check the result before using it.
IRadioDeviceController* ProfileApplier::Source(const std::string& name) const {
    return moduleController_ ? (*moduleController_)[name] : nullptr;
}

// The result is never null. When a source is missing, or the primary's selected index lies outside
// its device list, the record comes back with its default values, and the caller has to recognize
// that from the fields.
std::shared_ptr<ProfilesModel> ProfileApplier::CollectHardwareInfo(const std::string& source) const {
    auto record = std::make_shared<ProfilesModel>();
    IRadioDeviceController* primary = Source(PrimarySourceName);
    IRadioDeviceController* controller = Source(source);
    if (!primary || !controller) {
        return record;
    }
    const auto devices = primary->Devices();
    const int32_t selected = primary->SelectedDeviceIndex();
    if (selected < 0 || static_cast<size_t>(selected) >= devices.size()) {
        return record;
    }
    const auto& entry = devices[static_cast<size_t>(selected)];
    // The identity comes from the primary source's device list even when another source was asked
    // for; the settings further down are read from the requested source.
    record->SetDisplayName(TextOrEmpty(entry.DisplayName()));
    record->SetId(TextOrEmpty(entry.Id()));
    record->SetType(static_cast<DeviceType>(entry.DeviceType()));
    // This is the profile's own name, not the device's display name. It stays empty here, and the
    // messages about a failed apply quote it.
    record->SetName(std::string());
    record->SetSource(source);
    record->SetLOFrequency(controller->DeviceCenterFrequency());
    record->SetVFOFrequency(controller->DeviceTunedFrequency());
    record->SetSampleRate(controller->DeviceSampleRate());
    record->SetSupportsZeroIFMode(controller->SupportsZeroIfMode());
    record->SetMultipleAntennaSupport(controller->HasMultipleAntennas());
    record->SetAntenna(controller->SelectedAntenna());
    // The name is looked up by the selected index and stays empty for a single antenna or an index
    // past the list: index 2 of two antennas gives no name. The index itself is recorded either
    // way.
    std::string antennaName;
    if (controller->HasMultipleAntennas()) {
        const auto antennas = controller->AvailableAntennas();
        if (controller->SelectedAntenna() < antennas.size()) {
            antennaName = antennas[controller->SelectedAntenna()];
        }
    }
    record->SetAntennaName(antennaName);
    record->SetIFAGC(controller->DeviceAgcEnable());
    record->SetIfAgcSetPoint(controller->SetPoint());
    record->SetIfAgcAttack(controller->IfAgcAttack());
    record->SetIfAgcDecay(controller->IfAgcDecay());
    record->SetIfAgcDecayDelay(controller->IfAgcDecayDelay());
    record->SetIfAgcDecayThreshold(controller->IfAgcDecayThreshold());
    record->SetIfGr(controller->IfGr());
    record->SetLnaState(controller->LnaState());
    record->SetBiasT(controller->BiasTEnabled());
    record->SetDabNotch(controller->DabNotchEnabled());
    record->SetRfNotch(controller->RfNotchEnabled());
    record->SetRefClkOut(controller->RefClkOutputEnabled());
    record->SetDiversity(controller->DiversityEnabled());
    // Band framing is recorded only for a controller without a VRX identifier. For the others the
    // record says no band, with an empty label rather than an absent one.
    const bool devicePath = controller->VrxId() == VrxIdentifier::None;
    const bool band = devicePath && controller->DisplayBandFrameEnabled();
    record->SetBand(band);
    record->SetBandLabel(band ? controller->DisplayBandFrameLabel() : settings_json::Text(std::string()));
    record->SetDemodulator(controller->Demodulator());
    record->SetFilterBandwidth(controller->FilterBandwidth());
    record->SetAgcEnabled(controller->AgcEnabled());
    record->SetAgcRefLevel(controller->AgcRefLevel());
    record->SetSquelchEnabled(controller->SquelchEnabled());
    record->SetSquelchThreshold(controller->SquelchThreshold());
    record->SetAmLowCutFrequency(controller->AmLowCutFrequency());
    record->SetSsbLowCutFrequency(controller->SsbLowCutFrequency());
    record->SetWfmStereoEnable(controller->WfmStereoEnable());
    record->SetWfmDeemphasisMode(controller->WfmDeemphasisMode());
    record->SetWfmLowCutFrequency(controller->WfmLowCutFrequency());
    record->SetWfmHighCutFrequency(controller->WfmHighCutFrequency());
    record->SetTuningStep(controller->TuningStep());
    record->SetTuningStepEnabled(controller->TuningStepEnabled());
    record->SetTuningStepSnapEnabled(controller->TuningStepSnapEnabled());
    return record;
}

// AM has no case of its own: it shares the default with values not listed here.
QString ProfileApplier::DemodulatorToString(::Demodulator demodulator) {
    switch (demodulator) {
        case ::Demodulator::USB:
            return QStringLiteral("USB");
        case ::Demodulator::LSB:
            return QStringLiteral("LSB");
        case ::Demodulator::NFM:
            return QStringLiteral("NFM");
        case ::Demodulator::WFM:
            return QStringLiteral("WFM");
        case ::Demodulator::CW:
            return QStringLiteral("CW");
        case ::Demodulator::SAM:
            return QStringLiteral("SAM");
        case ::Demodulator::RAW:
            return QStringLiteral("RAW");
        default:
            return QStringLiteral("AM");
    }
}

// A null record gives an empty string. Each line, the last included, ends with a newline.
// Whole-number frequencies are printed as plain digits, while floating values go through
// NumberText and follow the locale.
QString ProfileApplier::GenerateSummary(const ProfilesModel* record, const QLocale& locale) {
    if (!record) {
        return {};
    }
    const auto& r = *record;
    QString s;
    const auto line = [&s](const QString& text) { s += text + QLatin1Char('\n'); };
    line(QStringLiteral("Device Profile Summary"));
    line(QString());
    line(QStringLiteral("Device Id: ") + TextToQString(r.Id()));
    // A type without a known name is shown as its number.
    const auto typeName = DeviceTypeName(r.Type());
    line(QStringLiteral("Device Type: ") +
         (typeName ? QString::fromLatin1(typeName->data(), static_cast<qsizetype>(typeName->size()))
                   : QString::number(static_cast<int32_t>(r.Type()))));
    line(QStringLiteral("Source: ") + TextToQString(r.Source()));
    if (r.Diversity()) {
        line(QStringLiteral("Diversity enabled"));
    }
    // A framed profile shows its band instead of rate and centre, matching SetParameters, which
    // does not write those two for such a record.
    if (r.Band()) {
        line(QStringLiteral("Band Framed: ") + TextToQString(r.BandLabel()));
    } else {
        line(QStringLiteral("Sample Rate: ") + NumberText(r.SampleRate(), locale) + QStringLiteral(" Hz"));
        line(QStringLiteral("Center Frequency: ") + QString::number(r.LOFrequency()) + QStringLiteral(" Hz"));
    }
    line(QStringLiteral("VFO Frequency: ") + QString::number(r.VFOFrequency()) + QStringLiteral(" Hz"));
    if (r.MultipleAntennaSupport()) {
        line(QStringLiteral("Antenna: ") + TextToQString(r.AntennaName()));
    }
    line(QString());
    line(QStringLiteral("Demodulator: ") + DemodulatorToString(r.Demodulator()));
    line(QStringLiteral("Filter Bandwidth: ") + QString::number(r.FilterBandwidth()) + QStringLiteral(" Hz"));
    // A step of 0 stands for no stored step; SetParameters skips it in the same way.
    if (r.TuningStep() != 0 && r.TuningStepEnabled()) {
        line(QStringLiteral("Step Size: ") + NumberText(r.TuningStep(), locale) + QStringLiteral(" Hz") +
             (r.TuningStepSnapEnabled() ? QStringLiteral(" (snapped)") : QString()));
    }
    if (r.AgcEnabled()) {
        line(QStringLiteral("AGC Ref Level: ") + NumberText(r.AgcRefLevel(), locale) + QStringLiteral(" dB"));
    }
    if (r.SquelchEnabled()) {
        line(QStringLiteral("Squelch Threshold: ") + NumberText(r.SquelchThreshold(), locale) +
             QStringLiteral(" dBm"));
    }
    return s;
}

// Returns the position of the first listed device that has the record's type and identity, or -1
// when there is none or no primary source. The index is valid only for the list as it was read
// here.
int32_t ProfileApplier::RequiredDeviceIndex(const ProfilesModel& record) const {
    IRadioDeviceController* primary = Source(PrimarySourceName);
    if (!primary) {
        return -1;
    }
    const auto devices = primary->Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto& entry = devices[i];
        if (entry.DeviceType() != static_cast<int32_t>(record.Type())) {
            continue;
        }
        // An IQ device is matched by display name because the id of such a record can hold the
        // path of a recording, which need not equal the listed entry's id. Other types are matched
        // by id.
        const bool match = record.Type() == DeviceType::IqDevice
                               ? TextOrEmpty(entry.DisplayName()) == TextOrEmpty(record.DisplayName())
                               : TextOrEmpty(entry.Id()) == TextOrEmpty(record.Id());
        if (match) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Writes the device settings first, then those of the receiver. Most setters are called only when
// the value differs from the current one, which spares a running device needless changes. The
// checks that return false all come before the first setter.
bool ProfileApplier::SetParameters(const ProfilesModel& r) {
    if (!moduleController_) {
        return false;
    }
    const auto sources = moduleController_->ActiveSources();
    const std::string wanted = TextOrEmpty(r.Source());
    // A profile whose source is no longer active is applied to the primary receiver instead.
    const std::string receiverSource =
        std::find(sources.begin(), sources.end(), wanted) != sources.end() ? wanted : PrimarySourceName;
    // The device is chosen by substring: a receiver name that contains the primary's name belongs
    // to the primary device, any other to the secondary. Renaming sources can therefore change
    // which device is written.
    const std::string deviceSource =
        receiverSource.find(PrimarySourceName) != std::string::npos ? PrimarySourceName : SecondarySourceName;
    IRadioDeviceController* primary = Source(PrimarySourceName);
    IRadioDeviceController* receiver = Source(receiverSource);
    IRadioDeviceController* device = Source(deviceSource);
    if (!primary || !primary->Started()) {
        return false;
    }
    // After these two fallbacks both pointers are usable: the device falls back to the started
    // primary, the receiver to the device.
    if (!device) {
        device = primary;
    }
    if (!receiver) {
        receiver = device;
    }

    // The wish is limited by what the device supports, so a profile with diversity turns into
    // "off" on a device without it.
    const bool diversity = r.Diversity() && device->SupportsDiversity();
    if (diversity != device->DiversityEnabled()) {
        device->SetDiversityEnabled(diversity);
    }
    // Band framing and an explicit rate and centre exclude each other. The framing request is sent
    // without comparing, even if the same band is already framed.
    if (r.Band()) {
        device->RequestBandFraming(TextOrEmpty(r.BandLabel()));
    } else {
        // Framing is asked to end before the rate and centre are written. The centre is sent each
        // time, unlike the rate.
        if (device->DisplayBandFrameEnabled()) {
            device->RequestDisableBandFraming();
        }
        if (Differs(r.SampleRate(), device->DeviceSampleRate())) {
            device->SetDeviceSampleRate(r.SampleRate());
        }
        device->SetOverrideCenterFrequency(r.LOFrequency());
    }
    // The record and the device must both have several antennas. The stored index decides, not the
    // antenna name.
    if (r.MultipleAntennaSupport() && device->HasMultipleAntennas() &&
        r.Antenna() != device->SelectedAntenna()) {
        device->SetSelectedAntenna(r.Antenna());
    }
    if (r.IfAgcSetPoint() != device->SetPoint()) {
        device->SetSetPoint(r.IfAgcSetPoint());
    }
    // The device's own limits; a value beyond them is dropped rather than sent.
    if (r.IfAgcAttack() != device->IfAgcAttack() && r.IfAgcAttack() <= 1000) {
        // The limit is inclusive: 1000 is sent, while 1001 leaves the device's present value in
        // place. The decay and its delay follow the same rule.
        device->SetIfAgcAttack(r.IfAgcAttack());
    }
    if (r.IfAgcDecay() != device->IfAgcDecay() && r.IfAgcDecay() <= 1000) {
        device->SetIfAgcDecay(r.IfAgcDecay());
    }
    if (r.IfAgcDecayDelay() != device->IfAgcDecayDelay() && r.IfAgcDecayDelay() <= 1000) {
        device->SetIfAgcDecayDelay(r.IfAgcDecayDelay());
    }
    if (r.IfAgcDecayThreshold() != device->IfAgcDecayThreshold() && r.IfAgcDecayThreshold() <= 20) {
        device->SetIfAgcDecayThreshold(r.IfAgcDecayThreshold());
    }
    if (r.LnaState() != device->LnaState()) {
        device->SetLnaState(r.LnaState());
    }
    if (r.IFAGC() != device->DeviceAgcEnable()) {
        device->SetDeviceAgcEnable(r.IFAGC());
    }
    // IfGr is sent only when the profile has the device AGC off, and after the AGC switch above,
    // so the manual value follows the switch-off. Both ends count: 20 and 59 are sent, 19 and 60
    // are dropped.
    if (!r.IFAGC() && r.IfGr() != device->IfGr() && r.IfGr() >= 20 && r.IfGr() <= 59) {
        device->SetIfGr(r.IfGr());
    }
    if (r.BiasT() != device->BiasTEnabled()) {
        device->SetBiasTEnabled(r.BiasT());
    }
    if (r.DabNotch() != device->DabNotchEnabled()) {
        device->SetDabNotchEnabled(r.DabNotch());
    }
    if (r.RfNotch() != device->RfNotchEnabled()) {
        device->SetRfNotchEnabled(r.RfNotch());
    }
    if (r.RefClkOut() != device->RefClkOutputEnabled()) {
        device->SetRefClkOutputEnabled(r.RefClkOut());
    }

    // From here on the settings go to the receiver. Its tuned frequency follows the device's rate
    // and centre, which were written above.
    if (r.VFOFrequency() != receiver->DeviceTunedFrequency()) {
        receiver->SetDeviceTunedFrequency(r.VFOFrequency());
    }
    if (r.Demodulator() != receiver->Demodulator()) {
        receiver->SetDemodulator(r.Demodulator());
    }
    if (r.FilterBandwidth() != receiver->FilterBandwidth()) {
        receiver->SetFilterBandwidth(r.FilterBandwidth());
    }
    if (r.AgcEnabled() != receiver->AgcEnabled()) {
        receiver->SetAgcEnabled(r.AgcEnabled());
    }
    if (Differs(r.AgcRefLevel(), receiver->AgcRefLevel())) {
        receiver->SetAgcRefLevel(r.AgcRefLevel());
    }
    if (r.SquelchEnabled() != receiver->SquelchEnabled()) {
        receiver->SetSquelchEnabled(r.SquelchEnabled());
    }
    if (Differs(r.SquelchThreshold(), receiver->SquelchThreshold())) {
        receiver->SetSquelchThreshold(r.SquelchThreshold());
    }
    if (r.AmLowCutFrequency() != receiver->AmLowCutFrequency()) {
        receiver->SetAmLowCutFrequency(r.AmLowCutFrequency());
    }
    if (r.SsbLowCutFrequency() != receiver->SsbLowCutFrequency()) {
        receiver->SetSsbLowCutFrequency(r.SsbLowCutFrequency());
    }
    if (r.WfmStereoEnable() != receiver->WfmStereoEnable()) {
        receiver->SetWfmStereoEnable(r.WfmStereoEnable());
    }
    if (r.WfmDeemphasisMode() != receiver->WfmDeemphasisMode()) {
        receiver->SetWfmDeemphasisMode(r.WfmDeemphasisMode());
    }
    if (r.WfmLowCutFrequency() != receiver->WfmLowCutFrequency()) {
        receiver->SetWfmLowCutFrequency(r.WfmLowCutFrequency());
    }
    if (r.WfmHighCutFrequency() != receiver->WfmHighCutFrequency()) {
        receiver->SetWfmHighCutFrequency(r.WfmHighCutFrequency());
    }
    // Without a stored step the receiver keeps its step, enable and snap settings, and the apply
    // still counts as done. Otherwise all three are sent without comparing.
    if (r.TuningStep() == 0) {
        return true;
    }
    receiver->SetTuningStep(r.TuningStep());
    receiver->SetTuningStepEnabled(r.TuningStepEnabled());
    receiver->SetTuningStepSnapEnabled(r.TuningStepSnapEnabled());
    return true;
}

// A true result means either that the settings are in or that the apply is now waiting; only the
// callback tells the final outcome. On failure and on a running device the callback runs before
// this method returns.
bool ProfileApplier::ApplyProfileSettings(std::shared_ptr<ProfilesModel> record, ApplyDone done) {
    // Holds the callback by reference, so it must not be used once the callback has been moved
    // into the pending apply below.
    const auto finish = [&done](bool applied) {
        if (done) {
            done(applied);
        }
        return applied;
    };
    if (!record || !moduleController_) {
        return finish(false);
    }
    const int32_t index = RequiredDeviceIndex(*record);
    // Returning here leaves an earlier waiting apply untouched: only a profile whose device is
    // listed replaces it.
    if (index < 0) {
        return finish(false);
    }
    // A newer apply takes the place of one still waiting for its device.
    if (pendingApply_) {
        // Taken out and cleared before the callback, so the earlier caller no longer sees its own
        // apply as pending.
        auto previous = std::move(*pendingApply_);
        pendingApply_.reset();
        applyTimer_.stop();
        if (previous.done) {
            previous.done(false);
        }
    }
    IRadioDeviceController* primary = Source(PrimarySourceName);
    const bool running = primary && primary->Started() && primary->SelectedDeviceIndex() == index;
    if (running) {
        // The host is told the device even though it is already selected and running; the settings
        // then go in without waiting.
        moduleController_->OnRequestChangeDevice().Raise(index);
        return finish(SetParameters(*record));
    }
    // The request opens and starts the device asynchronously: the settings follow once the main
    // path reports it started, not into a stopped device or the one being replaced.
    // A profile of a recording holds its path: the start plays that file, and the picker asks
    // only when the file has gone.
    if (primary && record->Type() == DeviceType::IqDevice && record->Id() && !record->Id()->empty()) {
        // The list is read anew, so the index is checked again before use. An absent type counts
        // as not being a file.
        const auto devices = primary->Devices();
        if (static_cast<size_t>(index) < devices.size() &&
            devices[static_cast<size_t>(index)].Type().value_or("") == "FILE" &&
            QFileInfo(QString::fromStdString(*record->Id())).isFile()) {
            primary->PlayIqFileAtNextStart(*record->Id());
        }
    }
    // With the main path stopped, the next start can be trusted to be the requested one. If
    // another device still runs, sawStopped begins false, so that device's started state is not
    // mistaken for the new one's. The apply is stored before the request is raised, because a host
    // that answers at once calls CheckPendingApply from inside it.
    pendingApply_ = PendingApply{std::move(record), index, std::move(done), !primary || !primary->Started()};
    applyTimer_.start();
    moduleController_->OnRequestChangeDevice().Raise(index);
    // Covers a device that has already started by the time the request returns.
    CheckPendingApply();
    return true;
}

// Follows a switch from stop to start. Going from device 0 to 2, the still running device 0 is
// ignored, the stop sets sawStopped, and a start with index 2 queues the write. Further calls
// return early because queued is set.
void ProfileApplier::CheckPendingApply() {
    if (!pendingApply_) {
        return;
    }
    IRadioDeviceController* primary = Source(PrimarySourceName);
    if (!primary) {
        return;
    }
    if (!primary->Started()) {
        pendingApply_->sawStopped = true;
        return;
    }
    if (!pendingApply_->sawStopped || primary->SelectedDeviceIndex() != pendingApply_->deviceIndex ||
        pendingApply_->queued) {
        return;
    }
    // "Started" is announced in the middle of the start, which goes on to restore the receiver's
    // stored state (its tuned frequency among it): the profile goes in once that has finished.
    pendingApply_->queued = true;
    // The device has started in time, so the time-out must not fail the apply while the write sits
    // in the event queue.
    applyTimer_.stop();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A newer apply may have taken the place of this one since the call was posted. If
            // that one is not yet queued, it is left to wait for its own device.
            if (!pendingApply_ || !pendingApply_->queued) {
                return;
            }
            // Emptied before the setters run, so a call back into this class from them or from the
            // callback finds nothing pending.
            auto pending = std::move(*pendingApply_);
            pendingApply_.reset();
            // The started state is checked again in there, as the device may have stopped between
            // the announcement and this call.
            const bool applied = SetParameters(*pending.record);
            if (!applied) {
                Report(QStringLiteral("The profile \"%1\" was not applied: its device stopped again.")
                           .arg(TextToQString(pending.record->Name())));
            }
            if (pending.done) {
                pending.done(applied);
            }
        },
        Qt::QueuedConnection);
}

// Runs when the timer expires. The interval is shown in seconds: 15000 ms reads as 15, 2500 ms as
// 2.5.
void ProfileApplier::FailPendingApply() {
    if (!pendingApply_) {
        return;
    }
    auto pending = std::move(*pendingApply_);
    pendingApply_.reset();
    Report(QStringLiteral("The profile \"%1\" was not applied: its device did not start within %2 seconds.")
               .arg(TextToQString(pending.record->Name()))
               .arg(applyTimer_.interval() / 1000.0));
    if (pending.done) {
        pending.done(false);
    }
}
