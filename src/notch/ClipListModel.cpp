#include "notch/ClipListModel.h"

#include "notch/TextLines.h"

void ClipListModel::setItems(const QList<ClipItem>& items)
{
    const bool sameRows = items.size() == items_.size()
        && std::equal(items.cbegin(), items.cend(), items_.cbegin(),
            [](const ClipItem& a, const ClipItem& b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        items_ = items;
        endResetModel();
        return;
    }
    if (items == items_)
        return;
    items_ = items;
    emit dataChanged(index(0), index(int(items_.size()) - 1));
}

int ClipListModel::rowOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id)
            return int(i);
    }
    return -1;
}

int ClipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    if (role == Qt::SizeHintRole)
        return cellSize_;
    if (role == Qt::DisplayRole)
        return TextLines::preview(items_[index.row()].displayText(TextLines::kPreviewChars));
    return {};
}
