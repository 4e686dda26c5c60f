#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

class StoredFrequenciesViewModel;

// The grid's six columns over the model's filtered view (which has one column of roles), with the
// model's grid selection and cell in editing as two more roles. Any change of the filtered view
// resets it: selection and editing are kept by entry, not by row, so both survive the reset that
// follows every save.
class StoredFrequenciesGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        // What the editor starts from: the number, the index or the text.
        EditValueRole = Qt::UserRole + 1,
        SelectedRole,
        EditingRole,
    };

    explicit StoredFrequenciesGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The model whose filtered view the grid shows; null shows nothing.
    void SetModel(StoredFrequenciesViewModel* model);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Selection or editing changed: every cell's state roles are read again.
    void StateChanged();
    void RowChanged(int row);

    // The text a cell of `entry` shows.
    static QString CellText(const StoredFrequencyModel& entry, int column);
    // What a cell's editor starts from.
    static QVariant CellEditValue(const StoredFrequencyModel& entry, int column);

signals:
    // The rows were taken again from the filtered view: the selected rows may have moved.
    void rowsRetaken();

private:
    QPointer<StoredFrequenciesViewModel> model_;
    QList<QMetaObject::Connection> connections_;
    bool resetting_ = false;
};
