/*
 * Keeps a list of device profiles in step with a JSON file and with the selection, name field and
 * summary shown in the pane. Setting a module controller supplies the settings path and the
 * remembered row and then loads the list; without a path nothing is read or written. Edits change
 * the list in memory first, and Save compares the resulting text with the last known one before it
 * touches the file. Ending a name edit saves and then reloads, which replaces the profile objects.
 * Capture and apply are passed on to the applier.
 */
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix.Profiles/Models/ProfilesFile.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Shell/MessageBox.h"

namespace {

constexpr const char* kFileName = "profiles.json";
constexpr const char* kLastSelectedIndexSetting = "Profiles.LastSelectedIndex";

QString ToQString(const settings_json::Text& text) {
    // An absent name becomes a null QString and an empty one a non-null empty QString;
    // SetNameField keeps the two apart on the way back.
    return text ? QString::fromStdString(*text) : QString();
}

// The message window takes the width of its longest line: long lines (a parser's reason) are
// broken between words.
QString WrapLines(const QString& text, qsizetype width = 72) {
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            // Lines are filled greedily: 70 characters plus a space and a word of 5 make 76, over
            // 72, so the word starts a new line. A single word longer than the width is not cut,
            // and the isEmpty test stops a blank line being put before it.
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                out.push_back(line);
                line.clear();
            }
            line += line.isEmpty() ? word : QLatin1Char(' ') + word;
        }
        out.push_back(line);
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// Report looks up the reporter at the time of the call, so one set after construction also
// receives the applier's messages.
ProfilesViewModel::ProfilesViewModel(QObject* parent)
    : ObservableObject(parent), applier_([this](const QString& message) { Report(message); }) {}

ProfilesViewModel::~ProfilesViewModel() {
    // The controller is a raw pointer used here, so it must outlive this object or be replaced
    // through SetModuleController first.
    if (moduleController_) {
        moduleController_->Unregister(this);
        // Only a list that differs from the file is written: an unchanged file keeps its bytes.
        Save();
    }
}

QString ProfilesViewModel::FilePath() const {
    if (pathName_.isEmpty()) {
        return {};
    }
    return QDir(pathName_).filePath(QString::fromLatin1(kFileName));
}

// --- bindable state ---

QStringList ProfilesViewModel::ProfileNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(profiles_.size()));
    for (const auto& profile : profiles_) {
        names.push_back(profile ? ToQString(profile->Name()) : QString());
    }
    return names;
}

void ProfilesViewModel::SetSelectedProfileIndex(int value) {
    // Only the upper end is checked: -1 passes and means no selection, upon which
    // UpdateProfileList empties the name and summary.
    if (value == selectedProfileIndex_ || value >= static_cast<int>(profiles_.size())) {
        return;
    }
    selectedProfileIndex_ = value;
    UpdateProfileList();
    RaisePropertyChanged("SelectedProfileIndex");
}

bool ProfilesViewModel::ProfileSelected() const {
    return IsRow(selectedProfileIndex_);
}

void ProfilesViewModel::SetNameField(const QString& value) {
    // QString's == treats null and empty as equal, so nullness is compared too: going from no name
    // to an empty one is still a change.
    if (value == nameField_ && value.isNull() == nameField_.isNull()) {
        return;
    }
    nameField_ = value;
    if (!IsRow(selectedProfileIndex_)) {
        return;
    }
    const auto profile = profiles_[static_cast<size_t>(selectedProfileIndex_)];
    // This writes into the shared record, so other holders of the pointer see the new name at
    // once. The file is not touched until the edit ends.
    profile->SetName(value.isNull() ? settings_json::Text() : settings_json::Text(value.toStdString()));
    EditProfile(selectedProfileIndex_, profile);
    RaisePropertyNames("Profiles SelectedProfileIndex NameField");
}

