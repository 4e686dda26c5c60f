#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesView.h"

#include <QUrl>
#include <QtQuick/QQuickWindow>
#include <algorithm>
#include <limits>
#include <optional>

#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Views/IqFileDialog.h"

namespace stored_frequencies_view {
namespace {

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
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        return ok ? std::optional<int64_t>(v) : std::nullopt;
    }
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (!(d >= -1e15 && d <= 1e15) || d != static_cast<double>(static_cast<int64_t>(d))) {
            return std::nullopt;
        }
        return static_cast<int64_t>(d);
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text.size() > 16) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'-' || c == u'+') && text.size() > 1;
        if (!sign && !(c >= u'0' && c <= u'9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

struct EdgeLimits {
    int lowerMinimum, lowerMaximum, upperMinimum, upperMaximum;
};

// The filter-edge ranges a demodulator allows, in Hz around the entry's frequency.
EdgeLimits LimitsFor(int demodulatorValue) {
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

QString TitleOf(const ListModel& list) {
    return list.Title ? QString::fromStdString(*list.Title) : QString();
}

}  // namespace
}  // namespace stored_frequencies_view

using namespace stored_frequencies_view;

// ---- Grid model ----

StoredFrequenciesGridModel::StoredFrequenciesGridModel(StoredFrequenciesView& view) : view_(view) {}

void StoredFrequenciesGridModel::SetSource(QAbstractItemModel* source) {
    beginResetModel();
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    source_ = source;
    if (source) {
        const auto begin = [this] {
            if (!resetting_) {
                resetting_ = true;
                beginResetModel();
            }
        };
        const auto end = [this] {
            if (resetting_) {
                resetting_ = false;
                endResetModel();
                view_.selectionChanged();
            }
        };
        connections_ << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin)
                     << connect(source, &QAbstractItemModel::modelReset, this, end)
                     << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin)
                     << connect(source, &QAbstractItemModel::layoutChanged, this, end)
                     << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin)
                     << connect(source, &QAbstractItemModel::rowsInserted, this, end)
                     << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin)
                     << connect(source, &QAbstractItemModel::rowsRemoved, this, end)
                     << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin)
                     << connect(source, &QAbstractItemModel::rowsMoved, this, end)
                     << connect(source, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                    emit dataChanged(index(topLeft.row(), 0),
                                                     index(bottomRight.row(), columnCount() - 1));
                                });
    }
    endResetModel();
}

int StoredFrequenciesGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !source_ ? 0 : source_->rowCount();
}

int StoredFrequenciesGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : StoredFrequenciesView::ColumnCount;
}

QVariant StoredFrequenciesGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return view_.CellText(index.row(), index.column());
        case EditValueRole:
            return view_.CellEditValue(index.row(), index.column());
        case SelectedRole:
            return view_.IsRowSelected(index.row());
        case EditingRole:
            return view_.IsCellEditing(index.row(), index.column());
        default:
            return {};
    }
}

QVariant StoredFrequenciesGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return StoredFrequenciesView::FindHeaderText(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QHash<int, QByteArray> StoredFrequenciesGridModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {EditValueRole, "editValue"},
            {SelectedRole, "rowSelected"},
            {EditingRole, "cellEditing"}};
}

void StoredFrequenciesGridModel::StateChanged() {
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {SelectedRole, EditingRole});
    }
}

void StoredFrequenciesGridModel::RowChanged(int row) {
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

// ---- List tabs ----

void StoredFrequencyListsModel::Update(const std::vector<ListRef>& lists) {
    std::vector<settings_json::Text> titles;
    titles.reserve(lists.size());
    for (const auto& l : lists) {
        titles.push_back(l ? l->Title : std::nullopt);
    }
    if (lists == lists_) {
        // Only titles changed: the tabs stay, and so does the focus on a tab's label.
        if (titles != titles_) {
            titles_ = std::move(titles);
            emit dataChanged(index(0), index(rowCount() - 1), {TitleRole, Qt::DisplayRole});
        }
        return;
    }
    beginResetModel();
    lists_ = lists;
    titles_ = std::move(titles);
    endResetModel();
}

int StoredFrequencyListsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lists_.size());
}

QVariant StoredFrequencyListsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || !lists_[static_cast<size_t>(index.row())]) {
        return {};
    }
    const ListModel& list = *lists_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return TitleOf(list);
        case IsAdderRole:
            return list.IsAdder;
        case IsCloseableRole:
            return list.IsCloseable;
        case ListIdRole:
            return QString::fromStdString(frequency_list_id::Format(list.Id));
        default:
            return {};
    }
}

