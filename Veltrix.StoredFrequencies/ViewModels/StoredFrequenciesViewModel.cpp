/*
 * Keeps the stored channels and their lists, shows them through a filtered view, copies values
 * between an entry and a receiver, and loads and saves everything as one JSON file.
 * SetModuleController starts the work: it registers, finds the settings folder and loads the file.
 * Edits change storedFrequencies_ or availableLists_ in place; SaveStoredFrequencies then resets
 * the table model and hands the finished text to a writer, whose result returns through posted_ to
 * OnSaveDone. Receivers are looked up by source name at each use and may be absent, so a null
 * controller has to be expected.
 */
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "QtCallQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"
#include "Veltrix.StoredFrequencies/Models/ImportMorvaneModels.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencyNames.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Shell/MessageBox.h"

namespace stored_frequency_names {

namespace {
// A static inside the function is built on first use and is one list for the whole process, so
// each view model reads and overwrites the same names. The antennas below work alike.
QStringList& Demodulators() {
    static QStringList names;
    return names;
}
QStringList& Antennas() {
    static QStringList names;
    return names;
}
}  // namespace

QStringList AvailableDemodulators() {
    return Demodulators();
}
// The new names replace the old ones whole, and nobody is notified from here: the caller raises
// AvailableDemodulators itself, as UpdateModuleController does.
void SetAvailableDemodulators(QStringList names) {
    Demodulators() = std::move(names);
}
QStringList AvailableAntennas() {
    return Antennas();
}
void SetAvailableAntennas(QStringList names) {
    Antennas() = std::move(names);
}

}  // namespace stored_frequency_names

namespace {

QStringList ToQStringList(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const auto& t : texts) {
        out.push_back(QString::fromStdString(t));
    }
    return out;
}

// True for a device itself, whose VrxId is None. A virtual receiver gives false, and so does null,
// so a caller may test and then use the pointer in one expression.
bool IsDeviceController(const IRadioDeviceController* controller) {
    return controller && controller->VrxId() == VrxIdentifier::None;
}

// The random Id, not the title, tells lists apart, so several lists may be called "New List". The
// caller still has to insert the list.
ListRef NewUserList() {
    auto list = std::make_shared<ListModel>();
    list->Id = frequency_list_id::New();
    list->Title = std::string("New List");
    list->IsCloseable = true;
    return list;
}

// This tab is kept last in availableLists_ by the constructor, and AddNewList relies on that when
// it inserts one place before the end.
ListRef NewAdder() {
    auto adder = std::make_shared<ListModel>();
    adder->Id = frequency_list_id::New();
    adder->Title = std::string("+");
    adder->IsAdder = true;
    return adder;
}

// For shared pointers the comparison is by identity, so a copy with equal fields does not match.
// The order of the remaining items is kept, and an absent item changes nothing and gives false.
template <typename T>
bool RemoveFirst(std::vector<T>& items, const T& item) {
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) {
        return false;
    }
    items.erase(it);
    return true;
}

}  // namespace

StoredFrequenciesViewModel::StoredFrequenciesViewModel(QObject* parent)
    : StoredFrequenciesViewModel(Options{}, parent) {}

StoredFrequenciesViewModel::StoredFrequenciesViewModel(Options options, QObject* parent)
    : ObservableObject(parent), options_(std::move(options)) {
    // The queue exists before any save can start, because the writer's callback pushes its result
    // into it.
    posted_ = new veltrix::native::QtCallQueue(this);
    // The table model keeps a reference to this vector, not a copy. The vector may be assigned to
    // or edited, but the rows shown are right only after the model's Reset.
    table_ = new StoredFrequenciesTableModel(storedFrequencies_, this);
    filtered_ = new StoredFrequenciesFilterModel(*table_, storedFrequencies_, selectedList_, this);
    // A starting text only: BuildDropDownCommandList replaces it with one text for each active
    // source.
    dropDownCommandList_ = {QStringLiteral("Store from Primary SP")};
    selectedList_ = NewUserList();
    availableLists_ = {selectedList_, NewAdder()};
}

// The writer's callback uses this object and posted_, so the writer has to go while both still
// exist, ahead of the members' own destruction.
StoredFrequenciesViewModel::~StoredFrequenciesViewModel() {
    // The last save still reaches the disk before the model goes.
    writer_.reset();
    // The controller holds this object's address after Register, so it must be told before the
    // address becomes invalid.
    if (moduleController_ && registered_) {
        moduleController_->Unregister(this);
    }
}

// Lists are compared by pointer. The filter model works with selectedList_, so a change of tab
// also has to reset the rows, which RaiseFiltered does.
void StoredFrequenciesViewModel::SetSelectedList(ListRef list) {
    if (selectedList_ == list) {
        return;
    }
    selectedList_ = std::move(list);
    RaisePropertyChanged("SelectedList");
    RaisePropertyChanged("AvailableLists");
    RaiseFiltered();
}

// CanTuneOrReplace and CanDelete are computed from the selection when read, so bindings learn of
// their change only if they are raised along with it.
void StoredFrequenciesViewModel::SetSelectedFrequency(StoredFrequencyRef entry) {
    if (selectedFrequency_ == entry) {
        return;
    }
    selectedFrequency_ = std::move(entry);
    RaisePropertyNames("SelectedFrequency CanTuneOrReplace CanDelete");
}

QSortFilterProxyModel& StoredFrequenciesViewModel::StoredFrequenciesFiltered() {
    return *filtered_;
}

