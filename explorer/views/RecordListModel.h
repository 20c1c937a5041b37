#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// Records held by value, one row each, shown by one of their texts.
template <typename Record> class RecordListModel final : public QAbstractListModel
{
public:
    using ShownText = QString Record::*;

    RecordListModel(ShownText shown, QObject* parent)
        : QAbstractListModel(parent)
        , shown_(shown)
    { }

    void SetRecords(QList<Record> records)
    {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }

    // Null for a row that does not exist.
    const Record* At(int row) const { return row >= 0 && row < records_.size() ? &records_[row] : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(records_.size()); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const Record* record = At(index.row());
        if (!record || role != Qt::DisplayRole)
            return {};
        return record->*shown_;
    }

private:
    const ShownText shown_;
    QList<Record> records_;
};
