/*
 * Turns presses, keys, tool bar actions and tab gestures into calls on the stored-frequencies
 * model, and signals QML and the grid to redraw. The selection and the open editor live in the
 * model's GridSelection; methods here change them and then notify. Storing, replacing, deleting
 * and importing keep one order: call the model, call RefreshFiltered so the view has the changed
 * rows, and only then work out which row to select. An edit runs from beginEdit, which sets the
 * filter-edge limits, to commitEdit, which checks against them, or to cancelEdit. Changes in the
 * model come back by property name through OnModelPropertyChanged.
 */
#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesView.h"

#include <QUrl>
#include <QtQuick/QQuickWindow>
#include <algorithm>
#include <limits>
#include <optional>

#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencySelection.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Views/IqFileDialog.h"

namespace stored_frequencies_view {
namespace {

// importMorvane passes this component to OpenIqFileDialog along with the file imported last. It
// picks a single existing file.
const char* const ImportDialogQml = R"qml(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    objectName: "ImportMorvaneFileDialog"
    title: "Select Morvane mvb File"
    nameFilters: ["Morvane Files (*.mvb)"]
    fileMode: FileDialog.OpenFile
}
)qml";

// A whole number as typed: an optional sign and decimal digits, nothing else (no group separators,
// no fraction, no exponent). Nothing for any other text or a number too long to mean a frequency.
std::optional<int64_t> ParseWhole(const QVariant& value) {
    // An editor may hand back a number or text, so each kind of variant has its own path. Integers
    // need no digit check.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        return ok ? std::optional<int64_t>(v) : std::nullopt;
    }
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // The range test is written negated so that NaN fails it too, and it must come first
        // because casting NaN or a huge double to int64_t is undefined. The second test rejects
        // fractions: 7100000.5 casts to 7100000, which no longer compares equal.
        if (!(d >= -1e15 && d <= 1e15) || d != static_cast<double>(static_cast<int64_t>(d))) {
            return std::nullopt;
        }
        return static_cast<int64_t>(d);
    }
    const QString text = value.toString().trimmed();
    // Sixteen characters hold at most 16 digits, well within the range of int64_t.
    if (text.isEmpty() || text.size() > 16) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A sign counts only in first place and with something after it: "-5" passes, while "-",
        // "5-" and "1,000" are refused.
        const bool sign = i == 0 && (c == u'-' || c == u'+') && text.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

// LimitsFor fills these fields by position, so reordering them would silently swap the ranges.
struct EdgeLimits {
    int lowerMinimum, lowerMaximum, upperMinimum, upperMaximum;
};

// The filter-edge ranges a demodulator allows, in Hz around the entry's frequency.
EdgeLimits LimitsFor(int demodulatorValue) {
    // In each case the upper minimum lies 100 Hz above the lower maximum, so two edges within
    // their limits can neither cross nor come closer than that. For CW this is 650 - 550, for AM
    // 50 - (-50). USB pins the lower edge to 0 and LSB the upper one, which keeps the passband on
    // one side of the frequency. Any demodulator not named here gets the widest range.
    switch (static_cast<Demodulator>(demodulatorValue)) {
        case Demodulator::AM:
        case Demodulator::NFM:
        case Demodulator::SAM:
            return {-16000, -50, 50, 16000};
        case Demodulator::USB:
            return {0, 0, 100, 16000};
        case Demodulator::LSB:
            return {-16000, -100, 0, 0};
        case Demodulator::CW:
            return {-8000, 550, 650, 8000};
        default:
            return {-125000, -50, 50, 125000};
    }
}

}  // namespace
}  // namespace stored_frequencies_view

using namespace stored_frequencies_view;

// ---- The view ----

StoredFrequenciesView::StoredFrequenciesView(QQuickItem* parent) : QQuickItem(parent) {
    connect(&grid_, &StoredFrequenciesGridModel::rowsRetaken, this, &StoredFrequenciesView::selectionChanged);
}

StoredFrequenciesView::~StoredFrequenciesView() {
    *alive_ = false;
    // Drops the grid's connections to the filtered view while the members they use still exist.
    grid_.SetModel(nullptr);
}

