#include "notch/ClipListModel.h"

#include "notch/TextLines.h"

#include <QSet>
#include <algorithm>

void ClipListModel::setItems(const QList<ClipItem>& items)
{
    const bool sameRows = items.size() == items_.size()
        && std::equal(items.cbegin(), items.cend(), items_.cbegin(),
            [](const ClipItem& a, const ClipItem& b) { return a.id == b.id; });
    if (sameRows) {
        if (items == items_)
            return;
        items_ = items;
        emit dataChanged(index(0), index(int(items_.size()) - 1));
        return;
    }
    if (!editRows(items)) {
        beginResetModel();
        items_ = items;
        endResetModel();
    }
}

bool ClipListModel::editRows(const QList<ClipItem>& items)
{
    QSet<QUuid> before;
    before.reserve(items_.size());
    for (const ClipItem& item : std::as_const(items_))
        before.insert(item.id);
    QSet<QUuid> after;
    after.reserve(items.size());
    for (const ClipItem& item : items)
        after.insert(item.id);
    // Only clips kept in the same order can stay where they are: the others go, the new
    // ones come in between. A clip moved (copied again, to the top) starts the rows over.
    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        while (i < items_.size() && !after.contains(items_[i].id))
            ++i;
        while (j < items.size() && !before.contains(items[j].id))
            ++j;
        if (i == items_.size() || j == items.size()) {
            if (i != items_.size() || j != items.size())
                return false;
            break;
        }
        if (items_[i].id != items[j].id)
            return false;
        ++i;
        ++j;
    }
    // Rows that stay are refreshed in place; runs of rows going or coming are taken out or
    // put in at once. `row` walks the rows as they are now, `j` the new list.
    qsizetype row = 0;
    j = 0;
    while (row < items_.size() || j < items.size()) {
        qsizetype going = 0;
        while (row + going < items_.size() && !after.contains(items_[row + going].id))
            ++going;
        if (going > 0) {
            beginRemoveRows(QModelIndex(), int(row), int(row + going - 1));
            items_.remove(row, going);
            endRemoveRows();
            continue;
        }
        qsizetype coming = 0;
        while (j + coming < items.size() && !before.contains(items[j + coming].id))
            ++coming;
        if (coming > 0) {
            beginInsertRows(QModelIndex(), int(row), int(row + coming - 1));
            for (qsizetype k = 0; k < coming; ++k)
                items_.insert(row + k, items[j + k]);
            endInsertRows();
            row += coming;
            j += coming;
            continue;
        }
        // The same clip on both sides, as checked above.
        if (!(items_[row] == items[j])) {
            items_[row] = items[j];
            emit dataChanged(index(int(row)), index(int(row)));
        }
        ++row;
        ++j;
    }
    return true;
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