void ProfilesViewModel::SetNameEditEnabled(bool value) {
    if (value == nameEditEnabled_) {
        return;
    }
    nameEditEnabled_ = value;
    if (value) {
        if (!editingNewProfile_ && IsRow(selectedProfileIndex_)) {
            // Taken as a copy, because SetNameField changes this same record while EndNameEdit may
            // need the old name. The outer optional says whether a name was remembered, the inner
            // value whether the profile had one.
            nameBeforeEdit_ = profiles_[static_cast<size_t>(selectedProfileIndex_)]->Name();
        }
    } else {
        // Switching editing off is what commits: the edit state is cleared, then FinishNameEdit
        // saves and reloads.
        nameBeforeEdit_.reset();
        editingNewProfile_ = false;
        FinishNameEdit();
    }
    RaisePropertyChanged("NameEditEnabled");
}

void ProfilesViewModel::SetLastSelectedIndex(int value) {
    // Negative values are ignored, so losing the selection (-1) leaves the remembered row for the
    // next load.
    if (value == lastSelectedIndex_ || value < 0) {
        return;
    }
    lastSelectedIndex_ = value;
    if (moduleController_) {
        moduleController_->Set(kLastSelectedIndexSetting, static_cast<int32_t>(value));
    }
    RaisePropertyChanged("LastSelectedIndex");
}

QStringList ProfilesViewModel::ActiveSources() const {
    QStringList sources;
    if (moduleController_) {
        for (const auto& name : moduleController_->ActiveSources()) {
            sources.push_back(QString::fromStdString(name));
        }
    }
    return sources;
}

// --- panel operations ---

void ProfilesViewModel::AddProfileFromSource(const QString& source) {
    // The capture is only in memory at this point; it reaches the file when the name edit ends or
    // another operation saves.
    profiles_.push_back(CollectHardwareInfo(source.toStdString()));
    RaisePropertyChanged("Profiles");
    selectedProfileIndex_ = static_cast<int>(profiles_.size()) - 1;
    nameField_ = QString();
    nameEditEnabled_ = true;
    editingNewProfile_ = true;
    nameBeforeEdit_.reset();
    UpdateProfileList();
    // The capture has no name yet: the field stays empty for the user to type one.
    nameField_ = QString();
    RaisePropertyNames("NameEditEnabled NameField SelectedProfileIndex");
}

void ProfilesViewModel::DeleteProfile() {
    if (!IsRow(selectedProfileIndex_)) {
        return;
    }
    profiles_.erase(profiles_.begin() + selectedProfileIndex_);
    RaisePropertyChanged("Profiles");
    // Removing the last of three rows leaves size 2, so index 2 becomes 1. Removing the only row
    // gives 0 - 1 = -1, no selection.
    if (selectedProfileIndex_ >= static_cast<int>(profiles_.size())) {
        selectedProfileIndex_ = static_cast<int>(profiles_.size()) - 1;
    }
    UpdateProfileList();
    Save();
    RaisePropertyChanged("SelectedProfileIndex");
}

void ProfilesViewModel::DeleteProfileAt(int row) {
    if (IsRow(row)) {
        profiles_.erase(profiles_.begin() + row);
        RaisePropertyChanged("Profiles");
    }
    if (selectedProfileIndex_ >= static_cast<int>(profiles_.size())) {
        selectedProfileIndex_ = static_cast<int>(profiles_.size()) - 1;
    }
    UpdateProfileList();
    Save();
    RaisePropertyChanged("SelectedProfileIndex");
}

// Swaps the pointer in the row and nothing more: raising the change signals and saving are left to
// the caller.
bool ProfilesViewModel::EditProfile(int row, std::shared_ptr<ProfilesModel> record) {
    if (profiles_.empty() || !IsRow(row)) {
        return false;
    }
    profiles_[static_cast<size_t>(row)] = std::move(record);
    return true;
}