StoredFrequenciesViewModel* StoredFrequenciesView::Model() const {
    return model_.data();
}

// Null whenever there is no model, so callers must check the result before using it.
StoredFrequencySelection* StoredFrequenciesView::Selection() const {
    return model_ ? &model_->GridSelection() : nullptr;
}

bool StoredFrequenciesView::editing() const {
    const auto* selection = Selection();
    return selection && selection->EditingEntry();
}

// The selection is cleared before the model's signal is connected and before the grid is pointed
// at the model, so the grid's reset already finds nothing selected. An object of another type is
// remembered in dataContext_ but leaves model_ null, and the view then shows no rows. Setting the
// same object again does nothing, which leaves an open editor alone.
void StoredFrequenciesView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    disconnect(modelConnection_);
    dataContext_ = value;
    model_ = qobject_cast<StoredFrequenciesViewModel*>(value);
    if (model_) {
        model_->GridSelection().Clear();
        modelConnection_ = connect(model_, &StoredFrequenciesViewModel::propertyChanged, this,
                                   &StoredFrequenciesView::OnModelPropertyChanged);
    }
    grid_.SetModel(model_.data());
    RefreshLists();
    // The grid starts with the stored column choice and no row selected.
    InitialiseColumnVisibility();
    emit viewModelChanged();
    emit selectionChanged();
    emit editingChanged();
}

// Reactions are chosen by the property's name as text, so a property renamed in the model must be
// renamed here as well. Locking closes an open editor without writing its value; unlocking cuts a
// multiple selection down to the entry selected first.
void StoredFrequenciesView::OnModelPropertyChanged(const QString& name) {
    if (name == u"AvailableLists" || name == u"SelectedList" || name == u"AnyLists") {
        RefreshLists();
    } else if (name == u"StoredFrequenciesFiltered") {
        // The entry in editing may have gone with a delete, a cut or another list.
        if (editing() && RowOf(Selection()->EditingEntry()) < 0) {
            EndEditing();
        }
        // Rows and counts of the selection cover only the entries still shown, so they can change
        // although the stored selection did not.
        emit selectionChanged();
    } else if (name == u"FieldEditEnabled") {
        auto* m = Model();
        if (m && !m->FieldEditEnabled()) {
            EndEditing();
        } else if (m && m->GridSelection().Entries().size() > 1) {
            // An unlocked grid selects one row.
            SetSelection({m->GridSelection().Entries().front()});
        }
    }
}

void StoredFrequenciesView::RefreshLists() {
    auto* m = Model();
    lists_.Update(m ? m->AvailableLists() : std::vector<ListRef>{});
    // As a tab strip does, a selection that is none of the tabs moves to the first one (lists read
    // from the file replace the list the model started with).
    const auto& lists = lists_.Lists();
    // The tabs were updated above, so the index is judged against the new ones. The adder is not a
    // list to show: when it is the first tab, nothing is selected here.
    if (m && !lists.empty() && currentListIndex() < 0 && lists.front() && !lists.front()->IsAdder) {
        m->SetSelectedList(lists.front());
    }
    emit currentListIndexChanged();
}

// Finds the tab by list reference, not by title, so two lists with the same title stay distinct.
// Gives -1 without a model or when the selected list has no tab.
int StoredFrequenciesView::currentListIndex() const {
    auto* m = Model();
    if (!m) {
        return -1;
    }
    const auto& lists = lists_.Lists();
    const auto it = std::find(lists.begin(), lists.end(), m->SelectedList());
    return it == lists.end() ? -1 : static_cast<int>(it - lists.begin());
}

QString StoredFrequenciesView::FindHeaderText(int column) {
    switch (column) {
        case FrequencyColumn:
            return QStringLiteral("Frequency (Hz)");
        case DescriptionColumn:
            return QStringLiteral("Description");
        case DemodulatorColumn:
            return QStringLiteral("Demodulator");
        case LowerColumn:
            return QStringLiteral("Filter BW Lower");
        case UpperColumn:
            return QStringLiteral("Filter BW Upper");
        case AntennaColumn:
            return QStringLiteral("Antenna");
        default:
            return QStringLiteral("Unknown Column");
    }
}

