#include "explorer/core/ExplorerStrings.h"
#include "explorer/views/DocumentItemDelegate.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/ListRowPainting.h"
#include "explorer/views/tests/ModelTexts.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2009, 3, 10), QTime(12, 0));

class DocumentList : public testing::Test
{
protected:
    DocumentList()
    {
        SetExplorerStringResources();
        list_.resize(320, 400);
        list_.Delegate().SetClock([] { return kNow; });
    }
    ~DocumentList() override { SetStringResources({}); }

    QStringList Titles() const { return RowTexts(*list_.model()); }

    TestKnowledgeBase base_;
    DocumentListView list_ { base_.Database() };
};

TEST_F(DocumentList, ListsAFoldersDocumentsNewestFirstInTwoLineRows)
{
    base_.AddDocument(u"Middle"_s, u"/Notes/"_s, kNow.addDays(-2));
    base_.AddDocument(u"Newest"_s, u"/Notes/"_s, kNow.addSecs(-30));
    base_.AddDocument(u"Oldest"_s, u"/Notes/"_s, kNow.addDays(-40));
    base_.AddDocument(u"Elsewhere"_s, u"/Notes/Sub/"_s, kNow);
    list_.ShowLocation(u"/Notes/"_s);
    EXPECT_EQ(Titles(), QStringList({ u"Newest"_s, u"Middle"_s, u"Oldest"_s }));
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    EXPECT_EQ(list_.visualRect(list_.model()->index(1, 0)).height(), 2 * MeasureLineHeight(list_.fontMetrics()) + 10);
}

TEST_F(DocumentList, ReadsAFolderAgainOnlyWhenItChangedOrOnRefresh)
{
    base_.AddDocument(u"First"_s, u"/Notes/"_s, kNow.addDays(-1));
    list_.ShowLocation(u"/Notes/"_s);
    base_.AddDocument(u"Second"_s, u"/Notes/"_s, kNow);
    list_.ShowLocation(u"/Notes/"_s);
    EXPECT_EQ(Titles(), QStringList({ u"First"_s }));
    list_.ShowLocation(u""_s);
    EXPECT_EQ(Titles(), QStringList({ u"First"_s }));
    EXPECT_EQ(list_.CurrentLocation(), u"/Notes/"_s);
    list_.Refresh();
    EXPECT_EQ(Titles(), QStringList({ u"Second"_s, u"First"_s }));
    list_.ShowLocation(u"/Other/"_s);
    EXPECT_TRUE(Titles().isEmpty());
}

TEST_F(DocumentList, GivesTheSelectedDocument)
{
    base_.AddDocument(u"Older"_s, u"/Notes/"_s, kNow.addDays(-1));
    const DocumentRecord newer = base_.AddDocument(u"Newer"_s, u"/Notes/"_s, kNow);
    list_.ShowLocation(u"/Notes/"_s);
    DocumentRecord chosen;
    EXPECT_EQ(list_.GetSelectedIndex(), -1);
    EXPECT_FALSE(list_.GetSelectedDocument(chosen));
    list_.setCurrentIndex(list_.model()->index(0, 0));
    EXPECT_EQ(list_.GetSelectedIndex(), 0);
    ASSERT_TRUE(list_.GetSelectedDocument(chosen));
    EXPECT_EQ(chosen.guid, newer.guid);
}

TEST_F(DocumentList, PaintsTheSelectionAndTheSeparatorOfEachRow)
{
    base_.AddDocument(u"A"_s, u"/Notes/"_s, kNow);
    base_.AddDocument(u"B"_s, u"/Notes/"_s, kNow.addDays(-1));
    list_.ShowLocation(u"/Notes/"_s);
    list_.setCurrentIndex(list_.model()->index(0, 0));
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    const QImage image = list_.viewport()->grab().toImage();
    const QRect first = list_.visualRect(list_.model()->index(0, 0));
    const QRect second = list_.visualRect(list_.model()->index(1, 0));
    const QPalette& palette = list_.palette();
    EXPECT_EQ(image.pixelColor(first.right() - 10, first.top() + 2), palette.color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(second.right() - 10, second.top() + 2), palette.color(QPalette::Base));
    EXPECT_EQ(image.pixelColor(second.right() - 10, second.bottom()), palette.color(QPalette::Button));
}

} // namespace