bool ProfilesViewModel::NameExists(const QString& name) const {
    const std::string wanted = name.toStdString();
    const auto count = std::count_if(profiles_.begin(), profiles_.end(), [&](const auto& profile) {
        return profile && profile->Name() && *profile->Name() == wanted;
    });
    // The edited profile already carries the name when EndNameEdit asks, so one match is the
    // profile itself and only a second one is a duplicate. The comparison is exact, including
    // case.
    return count > 1;
}

void ProfilesViewModel::UpdateProfileList() {
    if (IsRow(selectedProfileIndex_)) {
        SetLastSelectedIndex(selectedProfileIndex_);
        const auto& profile = profiles_[static_cast<size_t>(selectedProfileIndex_)];
        // The field is assigned directly, since SetNameField would write the name back into the
        // profile and raise the list's signals.
        nameField_ = ToQString(profile->Name());
        profileSummary_ = GenerateSummary(profile.get());
        RaisePropertyNames("NameField ProfileSummary");
    } else if (!nameField_.isEmpty() || !profileSummary_.isEmpty()) {
        // With no row selected (the last profile deleted, a capture dropped for want of a name)
        // the pane would go on describing a profile that is no longer there.
        nameField_.clear();
        profileSummary_.clear();
        RaisePropertyNames("NameField ProfileSummary");
    }
    RaisePropertyChanged("ProfileSelected");
}

void ProfilesViewModel::ApplyProfile() {
    if (IsRow(selectedProfileIndex_) && profiles_[static_cast<size_t>(selectedProfileIndex_)]) {
        ApplyProfileSettings(profiles_[static_cast<size_t>(selectedProfileIndex_)]);
    }
}

bool ProfilesViewModel::IsSecondaryPresent() const {
    if (!moduleController_) {
        return false;
    }
    const auto sources = moduleController_->ActiveSources();
    return std::find(sources.begin(), sources.end(), SecondarySourceName) != sources.end();
}

void ProfilesViewModel::BeginNameEdit() {
    if (ProfileSelected()) {
        SetNameEditEnabled(true);
    }
}

void ProfilesViewModel::EndNameEdit(const QString& text) {
    // The first call switches editing off, so a second end of the same edit does nothing.
    if (!nameEditEnabled_) {
        return;
    }
    // The name must be in the profile before NameExists counts, as that test expects the edited
    // profile among the matches.
    SetNameField(text);
    if (!text.isEmpty() && !NameExists(text)) {
        SetNameEditEnabled(false);
        return;
    }
    // An empty or duplicate name is a slip, not a request to delete saved settings: a renamed
    // profile gets its old name back, and only a capture that never had a name is dropped.
    if (editingNewProfile_) {
        if (IsRow(selectedProfileIndex_)) {
            DeleteProfileAt(selectedProfileIndex_);
        }
    } else if (nameBeforeEdit_ && IsRow(selectedProfileIndex_)) {
        const auto profile = profiles_[static_cast<size_t>(selectedProfileIndex_)];
        profile->SetName(*nameBeforeEdit_);
        EditProfile(selectedProfileIndex_, profile);
        nameField_ = ToQString(*nameBeforeEdit_);
        RaisePropertyNames("Profiles SelectedProfileIndex NameField");
    }
    // When DeleteProfileAt has already saved the shortened list, the save in here finds the same
    // text and only the reload follows.
    SetNameEditEnabled(false);
}

void ProfilesViewModel::FinishNameEdit() {
    // Stored before the reload, because LoadProfiles takes the row to select from
    // lastSelectedIndex_.
    SetLastSelectedIndex(selectedProfileIndex_);
    if (Save()) {
        // The reload builds new records. A pointer handed out earlier by FindProfile stays valid
        // but no longer belongs to the list, so changes to it are not saved.
        LoadProfiles();
    }
}

std::shared_ptr<ProfilesModel> ProfilesViewModel::FindProfile(const std::string& name) const {
    for (const auto& profile : profiles_) {
        if (profile && profile->Name() && *profile->Name() == name) {
            return profile;
        }
    }
    return nullptr;
}

// --- the file ---