QVariantList StoredFrequenciesView::columnVisible() const {
    QVariantList out;
    for (bool v : columnVisible_) {
        out.push_back(v);
    }
    return out;
}

bool StoredFrequenciesView::IsColumnVisible(int column) const {
    return column >= 0 && column < ColumnCount && columnVisible_[column];
}

void StoredFrequenciesView::InitialiseColumnVisibility() {
    auto* m = Model();
    for (int c = 0; c < ColumnCount; ++c) {
        // Without a model every column is shown.
        columnVisible_[c] = m ? m->GetColumnVisibility(c) : true;
    }
    emit columnVisibleChanged();
}

// ---- Selection ----

int StoredFrequenciesView::RowOf(const StoredFrequencyRef& entry) const {
    const auto* selection = Selection();
    return selection ? selection->RowOf(entry) : -1;
}

// Holds only entries the filtered view still shows, so copying or deleting cannot reach selected
// entries that another list has hidden.
std::vector<StoredFrequencyRef> StoredFrequenciesView::SelectedEntries() const {
    const auto* selection = Selection();
    return selection ? selection->Shown() : std::vector<StoredFrequencyRef>{};
}

std::vector<int> StoredFrequenciesView::SelectedRows() const {
    const auto* selection = Selection();
    return selection ? selection->Rows() : std::vector<int>{};
}

