/*
 * Narrows the table to the selected list's entries and orders them by frequency, using source row
 * numbers as indexes into entries_, so both must keep the same order.
 */
#include "Veltrix.StoredFrequencies/Models/StoredFrequenciesFilterModel.h"

// Both the entries and the selected list are held by reference, so the caller's objects must
// outlive this model.
StoredFrequenciesFilterModel::StoredFrequenciesFilterModel(StoredFrequenciesTableModel& source,
                                                           const std::vector<StoredFrequencyRef>& entries,
                                                           const ListRef& selectedList, QObject* parent)
    : QSortFilterProxyModel(parent), entries_(entries), selectedList_(selectedList) {
    setSourceModel(&source);
    setSortRole(StoredFrequenciesTableModel::FrequencyHzRole);
}

bool StoredFrequenciesFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // With no list selected, no row is shown.
    if (!selectedList_ || sourceRow < 0 || static_cast<size_t>(sourceRow) >= entries_.size()) {
        return false;
    }
    return entries_[static_cast<size_t>(sourceRow)]->ListId == selectedList_->Id;
}

bool StoredFrequenciesFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return entries_[static_cast<size_t>(left.row())]->FrequencyHz <
           entries_[static_cast<size_t>(right.row())]->FrequencyHz;
}