// Turns a row of the filtered view into its record by mapping it to a position in
// storedFrequencies_. If, unsorted, only entries 0 and 2 of three pass the filter, view row 1
// gives entry 2. A row outside the view gives null.
StoredFrequencyRef StoredFrequenciesViewModel::FilteredEntry(int row) const {
    if (row < 0 || row >= filtered_->rowCount()) {
        return nullptr;
    }
    const QModelIndex source = filtered_->mapToSource(filtered_->index(row, 0));
    // Between an erase from the vector and the next Reset the model can still know rows that the
    // vector no longer has, so the mapped position is checked against the vector itself.
    if (!source.isValid() || static_cast<size_t>(source.row()) >= storedFrequencies_.size()) {
        return nullptr;
    }
    return storedFrequencies_[static_cast<size_t>(source.row())];
}

void StoredFrequenciesViewModel::RaiseFiltered() {
    // The list of all entries is a plain vector: the view re-reads it whenever it is told.
    table_->Reset();
    RaisePropertyChanged("StoredFrequenciesFiltered");
}

// The early return on an equal value keeps a two-way binding from notifying in circles. #Name
// becomes the notified property name, so the first argument must be spelled exactly like the
// property.
#define VELTRIX_SIMPLE_SETTER(Name, Member, Type)            \
    void StoredFrequenciesViewModel::Set##Name(Type value) { \
        if (Member == value) {                               \
            return;                                          \
        }                                                    \
        Member = value;                                      \
        RaisePropertyChanged(#Name);                         \
    }

VELTRIX_SIMPLE_SETTER(SelectedFrequencyIndex, selectedFrequencyIndex_, int)
VELTRIX_SIMPLE_SETTER(CopyMode, copyMode_, bool)
VELTRIX_SIMPLE_SETTER(FieldEditEnabled, fieldEditEnabled_, bool)
VELTRIX_SIMPLE_SETTER(LowerMinimum, lowerMinimum_, int)
VELTRIX_SIMPLE_SETTER(LowerMaximum, lowerMaximum_, int)
VELTRIX_SIMPLE_SETTER(UpperMinimum, upperMinimum_, int)
VELTRIX_SIMPLE_SETTER(UpperMaximum, upperMaximum_, int)
VELTRIX_SIMPLE_SETTER(Version, version_, quint32)
#undef VELTRIX_SIMPLE_SETTER

void StoredFrequenciesViewModel::SetMultipleRowsSelected(bool value) {
    if (multipleRowsSelected_ == value) {
        return;
    }
    // Tuning and replacing work on one entry, so selecting several rows also changes
    // CanTuneOrReplace.
    multipleRowsSelected_ = value;
    RaisePropertyNames("MultipleRowsSelected CanTuneOrReplace");
}

// The choice is stored with the controller at once. UpdateModuleController fills the member
// directly instead of calling this, so reading the setting does not write it back.
void StoredFrequenciesViewModel::SetStoreReplacesCurrent(bool value) {
    if (storeReplacesCurrent_ == value) {
        return;
    }
    storeReplacesCurrent_ = value;
    if (moduleController_) {
        moduleController_->Set(PropertyStoreReplacesCurrent, value);
    }
    RaisePropertyChanged("StoreReplacesCurrent");
}

// The adder tab counts in availableLists_, so one real list plus the adder makes 2 and passes. The
// result is computed on each read, which is why methods that change rows or selection raise
// CanDelete.
bool StoredFrequenciesViewModel::CanDelete() const {
    return filtered_->rowCount() > 0 && availableLists_.size() > 1 &&
           (selectedFrequency_ || multipleRowsSelected_);
}

bool StoredFrequenciesViewModel::CanTuneOrReplace() const {
    return selectedFrequency_ && !multipleRowsSelected_ && started_;
}

// An empty result means there is no file, and both loading and saving then leave the disk alone.
// "/cfg" and "/cfg/" both give "/cfg/frequencies.json"; back() needs the check for an empty folder
// before it.
std::string StoredFrequenciesViewModel::FilePath() const {
    if (settingsFolder_.empty()) {
        return {};
    }
    std::string path = settingsFolder_;
    if (path.back() != '/') {
        path += '/';
    }
    return path + "frequencies.json";
}

QStringList StoredFrequenciesViewModel::AvailableDemodulators() const {
    return stored_frequency_names::AvailableDemodulators();
}

QStringList StoredFrequenciesViewModel::AvailableAntennas() const {
    return stored_frequency_names::AvailableAntennas();
}

// The pointer is looked up anew for each use and not kept in a member, since receivers are added
// and removed while the pane lives.
IRadioDeviceController* StoredFrequenciesViewModel::Controller(const std::string& sourceName) const {
    return moduleController_ ? (*moduleController_)[sourceName] : nullptr;
}

// Sends one text four ways: the LastMessage property, standard error, the signal and a message
// box. The queued call owns a copy of the text, and with this object as its context Qt drops the
// call if the object is destroyed first.
void StoredFrequenciesViewModel::ShowMessage(const QString& text) {
    lastMessage_ = text;
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the whole fprintf call.
    std::fprintf(stderr, "Frequencies: %s\n", text.toLocal8Bit().constData());
    RaisePropertyChanged("LastMessage");
    emit messageRaised(text);
    // The file is read while the layout is built, before the program has windows to show boxes in:
    // the box follows once the event loop runs. Without windows at all (tests, the server) standard
    // error has it.
    QMetaObject::invokeMethod(
        this,
        [text] {
            (void)MessageBox::Show(nullptr, QStringLiteral("Frequencies"), text, MessageBoxButtons::Ok,
                                   MessageBoxIcon::Warning);
        },
        Qt::QueuedConnection);
}