// This is the row selected first, not the topmost one: selecting row 5 and then row 2 gives 5.
int StoredFrequenciesView::selectedIndex() const {
    const auto rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool StoredFrequenciesView::IsRowSelected(int row) const {
    const auto* selection = Selection();
    return selection && selection->IsRowSelected(row);
}

// Replaces the selection but leaves the anchor alone, so a caller that wants the anchor moved sets
// it beforehand. Both notifications go out even if the selection is the same as before.
void StoredFrequenciesView::SetSelection(std::vector<StoredFrequencyRef> entries) {
    if (auto* selection = Selection()) {
        selection->Set(std::move(entries));
    }
    grid_.StateChanged();
    emit selectionChanged();
}

// A row outside the view, such as -1 when the view is empty, has no entry: it clears the selection
// and the anchor and does not scroll.
void StoredFrequenciesView::selectRow(int row) {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    if (m) {
        m->GridSelection().SetAnchor(entry);
    }
    SetSelection(entry ? std::vector<StoredFrequencyRef>{entry} : std::vector<StoredFrequencyRef>{});
    if (entry) {
        emit scrollToRowRequested(row);
    }
}

void StoredFrequenciesView::SetRowMenuAllowed(bool value) {
    if (rowMenuAllowed_ != value) {
        rowMenuAllowed_ = value;
        emit rowMenuAllowedChanged();
    }
}

// ---- Cells ----

QString StoredFrequenciesView::CellText(int row, int column) const {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    return entry ? StoredFrequenciesGridModel::CellText(*entry, column) : QString();
}

QVariant StoredFrequenciesView::CellEditValue(int row, int column) const {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    return entry ? StoredFrequenciesGridModel::CellEditValue(*entry, column) : QVariant();
}

bool StoredFrequenciesView::IsCellEditing(int row, int column) const {
    const auto* selection = Selection();
    return selection && selection->IsCellEditing(row, column);
}

// Does nothing when no editor is open, so callers need not check first. The typed value is not
// written; commitEdit does that before calling this.
void StoredFrequenciesView::EndEditing() {
    auto* selection = Selection();
    if (!selection || !selection->EndEdit()) {
        return;
    }
    grid_.StateChanged();
    emit editingChanged();
}

// Together with UpdateFilterUpperLimits this puts the allowed ranges into the model, where
// commitEdit reads them back.
void StoredFrequenciesView::UpdateFilterLowerLimits(int demodulatorValue) {
    auto* m = Model();
    if (!m) {
        return;
    }
    const EdgeLimits limits = LimitsFor(demodulatorValue);
    m->SetLowerMinimum(limits.lowerMinimum);
    m->SetLowerMaximum(limits.lowerMaximum);
}

void StoredFrequenciesView::UpdateFilterUpperLimits(int demodulatorValue) {
    auto* m = Model();
    if (!m) {
        return;
    }
    const EdgeLimits limits = LimitsFor(demodulatorValue);
    m->SetUpperMinimum(limits.upperMinimum);
    m->SetUpperMaximum(limits.upperMaximum);
}

// Refused while the grid is locked, for a column out of range and for a row without an entry. The
// limits are set before the editor opens, so it starts with the ranges of this entry's
// demodulator. An editor already open on another cell is replaced without its value being
// committed.
bool StoredFrequenciesView::beginEdit(int row, int column) {
    auto* m = Model();
    if (!m || !m->FieldEditEnabled() || column < 0 || column >= ColumnCount) {
        return false;
    }
    const auto entry = m->FilteredEntry(row);
    if (!entry) {
        return false;
    }
    m->SetSelectedFrequency(entry);
    if (const auto& selected = m->SelectedFrequency()) {
        const int demodulator =
            static_cast<int>(DemodulatorConverters::IndexToDemodulator(selected->DemodulatorIndex));
        UpdateFilterLowerLimits(demodulator);
        UpdateFilterUpperLimits(demodulator);
    }
    m->GridSelection().BeginEdit(entry, column);
    grid_.StateChanged();
    emit editingChanged();
    return true;
}

// A refused value returns false with the entry untouched and the editor still open, so the user
// can correct it. Only an accepted value closes the editor and starts a save.
bool StoredFrequenciesView::commitEdit(const QVariant& value) {
    auto* m = Model();
    // editing() is false without a model, so m is known to be set after this check.
    if (!editing()) {
        return false;
    }
    if (!m->FieldEditEnabled()) {
        return false;
    }
    // Taken as a copy because EndEditing below resets the reference held by the selection.
    const StoredFrequencyRef editingEntry = m->GridSelection().EditingEntry();
    const int editingColumn = m->GridSelection().EditingColumn();
    StoredFrequencyModel& e = *editingEntry;
    // Both ends are included. Text that ParseWhole could not read arrives as an empty optional and
    // fails like a number out of range.
    const auto within = [](const std::optional<int64_t>& v, int64_t lo, int64_t hi) {
        return v && *v >= lo && *v <= hi;
    };
    switch (editingColumn) {
        case FrequencyColumn: {
            const auto v = ParseWhole(value);
            // Checked while the number is still signed, so a typed -1 compares as -1 and not as a
            // huge unsigned value.
            if (!within(v, static_cast<int64_t>(MinimumFrequencyHz),
                        static_cast<int64_t>(MaximumFrequencyHz))) {
                return false;
            }
            e.FrequencyHz = static_cast<uint64_t>(*v);
            break;
        }
        case DescriptionColumn:
            // Any text is accepted. Clearing the cell stores an empty string, which CellText shows
            // just like a missing description.
            e.Description = value.toString().toStdString();
            break;
        case DemodulatorColumn: {
            const auto v = ParseWhole(value);
            if (!within(v, 0, 6)) {
                return false;
            }
            // The edge limits in the model stay as they are here; the next beginEdit derives them
            // from the new index.
            e.DemodulatorIndex = static_cast<int32_t>(*v);
            break;
        }
        case LowerColumn:
        case UpperColumn: {
            const bool lower = editingColumn == LowerColumn;
            // These are the limits beginEdit set. For a USB entry the lower edge accepts only 0,
            // while the upper edge accepts 100 to 16000.
            const int lo = lower ? m->LowerMinimum() : m->UpperMinimum();
            const int hi = lower ? m->LowerMaximum() : m->UpperMaximum();
            const auto v = ParseWhole(value);
            if (!within(v, lo, hi)) {
                return false;
            }
            (lower ? e.FilterBandwidthLower : e.FilterBandwidthUpper) = static_cast<int32_t>(*v);
            break;
        }
        case AntennaColumn: {
            const auto v = ParseWhole(value);
            // The upper bound keeps the cast to int32_t from losing digits.
            if (!within(v, 0, std::numeric_limits<int32_t>::max())) {
                return false;
            }
            e.AntennaIndex = static_cast<int32_t>(*v);
            break;
        }
        default:
            return false;
    }
    // The entry was written directly, without going through the filtered view, so RowChanged has
    // to announce the new text itself: EndEditing reports only the selection and editing roles.
    // The row is looked up before the save, which may reset the view.
    const int row = RowOf(editingEntry);
    EndEditing();
    grid_.RowChanged(row);
    // Every committed edit is written at once.
    m->SaveStoredFrequencies();
    return true;
}

void StoredFrequenciesView::cancelEdit() {
    // The cell shows the entry again; nothing was written to it.
    EndEditing();
}

// ---- Presses and keys ----

void StoredFrequenciesView::cellPressed(int row, int button, int modifiers) {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    if (!entry) {
        return;
    }
    // What the press means is decided on the selection it meets, before it changes it.
    const auto before = SelectedEntries();
    const bool rightButton = button == Qt::RightButton;
    // Unlocked, a press only picks the entry. Locked, a right press picks it and allows the row
    // menu, and a left press on the one entry already selected tunes it, so a first click selects
    // and a second one tunes. With several rows selected, a left press leaves the model without a
    // selected frequency.
    if (m->FieldEditEnabled()) {
        m->SetSelectedFrequency(entry);
    } else if (rightButton) {
        m->SetSelectedFrequency(entry);
        SetRowMenuAllowed(true);
    } else if (entry == m->SelectedFrequency() && before.size() == 1) {
        m->TuneInCurrentSource();
    } else if (before.size() > 1) {
        m->SetMultipleRowsSelected(true);
        if (m->SelectedFrequency()) {
            m->SetSelectedFrequency(nullptr);
        }
    } else {
        m->SetMultipleRowsSelected(false);
        m->SetSelectedFrequency(entry);
    }

    // Then the grid's own selection rules: one row while unlocked; Ctrl and Shift while locked.
    const bool contained = std::find(before.begin(), before.end(), entry) != before.end();
    // A right press inside the selection keeps it, so the row menu applies to all the selected
    // rows; outside it, the pressed row becomes the only one selected.
    if (rightButton) {
        if (!contained) {
            m->GridSelection().SetAnchor(entry);
            SetSelection({entry});
        }
        return;
    }
    const bool extended = !m->FieldEditEnabled();
    // Ctrl toggles the pressed entry and wins over Shift when both are held. The new selection
    // starts from the shown entries, so hidden ones drop out of it here.
    if (extended && (modifiers & Qt::ControlModifier)) {
        auto next = before;
        if (contained) {
            next.erase(std::find(next.begin(), next.end(), entry));
        } else {
            next.push_back(entry);
        }
        m->GridSelection().SetAnchor(entry);
        SetSelection(std::move(next));
        return;
    }
    // The anchor is an entry, so its row is looked up now, after any sorting. Without an anchor in
    // view the row is -1 and Shift acts like a plain press.
    const int anchorRow = RowOf(m->GridSelection().Anchor());
    if (extended && (modifiers & Qt::ShiftModifier) && anchorRow >= 0) {
        std::vector<StoredFrequencyRef> range;
        const int step = row >= anchorRow ? 1 : -1;
        // Walks from the anchor to the pressed row in either direction: anchor 5 and a press on 2
        // give rows 5, 4, 3, 2 in that order. The anchor stays, so the next Shift press extends
        // from the same row.
        for (int r = anchorRow;; r += step) {
            range.push_back(m->FilteredEntry(r));
            if (r == row) {
                break;
            }
        }
        SetSelection(std::move(range));
        return;
    }
    m->GridSelection().SetAnchor(entry);
    SetSelection({entry});
}

// Returns true for a right press only. A left press sorts on the frequency column alone, reversing
// the order each time, and does nothing on other columns.
bool StoredFrequenciesView::headerPressed(int column, int button) {
    if (button == Qt::RightButton) {
        // Only the column menu opens for a press on a header.
        SetRowMenuAllowed(false);
        return true;
    }
    if (button == Qt::LeftButton && column == FrequencyColumn) {
        auto* m = Model();
        if (m) {
            sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            // Column 0 here is the single column of the filtered view, not a column of the grid.
            m->StoredFrequenciesFiltered().sort(0, static_cast<Qt::SortOrder>(sortOrder_));
            emit sortOrderChanged();
        }
    }
    return false;
}

QVariantList StoredFrequenciesView::columnMenuEntries() const {
    QVariantList out;
    for (int c = 0; c < ColumnCount; ++c) {
        const QString text = FindHeaderText(c);
        // Leaves the frequency column out, so the menu offers no way to hide it. The match is on
        // the header text, so this literal must stay equal to the one in FindHeaderText.
        if (text == u"Frequency (Hz)") {
            continue;
        }
        out.push_back(QVariantMap{{"column", c}, {"text", text}, {"checked", columnVisible_[c]}});
    }
    return out;
}

// The view changes first and then passes the choice to the model, which InitialiseColumnVisibility
// reads when a model is set.
void StoredFrequenciesView::setColumnVisible(int column, bool visible) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    columnVisible_[column] = visible;
    emit columnVisibleChanged();
    if (auto* m = Model()) {
        m->UpdateColumnVisibility(column, visible);
    }
}

