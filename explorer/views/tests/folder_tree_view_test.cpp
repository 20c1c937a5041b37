/*
 * Tests FolderTreeView over a TestKnowledgeBase: the tree of folders with each folder's document
 * count, the location of the selected item, and how Reload brings back the open folders, the
 * selection and the top row. Shown flattens the model depth first into lines, each indented two
 * spaces per level. The deep test checks that a chain of folders yields at most kMaxFolderDepth
 * items. Deeper levels are joined into one item whose name lists them with '/', and its location
 * still reaches the documents.
 */
#include "explorer/core/FolderTree.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "explorer/views/tests/DrawnTexts.h"
#include "explorer/views/tests/ModelTexts.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kCreated(QDate(2009, 3, 1), QTime(10, 0));

// Recursive: each row's line is followed by the lines of all its children, indented two more
// spaces.
QStringList Shown(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& indent = {})
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        lines << indent + index.data().toString();
        lines << Shown(model, index, indent + u"  "_s);
    }
    return lines;
}

TEST(FolderTreeView, ShowsTheKnowledgeBasesFoldersWithCountsAndGivesTheSelectedLocation)
{
    TestKnowledgeBase base;
    base.AddDocument(u"Welcome"_s, u"/My Notes/"_s, kCreated);
    base.AddDocument(u"Plan"_s, u"/My Notes/"_s, kCreated);
    // Differs from "/My Notes/" only in case, yet shows up as Work under My Notes, and its
    // location uses My Notes' spelling.
    base.AddDocument(u"Minutes"_s, u"/my notes/Work/"_s, kCreated);
    base.AddDocument(u"Old"_s, u"/Deleted Items/"_s, kCreated);
    base.AddDocument(u"Cake"_s, u"/Recipes/"_s, kCreated);

    FolderTreeView tree(base.Database());
    tree.Reload();
    // Deleted Items comes last, after Recipes, though its name sorts before both.
    EXPECT_EQ(Shown(*tree.model()),
        QStringList({ u"My Notes (2)"_s, u"  Work (1)"_s, u"Recipes (1)"_s, u"Deleted Items (1)"_s }));
    EXPECT_FALSE(tree.HasSelection());
    // With no selection, the location is empty.
    EXPECT_TRUE(tree.GetSelectedLocation().isEmpty());

    const QModelIndex work = tree.model()->index(0, 0, tree.model()->index(0, 0));
    tree.setCurrentIndex(work);
    EXPECT_EQ(tree.GetSelectedLocation(), u"/My Notes/Work/"_s);

    // The reload must keep Work selected and show its new count of 2.
    base.AddDocument(u"Agenda"_s, u"/my notes/Work/"_s, kCreated);
    tree.Reload();
    EXPECT_EQ(tree.GetSelectedLocation(), u"/My Notes/Work/"_s) << "a reload keeps the selected folder";
    EXPECT_EQ(tree.model()->index(0, 0, tree.model()->index(0, 0)).data().toString(), u"Work (2)"_s);
}

// A reload (after a sync, a download, a new note, Refresh All) keeps the place a person left the
// tree at, though every item is made anew and rows move: the open folders, the selected one or its
// nearest parent that remains, and the folder at the top.
TEST(FolderTreeView, AReloadKeepsTheOpenFoldersTheSelectionAndTheFolderOnTop)
{
    TestKnowledgeBase base;
    // Two-digit names (Folder 00 to Folder 29) sort in number order and give enough rows to
    // scroll.
    for (int folder = 0; folder < 30; ++folder)
        base.AddDocument(u"Doc"_s, u"/Folder %1/"_s.arg(folder, 2, 10, QChar(u'0')), kCreated);
    base.AddDocument(u"Plan"_s, u"/Folder 20/Work/"_s, kCreated);
    base.AddDocument(u"Minutes"_s, u"/Folder 20/Work/Week/"_s, kCreated);
    base.AddDocument(u"Old"_s, u"/Folder 21/Old/"_s, kCreated);

    FolderTreeView tree(base.Database());
    tree.resize(300, 240);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.Reload();
    // Finds an item by a path of names. MatchStartsWith is needed because the shown text ends with
    // the count. A name not found gives an invalid index, and the search then continues from the
    // top level.
    const auto item = [&tree](const QStringList& path) {
        QModelIndex index;
        for (const QString& name : path) {
            const QModelIndexList found
                = tree.model()->match(tree.model()->index(0, 0, index), Qt::DisplayRole, name, 1, Qt::MatchStartsWith);
            index = found.value(0);
        }
        return index;
    };
    tree.expand(item({ u"Folder 20"_s }));
    tree.expand(item({ u"Folder 20"_s, u"Work"_s }));
    tree.expand(item({ u"Folder 21"_s }));
    tree.setCurrentIndex(item({ u"Folder 20"_s, u"Work"_s, u"Week"_s }));
    // The scroll bar moves by whole items here: the ASSERT below proves that 15 puts Folder 15 at
    // the top.
    tree.verticalScrollBar()->setValue(15);
    ASSERT_EQ(tree.indexAt(QPoint(0, 0)).data().toString(), u"Folder 15 (1)"_s);

    // A folder comes before all the others, and the selected one gains a document.
    base.AddDocument(u"First"_s, u"/Aaa/"_s, kCreated);
    base.AddDocument(u"Agenda"_s, u"/Folder 20/Work/Week/"_s, kCreated);
    // After the reload, Aaa pushes every row down by one, yet the top row must still be Folder 15.
    tree.Reload();
    EXPECT_TRUE(tree.isExpanded(item({ u"Folder 20"_s })));
    EXPECT_TRUE(tree.isExpanded(item({ u"Folder 20"_s, u"Work"_s })));
    EXPECT_TRUE(tree.isExpanded(item({ u"Folder 21"_s })));
    EXPECT_FALSE(tree.isExpanded(item({ u"Folder 19"_s })));
    EXPECT_EQ(tree.GetSelectedLocation(), u"/Folder 20/Work/Week/"_s);
    EXPECT_EQ(tree.currentIndex().data().toString(), u"Week (2)"_s);
    EXPECT_EQ(tree.indexAt(QPoint(0, 0)).data().toString(), u"Folder 15 (1)"_s);

    // The selected folder goes: its parent is chosen. Then the parent's whole branch goes.
    ASSERT_TRUE(base.Database().DeleteDocumentsByLocation(u"/folder 20/work/week/"_s));
    tree.Reload();
    EXPECT_EQ(tree.GetSelectedLocation(), u"/Folder 20/Work/"_s);
    EXPECT_EQ(tree.indexAt(QPoint(0, 0)).data().toString(), u"Folder 15 (1)"_s);
    ASSERT_TRUE(base.Database().DeleteDocumentsByLocation(u"/Folder 20/"_s));
    tree.Reload();
    // Folder 20 and all beneath it are gone, and nothing is left selected.
    EXPECT_FALSE(tree.HasSelection());
}