// ---- Module host ----

void StoredFrequenciesViewModel::SetModuleController(IModuleController* value) {
    if (moduleController_ == value) {
        return;
    }
    // The old controller is left before the new one is stored, so this object is never registered
    // with both. With a null value UpdateModuleController returns at once and registered_ stays
    // false.
    if (moduleController_ && registered_) {
        moduleController_->Unregister(this);
        registered_ = false;
    }
    moduleController_ = value;
    UpdateModuleController();
}

// The order matters: the folder must be known before LoadStoredFrequencies asks FilePath for it,
// and the old writer must be gone before a save can make one for the new path.
void StoredFrequenciesViewModel::UpdateModuleController() {
    if (!moduleController_) {
        return;
    }
    moduleController_->Register(this);
    registered_ = true;
    // A folder given in the options wins over the controller's, even when it is an empty string,
    // which turns the file off.
    settingsFolder_ =
        options_.settingsFolder ? *options_.settingsFolder : moduleController_->GetSettingsPath();
    // Another folder means another file: the writer of the old one finishes first.
    writer_.reset();
    // Both marks hold generation numbers handed out by the writer just dropped, so they start
    // again with the next one.
    lastSaveStarted_ = lastSaveReported_ = 0;
    if (auto* primary = Controller(PrimarySourceName)) {
        stored_frequency_names::SetAvailableDemodulators(ToQStringList(primary->AvailableDemodulators()));
    } else {
        stored_frequency_names::SetAvailableDemodulators({});
    }
    RaisePropertyChanged("AvailableDemodulators");
    storeReplacesCurrent_ = moduleController_->Get(PropertyStoreReplacesCurrent, false);
    LoadStoredFrequencies();
}

// Only changes in the set of sources matter here; a changed value of one receiver arrives through
// OnReceiverPropertyChanged.
void StoredFrequenciesViewModel::OnModuleControllerEvent(const IModuleControllerEvent& ev) {
    switch (ev.Type()) {
        case IModuleControllerEvent::EventType::VrxAdded:
        case IModuleControllerEvent::EventType::VrxRemoved:
        case IModuleControllerEvent::EventType::SourceChanged:
            UpdateSources();
            break;
        default:
            break;
    }
}

// Sorts changes by how far they reach: virtual receivers are ignored, SupportsMultipleVrx counts
// for both devices, and the remaining properties count for the primary device only.
void StoredFrequenciesViewModel::OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                                           const std::string& displayName,
                                                           const std::string& propertyName) {
    if (vrxId != VrxIdentifier::None) {
        return;
    }
    // The pane is built before any device is open, so whether a device takes more receivers is
    // only known later; the row menu's bindings read it once and need telling.
    if (propertyName == "SupportsMultipleVrx") {
        if (deviceId == DeviceIdentifier::Primary) {
            RaisePropertyChanged("CanAddVrxPrimary");
        } else if (deviceId == DeviceIdentifier::Secondary) {
            RaisePropertyChanged("CanAddVrxSecondary");
        }
        return;
    }
    // started_, maxFrequency_ and the antenna names all follow the primary device, so a secondary
    // device must not get past this point.
    if (deviceId != DeviceIdentifier::Primary) {
        return;
    }
    if (propertyName == "Started") {
        UpdateSources();
        auto* source = Controller(displayName);
        // Set before the names below are raised, because bindings read CanTuneOrReplace again at
        // that moment and it depends on this flag.
        started_ = source && source->Started();
        RaisePropertyNames("Started CanTuneOrReplace CanAddVrxPrimary");
        auto* primary = Controller(PrimarySourceName);
        // Read again on each start and stop, and emptied when the primary device is gone, so no
        // names of an earlier device remain.
        stored_frequency_names::SetAvailableAntennas(primary ? ToQStringList(primary->AvailableAntennas())
                                                             : QStringList());
        RaisePropertyChanged("AvailableAntennas");
        ReloadFrequencies();
    } else if (propertyName == "DeviceMaxCenterFrequency") {
        auto* primary = Controller(PrimarySourceName);
        // Zero stands for a limit not known yet. TuneInCurrentSource then refuses any frequency
        // other than 0, as each lies above it.
        maxFrequency_ = primary ? primary->DeviceMaxCenterFrequency() : 0;
    }
}

// ---- Lists and entries ----

void StoredFrequenciesViewModel::AddNewList() {
    auto list = NewUserList();
    // One place before the end keeps the adder last: {A, +} becomes {A, New List, +}. An empty
    // vector has no such place, so the list goes to its end.
    const auto position = availableLists_.empty() ? availableLists_.end() : availableLists_.end() - 1;
    availableLists_.insert(position, list);
    // The member is set without SetSelectedList; the save below resets the table, and the view
    // then filters by the new list.
    selectedList_ = list;
    RaisePropertyChanged("SelectedList");
    SaveStoredFrequencies();
}

// Takes away the list alone. Its entries stay in storedFrequencies_ until DeleteAllFreqsInList is
// called for it, which still works afterwards because it needs only the Id.
void StoredFrequenciesViewModel::DeleteList(const ListRef& list) {
    RemoveFirst(availableLists_, list);
    SaveStoredFrequencies();
}

