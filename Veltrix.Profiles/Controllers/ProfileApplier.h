#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Profiles/Models/ProfilesModel.h"

class IModuleController;
class IRadioDeviceController;

// Device profiles against the running sources: captures a profile from a source, describes one,
// and applies one again, waiting for the profile's device to start when the apply had to switch
// to it. The profiles pane owns the one instance; the timed recordings reach it through that pane
// (found by its module name), so a newer apply from either replaces one still waiting.
class ProfileApplier : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultApplyTimeoutMs = 15000;
    // Reports a problem to the user.
    using ProblemReporter = std::function<void(const QString& message)>;
    // Told whether the profile was applied, once the apply has run or failed.
    using ApplyDone = std::function<void(bool applied)>;

    explicit ProfileApplier(ProblemReporter report, QObject* parent = nullptr);
    ~ProfileApplier() override;
    ProfileApplier(const ProfileApplier&) = delete;
    ProfileApplier& operator=(const ProfileApplier&) = delete;

    // The sources are the module controller's; none until the owning module is registered.
    void SetModuleController(IModuleController* value) { moduleController_ = value; }

    std::shared_ptr<ProfilesModel> CollectHardwareInfo(const std::string& source) const;
    static QString GenerateSummary(const ProfilesModel* record, const QLocale& locale = QLocale());
    static QString DemodulatorToString(::Demodulator demodulator);
    int32_t RequiredDeviceIndex(const ProfilesModel& record) const;
    // Applies the record to the running source: false, with nothing changed, while the main
    // device path is stopped.
    bool SetParameters(const ProfilesModel& record);
    // Asks the host for the profile's device and applies the profile: at once when that device
    // already runs, else once the main path reports "Started" on it (at most the apply time-out;
    // a time-out is reported and counts as a failed apply). False when nothing can be applied
    // (no record, device not listed); `done` learns the outcome either way.
    bool ApplyProfileSettings(std::shared_ptr<ProfilesModel> record, ApplyDone done = {});
    bool ApplyPending() const { return pendingApply_.has_value(); }
    void SetApplyTimeoutMs(int ms) { applyTimer_.setInterval(ms); }
    // The main path's "Started" changed: a waiting apply may go in now.
    void CheckPendingApply();

private:
    struct PendingApply {
        std::shared_ptr<ProfilesModel> record;
        int32_t deviceIndex = -1;
        ApplyDone done;
        // The main path was seen stopped after the request: the next "Started" is the new device's.
        bool sawStopped = false;
        // The device runs: the apply waits in the event queue for the start to finish.
        bool queued = false;
    };

    IRadioDeviceController* Source(const std::string& name) const;
    void Report(const QString& message);
    void FailPendingApply();

    IModuleController* moduleController_ = nullptr;
    ProblemReporter report_;
    std::optional<PendingApply> pendingApply_;
    QTimer applyTimer_;
};
