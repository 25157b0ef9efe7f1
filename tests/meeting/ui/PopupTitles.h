#pragma once

#include "ui/PopupMenu.h"

#include <QStringList>

// The titles of a menu's items, in order.
inline QStringList popupTitles(const QList<PopupItem>& items)
{
    QStringList out;
    for (const PopupItem& item : items)
        out << item.title;
    return out;
}