void StoredFrequenciesViewModel::DeleteAllFreqsInList(const ListRef& list) {
    if (!list) {
        return;
    }
    // Erasing from the vector while walking it would invalidate the iterators, so the matches are
    // collected first and removed in a second pass.
    std::vector<StoredFrequencyRef> doomed;
    for (const auto& e : storedFrequencies_) {
        if (e->ListId == list->Id) {
            doomed.push_back(e);
        }
    }
    for (const auto& e : doomed) {
        RemoveFirst(storedFrequencies_, e);
    }
    SaveStoredFrequencies();
}

// Null for an identifier that no present list has, which an entry can carry after its list was
// deleted.
ListRef StoredFrequenciesViewModel::FindListByTag(const FrequencyListId& id) const {
    for (const auto& list : availableLists_) {
        if (list->Id == id) {
            return list;
        }
    }
    return nullptr;
}

// Gathers everything an entry takes from a receiver, for both storing and replacing. An unknown
// source gives nothing, and both callers then leave the entries as they are.
std::optional<StoredFrequenciesViewModel::SourceValues> StoredFrequenciesViewModel::ReadSource(
    const std::string& sourceName) const {
    auto* source = Controller(sourceName);
    if (!source) {
        return std::nullopt;
    }
    SourceValues values;
    values.frequencyHz = source->DeviceTunedFrequency();
    values.lower = source->SelectionFilterLower();
    values.upper = source->SelectionFilterUpper();
    values.demodulatorIndex = DemodulatorConverters::DemodulatorToIndex(source->Demodulator());
    // A virtual receiver's name begins with its device's, so it stores its device's antenna.
    const bool primary = sourceName.find(PrimarySourceName) != std::string::npos;
    // The antenna is a property of the device, so it is asked there and not from the virtual
    // receiver. A name without the primary device's name in it counts as the secondary device's.
    auto* device = Controller(primary ? PrimarySourceName : SecondarySourceName);
    // The device's number is unsigned and the stored field is signed: 4294967295 is capped to
    // 2147483647 instead of turning into -1. Without a device the entry gets 0.
    values.antennaIndex = device ? static_cast<int32_t>(std::min<uint32_t>(
                                       device->SelectedAntenna(), std::numeric_limits<int32_t>::max()))
                                 : 0;
    return values;
}

void StoredFrequenciesViewModel::StoreCurrentFrequency(const QString& sourceName) {
    const std::string name = sourceName.toStdString();
    // Replacing needs an entry to replace. With nothing selected a new entry is added even though
    // the option is on.
    if (storeReplacesCurrent_ && !storedFrequencies_.empty() && selectedFrequency_) {
        ReplaceCurrentFrequency(sourceName);
        return;
    }
    const auto values = ReadSource(name);
    if (!values || !selectedList_) {
        return;
    }
    auto entry = std::make_shared<StoredFrequencyModel>();
    entry->FrequencyHz = values->frequencyHz;
    entry->ListId = selectedList_->Id;
    entry->Description = std::string();
    entry->DemodulatorIndex = values->demodulatorIndex;
    entry->FilterBandwidthLower = values->lower;
    entry->FilterBandwidthUpper = values->upper;
    entry->AntennaIndex = values->antennaIndex;
    // New entries go to the end of the one vector shared by all lists; only ListId decides under
    // which tab they show.
    storedFrequencies_.push_back(entry);
    selectedFrequency_ = entry;
    RaisePropertyNames("SelectedFrequency CanDelete");
    SaveStoredFrequencies();
}

void StoredFrequenciesViewModel::ReplaceCurrentFrequency(const QString& sourceName) {
    if (!selectedFrequency_) {
        return;
    }
    const auto values = ReadSource(sourceName.toStdString());
    if (!values) {
        return;
    }
    // A new record is made instead of editing the old one, so a clipboard buffer that shares the
    // old record keeps its values. List and description carry over; everything else comes from the
    // receiver.
    auto entry = std::make_shared<StoredFrequencyModel>();
    entry->FrequencyHz = values->frequencyHz;
    entry->ListId = selectedFrequency_->ListId;
    entry->Description = selectedFrequency_->Description;
    entry->DemodulatorIndex = values->demodulatorIndex;
    entry->FilterBandwidthLower = values->lower;
    entry->FilterBandwidthUpper = values->upper;
    entry->AntennaIndex = values->antennaIndex;
    // The place to overwrite is found by the row shown, not by the selected pointer, as
    // ReloadFrequencies may have given that row a new record. Without such a row nothing changes.
    const auto shown = FilteredEntry(selectedFrequencyIndex_);
    if (!shown) {
        return;
    }
    const auto it = std::find(storedFrequencies_.begin(), storedFrequencies_.end(), shown);
    if (it == storedFrequencies_.end()) {
        return;
    }
    *it = entry;
    selectedFrequency_ = entry;
    RaisePropertyChanged("SelectedFrequency");
    SaveStoredFrequencies();
}

// Records that are no longer in the vector are passed over, so the same row may be given twice.
void StoredFrequenciesViewModel::DeleteRows(const std::vector<StoredFrequencyRef>& entries) {
    for (const auto& e : entries) {
        RemoveFirst(storedFrequencies_, e);
    }
    SaveStoredFrequencies();
    // The selection may be one of the entries just removed, so it is cleared, and CanDelete is
    // raised again once both selection fields have their new values.
    selectedFrequency_.reset();
    multipleRowsSelected_ = false;
    RaisePropertyNames("MultipleRowsSelected CanDelete");
}

