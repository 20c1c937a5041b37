// The status page under a stream of reports, as a sync sends them: they are taken at once and drawn
// together a moment later, in the order they came.
#include "explorer/window/StatusPageWidget.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

class StatusPage : public testing::Test
{
protected:
    StatusPage()
    {
        page_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page_));
    }

    QString LogText() const { return page_.Log().toPlainText(); }

    StatusPageWidget page_;
};

TEST_F(StatusPage, ProgressReportsReachTheBarsTogetherAMomentLater)
{
    QProgressBar& objects = page_.ObjectsProgress();
    QProgressBar& transfer = page_.TransferProgress();
    QSignalSpy objectsMoved(&objects, &QProgressBar::valueChanged);
    for (int position = 1; position <= 500; ++position) {
        page_.SetObjectsProgress(position, 500);
        page_.SetTransferProgress(position * 10, 5000);
    }
    EXPECT_EQ(objectsMoved.count(), 0) << "a bar is not redrawn for every report";
    ASSERT_TRUE(QTest::qWaitFor([&] { return objects.value() == 500; }, 5000));
    EXPECT_EQ(objectsMoved.count(), 1);
    EXPECT_EQ(objects.maximum(), 500);
    EXPECT_EQ(transfer.maximum(), 5000);
    EXPECT_EQ(transfer.value(), 5000);

    // A new maximum sets the range again.
    page_.SetObjectsProgress(1, 3);
    page_.SetObjectsProgress(2, 3);
    page_.ShowReports();
    EXPECT_EQ(objects.maximum(), 3);
    EXPECT_EQ(objects.value(), 2);
    EXPECT_EQ(transfer.value(), 5000) << "no report, no change";
    EXPECT_EQ(objectsMoved.count(), 2);
}

// What a bar shows for a report: never the endless busy bar Qt draws for a range of 0 to 0.
struct BarCase
{
    int position;
    int maximum;
    int shownValue;
    int shownMaximum;
};

void PrintTo(const BarCase& report, std::ostream* out)
{
    *out << "position " << report.position << " of " << report.maximum;
}

class StatusPageBar : public StatusPage, public testing::WithParamInterface<BarCase>
{
};

TEST_P(StatusPageBar, IsNeverBusyAndShowsThePositionWithinItsRange)
{
    const BarCase& report = GetParam();
    page_.SetTransferProgress(70, 100);
    page_.ShowReports();
    page_.SetTransferProgress(report.position, report.maximum);
    page_.ShowReports();
    const QProgressBar& bar = page_.TransferProgress();
    EXPECT_LT(bar.minimum(), bar.maximum()) << "a bar of 0 to 0 is drawn busy";
    EXPECT_EQ(bar.maximum(), report.shownMaximum);
    EXPECT_EQ(bar.value(), report.shownValue);
}

INSTANTIATE_TEST_SUITE_P(Reports, StatusPageBar,
    testing::Values(BarCase { 0, 0, 0, 1 }, // a reply without a length, at its start
        BarCase { 4096, 0, 0, 1 }, // and after some bytes
        BarCase { 3, -1, 0, 1 }, // a maximum below 0 is none
        BarCase { 250, 200, 200, 200 }, // past the end
        BarCase { -5, 200, 0, 200 }, // before the start
        BarCase { 50, 200, 50, 200 }));

// A run begins, or one ended without doing all it had to: no bar shows the last run's progress,
// not even from a report still waiting to be drawn.
TEST_F(StatusPage, ResetProgressEmptiesBothBarsAndDropsTheReportsStillWaiting)
{
    page_.SetObjectsProgress(5, 5);
    page_.SetTransferProgress(100, 100);
    page_.ShowReports();
    page_.SetTransferProgress(80, 100);
    page_.ResetProgress();
    QTest::qWait(200);
    for (const QProgressBar* bar : { &page_.ObjectsProgress(), &page_.TransferProgress() })
        EXPECT_EQ(bar->value(), 0);
    page_.SetObjectsProgress(2, 4);
    page_.ShowReports();
    EXPECT_EQ(page_.ObjectsProgress().value(), 2) << "the next reports are shown again";
}

TEST_F(StatusPage, ReportedLinesComeTogetherAndTheExplorersOwnLinesAfterThem)
{
    page_.AppendLog(u"Download document: Welcome"_s);
    EXPECT_EQ(LogText(), u"Download document: Welcome"_s) << "the explorer's own line is there at once";
    QSignalSpy logChanged(&page_.Log(), &QPlainTextEdit::textChanged);
    for (const QString& line : { u"Downloading document object: d1"_s, QString(), u"Welcome"_s })
        page_.AppendReportedLog(line);
    EXPECT_EQ(logChanged.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logChanged.count() > 0; }, 5000));
    EXPECT_EQ(logChanged.count(), 1);
    EXPECT_EQ(LogText(), u"Download document: Welcome\nDownloading document object: d1\n\nWelcome"_s);
    EXPECT_EQ(page_.Log().textCursor().position(), LogText().size()) << "the caret stays at the end";

    page_.AppendReportedLog(u"Start Version: 7"_s);
    page_.AppendLog(u"Download Complete"_s);
    EXPECT_TRUE(LogText().endsWith(u"Welcome\nStart Version: 7\nDownload Complete"_s));

    page_.AppendReportedLog(u"Sent before the log was cleared"_s);
    page_.ClearLog();
    QTest::qWait(200);
    EXPECT_EQ(LogText(), QString());
}

TEST_F(StatusPage, LinesNamingDocumentsCannotReorderThemselves)
{
    page_.AppendLog(u"Download document: invoice_\u202Efdp.exe"_s);
    page_.AppendReportedLog(u"Downloading \u2067x\u2069"_s);
    page_.ShowReports();
    EXPECT_EQ(LogText(), u"Download document: invoice_\uFFFDfdp.exe\nDownloading \uFFFDx\uFFFD"_s);
}

} // namespace
