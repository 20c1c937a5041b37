#include "explorer/views/FolderTreeView.h"

#include "database/AccountDatabase.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/FolderTreeModel.h"
#include "explorer/views/WaitCursor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <vector>

// Where a person left the tree, by locations, which outlive the items a reload replaces.
struct FolderTreeView::Place
{
    StringArray expanded;
    QString selected;
    QString top;
    int sideways = 0;
};

FolderTreeView::FolderTreeView(AccountDatabase& database, QWidget* parent)
    : QTreeView(parent)
    , database_(database)
    , model_(new FolderTreeModel(this))
{
    setObjectName(ControlName(IdcFolderTree));
    setHeaderHidden(true);
    // The column is as wide as the view, or as its widest shown item when that is wider: a deep
    // folder is scrolled to sideways instead of falling outside the column, out of sight.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setModel(model_);
}

void FolderTreeView::Reload()
{
    const WaitCursor wait;
    const Place place = CurrentPlace();
    LocationCountList locations;
    database_.GetAllLocationsWithCount(locations);
    model_->Reset(locations);
    GoTo(place);
}

FolderTreeView::Place FolderTreeView::CurrentPlace() const
{
    Place place;
    // Every item is looked at, those inside closed folders too: an open folder stays open while its
    // parent is closed.
    std::vector<const FolderNode*> pending { &model_->Tree().Root() };
    while (!pending.empty()) {
        const FolderNode* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            if (!child->children.empty()) {
                if (isExpanded(model_->IndexOf(child.get())))
                    place.expanded.append(FolderTree::GetItemLocation(*child));
                pending.push_back(child.get());
            }
        }
    }
    place.selected = GetSelectedLocation();
    place.top = GetItemLocation(indexAt(QPoint(0, 0)));
    place.sideways = horizontalScrollBar()->value();
    return place;
}

void FolderTreeView::GoTo(const Place& place)
{
    const FolderTree& tree = model_->Tree();
    for (const QString& location : place.expanded) {
        if (const FolderNode* node = tree.FindLocation(location))
            expand(model_->IndexOf(node));
    }
    if (const FolderNode* selected = tree.FindNearestLocation(place.selected))
        setCurrentIndex(model_->IndexOf(selected));
    // Not this view's own scrollTo, which would move sideways to the item.
    if (const FolderNode* top = tree.FindNearestLocation(place.top))
        QTreeView::scrollTo(model_->IndexOf(top), PositionAtTop);
    horizontalScrollBar()->setValue(place.sideways);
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

void FolderTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTreeView::scrollTo(index, hint);
    // The tree scrolls sideways only to the start of its one column; a deep folder's name starts
    // far to the right of it. It is brought in, its branch mark included, when little of it shows.
    const QRect item = visualRect(index);
    if (item.isValid() && (item.left() < 0 || item.left() > viewport()->width() * 3 / 4))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + item.left() - indentation());
}

void FolderTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT ReturnPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool FolderTreeView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        header()->setMinimumSectionSize(viewport()->width());
    return QTreeView::viewportEvent(event);
}
