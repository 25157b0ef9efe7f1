#pragma once

#include "clipboard/ClipItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QSize>

// The clips of the card strip, one row each, in the order the tab lists them. A change
// that keeps the same clips in the same order only refreshes them, so the strip keeps
// its place; one that takes clips out or puts new ones in between, the others keeping
// their order (a search narrowed or widened), removes and inserts just those rows, so the
// view keeps the rows it has laid out; any other change starts the rows over.
class ClipListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(const QList<ClipItem>& items);
    // The room each row takes in the view.
    void setCellSize(QSize size) { cellSize_ = size; }
    const QList<ClipItem>& items() const { return items_; }
    // The row of the clip with `id`, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display role is the clip's main text, for assistive tools; the size hint is
    // the cell size.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Turns the rows into `items` by removing and inserting rows; false, with nothing
    // changed, when the clips the two share are not in the same order.
    bool editRows(const QList<ClipItem>& items);

    QList<ClipItem> items_;
    QSize cellSize_;
};