void StoredFrequenciesViewModel::StoreBuffer(const std::vector<StoredFrequencyRef>& entries) {
    // Copied first: the caller may hand the buffer itself.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::vector<StoredFrequencyRef> given = entries;
    frequencyBuffer_ = given;
    // Copying leaves the entries where they are. Cutting removes them here without a save, so the
    // file changes only with the next SaveStoredFrequencies, such as the one in MoveBuffer.
    if (!copyMode_) {
        for (const auto& e : given) {
            RemoveFirst(storedFrequencies_, e);
        }
        selectedFrequency_.reset();
        RaisePropertyChanged("CanDelete");
    }
}

// Pastes the buffer into the selected list and returns how many entries were added. The buffer is
// not emptied, so it can be pasted again into another list.
int StoredFrequenciesViewModel::MoveBuffer() {
    if (frequencyBuffer_.empty() || !selectedList_) {
        return 0;
    }
    for (const auto& e : frequencyBuffer_) {
        // After a copy the buffer shares its records with the list. Setting ListId on the buffer's
        // own record would move the original to the new list, so each paste makes a separate
        // record.
        auto copy = CopyOf(*e);
        copy->ListId = selectedList_->Id;
        storedFrequencies_.push_back(std::move(copy));
    }
    SaveStoredFrequencies();
    RaisePropertyChanged("CanDelete");
    return static_cast<int>(std::min<size_t>(frequencyBuffer_.size(), std::numeric_limits<int>::max()));
}

// Puts a fresh copy in the place of each record. Count, order and values stay, so row numbers
// still fit, but the pointers are new.
void StoredFrequenciesViewModel::ReloadFrequencies() {
    for (auto& e : storedFrequencies_) {
        e = CopyOf(*e);
    }
}

bool StoredFrequenciesViewModel::GetColumnVisibility(int column) const {
    if (!moduleController_) {
        return true;
    }
    // Each column has its own setting, the column number in brackets after the name: column 3 ends
    // in "[3]". A column without a stored value is visible.
    return moduleController_->Get(
        std::string(PropertyColumnVisibleEnable) + "[" + std::to_string(column) + "]", true);
}

void StoredFrequenciesViewModel::UpdateColumnVisibility(int column, bool visible) {
    if (moduleController_) {
        // The key must be spelled exactly as in GetColumnVisibility, or the stored choice is not
        // found again.
        moduleController_->Set(std::string(PropertyColumnVisibleEnable) + "[" + std::to_string(column) + "]",
                               visible);
    }
}

// ---- Sources and tuning ----

QStringList StoredFrequenciesViewModel::ActiveSources() const {
    return moduleController_ ? ToQStringList(moduleController_->ActiveSources()) : QStringList();
}

// The index counts in the order of ActiveSources at this moment. Name and index change together,
// and only when the index is in range and the source has a controller; otherwise the earlier
// choice stays.
void StoredFrequenciesViewModel::SelectSource(int index) {
    const QStringList sources = ActiveSources();
    if (index < 0 || index >= sources.size()) {
        return;
    }
    const std::string name = sources[index].toStdString();
    if (!Controller(name)) {
        return;
    }
    selectedSourceName_ = name;
    selectedSourceIndex_ = index;
    RaisePropertyNames("SelectedSourceIndex SelectedSourceName");
}

void StoredFrequenciesViewModel::SetSelectedSourceIndex(int value) {
    if (selectedSourceIndex_ == value) {
        return;
    }
    selectedSourceIndex_ = value;
    SelectSource(value);
}

bool StoredFrequenciesViewModel::SecondaryReceiverPresent() const {
    return ActiveSources().contains(QString::fromLatin1(SecondarySourceName));
}

bool StoredFrequenciesViewModel::CanAddVrxPrimary() const {
    auto* c = Controller(PrimarySourceName);
    // IsDeviceController comes first because it turns null away; only then may the pointer be
    // used.
    return IsDeviceController(c) && c->SupportsMultipleVrx();
}

bool StoredFrequenciesViewModel::CanAddVrxSecondary() const {
    auto* c = Controller(SecondarySourceName);
    return IsDeviceController(c) && c->SupportsMultipleVrx();
}

void StoredFrequenciesViewModel::UpdateSources() {
    // Only a selected source that has gone is replaced, by the first active one. With no active
    // source the old name stays, and Controller gives null for it.
    if (!Controller(selectedSourceName_)) {
        const QStringList sources = ActiveSources();
        if (!sources.isEmpty() && Controller(sources.front().toStdString())) {
            selectedSourceName_ = sources.front().toStdString();
            selectedSourceIndex_ = 0;
            RaisePropertyNames("SelectedSourceIndex SelectedSourceName");
        }
    }
    RaisePropertyNames("ActiveSources SecondaryReceiverPresent CanAddVrxPrimary CanAddVrxSecondary");
    BuildDropDownCommandList();
}

void StoredFrequenciesViewModel::BuildDropDownCommandList() {
    QStringList texts;
    // The texts keep the order of ActiveSources, so a text's position is also the index of its
    // source.
    for (const auto& name : ActiveSources()) {
        texts.push_back(QString::fromLatin1(StoreFromPrefix) + name);
    }
    dropDownCommandList_ = texts;
    RaisePropertyChanged("DropDownCommandList");
}