// True means the key was consumed. Delete is consumed even while the grid is unlocked, where it
// deletes nothing, and the Ctrl shortcuts even without a model.
bool StoredFrequenciesView::gridKeyPressed(int key, int modifiers) {
    auto* m = Model();
    if (key == Qt::Key_Delete) {
        if (m && !m->FieldEditEnabled()) {
            deleteSelectedRows();
        }
        return true;
    }
    const int held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl must be the only one of these four modifiers held, so Ctrl+Shift+C is passed on. Other
    // modifier bits, such as the keypad's, are masked out and do not matter.
    if (held != Qt::ControlModifier) {
        return false;
    }
    switch (key) {
        case Qt::Key_A:
            if (m) {
                std::vector<StoredFrequencyRef> all;
                for (int row = 0, n = m->FilteredCount(); row < n; ++row) {
                    all.push_back(m->FilteredEntry(row));
                }
                // An unlocked grid holds one selected row at most, so selecting all is ignored
                // there when more rows are shown.
                if (!m->FieldEditEnabled() || all.size() <= 1) {
                    SetSelection(std::move(all));
                }
            }
            return true;
        case Qt::Key_C:
            // Copy and cut both hand the selected entries to StoreBuffer; the copy mode set just
            // before tells the model which of the two it is.
            if (m) {
                m->SetCopyMode(true);
                m->StoreBuffer(SelectedEntries());
            }
            return true;
        case Qt::Key_X:
            if (m) {
                m->SetCopyMode(false);
                m->StoreBuffer(SelectedEntries());
                // Cleared only after the entries were handed over, since SelectedEntries reads
                // this selection.
                SetSelection({});
                m->RefreshFiltered();
                if (m->FilteredCount() > 0) {
                    emit scrollToRowRequested(0);
                }
            }
            return true;
        case Qt::Key_V:
            if (m) {
                const int n = m->MoveBuffer();
                if (n > 0) {
                    m->RefreshFiltered();
                    // Counted after the refresh so that the pasted entries are included: 10 rows
                    // after a paste of 3 select row 7 and scroll to it.
                    const int row = m->FilteredCount() - n;
                    selectRow(row);
                    if (const auto entry = m->FilteredEntry(selectedIndex())) {
                        m->SetSelectedFrequency(entry);
                    }
                }
            }
            return true;
        default:
            return false;
    }
}

