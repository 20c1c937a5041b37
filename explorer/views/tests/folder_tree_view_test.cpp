#include "explorer/views/FolderTreeView.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kCreated(QDate(2009, 3, 1), QTime(10, 0));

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
    base.AddDocument(u"Minutes"_s, u"/my notes/Work/"_s, kCreated);
    base.AddDocument(u"Old"_s, u"/Deleted Items/"_s, kCreated);
    base.AddDocument(u"Cake"_s, u"/Recipes/"_s, kCreated);

    FolderTreeView tree(base.Database());
    tree.Reload();
    EXPECT_EQ(Shown(*tree.model()),
        QStringList({ u"My Notes (2)"_s, u"  Work (1)"_s, u"Recipes (1)"_s, u"Deleted Items (1)"_s }));
    EXPECT_FALSE(tree.HasSelection());
    EXPECT_TRUE(tree.GetSelectedLocation().isEmpty());

    const QModelIndex work = tree.model()->index(0, 0, tree.model()->index(0, 0));
    tree.setCurrentIndex(work);
    EXPECT_EQ(tree.GetSelectedLocation(), u"/My Notes/Work/"_s);

    base.AddDocument(u"Agenda"_s, u"/my notes/Work/"_s, kCreated);
    tree.Reload();
    EXPECT_FALSE(tree.HasSelection()) << "a reload starts with nothing selected";
    EXPECT_EQ(tree.model()->index(0, 0, tree.model()->index(0, 0)).data().toString(), u"Work (2)"_s);
}

} // namespace
