/*
 * Turns location/count pairs into a tree of nodes and answers lookups on it. Build clears, inserts
 * each location level by level through FindOrInsertChild, which keys children by case-folded name,
 * then SortChildren orders every level and renumbers rows. Clear and SortChildren use an explicit
 * stack instead of recursion, and lookups split locations by the same LocationLevels rule as
 * insertion, so both agree on folding and depth.
 */
#include "explorer/core/FolderTree.h"

#include "common/StringUtils.h"
#include "common/Translator.h"
#include "explorer/core/DisplayText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The levels of a location as the tree holds them: empty and blank ones left out, those beyond the
// deepest shown level folded into it.
StringArray LocationLevels(const QString& location)
{
    StringArray levels = SplitString(location, u'/');
    RemoveEmptyItems(levels);
    if (levels.size() > kMaxFolderDepth) {
        // A 66-level location keeps levels 0 to 62, and levels 63 to 65 are joined into level 63,
        // as in "d64/d65/d66", which leaves 64 levels.
        levels[kMaxFolderDepth - 1] = levels.mid(kMaxFolderDepth - 1).join(u'/');
        levels.resize(kMaxFolderDepth);
    }
    return levels;
}

struct DeepestItem
{
    // The root when not even the first level is there.
    const FolderNode* node = nullptr;
    // Every level of the location was found.
    bool whole = false;
};

// The item of the location's deepest level that the tree holds.
DeepestItem FindDeepest(const FolderNode& root, const QString& location)
{
    const StringArray levels = LocationLevels(location);
    const FolderNode* node = &root;
    for (const QString& name : levels) {
        // Looked up by the case-folded name, the same key FindOrInsertChild stores under.
        const FolderNode* child = node->childByFoldedName.value(name.toCaseFolded());
        if (!child)
            return { node, false };
        node = child;
    }
    // An empty or "/" location never enters the loop, so it yields the root with whole false.
    return { node, !levels.isEmpty() };
}

} // namespace

int CompareFolderItems(const FolderItemData& a, const FolderItemData& b)
{
    // Matched against the stored, untranslated name, with case, so a translated display text plays
    // no part in this rule.
    const QString deletedItems = u"Deleted Items"_s;
    if (a.name == deletedItems)
        return 1;
    if (b.name == deletedItems)
        return -1;
    return QString::compare(a.displayText, b.displayText, Qt::CaseInsensitive);
}

FolderTree::~FolderTree()
{
    // Clearing first leaves the root with no children, so the members' default destruction does
    // not descend the tree.
    Clear();
}

void FolderTree::Clear()
{
    // Each node is destroyed after its children were taken from it, so no destructor reaches
    // further down than one level.
    std::vector<std::unique_ptr<FolderNode>> pending = std::move(root_.children);
    root_.children.clear();
    root_.childByFoldedName.clear();
    while (!pending.empty()) {
        std::unique_ptr<FolderNode> node = std::move(pending.back());
        pending.pop_back();
        // The node's children vector now holds only emptied pointers, so destroying the node at
        // the end of this iteration frees just that one node.
        std::move(node->children.begin(), node->children.end(), std::back_inserter(pending));
    }
}

void FolderTree::Build(const LocationCountList& locations)
{
    Clear();
    for (const LocationCount& location : locations)
        AddLocation(location);
    SortChildren();
}

void FolderTree::AddLocation(const LocationCount& location)
{
    const StringArray levels = LocationLevels(location.location);
    FolderNode* parent = &root_;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString& name = levels[i];
        // Only top-level names go through the translations; the display text is used only when
        // FindOrInsertChild creates the node, and an existing node keeps its own.
        QString display = ShortenForDisplay(TextForDisplay(parent == &root_ ? GetTranslatedText(name) : name));
        // For "/a/b/" with count 3, node a shows "a" and node b shows "b (3)".
        if (i == levels.size() - 1)
            display += u" ("_s + QString::number(location.count) + u')';
        parent = &FindOrInsertChild(*parent, name, display);
    }
}

void FolderTree::SortChildren()
{
    std::vector<FolderNode*> pending { &root_ };
    while (!pending.empty()) {
        FolderNode& node = *pending.back();
        pending.pop_back();
        // Sorting moves the owning pointers, not the nodes, so the raw pointers in
        // childByFoldedName and parent stay valid.
        std::sort(node.children.begin(), node.children.end(),
            [](const auto& a, const auto& b) { return CompareFolderItems(a->data, b->data) < 0; });
        int row = 0;
        for (const auto& child : node.children) {
            child->row = row++;
            pending.push_back(child.get());
        }
    }
}

QString FolderTree::GetItemLocation(const FolderNode& node)
{
    QString path;
    for (const FolderNode* item = &node; item->parent; item = item->parent)
        path = item->data.name + u'/' + path;
    return path.isEmpty() ? path : u'/' + path;
}

const FolderNode* FolderTree::FindLocation(const QString& location) const
{
    const DeepestItem found = FindDeepest(root_, location);
    return found.whole ? found.node : nullptr;
}

const FolderNode* FolderTree::FindNearestLocation(const QString& location) const
{
    const DeepestItem found = FindDeepest(root_, location);
    return found.node != &root_ ? found.node : nullptr;
}

FolderNode& FolderTree::FindOrInsertChild(FolderNode& parent, const QString& name, const QString& displayText)
{
    const QString key = name.toCaseFolded();
    if (FolderNode* found = parent.childByFoldedName.value(key))
        return *found;
    auto child = std::make_unique<FolderNode>();
    child->data = { name, displayText };
    child->parent = &parent;
    child->row = int(parent.children.size());
    FolderNode& inserted = *child;
    parent.childByFoldedName.insert(key, &inserted);
    parent.children.push_back(std::move(child));
    return inserted;
}
