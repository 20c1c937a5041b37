#pragma once

#include "database/Records.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The folders of a knowledge base as a tree, built from the document locations ("/a/b/") with
// their document counts. Locations come from the server, so their depth is not ours to choose: the
// tree is at most kMaxFolderDepth levels deep, and nothing that builds, sorts or destroys it
// recurses along its depth.

struct FolderItemData
{
    // The location level as stored, untranslated and without count.
    QString name;
    // What the tree shows: top-level names translated, directional controls shown (TextForDisplay),
    // a very long name shortened in its middle, the count after the last level.
    QString displayText;
};

struct FolderNode
{
    FolderItemData data;
    FolderNode* parent = nullptr;
    // The node's index among its parent's children.
    int row = 0;
    std::vector<std::unique_ptr<FolderNode>> children;
    // The children by their case-folded names: levels differing only in case are one folder.
    QHash<QString, FolderNode*> childByFoldedName;
};

// "Deleted Items" (exactly so) after every other item; the rest by display text without regard to
// case, so translated names and counts take part in the order.
int CompareFolderItems(const FolderItemData& a, const FolderItemData& b);

// The deepest level the tree shows. A deeper location folds its remaining levels into one item at
// this level, named by them joined with '/' ("d64/d65/d66") and showing the location's count, so
// its location and its documents stay those of the stored one; a long fold shows its first and last
// levels around an ellipsis.
constexpr int kMaxFolderDepth = 64;

class FolderTree final
{
public:
    FolderTree() = default;
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;
    ~FolderTree();

    // Starts afresh: adds every location in the given order, then sorts every level.
    void Build(const LocationCountList& locations);
    // Adds the levels of the location that are not there yet; a level met again keeps the letters
    // and display text it was first added with. "/" and the empty location add nothing.
    void AddLocation(const LocationCount& location);
    // Orders the children of every node.
    void SortChildren();
    // Removes every item.
    void Clear();

    const FolderNode& Root() const { return root_; }
    // "/a/b/" for b below a, from the stored names; empty for the root.
    static QString GetItemLocation(const FolderNode& node);
    // The item of a location, its levels compared as AddLocation compares them; null when the tree
    // has no such item.
    const FolderNode* FindLocation(const QString& location) const;
    // The item of a location or, when that is gone, of its deepest level that remains; null when
    // not even its first level is there.
    const FolderNode* FindNearestLocation(const QString& location) const;

private:
    FolderNode& FindOrInsertChild(FolderNode& parent, const QString& name, const QString& displayText);

    FolderNode root_;
};
