#pragma once

#include <QAbstractListModel>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

// Every entry of every list, one row each, in stored order. The grid never sees it directly: it
// shows the filtered view (StoredFrequenciesFilterModel).
class StoredFrequenciesTableModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        FrequencyHzRole = Qt::UserRole + 1,
        DescriptionRole,
        DemodulatorIndexRole,
        FilterBandwidthLowerRole,
        FilterBandwidthUpperRole,
        AntennaIndexRole,
        ListIdRole,
    };

    explicit StoredFrequenciesTableModel(const std::vector<StoredFrequencyRef>& entries,
                                         QObject* parent = nullptr)
        : QAbstractListModel(parent), entries_(entries) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The list of all entries changes without notifications of its own; the view is told at once.
    void Reset();

private:
    const std::vector<StoredFrequencyRef>& entries_;
};