QHash<int, QByteArray> StoredFrequencyListsModel::roleNames() const {
    return {{TitleRole, "title"},
            {IsAdderRole, "isAdder"},
            {IsCloseableRole, "isCloseable"},
            {ListIdRole, "listId"}};
}

// ---- The view ----

StoredFrequenciesView::StoredFrequenciesView(QQuickItem* parent) : QQuickItem(parent) {}

StoredFrequenciesView::~StoredFrequenciesView() {
    *alive_ = false;
    grid_.SetSource(nullptr);
}

StoredFrequenciesViewModel* StoredFrequenciesView::Model() const {
    return model_.data();
}

void StoredFrequenciesView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    disconnect(modelConnection_);
    dataContext_ = value;
    model_ = qobject_cast<StoredFrequenciesViewModel*>(value);
    selected_.clear();
    anchor_.reset();
    editingEntry_.reset();
    editingColumn_ = -1;
    if (model_) {
        modelConnection_ = connect(model_, &StoredFrequenciesViewModel::propertyChanged, this,
                                   &StoredFrequenciesView::OnModelPropertyChanged);
        grid_.SetSource(&model_->StoredFrequenciesFiltered());
    } else {
        grid_.SetSource(nullptr);
    }
    RefreshLists();
    // The grid starts with the stored column choice and no row selected.
    InitialiseColumnVisibility();
    emit viewModelChanged();
    emit selectionChanged();
    emit editingChanged();
}

void StoredFrequenciesView::OnModelPropertyChanged(const QString& name) {
    if (name == u"AvailableLists" || name == u"SelectedList" || name == u"AnyLists") {
        RefreshLists();
    } else if (name == u"StoredFrequenciesFiltered") {
        // The entry in editing may have gone with a delete, a cut or another list.
        if (editingEntry_ && RowOf(editingEntry_) < 0) {
            EndEditing();
        }
        emit selectionChanged();
    } else if (name == u"FieldEditEnabled") {
        auto* m = Model();
        if (m && !m->FieldEditEnabled()) {
            EndEditing();
        } else if (selected_.size() > 1) {
            // An unlocked grid selects one row.
            SetSelection({selected_.front()});
        }
    }
}

void StoredFrequenciesView::RefreshLists() {
    auto* m = Model();
    lists_.Update(m ? m->AvailableLists() : std::vector<ListRef>{});
    // As a tab strip does, a selection that is none of the tabs moves to the first one (lists read
    // from the file replace the list the model started with).
    const auto& lists = lists_.Lists();
    if (m && !lists.empty() && currentListIndex() < 0 && lists.front() && !lists.front()->IsAdder) {
        m->SetSelectedList(lists.front());
    }
    emit currentListIndexChanged();
}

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
        columnVisible_[c] = m ? m->GetColumnVisibility(c) : true;
    }
    emit columnVisibleChanged();
}

// ---- Selection ----

int StoredFrequenciesView::RowOf(const StoredFrequencyRef& entry) const {
    auto* m = Model();
    if (!m || !entry) {
        return -1;
    }
    for (int row = 0, n = m->FilteredCount(); row < n; ++row) {
        if (m->FilteredEntry(row) == entry) {
            return row;
        }
    }
    return -1;
}

std::vector<StoredFrequencyRef> StoredFrequenciesView::SelectedEntries() const {
    std::vector<StoredFrequencyRef> out;
    for (const auto& e : selected_) {
        if (RowOf(e) >= 0) {
            out.push_back(e);
        }
    }
    return out;
}

std::vector<int> StoredFrequenciesView::SelectedRows() const {
    std::vector<int> out;
    for (const auto& e : selected_) {
        if (const int row = RowOf(e); row >= 0) {
            out.push_back(row);
        }
    }
    return out;
}

