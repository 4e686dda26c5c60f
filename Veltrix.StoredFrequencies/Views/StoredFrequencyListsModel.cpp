/*
 * Feeds the tab strip with one row per list. Update takes the current lists and chooses between a
 * full reset and a title refresh, while data reads titles, flags and ids from the list objects at
 * the time of the call.
 */
#include "Veltrix.StoredFrequencies/Views/StoredFrequencyListsModel.h"

QString StoredFrequencyListsModel::TitleOf(const ListModel& list) {
    return list.Title ? QString::fromStdString(*list.Title) : QString();
}

void StoredFrequencyListsModel::Update(const std::vector<ListRef>& lists) {
    // This snapshot serves only to detect renames, since data never reads it; a null list counts
    // as having no title.
    std::vector<settings_json::Text> titles;
    titles.reserve(lists.size());
    for (const auto& l : lists) {
        titles.push_back(l ? l->Title : std::nullopt);
    }
    if (lists == lists_) {
        // Only titles changed: the tabs stay, and so does the focus on a tab's label.
        if (titles != titles_) {
            titles_ = std::move(titles);
            // Titles can differ only if there is at least one row, so both indexes are valid:
            // three tabs give rows 0 to 2.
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
    // A null list still counts as a row, but every role of it is empty.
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
