/*
 * Presents the filtered view as a table by reading each entry from the view model on demand,
 * holding no rows of its own. SetModel listens to the source, and a reset, sort, insert, removal
 * or move there becomes one full reset here, followed by rowsRetaken. Selection and editing live
 * in the view model, so whoever changes them must call StateChanged for the cells to be read
 * again.
 */
#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesGridModel.h"

#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesView.h"

// The swap happens inside one reset, so attached views drop their old indexes before the row count
// changes. The old connections are kept as handles because lambdas cannot be disconnected by name.
// This reset does not emit rowsRetaken; only those coming from the source do.
void StoredFrequenciesGridModel::SetModel(StoredFrequenciesViewModel* model) {
    beginResetModel();
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model) {
        QAbstractItemModel* source = &model->StoredFrequenciesFiltered();
        // The flag pairs each endResetModel with exactly one beginResetModel: a second "about to"
        // signal before the closing one opens nothing, and a closing signal without an opening one
        // is ignored.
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
                emit rowsRetaken();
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
                                    // The source has one column, so a changed source row is
                                    // widened to the whole grid row. Source rows 2 to 4 become the
                                    // cells from (2, 0) to (4, last column).
                                    emit dataChanged(index(topLeft.row(), 0),
                                                     index(bottomRight.row(), columnCount() - 1));
                                });
    }
    endResetModel();
}

int StoredFrequenciesGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !model_ ? 0 : model_->FilteredCount();
}

int StoredFrequenciesGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : StoredFrequenciesView::ColumnCount;
}

QVariant StoredFrequenciesGridModel::data(const QModelIndex& index, int role) const {
    // Without a model rowCount is 0, so this check also keeps the null model_ from being
    // dereferenced below.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto entry = model_->FilteredEntry(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return entry ? CellText(*entry, index.column()) : QString();
        case EditValueRole:
            return entry ? CellEditValue(*entry, index.column()) : QVariant();
        case SelectedRole:
            return model_->GridSelection().IsRowSelected(index.row());
        case EditingRole:
            return model_->GridSelection().IsCellEditing(index.row(), index.column());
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

// Naming the two state roles spares views from fetching text and edit values again. An empty grid
// has no valid corner indexes, so it emits nothing.
void StoredFrequenciesGridModel::StateChanged() {
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {SelectedRole, EditingRole});
    }
}

// With no roles named, views treat everything in the row as changed. A row of -1, meaning the
// entry is no longer shown, is ignored.
void StoredFrequenciesGridModel::RowChanged(int row) {
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

QString StoredFrequenciesGridModel::CellText(const StoredFrequencyModel& entry, int column) {
    using View = StoredFrequenciesView;
    switch (column) {
        case View::FrequencyColumn:
            return QString::number(entry.FrequencyHz);
        case View::DescriptionColumn:
            return entry.Description ? QString::fromStdString(*entry.Description) : QString();
        case View::DemodulatorColumn:
            return IndexToDemodulatorConverter::Convert(entry.DemodulatorIndex);
        case View::LowerColumn:
            return QString::number(entry.FilterBandwidthLower);
        case View::UpperColumn:
            return QString::number(entry.FilterBandwidthUpper);
        case View::AntennaColumn:
            return IndexToAntennaConverter::Convert(entry.AntennaIndex);
        default:
            return {};
    }
}

QVariant StoredFrequenciesGridModel::CellEditValue(const StoredFrequencyModel& entry, int column) {
    using View = StoredFrequenciesView;
    switch (column) {
        case View::FrequencyColumn:
            // QML numbers are doubles, which hold whole values exactly up to 2^53. ParseWhole in
            // the view accepts a whole double on the way back.
            return QVariant::fromValue<double>(static_cast<double>(entry.FrequencyHz));
        case View::DemodulatorColumn:
            return entry.DemodulatorIndex;
        case View::LowerColumn:
            return entry.FilterBandwidthLower;
        case View::UpperColumn:
            return entry.FilterBandwidthUpper;
        case View::AntennaColumn:
            return entry.AntennaIndex;
        default:
            return CellText(entry, column);
    }
}
