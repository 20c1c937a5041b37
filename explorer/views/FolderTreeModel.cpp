/*
 * Presents the folder tree as a one-column model whose indexes carry pointers to tree nodes. The
 * tree's root stands for the invalid index, so top-level folders are the root's children and the
 * root itself never gets an index.
 */
#include "explorer/views/FolderTreeModel.h"

void FolderTreeModel::Reset(const LocationCountList& locations)
{
    // The reset brackets the rebuild so views drop indexes whose pointers refer to the old nodes.
    beginResetModel();
    tree_.Build(locations);
    endResetModel();
}

const FolderNode* FolderTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<const FolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::IndexOf(const FolderNode* node) const
{
    // The row comes from the node's own row field, which must match its place among its parent's
    // children for this index to agree with the one index() makes.
    return node && node != &tree_.Root() ? createIndex(node->row, 0, node) : QModelIndex();
}

const FolderNode& FolderTreeModel::NodeOrRoot(const QModelIndex& index) const
{
    const FolderNode* node = Node(index);
    return node ? *node : tree_.Root();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const FolderNode& node = NodeOrRoot(parent);
    if (column != 0 || row < 0 || row >= int(node.children.size()))
        return {};
    return createIndex(row, 0, node.children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const
{
    const FolderNode* node = Node(index);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children; an invalid parent counts the root's children.
    return parent.column() > 0 ? 0 : int(NodeOrRoot(parent).children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const FolderNode* node = Node(index);
    if (!node || role != Qt::DisplayRole)
        return {};
    return node->data.displayText;
}