// Applies the selected entry to the selected source. The checks come first and explain most
// refusals to the user; after that a frequency, mode, bandwidth or edge that the receiver already
// has is not written again.
void StoredFrequenciesViewModel::TuneInCurrentSource() {
    const auto entry = selectedFrequency_;
    auto* c = Controller(selectedSourceName_);
    if (!entry || !c) {
        return;
    }
    // The most negative edge has no magnitude in 32 bits.
    constexpr int32_t unrepresentable = std::numeric_limits<int32_t>::min();
    if (entry->FilterBandwidthUpper == unrepresentable || entry->FilterBandwidthLower == unrepresentable) {
        return;
    }
    // The width is the sum of both distances from the tuned frequency: edges of -5000 and 5000
    // give 10000. Widening to 64 bits first keeps the sum from overflowing.
    const uint64_t bandwidth =
        static_cast<uint64_t>(std::abs(static_cast<int64_t>(entry->FilterBandwidthUpper))) +
        static_cast<uint64_t>(std::abs(static_cast<int64_t>(entry->FilterBandwidthLower)));
    const uint64_t frequency = entry->FrequencyHz;
    // Six decimals show single hertz: 100000001 Hz reads 100.000001.
    const auto mhz = [](double hz) { return QString::number(hz / 1e6, 'f', 6); };
    // A double click that cannot tune says why (the digits' tuning does too).
    const auto refuse = [&](const QString& why) {
        // Both texts go into one arg call, which fills them in a single pass, so a percent sign
        // with a digit in the reason is not taken for a placeholder.
        ShowMessage(
            QStringLiteral("%1 MHz was not tuned:\n%2").arg(mhz(static_cast<double>(frequency)), why));
    };
    if (frequency == 0) {
        return;
    }
    if (!started_) {
        refuse(QStringLiteral("the receiver is stopped; start it first."));
        return;
    }
    if (frequency > maxFrequency_) {
        refuse(QStringLiteral("it lies above the highest frequency the device tunes, %1 MHz.")
                   .arg(mhz(static_cast<double>(maxFrequency_))));
        return;
    }
    const bool device = IsDeviceController(c);
    // Only the device itself is held to the framed band here. Both ends of the frame belong to it,
    // and a frequency inside leaves the framing on.
    if (device && c->DisplayBandFrameEnabled() &&
        (frequency < c->DisplayBandFrameStart() || frequency > c->DisplayBandFrameEnd())) {
        if (!c->HaveExclusiveControl()) {
            refuse(
                QStringLiteral("it lies outside the framed band, and the device's centre\n"
                               "cannot be moved (a recording, or a device shared with other listeners)."));
            return;
        }
        c->RequestDisableBandFraming();
        // A filter wider than the sample rate cannot fit: edges of -120000 and 120000 need 240000,
        // so a rate of 192000 is changed to 2000000. The second test avoids setting that rate
        // again.
        if (static_cast<double>(bandwidth) > c->DeviceSampleRate() && c->DeviceSampleRate() != 2000000.0) {
            c->SetDeviceSampleRate(2000000.0);
        }
    }
    // Read after the rate may have changed above, so the limits below belong to the rate now in
    // force.
    const double centre = static_cast<double>(c->DeviceCenterFrequency());
    const double rate = c->DeviceSampleRate();
    const double f = static_cast<double>(frequency);
    // The received band reaches half the rate to each side: centre 100 MHz and rate 2 MHz give 99
    // to 101 MHz, ends included. With exclusive control a frequency outside is no obstacle, as the
    // centre may be moved.
    if ((f < centre - rate / 2 || f > centre + rate / 2) && !c->HaveExclusiveControl()) {
        refuse(QStringLiteral("it lies outside the band this device receives (%1 to %2 MHz),\n"
                              "and the device's centre cannot be moved (a recording,\n"
                              "or a device shared with other listeners).")
                   .arg(mhz(centre - rate / 2), mhz(centre + rate / 2)));
        return;
    }
    if (c->DeviceTunedFrequency() != frequency) {
        c->SetDeviceTunedFrequency(frequency);
    }
    // An index outside the known modes tunes as AM, while the entry keeps its own number.
    const Demodulator demodulator = DemodulatorConverters::IndexToDemodulator(entry->DemodulatorIndex);
    if (c->Demodulator() != demodulator) {
        c->SetDemodulator(demodulator);
    }
    // Nothing is cut off: with the most negative edge excluded, the largest sum is 2 x 2147483647
    // = 4294967294, which still fits 32 unsigned bits.
    const auto bandwidth32 = static_cast<uint32_t>(bandwidth);
    if (c->FilterBandwidth() != bandwidth32) {
        c->SetFilterBandwidth(bandwidth32);
    }
    c->SetSelectionFilterEnabled(true);
    // The edges are compared after the bandwidth was set, so what the receiver reports at that
    // point decides whether they are written.
    if (c->SelectionFilterLower() != entry->FilterBandwidthLower) {
        c->SetSelectionFilterLower(entry->FilterBandwidthLower);
    }
    if (c->SelectionFilterUpper() != entry->FilterBandwidthUpper) {
        c->SetSelectionFilterUpper(entry->FilterBandwidthUpper);
    }
    const bool secondary = selectedSourceName_.find(SecondarySourceName) != std::string::npos;
    auto* d = Controller(secondary ? SecondarySourceName : PrimarySourceName);
    // The sign is tested before the casts, as -1 would become a huge unsigned number. With two
    // antennas 0 and 1 are accepted, and a stored 2 leaves the antenna alone.
    if (d && d->HasMultipleAntennas() && entry->AntennaIndex >= 0 &&
        static_cast<size_t>(entry->AntennaIndex) < d->AvailableAntennas().size() &&
        static_cast<uint32_t>(entry->AntennaIndex) != d->SelectedAntenna()) {
        d->SetSelectedAntenna(static_cast<uint32_t>(entry->AntennaIndex));
    }
}

