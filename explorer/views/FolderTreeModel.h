#pragma once

#include "explorer/core/FolderTree.h"

#include <QAbstractItemModel>

// The folder tree as a model: one column, the items' display texts.
class FolderTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    using QAbstractItemModel::QAbstractItemModel;

    // Rebuilds the whole tree from the locations; no index survives.
    void Reset(const LocationCountList& locations);
    // Null for an invalid index.
    const FolderNode* Node(const QModelIndex& index) const;
    // Invalid for the root and for null.
    QModelIndex IndexOf(const FolderNode* node) const;
    const FolderTree& Tree() const { return tree_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const FolderNode& NodeOrRoot(const QModelIndex& index) const;

    FolderTree tree_;
};