void ProfilesViewModel::LoadProfiles() {
    const bool hadProfiles = !profiles_.empty();
    profiles_.clear();
    if (hadProfiles) {
        RaisePropertyChanged("Profiles");
    }
    const QString path = FilePath();
    if (path.isEmpty()) {
        return;
    }
    auto result = profiles_file::Load(path);
    if (result.status == profiles_file::LoadResult::Status::Unreadable) {
        const QString message =
            profiles_file::SetAsideUnreadable(path, result.error, QStringLiteral("the profile list"),
                                              QStringLiteral("profile changes are"), unreadableFileInPlace_);
        if (unreadableFileInPlace_) {
            // Nothing is known of the file's text now, so a later save cannot be skipped as
            // unchanged.
            fileText_.reset();
        } else {
            // The unreadable file has been moved away, and the text of an empty list stands in as
            // the last known one: closing without adding a profile then writes no file.
            fileText_ = JsonProfileModel::ToJson({version_, {}});
        }
        Report(message);
        return;
    }
    // A missing file and one holding null both go on with an empty list and keep the current
    // version number.
    if (result.status == profiles_file::LoadResult::Status::Loaded && result.document) {
        version_ = result.document->Version;
        profiles_ = std::move(result.document->StoredProfiles);
    }
    unreadableFileInPlace_ = false;
    // This is the list written out again, not the raw text of the file. A file with different
    // spacing or unknown keys therefore counts as unchanged until a profile really differs.
    fileText_ = JsonProfileModel::ToJson({version_, profiles_});
    if (!profiles_.empty()) {
        RaisePropertyChanged("Profiles");
    }
    // The remembered row can lie past the end of a shorter list: 5 with three profiles fails
    // IsRow, so no profile is shown as selected.
    selectedProfileIndex_ = profiles_.empty() ? -1 : lastSelectedIndex_;
    RaisePropertyChanged("SelectedProfileIndex");
    UpdateProfileList();
}

void ProfilesViewModel::SaveProfiles() {
    Save();
}

bool ProfilesViewModel::Save() {
    const QString path = FilePath();
    if (path.isEmpty()) {
        return false;
    }
    // The move has to come before any write, or the new list would replace the user's unreadable
    // copy.
    if (unreadableFileInPlace_) {
        QString asideError;
        const auto aside = profiles_file::SetAside(path, asideError);
        if (!aside) {
            Report(
                QStringLiteral("The profiles were not saved: %1 could not be read and still cannot be moved "
                               "aside (%2). The list is kept as it is.")
                    .arg(path, asideError));
            return false;
        }
        // Cleared as soon as the move succeeds, so that if the write below fails, the next save
        // does not try to move the file again.
        unreadableFileInPlace_ = false;
        Report(
            QStringLiteral("The unreadable %1 has been kept as %2.").arg(path, QFileInfo(*aside).fileName()));
    }
    std::string text;
    try {
        // The whole text is built before the file is touched, so a value that cannot be written
        // leaves the file as it was.
        text = JsonProfileModel::ToJson({version_, profiles_});
    } catch (const SettingsJsonError& e) {
        Report(QStringLiteral("The profiles could not be saved: %1. The list is kept as it is.")
                   .arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (fileText_ && *fileText_ == text) {
        // Counts as success, since the file is taken to hold this list already, and FinishNameEdit
        // may go on to reload.
        return true;
    }
    const QString error = profiles_file::Save(path, text);
    if (!error.isEmpty()) {
        Report(QStringLiteral("The profiles could not be saved to\n%1:\n%2.\n\nThe list is kept as it is.")
                   .arg(path, error));
        return false;
    }
    // Updated only after a successful write; after a failed one the old text still differs, so the
    // next save tries again.
    fileText_ = std::move(text);
    return true;
}

void ProfilesViewModel::Report(const QString& message) {
    // A reporter gets the message at once and unwrapped. The queued box below holds a copy of the
    // text and no pointer to this object, so it can still open after the pane is gone.
    if (reporter_) {
        reporter_(message);
        return;
    }
    // From the event loop: a problem found while the layout is built would otherwise open its
    // window before the main window, which then covers it where no window manager keeps it on top.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text = WrapLines(message)] {
            (void)MessageBox::Show(nullptr, QStringLiteral("Profiles"), text, MessageBoxButtons::Ok,
                                   MessageBoxIcon::Warning);
        },
        Qt::QueuedConnection);
}

