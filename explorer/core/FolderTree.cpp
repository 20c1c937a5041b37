#include "explorer/core/FolderTree.h"

#include "common/StringUtils.h"
#include "common/Translator.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void SortLevel(FolderNode& node)
{
    std::sort(node.children.begin(), node.children.end(),
        [](const auto& a, const auto& b) { return CompareFolderItems(a->data, b->data) < 0; });
    int row = 0;
    for (const auto& child : node.children) {
        child->row = row++;
        SortLevel(*child);
    }
}

} // namespace

int CompareFolderItems(const FolderItemData& a, const FolderItemData& b)
{
    const QString deletedItems = u"Deleted Items"_s;
    if (a.name == deletedItems)
        return 1;
    if (b.name == deletedItems)
        return -1;
    return QString::compare(a.displayText, b.displayText, Qt::CaseInsensitive);
}

void FolderTree::Build(const LocationCountList& locations)
{
    root_.children.clear();
    root_.childByFoldedName.clear();
    for (const LocationCount& location : locations)
        AddLocation(location);
    SortChildren();
}

void FolderTree::AddLocation(const LocationCount& location)
{
    StringArray levels = SplitString(location.location, u'/');
    RemoveEmptyItems(levels);
    FolderNode* parent = &root_;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString& name = levels[i];
        QString display = parent == &root_ ? GetTranslatedText(name) : name;
        if (i == levels.size() - 1)
            display += u" ("_s + QString::number(location.count) + u')';
        parent = &FindOrInsertChild(*parent, name, display);
    }
}

void FolderTree::SortChildren()
{
    SortLevel(root_);
}

QString FolderTree::GetItemLocation(const FolderNode& node)
{
    QString path;
    for (const FolderNode* item = &node; item->parent; item = item->parent)
        path = item->data.name + u'/' + path;
    return path.isEmpty() ? path : u'/' + path;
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