int StoredFrequenciesView::selectedIndex() const {
    const auto rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool StoredFrequenciesView::IsRowSelected(int row) const {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    return entry && std::find(selected_.begin(), selected_.end(), entry) != selected_.end();
}

void StoredFrequenciesView::SetSelection(std::vector<StoredFrequencyRef> entries) {
    selected_ = std::move(entries);
    grid_.StateChanged();
    emit selectionChanged();
}

void StoredFrequenciesView::selectRow(int row) {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    anchor_ = entry;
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
    if (!entry) {
        return {};
    }
    switch (column) {
        case FrequencyColumn:
            return QString::number(entry->FrequencyHz);
        case DescriptionColumn:
            return entry->Description ? QString::fromStdString(*entry->Description) : QString();
        case DemodulatorColumn:
            return IndexToDemodulatorConverter::Convert(entry->DemodulatorIndex);
        case LowerColumn:
            return QString::number(entry->FilterBandwidthLower);
        case UpperColumn:
            return QString::number(entry->FilterBandwidthUpper);
        case AntennaColumn:
            return IndexToAntennaConverter::Convert(entry->AntennaIndex);
        default:
            return {};
    }
}

QVariant StoredFrequenciesView::CellEditValue(int row, int column) const {
    auto* m = Model();
    const auto entry = m ? m->FilteredEntry(row) : nullptr;
    if (!entry) {
        return {};
    }
    switch (column) {
        case FrequencyColumn:
            return QVariant::fromValue<double>(static_cast<double>(entry->FrequencyHz));
        case DemodulatorColumn:
            return entry->DemodulatorIndex;
        case LowerColumn:
            return entry->FilterBandwidthLower;
        case UpperColumn:
            return entry->FilterBandwidthUpper;
        case AntennaColumn:
            return entry->AntennaIndex;
        default:
            return CellText(row, column);
    }
}

bool StoredFrequenciesView::IsCellEditing(int row, int column) const {
    if (!editingEntry_ || column != editingColumn_) {
        return false;
    }
    auto* m = Model();
    return m && m->FilteredEntry(row) == editingEntry_;
}

void StoredFrequenciesView::EndEditing() {
    if (!editingEntry_) {
        return;
    }
    editingEntry_.reset();
    editingColumn_ = -1;
    grid_.StateChanged();
    emit editingChanged();
}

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
    editingEntry_ = entry;
    editingColumn_ = column;
    grid_.StateChanged();
    emit editingChanged();
    return true;
}

bool StoredFrequenciesView::commitEdit(const QVariant& value) {
    auto* m = Model();
    if (!editingEntry_) {
        return false;
    }
    if (m && !m->FieldEditEnabled()) {
        return false;
    }
    StoredFrequencyModel& e = *editingEntry_;
    const auto within = [](const std::optional<int64_t>& v, int64_t lo, int64_t hi) {
        return v && *v >= lo && *v <= hi;
    };
    switch (editingColumn_) {
        case FrequencyColumn: {
            const auto v = ParseWhole(value);
            if (!within(v, static_cast<int64_t>(MinimumFrequencyHz),
                        static_cast<int64_t>(MaximumFrequencyHz))) {
                return false;
            }
            e.FrequencyHz = static_cast<uint64_t>(*v);
            break;
        }
        case DescriptionColumn:
            e.Description = value.toString().toStdString();
            break;
        case DemodulatorColumn: {
            const auto v = ParseWhole(value);
            if (!within(v, 0, 6)) {
                return false;
            }
            e.DemodulatorIndex = static_cast<int32_t>(*v);
            break;
        }
        case LowerColumn:
        case UpperColumn: {
            const bool lower = editingColumn_ == LowerColumn;
            const int lo =
                m ? (lower ? m->LowerMinimum() : m->UpperMinimum()) : std::numeric_limits<int32_t>::min();
            const int hi =
                m ? (lower ? m->LowerMaximum() : m->UpperMaximum()) : std::numeric_limits<int32_t>::max();
            const auto v = ParseWhole(value);
            if (!within(v, lo, hi)) {
                return false;
            }
            (lower ? e.FilterBandwidthLower : e.FilterBandwidthUpper) = static_cast<int32_t>(*v);
            break;
        }
        case AntennaColumn: {
            const auto v = ParseWhole(value);
            if (!within(v, 0, std::numeric_limits<int32_t>::max())) {
                return false;
            }
            e.AntennaIndex = static_cast<int32_t>(*v);
            break;
        }
        default:
            return false;
    }
    const int row = RowOf(editingEntry_);
    EndEditing();
    grid_.RowChanged(row);
    // Every committed edit is written at once.
    if (m) {
        m->SaveStoredFrequencies();
    }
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
    if (rightButton) {
        if (!contained) {
            anchor_ = entry;
            SetSelection({entry});
        }
        return;
    }
    const bool extended = !m->FieldEditEnabled();
    if (extended && (modifiers & Qt::ControlModifier)) {
        auto next = before;
        if (contained) {
            next.erase(std::find(next.begin(), next.end(), entry));
        } else {
            next.push_back(entry);
        }
        anchor_ = entry;
        SetSelection(std::move(next));
        return;
    }
    const int anchorRow = RowOf(anchor_);
    if (extended && (modifiers & Qt::ShiftModifier) && anchorRow >= 0) {
        std::vector<StoredFrequencyRef> range;
        const int step = row >= anchorRow ? 1 : -1;
        for (int r = anchorRow;; r += step) {
            range.push_back(m->FilteredEntry(r));
            if (r == row) {
                break;
            }
        }
        SetSelection(std::move(range));
        return;
    }
    anchor_ = entry;
    SetSelection({entry});
}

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
        if (text == u"Frequency (Hz)") {
            continue;
        }
        out.push_back(QVariantMap{{"column", c}, {"text", text}, {"checked", columnVisible_[c]}});
    }
    return out;
}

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
                if (!m->FieldEditEnabled() || all.size() <= 1) {
                    SetSelection(std::move(all));
                }
            }
            return true;
        case Qt::Key_C:
            if (m) {
                m->SetCopyMode(true);
                m->StoreBuffer(SelectedEntries());
            }
            return true;
        case Qt::Key_X:
            if (m) {
                m->SetCopyMode(false);
                m->StoreBuffer(SelectedEntries());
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
    if (m->StoreReplacesCurrent() && m->SelectedFrequency()) {
        replaceCurrentFrequency();
        return;
    }
    m->StoreCurrentFrequency(m->SelectedSourceName());
    m->RefreshFiltered();
    selectRow(m->FilteredCount() - 1);
}

