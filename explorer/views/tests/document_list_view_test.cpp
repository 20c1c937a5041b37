/*
 * Tests DocumentListView over a TestKnowledgeBase: which documents a location lists and in what
 * order, when a folder is read again, the selection, and how rows are painted. The fixture fixes
 * the delegate's clock at kNow, so the relative dates it draws can be computed by the test with
 * FormatRelativeTime. It also installs the explorer's string resources and clears them again when
 * it is destroyed. Painting is checked through grabbed pixels and through the texts a TextRecorder
 * captures, each with its origin, width and clip. DocumentDates runs one layout check over pairs
 * of document age and list width.
 */
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/RelativeTime.h"
#include "explorer/views/DocumentItemDelegate.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/ListRowPainting.h"
#include "explorer/views/tests/DrawnTexts.h"
#include "explorer/views/tests/ModelTexts.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The one "now" used both for document times and for the delegate's clock.
const QDateTime kNow(QDate(2009, 3, 10), QTime(12, 0));

class DocumentList : public testing::Test
{
protected:
    DocumentList()
    {
        SetExplorerStringResources();
        list_.resize(320, 400);
        // Without a fixed clock, the drawn date would depend on when the test runs.
        list_.Delegate().SetClock([] { return kNow; });
    }
    // The resources set in the constructor are cleared here, so a later test does not find them.
    ~DocumentList() override { SetStringResources({}); }

    QStringList Titles() const { return RowTexts(*list_.model()); }

    TestKnowledgeBase base_;
    // Declared after base_, so the list is built on a database that base_ has already opened.
    DocumentListView list_ { base_.Database() };
};

TEST_F(DocumentList, ListsAFoldersDocumentsNewestFirstInTwoLineRows)
{
    // Documents are added out of order. The subfolder's document must not appear: only documents
    // directly in the shown location are listed.
    base_.AddDocument(u"Middle"_s, u"/Notes/"_s, kNow.addDays(-2));
    base_.AddDocument(u"Newest"_s, u"/Notes/"_s, kNow.addSecs(-30));
    base_.AddDocument(u"Oldest"_s, u"/Notes/"_s, kNow.addDays(-40));
    base_.AddDocument(u"Elsewhere"_s, u"/Notes/Sub/"_s, kNow);
    list_.ShowLocation(u"/Notes/"_s);
    EXPECT_EQ(Titles(), QStringList({ u"Newest"_s, u"Middle"_s, u"Oldest"_s }));
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    // Two lines and 10 pixels. A 15-pixel line gives 2 * 15 + 10 = 40.
    EXPECT_EQ(list_.visualRect(list_.model()->index(1, 0)).height(), 2 * MeasureLineHeight(list_.fontMetrics()) + 10);
}

TEST_F(DocumentList, ReadsAFolderAgainOnlyWhenItChangedOrOnRefresh)
{
    base_.AddDocument(u"First"_s, u"/Notes/"_s, kNow.addDays(-1));
    list_.ShowLocation(u"/Notes/"_s);
    base_.AddDocument(u"Second"_s, u"/Notes/"_s, kNow);
    // The same location again does not read the database, so Second is not yet listed.
    list_.ShowLocation(u"/Notes/"_s);
    EXPECT_EQ(Titles(), QStringList({ u"First"_s }));
    // An empty location leaves both the rows and CurrentLocation as they were.
    list_.ShowLocation(u""_s);
    EXPECT_EQ(Titles(), QStringList({ u"First"_s }));
    EXPECT_EQ(list_.CurrentLocation(), u"/Notes/"_s);
    // Refresh reads the current location again, and the newer Second comes first.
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
    // -1 means that no row is current.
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
    // Close to the top edge of each row: Highlight under the current row, Base under the other
    // one.
    EXPECT_EQ(image.pixelColor(first.right() - 10, first.top() + 2), palette.color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(second.right() - 10, second.top() + 2), palette.color(QPalette::Base));
    // The bottom pixel row of a row is the separator, painted in the Button colour.
    EXPECT_EQ(image.pixelColor(second.right() - 10, second.bottom()), palette.color(QPalette::Button));
}

// One case of the date layout: the test's name, the document's age in seconds, and the list's
// width.
struct DateCase
{
    const char* name;
    qint64 secondsBeforeNow;
    int listWidth;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const DateCase& dateCase, std::ostream* out)
{
    *out << dateCase.name;
}

class DocumentDates : public DocumentList, public testing::WithParamInterface<DateCase>
{
};