// ---- Tool bar ----

void StoredFrequenciesView::storeCurrentFrequency() {
    auto* m = Model();
    if (!m) {
        return;
    }
    // With replacing switched on, storing overwrites the selected entry; with no entry selected,
    // it goes on to the normal store.
    if (m->StoreReplacesCurrent() && m->SelectedFrequency()) {
        replaceCurrentFrequency();
        return;
    }
    m->StoreCurrentFrequency(m->SelectedSourceName());
    m->RefreshFiltered();
    // The count is read after the refresh. An empty view gives row -1, and selectRow then clears
    // the selection.
    selectRow(m->FilteredCount() - 1);
}

void StoredFrequenciesView::storeFrom(const QString& item) {
    auto* m = Model();
    // Only the length of the prefix is used, so the caller must pass an item built with it: 11
    // characters are cut from "Store from Primary SP", leaving "Primary SP". An item with no name
    // after the prefix is ignored.
    const qsizetype prefix =
        static_cast<qsizetype>(std::char_traits<char>::length(StoredFrequenciesViewModel::StoreFromPrefix));
    if (!m || item.size() <= prefix) {
        return;
    }
    // A replace made in replace mode hits the row the grid shows selected.
    m->SetSelectedFrequencyIndex(selectedIndex());
    m->StoreCurrentFrequency(item.mid(prefix));
    m->RefreshFiltered();
}

