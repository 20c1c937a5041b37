/*
 * Tests FolderTree, which builds a tree of folder nodes from location and count pairs, and
 * TextForDisplay, which makes a stored name fit to show. Dump walks a built tree into indented
 * text, so most cases compare the whole shown tree as one string. The cases cover sibling order,
 * merging of names that differ only in case, counts on the last level, lookups by location,
 * folding of levels deeper than kMaxFolderDepth into one item, shortening of very long names, and
 * replacing directional controls in shown names.
 */
#include "explorer/core/DisplayText.h"
#include "explorer/core/FolderTree.h"
#include "explorer/core/tests/TestTranslations.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One line per item, two blanks of indent per level: what the tree shows, in its order.
QString Dump(const FolderNode& node, int depth = 0)
{
    // The root adds no line of its own, and each child is written before its children, so the text
    // is a pre-order walk in the tree's sibling order.
    QString text;
    for (const auto& child : node.children)
        text += QString(depth * 2, u' ') + child->data.displayText + u'\n' + Dump(*child, depth + 1);
    return text;
}

// Each call builds a fresh tree, so no case sees another's nodes.
QString DumpOf(const LocationCountList& locations)
{
    FolderTree tree;
    tree.Build(locations);
    return Dump(tree.Root());
}

// "/d1/d2/.../dN/"
QString DeepLocation(int levels)
{
    // For example, 3 levels give "/d1/d2/d3/", and 0 levels give just "/".
    QString location = u"/"_s;
    for (int level = 1; level <= levels; ++level)
        location += u'd' + QString::number(level) + u'/';
    return location;
}

struct TreeCase
{
    // Used as the test's parameter name by the lambda at the instantiation, so it must be unique
    // and a valid test name.
    const char* name;
    LocationCountList locations; // in the database's location order
    // The expected Dump text for the tree built from locations.
    QString shown;
};

class FolderTreeCases : public testing::TestWithParam<TreeCase>
{
};

TEST_P(FolderTreeCases, ShowsTheFoldersWithCountsOnTheLastLevel)
{
    EXPECT_EQ(DumpOf(GetParam().locations), GetParam().shown);
}

// Each case traces one rule. "/x/y/" gives x no count, because no row ends at it. "/Notes/" then
// "/notes/" keeps the first spelling and its count of 1, not 3. "", "/" and "/ /" add no node.
// "Deleted Items" goes last both at the top and under m, while apple, m and Zebra sort without
// regard to case.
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
    // The two rows name Notes in different cases and merge into one node with no count of its own.
    tree.Build({ { u"/Notes/2009/"_s, 2 }, { u"/notes/2010/"_s, 1 } });
    const FolderNode& notes = *tree.Root().children.at(0);
    EXPECT_EQ(FolderTree::GetItemLocation(notes), u"/Notes/"_s);
    ASSERT_EQ(notes.children.size(), 2u);
    // The 2010 child came from "/notes/2010/" but its location is rebuilt from the merged parent's
    // stored name, so it reads "/Notes/2010/".
    EXPECT_EQ(FolderTree::GetItemLocation(*notes.children[1]), u"/Notes/2010/"_s);
    EXPECT_EQ(notes.children[1]->row, 1);
    EXPECT_EQ(notes.children[1]->parent, &notes);
    // The root stands for no folder, so its location is empty.
    EXPECT_TRUE(FolderTree::GetItemLocation(tree.Root()).isEmpty());
}

