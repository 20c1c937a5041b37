#include "explorer/core/FolderTree.h"
#include "explorer/core/tests/TestTranslations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One line per item, two blanks of indent per level: what the tree shows, in its order.
QString Dump(const FolderNode& node, int depth = 0)
{
    QString text;
    for (const auto& child : node.children)
        text += QString(depth * 2, u' ') + child->data.displayText + u'\n' + Dump(*child, depth + 1);
    return text;
}

QString DumpOf(const LocationCountList& locations)
{
    FolderTree tree;
    tree.Build(locations);
    return Dump(tree.Root());
}

struct TreeCase
{
    const char* name;
    LocationCountList locations; // in the database's location order
    QString shown;
};

class FolderTreeCases : public testing::TestWithParam<TreeCase>
{
};

TEST_P(FolderTreeCases, ShowsTheFoldersWithCountsOnTheLastLevel)
{
    EXPECT_EQ(DumpOf(GetParam().locations), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Locations, FolderTreeCases,
    testing::Values(
        TreeCase { "ParentWithOwnDocuments", { { u"/a/"_s, 3 }, { u"/a/b/"_s, 2 } }, u"a (3)\n  b (2)\n"_s },
        TreeCase { "OnlyTheDeepestLevelCounts", { { u"/x/y/"_s, 5 } }, u"x\n  y (5)\n"_s },
        TreeCase { "CaseVariantsMergeKeepingTheFirst", { { u"/Notes/"_s, 1 }, { u"/notes/"_s, 2 } }, u"Notes (1)\n"_s },
        TreeCase { "RootAndEmptyAddNothing", { { u""_s, 4 }, { u"/"_s, 9 }, { u"/ /"_s, 1 } }, u""_s },
        TreeCase { "DeletedItemsIsLastAtItsLevel",
            { { u"/Deleted Items/"_s, 2 }, { u"/Zebra/"_s, 1 }, { u"/apple/"_s, 1 }, { u"/m/Deleted Items/"_s, 1 },
                { u"/m/a/"_s, 1 } },
            u"apple (1)\nm\n  a (1)\n  Deleted Items (1)\nZebra (1)\nDeleted Items (2)\n"_s },
        TreeCase { "SiblingsFollowTheirShownTexts", { { u"/b/"_s, 1 }, { u"/B b/"_s, 1 }, { u"/a/"_s, 10 } },
            u"a (10)\nb (1)\nB b (1)\n"_s }),
    [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

TEST(FolderTree, ItemLocationsAreBuiltFromTheStoredNames)
{
    FolderTree tree;
    tree.Build({ { u"/Notes/2009/"_s, 2 }, { u"/notes/2010/"_s, 1 } });
    const FolderNode& notes = *tree.Root().children.at(0);
    EXPECT_EQ(FolderTree::GetItemLocation(notes), u"/Notes/"_s);
    ASSERT_EQ(notes.children.size(), 2u);
    EXPECT_EQ(FolderTree::GetItemLocation(*notes.children[1]), u"/Notes/2010/"_s);
    EXPECT_EQ(notes.children[1]->row, 1);
    EXPECT_EQ(notes.children[1]->parent, &notes);
    EXPECT_TRUE(FolderTree::GetItemLocation(tree.Root()).isEmpty());
}

TEST(FolderTree, OnlyTopLevelNamesAreTranslatedAndTheOrderFollowsTheTranslation)
{
    const TestTranslations german("My Notes=Notizen\nDeleted Items=Papierkorb\nInbox=Zzz\n");
    EXPECT_EQ(DumpOf({ { u"/Deleted Items/"_s, 1 }, { u"/Inbox/My Notes/"_s, 2 }, { u"/My Notes/"_s, 3 } }),
        u"Notizen (3)\nZzz\n  My Notes (2)\nPapierkorb (1)\n"_s);
}

} // namespace