void StoredFrequenciesView::replaceCurrentFrequency() {
    auto* m = Model();
    if (!m) {
        return;
    }
    // Remembered before the replace so the same row can be selected again after the refresh. With
    // nothing selected the model receives -1, and selectRow clears the selection.
    const int index = selectedIndex();
    m->SetSelectedFrequencyIndex(index);
    m->ReplaceCurrentFrequency(m->SelectedSourceName());
    m->RefreshFiltered();
    selectRow(index);
}

void StoredFrequenciesView::deleteSelectedRows() {
    auto* m = Model();
    // Collected before the deletion, because entries that leave the view are no longer reported as
    // selected. The anchor is dropped as well, so a later Shift press does not start from a
    // deleted entry.
    const auto entries = SelectedEntries();
    if (m) {
        m->DeleteRows(entries);
        m->RefreshFiltered();
        m->GridSelection().SetAnchor(nullptr);
    }
    SetSelection({});
}

void StoredFrequenciesView::toggleLock() {
    if (auto* m = Model()) {
        // Closing the editor or trimming the selection follows in OnModelPropertyChanged, not
        // here.
        m->SetFieldEditEnabled(!m->FieldEditEnabled());
    }
}

void StoredFrequenciesView::importMorvane() {
    if (!Model()) {
        return;
    }
    QFuture<QString> chosen;
    // A picker_ that is set supplies the path in place of the dialog, and only the dialog needs a
    // window.
    if (picker_) {
        chosen = picker_();
    } else {
        if (!window()) {
            return;
        }
        chosen =
            OpenIqFileDialog(this, ImportDialogQml,
                             QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/StoredFrequencies/ImportDialog.qml")),
                             Model()->LastImportFile());
    }
    // The answer comes later, so the model is fetched again inside the handler, as it may have
    // been replaced or removed by then. An empty path imports nothing, and a failed pick is
    // dropped quietly. Passing the view as context ties the handler to its thread and lifetime.
    chosen
        .then(this,
              [this](const QString& path) {
                  auto* m = Model();
                  if (!m || path.isEmpty()) {
                      return;
                  }
                  m->ImportMorvaneFile(path);
                  m->RefreshFiltered();
              })
        .onFailed(this, [] {});
}

void StoredFrequenciesView::tuneSelected() {
    if (auto* m = Model()) {
        m->TuneInCurrentSource();
    }
}

void StoredFrequenciesView::newVrxPrimary() {
    if (auto* m = Model()) {
        m->CreateNewVrxAndTunePrimarySP();
    }
}

void StoredFrequenciesView::newVrxSecondary() {
    if (auto* m = Model()) {
        m->CreateNewVrxAndTuneSecondarySP();
    }
}

// ---- List tabs ----

void StoredFrequenciesView::selectList(int index) {
    auto* m = Model();
    const auto& lists = lists_.Lists();
    if (!m || index < 0 || static_cast<size_t>(index) >= lists.size()) {
        return;
    }
    // Whatever belongs to the old list goes before the switch: the selected frequency, the open
    // editor with its uncommitted value, the anchor and the selected rows.
    if (m->SelectedFrequency()) {
        m->SetSelectedFrequency(nullptr);
    }
    EndEditing();
    m->GridSelection().SetAnchor(nullptr);
    SetSelection({});
    m->SetSelectedList(lists[static_cast<size_t>(index)]);
    emit currentListIndexChanged();
}

void StoredFrequenciesView::addList() {
    auto* m = Model();
    if (!m) {
        return;
    }
    m->AddNewList();
    RefreshLists();
    // The new list stands just before the adder.
    const int count = static_cast<int>(lists_.Lists().size());
    // With tabs A, B and the adder the count is 3, so index 1 selects B, the list just added.
    if (count >= 2) {
        selectList(count - 2);
    }
}