// A reload finds the items a person left open or selected by their locations, and a selected
// folder that is gone by its nearest parent that remains.
TEST(FolderTree, ALocationIsFoundByItsLevelsOrByItsNearestRemainingParent)
{
    FolderTree tree;
    // The third row is three levels deeper than the tree shows, so its last levels fold into one
    // item.
    tree.Build({ { u"/Notes/2009/"_s, 2 }, { u"/Recipes/"_s, 1 }, { DeepLocation(kMaxFolderDepth + 3), 1 } });
    const auto locationOf
        = [](const FolderNode* node) { return node ? FolderTree::GetItemLocation(*node) : QString(); };
    const struct
    {
        QString location;
        QString found;
        // found is what FindLocation returns, and nearest is what FindNearestLocation returns.
        // Lookups ignore case, so "/notes/2009/" finds "/Notes/2009/". "/Notes/2010/" is absent,
        // so the nearest is "/Notes/". "/Gone/", "/" and an empty location give no node, and the
        // root is never returned.
        QString nearest;
    } cases[] = {
        { u"/Notes/2009/"_s, u"/Notes/2009/"_s, u"/Notes/2009/"_s },
        { u"/notes/2009/"_s, u"/Notes/2009/"_s, u"/Notes/2009/"_s },
        { u"/Notes/2010/"_s, {}, u"/Notes/"_s },
        { u"/Notes/2009/May/"_s, {}, u"/Notes/2009/"_s },
        { u"/Gone/"_s, {}, {} },
        { u"/"_s, {}, {} },
        { {}, {}, {} },
        { DeepLocation(kMaxFolderDepth + 3), DeepLocation(kMaxFolderDepth + 3), DeepLocation(kMaxFolderDepth + 3) },
        // Folded into one item at the deepest level, which holds other levels than these.
        { DeepLocation(kMaxFolderDepth + 4), {}, DeepLocation(kMaxFolderDepth - 1) },
    };
    for (const auto& item : cases) {
        // The location is cut to 40 characters in the failure text, because the deep cases run to
        // hundreds.
        EXPECT_EQ(locationOf(tree.FindLocation(item.location)), item.found) << item.location.left(40).toStdString();
        EXPECT_EQ(locationOf(tree.FindNearestLocation(item.location)), item.nearest)
            << item.location.left(40).toStdString();
    }
}

TEST(FolderTree, OnlyTopLevelNamesAreTranslatedAndTheOrderFollowsTheTranslation)
{
    // Only Inbox, My Notes and Deleted Items are translated. "My Notes" under Inbox stays as
    // stored, and Papierkorb still comes last even though it would sort before Zzz.
    const TestTranslations german("My Notes=Notizen\nDeleted Items=Papierkorb\nInbox=Zzz\n");
    EXPECT_EQ(DumpOf({ { u"/Deleted Items/"_s, 1 }, { u"/Inbox/My Notes/"_s, 2 }, { u"/My Notes/"_s, 3 } }),
        u"Notizen (3)\nZzz\n  My Notes (2)\nPapierkorb (1)\n"_s);
}

} // namespace

TEST(FolderTree, AHundredThousandLevelsAreBuiltSortedAndTornDown)
{
    // DeepLocation(100000) is built one level at a time, so the tree has to cope with a very long
    // location whose levels fold at kMaxFolderDepth.
    const QString deepest = DeepLocation(100000);
    ASSERT_GT(deepest.size(), 500000) << "a location of some 200 KB as UTF-8";
    auto tree = std::make_unique<FolderTree>();
    tree->Build({ { DeepLocation(3), 1 }, { deepest, 2 } });
    const FolderNode* node = &tree->Root();
    int depth = 0;
    // Following the last child down reaches the leaf. Both rows share the d1 to d3 branch, so
    // there is only one path.
    while (!node->children.empty()) {
        node = node->children.back().get();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxFolderDepth);
    EXPECT_EQ(FolderTree::GetItemLocation(*node), deepest);
    // The folded leaf's text begins with the first folded level and ends with the last, and the
    // middle is shortened so the text stays under 250 characters.
    EXPECT_TRUE(node->data.displayText.startsWith(u"d64/d65/d66/"_s));
    EXPECT_TRUE(node->data.displayText.endsWith(u"/d99999/d100000 (2)"_s));
    EXPECT_LT(node->data.displayText.size(), 250);
    // The tree is torn down inside the test, so any failure in destroying it is charged to this
    // test.
    tree.reset();
}

TEST(FolderTree, DeeperLevelsFoldIntoTheDeepestShownKeepingTheirLocationsAndCounts)
{
    // There are four rows: one at the deepest shown level, one a level deeper, one six levels
    // deeper, and the same six-level row with d66 written as D66.
    const LocationCountList locations { { DeepLocation(kMaxFolderDepth), 2 }, { DeepLocation(kMaxFolderDepth + 1), 3 },
        { DeepLocation(kMaxFolderDepth + 6), 4 },
        { DeepLocation(kMaxFolderDepth + 6).replace(u"d66"_s, u"D66"_s), 5 } };
    FolderTree tree;
    tree.Build(locations);
    const FolderNode* parent = &tree.Root();
    // The walk down to depth kMaxFolderDepth - 1 finds a single child at every level above the
    // folded ones.
    for (int depth = 1; depth < kMaxFolderDepth; ++depth) {
        ASSERT_EQ(parent->children.size(), 1u) << "depth " << depth;
        parent = parent->children.front().get();
    }
    EXPECT_EQ(parent->data.displayText, u"d63"_s);
    QStringList shown;
    QStringList shownLocations;
    for (const auto& child : parent->children) {
        EXPECT_TRUE(child->children.empty());
        shown << child->data.displayText;
        shownLocations << FolderTree::GetItemLocation(*child);
    }
    // Four rows give three items. The D66 row merges into the d66 one and keeps the first row's
    // count of 4. Each folded item joins its levels with slashes.
    EXPECT_EQ(shown, QStringList({ u"d64 (2)"_s, u"d64/d65 (3)"_s, u"d64/d65/d66/d67/d68/d69/d70 (4)"_s }))
        << "folded levels that differ only in case are one folder, as any other";
    EXPECT_EQ(shownLocations, QStringList({ locations[0].location, locations[1].location, locations[2].location }));
}

