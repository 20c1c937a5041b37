#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// What a list shows: the text of each row below the parent, in order.
inline QStringList RowTexts(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, 0, parent).data().toString();
    return texts;
}
