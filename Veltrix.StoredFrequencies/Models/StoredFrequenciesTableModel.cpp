/*
 * Presents the stored entries to Qt views as a flat, read-only list in which each role gives one
 * member of an entry.
 */
#include "Veltrix.StoredFrequencies/Models/StoredFrequenciesTableModel.h"

int StoredFrequenciesTableModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant StoredFrequenciesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= entries_.size()) {
        return {};
    }
    const auto& e = *entries_[static_cast<size_t>(index.row())];
    switch (role) {
        case FrequencyHzRole:
            return QVariant::fromValue<quint64>(e.FrequencyHz);
        case Qt::DisplayRole:
        case DescriptionRole:
            // An entry without a description gives an invalid QVariant, which a view can tell from
            // an empty text.
            return e.Description ? QVariant(QString::fromStdString(*e.Description)) : QVariant();
        case DemodulatorIndexRole:
            return e.DemodulatorIndex;
        case FilterBandwidthLowerRole:
            return e.FilterBandwidthLower;
        case FilterBandwidthUpperRole:
            return e.FilterBandwidthUpper;
        case AntennaIndexRole:
            return e.AntennaIndex;
        case ListIdRole:
            return QString::fromStdString(frequency_list_id::Format(e.ListId));
        default:
            return {};
    }
}

// The names by which QML reaches the roles. They replace Qt's default names, so the display role
// has none here.
QHash<int, QByteArray> StoredFrequenciesTableModel::roleNames() const {
    return {{FrequencyHzRole, "FrequencyHz"},
            {DescriptionRole, "Description"},
            {DemodulatorIndexRole, "DemodulatorIndex"},
            {FilterBandwidthLowerRole, "FilterBandwidthLower"},
            {FilterBandwidthUpperRole, "FilterBandwidthUpper"},
            {AntennaIndexRole, "AntennaIndex"},
            {ListIdRole, "ListId"}};
}

// Makes views and proxies drop their indexes and read all rows again; the entries themselves are
// not touched here.
void StoredFrequenciesTableModel::Reset() {
    beginResetModel();
    endResetModel();
}
