#pragma once

#include "database/Records.h"

#include <QAbstractListModel>

// The documents of one folder, newest first; each row shows its title.
class DocumentListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void SetDocuments(DocumentList documents);
    // Null for a row that does not exist.
    const DocumentRecord* Document(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    DocumentList documents_;
};