void StoredFrequenciesViewModel::CreateNewVrxAndTunePrimarySP() {
    auto* c = Controller(PrimarySourceName);
    if (IsDeviceController(c)) {
        // The receiver pane answers before this returns: the new source is registered by then.
        c->RequestNewVrx();
    }
    // Must be read after the request, or the new receiver would not be among the sources.
    const QStringList sources = ActiveSources();
    const auto secondary = sources.indexOf(QString::fromLatin1(SecondarySourceName));
    // The newest primary receiver stands just before the secondary device: with the secondary at
    // index 2, index 1 is chosen. Without a secondary device it is the last source. An empty list
    // gives -1, which SelectSource ignores.
    SelectSource(secondary >= 0 ? static_cast<int>(secondary) - 1 : static_cast<int>(sources.size()) - 1);
    TuneInCurrentSource();
}

void StoredFrequenciesViewModel::CreateNewVrxAndTuneSecondarySP() {
    auto* c = Controller(SecondarySourceName);
    if (IsDeviceController(c)) {
        c->RequestNewVrx();
    }
    // The new receiver of the secondary device is expected at the very end of the sources.
    SelectSource(static_cast<int>(ActiveSources().size()) - 1);
    TuneInCurrentSource();
}

// ---- Import ----

QString StoredFrequenciesViewModel::LastImportFile() const {
    // Empty both without a controller and when no import has been recorded.
    return moduleController_
               ? QString::fromStdString(moduleController_->Get(PropertyLastImportFile, "").value_or(""))
               : QString();
}

// Adds the entries of a file to the selected list and reports the outcome in one message. Failures
// travel as ImportMorvaneError and are raised before storedFrequencies_ is touched, so a file that
// cannot be read adds nothing.
void StoredFrequenciesViewModel::ImportMorvaneFile(const QString& path) {
    // The next import's picker opens in this file's folder, also after a restart.
    if (moduleController_ && !path.isEmpty()) {
        moduleController_->Set(PropertyLastImportFile, path.toStdString());
    }
    const auto listId = selectedList_ ? selectedList_->Id : FrequencyListId{};
    const QString name = QFileInfo(path).fileName();
    QString message;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Line number 0 means that the file as a whole failed; the handler below then leaves
            // out the line and the format hint.
            throw ImportMorvaneError(0, file.errorString().toStdString());
        }
        if (file.size() > ImportMorvaneModels::MaxFileBytes) {
            throw ImportMorvaneError(0, "it is larger than 16 MiB");
        }
        // The size reported above may be too small, for a file still growing or a special file.
        // Asking for one byte more than the limit reveals that without reading on without bound.
        const QByteArray bytes = file.read(ImportMorvaneModels::MaxFileBytes + 1);
        if (bytes.size() > ImportMorvaneModels::MaxFileBytes) {
            throw ImportMorvaneError(0, "it is larger than 16 MiB");
        }
        std::string text;
        try {
            text = DecodeStoredText(bytes);
        } catch (const SettingsJsonError&) {
            // Turned into the import's own error, so the one handler below words all failures.
            throw ImportMorvaneError(0, "it is not a text file");
        }
        const auto result = ImportMorvaneModels::FromCSV(text, listId, maxFrequency_);
        for (const auto& e : result.entries) {
            storedFrequencies_.push_back(e);
        }
        // When all lines were skipped the entries are unchanged and no save is started.
        if (!result.entries.empty()) {
            SaveStoredFrequencies();
        }
        // The file name is filled in last, together with the noun, so a "%1" inside it stays as it
        // is.
        message =
            QStringLiteral("Imported %1 %2 from %3.")
                .arg(result.entries.size())
                .arg(result.entries.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"), name);
        QStringList skipped;
        // Skipped lines are counted by reason, and only reasons that occurred are named, joined by
        // commas into one sentence.
        if (result.notAFrequency > 0) {
            skipped << QStringLiteral("%1 not a frequency in hertz").arg(result.notAFrequency);
        }
        if (result.zeroFrequency > 0) {
            skipped << QStringLiteral("%1 at 0 Hz").arg(result.zeroFrequency);
        }
        if (result.aboveLimit > 0) {
            skipped << (maxFrequency_ == 0
                            ? QStringLiteral(
                                  "%1 because the device has not reported its highest frequency yet "
                                  "(start it first)")
                                  .arg(result.aboveLimit)
                            : QStringLiteral("%1 above the device's highest frequency of %2 Hz")
                                  .arg(result.aboveLimit)
                                  .arg(maxFrequency_));
        }
        if (!skipped.isEmpty()) {
            message += QStringLiteral("\nSkipped %1 %2: %3.")
                           .arg(result.Skipped())
                           .arg(result.Skipped() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                skipped.join(QStringLiteral(", ")));
        }
        if (result.blankLines > 0) {
            message += QStringLiteral("\nBlank lines: %1.").arg(result.blankLines);
        }
    } catch (const ImportMorvaneError& e) {
        message = e.LineNumber() > 0
                      ? QStringLiteral("Nothing was imported from %1:\nline %2 cannot be read, as %3.\n%4")
                            .arg(name)
                            .arg(e.LineNumber())
                            .arg(QString::fromStdString(e.what()), MemoryFileLineHint())
                      : QStringLiteral("Nothing was imported from %1:\n%2.")
                            .arg(name, QString::fromStdString(e.what()));
    }
    // Reached after success and failure alike, so the user gets an answer to each import.
    ShowMessage(message);
    RaisePropertyChanged("CanDelete");
}