// --- capture, summary and apply ---

IRadioDeviceController* ProfilesViewModel::Source(const std::string& name) const {
    return moduleController_ ? (*moduleController_)[name] : nullptr;
}

IRadioDeviceController* ProfilesViewModel::ControllerOf(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                                        const std::string& displayName) const {
    if (!moduleController_) {
        return nullptr;
    }
    if (auto* controller = (*moduleController_)[displayName]) {
        return controller;
    }
    // For a display name the controller does not resolve, the active sources are searched for one
    // with both identifiers.
    for (const auto& name : moduleController_->ActiveSources()) {
        DeviceIdentifier device{};
        VrxIdentifier vrx{};
        // FindSource must run first, as it fills device and vrx; when it fails, the comparisons
        // are skipped.
        if (moduleController_->FindSource(name, device, vrx) && device == deviceId && vrx == vrxId) {
            return (*moduleController_)[name];
        }
    }
    return nullptr;
}

// --- module side ---

void ProfilesViewModel::SetModuleController(IModuleController* value) {
    // Setting the same controller again must not register twice or reload the list over unsaved
    // edits.
    if (value == moduleController_) {
        return;
    }
    if (moduleController_) {
        moduleController_->Unregister(this);
    }
    // With null the list and path stay as they were, but the destructor then no longer saves.
    moduleController_ = value;
    applier_.SetModuleController(value);
    UpdateModuleController();
}

void ProfilesViewModel::UpdateModuleController() {
    if (!moduleController_) {
        return;
    }
    moduleController_->Register(this);
    // The path and the remembered row must be in place before LoadProfiles, which reads both. The
    // row is assigned directly, so it is not written back to the settings, and a stored negative
    // is raised to 0.
    pathName_ = QString::fromStdString(moduleController_->GetSettingsPath());
    lastSelectedIndex_ = std::max(0, moduleController_->Get(kLastSelectedIndexSetting, int32_t{0}));
    if (IRadioDeviceController* primary = Source(PrimarySourceName)) {
        started_ = primary->Started();
    }
    LoadProfiles();
}

void ProfilesViewModel::OnModuleControllerEvent(const IModuleControllerEvent& ev) {
    switch (ev.Type()) {
        case IModuleControllerEvent::EventType::VrxAdded:
        case IModuleControllerEvent::EventType::VrxRemoved:
        case IModuleControllerEvent::EventType::SourceChanged:
            // ActiveSources asks the controller on each read and nothing is cached, so raising the
            // signal is enough.
            RaisePropertyChanged("ActiveSources");
            break;
        default:
            break;
    }
}

void ProfilesViewModel::OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                                  const std::string& displayName,
                                                  const std::string& propertyName) {
    if (propertyName != "Started") {
        return;
    }
    IRadioDeviceController* controller = ControllerOf(deviceId, vrxId, displayName);
    if (!controller) {
        return;
    }
    // A virtual receiver runs while its device does.
    if (vrxId != VrxIdentifier::None) {
        if (IRadioDeviceController* device = ControllerOf(deviceId, VrxIdentifier::None, std::string())) {
            controller = device;
        }
    }
    // The event carries only the property's name, so the value is read from the controller, which
    // by now is the device's own if one was found.
    started_ = controller->Started();
    RaisePropertyChanged("Started");
    // The receiver identifier is not tested, so a change reported for one of the primary device's
    // virtual receivers also prompts the check. Other devices do not.
    if (deviceId == DeviceIdentifier::Primary) {
        applier_.CheckPendingApply();
    }
}