void StoredFrequenciesView::storeFrom(const QString& item) {
    auto* m = Model();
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
    const int index = selectedIndex();
    m->SetSelectedFrequencyIndex(index);
    m->ReplaceCurrentFrequency(m->SelectedSourceName());
    m->RefreshFiltered();
    selectRow(index);
}

void StoredFrequenciesView::deleteSelectedRows() {
    auto* m = Model();
    const auto entries = SelectedEntries();
    if (m) {
        m->DeleteRows(entries);
        m->RefreshFiltered();
    }
    anchor_.reset();
    SetSelection({});
}

void StoredFrequenciesView::toggleLock() {
    if (auto* m = Model()) {
        m->SetFieldEditEnabled(!m->FieldEditEnabled());
    }
}

void StoredFrequenciesView::importMorvane() {
    if (!Model()) {
        return;
    }
    QFuture<QString> chosen;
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
    if (m->SelectedFrequency()) {
        m->SetSelectedFrequency(nullptr);
    }
    EndEditing();
    anchor_.reset();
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
    if (count >= 2) {
        selectList(count - 2);
    }
}

QVariant StoredFrequenciesView::beginRename(int index) {
    const auto& lists = lists_.Lists();
    if (index < 0 || static_cast<size_t>(index) >= lists.size() || !lists[static_cast<size_t>(index)]) {
        return {};
    }
    const QString title = TitleOf(*lists[static_cast<size_t>(index)]);
    if (title == u"+") {
        return {};
    }
    previousListName_ = title;
    return title;
}

void StoredFrequenciesView::finishRename(int index, const QString& text, bool commit) {
    const auto lists = lists_.Lists();
    if (index < 0 || static_cast<size_t>(index) >= lists.size() || !lists[static_cast<size_t>(index)]) {
        return;
    }
    ListModel& list = *lists[static_cast<size_t>(index)];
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
    const ListRef list = m && id ? m->FindListByTag(*id) : nullptr;
    if (!list || !list->IsCloseable) {
        return;
    }
    // No second confirmation, nor any other gesture, while this one is open.
    setEnabled(false);
    const QString text = QStringLiteral("Are you sure you want to delete the '") + TitleOf(*list) +
                         QStringLiteral("' frequency list? This action cannot be undone.");
    QPointer<StoredFrequenciesView> self(this);
    MessageBox::Show(nullptr, QStringLiteral("Delete List Confirmation"), text, MessageBoxButtons::YesNo,
                     MessageBoxIcon::Warning)
        .then(this,
              [this, list](MessageBoxResult answer) {
                  auto* model = Model();
                  if (answer == MessageBoxResult::Yes && model) {
                      const auto& before = model->AvailableLists();
                      const auto at = std::find(before.begin(), before.end(), list) - before.begin();
                      const bool wasSelected = model->SelectedList() == list;
                      model->SetFieldEditEnabled(false);
                      model->DeleteAllFreqsInList(list);
                      model->DeleteList(list);
                      model->RefreshFiltered();
                      RefreshLists();
                      if (wasSelected) {
                          // The neighbour takes the place of the removed tab, the adder excepted.
                          const int users = static_cast<int>(lists_.Lists().size()) - 1;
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
