#pragma once

#include <QAbstractListModel>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

// The list tabs: the model's lists in order, the adder last.
class StoredFrequencyListsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, IsAdderRole, IsCloseableRole, ListIdRole };

    explicit StoredFrequencyListsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Takes the lists when their order, members or titles differ from those shown; a reset would
    // close a title editor that is open, so an unchanged list is left alone.
    void Update(const std::vector<ListRef>& lists);
    const std::vector<ListRef>& Lists() const { return lists_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A list's tab caption; the empty text for a list without a title.
    static QString TitleOf(const ListModel& list);

private:
    std::vector<ListRef> lists_;
    std::vector<settings_json::Text> titles_;
};
