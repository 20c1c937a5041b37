/*
 * Holds the documents newest first, handing out records by row and their titles as display text.
 */
#include "explorer/views/DocumentListModel.h"

#include "explorer/core/DocumentOrder.h"

void DocumentListModel::SetDocuments(DocumentList documents)
{
    SortNewestFirst(documents);
    // Sorting is done on the incoming list before the reset, so views never see it unsorted; the
    // reset drops every index into the old records.
    beginResetModel();
    documents_ = std::move(documents);
    endResetModel();
}

const DocumentRecord* DocumentListModel::Document(int row) const
{
    return row >= 0 && row < documents_.size() ? &documents_[row] : nullptr;
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(documents_.size());
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    const DocumentRecord* document = Document(index.row());
    if (!document || role != Qt::DisplayRole)
        return {};
    return document->title;
}