TEST(FolderTree, AVeryLongNameIsShownByItsStartAndEndWithItsCount)
{
    // 300 letters a and a final z, so the kept end can be recognised.
    const QString cakes = QString(300, QChar(u'a')) + u'z';
    // Both cuts fall inside a surrogate pair.
    QString pictures = u"x"_s;
    // Each emoji takes two UTF-16 units, so any cut in the middle of the name could split a
    // surrogate pair.
    for (int i = 0; i < 300; ++i)
        pictures += u"\U0001F4F7"_s;
    FolderTree tree;
    tree.Build({ { u"/"_s + cakes + u"/"_s, 1 }, { u"/"_s + pictures + u"/"_s, 2 } });
    ASSERT_EQ(tree.Root().children.size(), 2u);
    for (const auto& folder : tree.Root().children) {
        const QString& shown = folder->data.displayText;
        // The shown text is cut to under 210 units, with an ellipsis U+2026 between the kept start
        // and end.
        EXPECT_LT(shown.size(), 210);
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_TRUE(shown.isValidUtf16()) << "no surrogate pair is cut";
        // The part before the ellipsis is a prefix of the stored name.
        EXPECT_TRUE(folder->data.name.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
    }
    EXPECT_TRUE(tree.Root().children[0]->data.displayText.endsWith(u"aaz (1)"_s));
    // Only the shown text is shortened. The location keeps all 301 characters.
    EXPECT_EQ(FolderTree::GetItemLocation(*tree.Root().children[0]), u"/"_s + cakes + u"/"_s);
}

struct ShownTextCase
{
    const char* name;
    QString stored;
    QString shown;
};

class ShownTexts : public testing::TestWithParam<ShownTextCase>
{
};

TEST_P(ShownTexts, DirectionalControlsCannotReorderWhatIsShown)
{
    // The conversion is checked alone and also as a tree shows it, which is the same text followed
    // by " (1)".
    EXPECT_EQ(TextForDisplay(GetParam().stored), GetParam().shown);
    FolderTree tree;
    tree.Build({ { u"/"_s + GetParam().stored + u"/"_s, 1 } });
    ASSERT_EQ(tree.Root().children.size(), 1u);
    const FolderNode& folder = *tree.Root().children.front();
    EXPECT_EQ(folder.data.displayText, GetParam().shown + u" (1)"_s);
    EXPECT_EQ(FolderTree::GetItemLocation(folder), u"/"_s + GetParam().stored + u"/"_s) << "the stored name is kept";
}

// Every embedding, override and isolate control becomes U+FFFD. The code points next to those
// ranges, a right-to-left mark and Hebrew letters pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Names, ShownTexts,
    testing::Values(ShownTextCase { "Plain", u"invoice.pdf"_s, u"invoice.pdf"_s },
        ShownTextCase { "RightToLeftOverride", u"invoice_\u202Efdp.exe"_s, u"invoice_\uFFFDfdp.exe"_s },
        ShownTextCase { "EveryEmbeddingOverrideAndIsolate", u"\u202Aa\u202Bb\u202Cc\u202Dd\u202E"_s,
            u"\uFFFDa\uFFFDb\uFFFDc\uFFFDd\uFFFD"_s },
        ShownTextCase { "Isolates", u"\u2066x\u2067y\u2068z\u2069"_s, u"\uFFFDx\uFFFDy\uFFFDz\uFFFD"_s },
        ShownTextCase { "NeighboursAndRightToLeftLettersStay",
            u"\u2029\u202F\u2065\u206A\u200F\u05E9\u05DC\u05D5\u05DD"_s,
            u"\u2029\u202F\u2065\u206A\u200F\u05E9\u05DC\u05D5\u05DD"_s }),
    [](const testing::TestParamInfo<ShownTextCase>& info) { return info.param.name; });