// An invalid QVariant means the tab cannot be renamed, either because the index is out of range or
// because its title is "+". Otherwise the title is kept for finishRename to restore.
QVariant StoredFrequenciesView::beginRename(int index) {
    const auto& lists = lists_.Lists();
    if (index < 0 || static_cast<size_t>(index) >= lists.size() || !lists[static_cast<size_t>(index)]) {
        return {};
    }
    const QString title = StoredFrequencyListsModel::TitleOf(*lists[static_cast<size_t>(index)]);
    if (title == u"+") {
        return {};
    }
    previousListName_ = title;
    return title;
}

void StoredFrequenciesView::finishRename(int index, const QString& text, bool commit) {
    // Copied, so the list being renamed does not depend on lists_, which RefreshLists updates
    // below.
    const auto lists = lists_.Lists();
    if (index < 0 || static_cast<size_t>(index) >= lists.size() || !lists[static_cast<size_t>(index)]) {
        return;
    }
    ListModel& list = *lists[static_cast<size_t>(index)];
    // An empty name counts as a cancel. Cancelling writes back the title noted by beginRename, so
    // the two calls must concern the same tab; only a commit is saved.
    if (commit && !text.isEmpty()) {
        list.Title = text.toStdString();
        if (auto* m = Model()) {
            m->SaveStoredFrequencies();
        }
    } else {
        list.Title = previousListName_.toStdString();
    }
    RefreshLists();
}

void StoredFrequenciesView::deleteList(const QString& listId) {
    auto* m = Model();
    const auto id = frequency_list_id::Parse(listId.toStdString());
    // An id that does not parse, one that matches no list and a list that may not be closed all
    // end here, before any question is asked.
    const ListRef list = m && id ? m->FindListByTag(*id) : nullptr;
    if (!list || !list->IsCloseable) {
        return;
    }
    // No second confirmation, nor any other gesture, while this one is open.
    setEnabled(false);
    const QString text = QStringLiteral("Are you sure you want to delete the '") +
                         StoredFrequencyListsModel::TitleOf(*list) +
                         QStringLiteral("' frequency list? This action cannot be undone.");
    // The view is disabled by now, so either outcome must enable it again. The answer handler does
    // so as its last step; the failure handler, which also runs if the answer handler throws, goes
    // through this guarded pointer.
    QPointer<StoredFrequenciesView> self(this);
    MessageBox::Show(nullptr, QStringLiteral("Delete List Confirmation"), text, MessageBoxButtons::YesNo,
                     MessageBoxIcon::Warning)
        .then(this,
              [this, list](MessageBoxResult answer) {
                  auto* model = Model();
                  if (answer == MessageBoxResult::Yes && model) {
                      const auto& before = model->AvailableLists();
                      // The position and whether the list was selected are noted before the
                      // deletion, since afterwards the list can no longer be found.
                      const auto at = std::find(before.begin(), before.end(), list) - before.begin();
                      const bool wasSelected = model->SelectedList() == list;
                      // Locking first makes OnModelPropertyChanged close an open editor before its
                      // entry is deleted. The entries go while their list still exists, and the
                      // list goes last.
                      model->SetFieldEditEnabled(false);
                      model->DeleteAllFreqsInList(list);
                      model->DeleteList(list);
                      model->RefreshFiltered();
                      RefreshLists();
                      if (wasSelected) {
                          // The neighbour takes the place of the removed tab, the adder excepted.
                          const int users = static_cast<int>(lists_.Lists().size()) - 1;
                          // With A, B, C and the adder, deleting C has at = 2 and leaves two user
                          // lists, so min(2, 1) selects B. Deleting A keeps index 0, where B now
                          // stands. With no user list left, nothing is selected here.
                          if (users > 0) {
                              selectList(std::min<int>(static_cast<int>(at), users - 1));
                          }
                      }
                  }
                  setEnabled(true);
              })
        .onFailed(this, [self] {
            if (self) {
                self->setEnabled(true);
            }
        });
}