TEST(FolderTreeView, ADocumentAHundredThousandLevelsDeepIsReloadedExpandedShownAndDestroyed)
{
    QString deep = u"/"_s;
    // The path grows to 100000 levels, each "d<n>/".
    for (int level = 1; level <= 100000; ++level)
        deep += u'd' + QString::number(level) + u'/';
    TestKnowledgeBase base;
    base.AddDocument(u"Deep"_s, deep, kCreated);
    base.AddDocument(u"Near"_s, u"/d1/d2/"_s, kCreated);
    QString folded = u"/"_s;
    // kMaxFolderDepth + 6 levels, so the last seven levels of this path end up in a single item.
    for (int level = 1; level <= kMaxFolderDepth + 6; ++level)
        folded += u'f' + QString::number(level) + u'/';
    base.AddDocument(u"Folded"_s, folded, kCreated);

    auto tree = std::make_unique<FolderTreeView>(base.Database());
    tree->resize(300, 400);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    tree->Reload();
    EXPECT_EQ(tree->header()->sectionSize(0), tree->viewport()->width()) << "short names: the column fills the view";
    tree->expandAll();
    QModelIndex deepest;
    int depth = 0;
    // Walks down through the last child at each level. Under d2, the last child is d3, not Near,
    // so the walk follows the deep chain and counts one item per level.
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid();
         index = tree->model()->index(tree->model()->rowCount(index) - 1, 0, index)) {
        deepest = index;
        ++depth;
    }
    // The chain stops at kMaxFolderDepth items, however deep the path goes.
    EXPECT_EQ(depth, kMaxFolderDepth);
    tree->setCurrentIndex(deepest);
    // The last item's location is the whole 100000-level path.
    EXPECT_EQ(tree->GetSelectedLocation(), deep);

    // Choosing the deepest item brings it into sight, drawn with its count.
    const QRect shown = tree->visualRect(deepest);
    EXPECT_TRUE(tree->viewport()->rect().contains(shown.topLeft())) << "item at " << shown.x() << "," << shown.y();
    const QStringList drawn = Strings(DrawnTextsOf(*tree->viewport()));
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const QString& text) {
        return text.endsWith(u"d100000 (1)"_s);
    })) << drawn.join(u" | "_s).left(2000).toStdString();

    // A folded folder lists its documents. (The database's LIKE takes no pattern of 200 KB, so the
    // document as deep as that is reached in the tree only.)
    QModelIndex foldedItem = tree->model()->index(1, 0);
    // Row 0 is d1 and row 1 is f1.
    ASSERT_EQ(foldedItem.data().toString(), u"f1"_s);
    while (tree->model()->rowCount(foldedItem) > 0)
        foldedItem = tree->model()->index(0, 0, foldedItem);
    // The joined item has no children, and its count covers the one document below it.
    EXPECT_EQ(foldedItem.data().toString(), u"f64/f65/f66/f67/f68/f69/f70 (1)"_s);
    DocumentListView list(base.Database());
    // GetItemLocation gives the full folded path, and the list finds the document there.
    list.ShowLocation(tree->GetItemLocation(foldedItem));
    EXPECT_EQ(RowTexts(*list.model()), QStringList({ u"Folded"_s }));
    // Destroys the huge tree here, inside the test, so its teardown is part of what is checked.
    tree.reset();
}

} // namespace