// The date must be drawn whole inside the row and not cut by its clip. Any other text besides the
// title must be the folder, either whole or cut short with an ellipsis. It must start after the
// date ends and stay inside the row.
TEST_P(DocumentDates, TheDateIsDrawnWholeAndTheFolderGivesWay)
{
    const QString folder = u"/Projects/Harbour walk/2009/March/"_s;
    const QDateTime created = kNow.addSecs(-GetParam().secondsBeforeNow);
    base_.AddDocument(u"Minutes"_s, folder, created);
    list_.resize(GetParam().listWidth, 200);
    list_.ShowLocation(folder);
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));

    const QString date = FormatRelativeTime(created, kNow);
    const QRect row = list_.visualRect(list_.model()->index(0, 0));
    const std::vector<DrawnText> drawn = DrawnTextsOf(*list_.viewport());
    const QStringList strings = Strings(drawn);
    ASSERT_TRUE(strings.contains(date)) << strings.join(u" | "_s).toStdString();
    const DrawnText& dateText = drawn[size_t(strings.indexOf(date))];
    // QRect::right is the last pixel inside the row. A row spanning 0..319 has right() 319, so the
    // date may end at 320.
    EXPECT_LE(dateText.origin.x() + dateText.width, row.right() + 1);
    // An empty clip stands for no clip. Otherwise the clip must reach past the date's end.
    EXPECT_TRUE(dateText.clip.isEmpty() || dateText.clip.right() >= dateText.origin.x() + dateText.width);
    for (const DrawnText& text : drawn) {
        if (text.text == date || text.text == u"Minutes"_s)
            continue;
        EXPECT_TRUE(
            text.text == folder || (text.text.endsWith(QChar(0x2026)) && folder.startsWith(text.text.chopped(1))))
            << "the folder, whole or cut: " << text.text.toStdString();
        EXPECT_GE(text.origin.x(), dateText.origin.x() + dateText.width) << "the folder starts after the date";
        EXPECT_LE(text.origin.x() + text.width, row.right() + 1);
    }
}

// Narrow widths such as 150 or 160 force the folder to be cut, and 800 leaves room for it whole.
// The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Widths, DocumentDates,
    testing::Values(DateCase { "SecondsAgoNarrow", 17, 160 }, DateCase { "SecondsAgo", 17, 320 },
        DateCase { "MinutesAgo", 5 * 60 + 3, 240 }, DateCase { "HoursAgo", 3 * 3600, 400 },
        DateCase { "Yesterday", 24 * 3600, 200 }, DateCase { "DayBeforeYesterday", 2 * 24 * 3600, 320 },
        DateCase { "ShortDateNarrow", 8 * 24 * 3600, 150 }, DateCase { "ShortDate", 8 * 24 * 3600, 360 },
        DateCase { "ShortDateWide", 8 * 24 * 3600, 800 }),
    [](const testing::TestParamInfo<DateCase>& info) { return info.param.name; });

TEST_F(DocumentList, RowsFitTheViewFromTheFirstShowingWithoutAHorizontalScrollBar)
{
    base_.AddDocument(u"Minutes"_s, u"/Notes/0001/"_s, kNow);
    // A fresh list, given its location before it is sized or shown, checks the rows' width at the
    // very first showing. The fixture's list was already resized.
    DocumentListView list(base_.Database());
    list.ShowLocation(u"/Notes/0001/"_s);
    list.resize(240, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).width(), list.viewport()->width());
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    list.resize(180, 300);
    // Gives the resize events and the relayout time to run before the widths are read.
    QTest::qWait(50);
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).width(), list.viewport()->width());
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}

TEST_F(DocumentList, ARowPaintsNothingOutsideItself)
{
    // Marks below the letter stack downwards, far past the row, unless the row is clipped.
    base_.AddDocument(u"a"_s + QString(20000, QChar(0x0323)), u"/Notes/"_s, kNow);
    list_.ShowLocation(u"/Notes/"_s);
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    const QRect row = list_.visualRect(list_.model()->index(0, 0));
    const QImage image = list_.viewport()->grab().toImage();
    const QColor base = list_.palette().color(QPalette::Base);
    // Counts every pixel below the row that is not the Base colour.
    int foreign = 0;
    for (int y = row.bottom() + 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            foreign += image.pixelColor(x, y) != base;
    EXPECT_EQ(foreign, 0) << "pixels drawn below the only row";
}

TEST_F(DocumentList, TitlesAndFoldersAreDrawnWithTheirDirectionalControlsShown)
{
    // U+202E (right-to-left override) in the title and U+2067 (right-to-left isolate) in the
    // folder.
    base_.AddDocument(u"invoice_\u202Efdp.exe"_s, u"/\u2067Mail/"_s, kNow);
    list_.ShowLocation(u"/\u2067Mail/"_s);
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
    const QString drawn = Strings(DrawnTextsOf(*list_.viewport())).join(u'|');
    EXPECT_TRUE(drawn.contains(u"invoice_\uFFFDfdp.exe"_s)) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(u"/\uFFFDMail/"_s)) << drawn.toStdString();
    EXPECT_FALSE(drawn.contains(QChar(0x202E)) || drawn.contains(QChar(0x2067)));
    DocumentRecord stored;
    list_.setCurrentIndex(list_.model()->index(0, 0));
    ASSERT_TRUE(list_.GetSelectedDocument(stored));
    // The stored title keeps the control. Only the drawn text has it replaced.
    EXPECT_EQ(stored.title, u"invoice_\u202Efdp.exe"_s);
}

} // namespace
