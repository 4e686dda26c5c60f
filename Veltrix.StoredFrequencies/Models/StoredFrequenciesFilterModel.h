#pragma once

#include <QSortFilterProxyModel>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequenciesTableModel.h"
#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

// The selected list's entries as the grid shows them. Only the frequency sorts; a row maps back
// to the list of all entries through mapToSource.
class StoredFrequenciesFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    StoredFrequenciesFilterModel(StoredFrequenciesTableModel& source,
                                 const std::vector<StoredFrequencyRef>& entries, const ListRef& selectedList,
                                 QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const std::vector<StoredFrequencyRef>& entries_;
    const ListRef& selectedList_;
};