QString StoredFrequenciesViewModel::MemoryFileLineHint() {
    // The message box never wraps: the lines are broken here.
    return QStringLiteral(
        "Each line: frequency in Hz, scan flag, mode, description\n"
        "(in double quotes when it holds commas), UTC time, sub-mode,\n"
        "bandwidth and port, separated by commas.");
}

// ---- The file ----

void StoredFrequenciesViewModel::LoadStoredFrequencies() {
    const std::string path = FilePath();
    if (!path.empty()) {
        const auto result = frequency_file::Load(path);
        using Outcome = frequency_file::LoadResult::Outcome;
        switch (result.outcome) {
            // No file yet is not an error: the lists already in memory stay.
            case Outcome::Missing:
                break;
            case Outcome::Loaded:
                if (result.document) {
                    version_ = result.document->Version;
                    RaisePropertyChanged("Version");
                    // The file may lack either part. A missing part keeps what is in memory
                    // instead of emptying it.
                    if (result.document->Lists) {
                        availableLists_ = *result.document->Lists;
                    }
                    if (result.document->StoredFrequencies) {
                        storedFrequencies_ = *result.document->StoredFrequencies;
                    }
                    RaiseFiltered();
                }
                break;
            // The unreadable file was moved out of the way, so later saves stay allowed and write
            // a new one.
            case Outcome::SetAside:
                ShowMessage(QStringLiteral(
                                "The stored frequencies in %1 could not be read: %2.\nThe file was kept as "
                                "%3\nand the lists start empty.")
                                .arg(QString::fromStdString(path), QString::fromStdString(result.reason),
                                     QString::fromStdString(result.setAsidePath)));
                break;
            case Outcome::Blocked:
                // From now on SaveStoredFrequencies stops before it reaches the writer, so the
                // file stays as it was found.
                saveBlocked_ = true;
                ShowMessage(
                    QStringLiteral("The stored frequencies in %1 could not be read: %2.\nChanges are kept in "
                                   "memory only and are not saved,\nso that the file is not overwritten.")
                        .arg(QString::fromStdString(path), QString::fromStdString(result.reason)));
                break;
        }
    }
    RaisePropertyChanged("CanDelete");
}

void StoredFrequenciesViewModel::SaveStoredFrequencies() {
    const std::string path = FilePath();
    // Without a write OnSaveDone is never called, so the notifications it would raise are raised
    // here.
    if (path.empty() || saveBlocked_) {
        RaisePropertyNames("CanDelete AnyLists");
        RaiseFiltered();
        return;
    }
    // The grid shows the change now; only the notifications wait for the write.
    table_->Reset();
    // The text is made here, before the writer gets it, so edits made while the write is running
    // cannot change what is written.
    JsonFrequencyModel document;
    document.Version = version_;
    document.Lists = availableLists_;
    document.StoredFrequencies = storedFrequencies_;
    std::string text = JsonFrequencyModel::ToJson(document);
    // The writer is made with the first save and keeps its path from then on;
    // UpdateModuleController drops it when the folder may have changed.
    if (!writer_) {
        writer_ = std::make_unique<frequency_file::Writer>(
            path,
            [this](uint64_t generation, const std::string& error) {
                // To this object's thread through a queue of our own: Qt's event queue hands its
                // data over where the thread sanitizer cannot see it.
                const QString message = QString::fromStdString(error);
                posted_->Push([this, generation, message] { OnSaveDone(generation, message); });
            },
            options_.write);
    }
    // Remembers the number of the newest save; OnSaveDone records the newest one reported, and the
    // two are equal once nothing is outstanding.
    lastSaveStarted_ = writer_->Save(std::move(text));
}

void StoredFrequenciesViewModel::OnSaveDone(uint64_t generation, const QString& error) {
    // The mark only rises: a report for save 4 arriving after save 5 leaves it at 5.
    lastSaveReported_ = std::max(lastSaveReported_, generation);
    if (error.isEmpty()) {
        saveFailureTold_ = false;
    } else if (!saveFailureTold_) {
        // A row of failures is told once. The next successful save clears the flag, so a later
        // failure is told again.
        saveFailureTold_ = true;
        ShowMessage(
            QStringLiteral("The stored frequencies could not be saved:\n%1.\nThey are kept in memory and "
                           "saved again with the next change.")
                .arg(error));
    }
    // Sent for each finished write; an empty text means success.
    emit saveFinished(error);
    // Nothing in the entries changed with the write: the rows are not rebuilt, so a cell the user
    // has begun editing since keeps its editor and the typing in it.
    RaisePropertyNames("CanDelete AnyLists StoredFrequenciesFiltered");
}
