#include "explorer/views/FolderTreeView.h"

#include "database/AccountDatabase.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/FolderTreeModel.h"
#include "explorer/views/WaitCursor.h"

FolderTreeView::FolderTreeView(AccountDatabase& database, QWidget* parent)
    : QTreeView(parent)
    , database_(database)
    , model_(new FolderTreeModel(this))
{
    setObjectName(ControlName(IdcFolderTree));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(model_);
}

void FolderTreeView::Reload()
{
    const WaitCursor wait;
    LocationCountList locations;
    database_.GetAllLocationsWithCount(locations);
    model_->Reset(locations);
}

QString FolderTreeView::GetSelectedLocation() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : GetItemLocation(selected.first());
}

QString FolderTreeView::GetItemLocation(const QModelIndex& index) const
{
    const FolderNode* node = model_->Node(index);
    return node ? FolderTree::GetItemLocation(*node) : QString();
}

bool FolderTreeView::HasSelection() const
{
    return selectionModel()->hasSelection();
}
