#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "explorer/core/CalendarEvent.h"
#include "explorer/core/CalendarEvents.h"
#include "explorer/core/ReminderSchedule.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace Qt::StringLiterals;

void PrintTo(const ScheduledReminder& reminder, std::ostream* out)
{
    *out << reminder.documentGuid.toStdString() << " at " << reminder.time.toString(Qt::ISODate).toStdString();
}

namespace {

struct InfoCase
{
    const char* name;
    QString info;
    ColorRef color;
    int reminder;
    bool completed;
    QString written;
};

class CalendarInfoCases : public testing::TestWithParam<InfoCase>
{
};

TEST_P(CalendarInfoCases, ReadsTheItemsAndWritesThemBackInOrder)
{
    CalendarEvent event;
    ParseCalendarInfo(event, GetParam().info);
    EXPECT_EQ(event.color, GetParam().color);
    EXPECT_EQ(event.reminder, GetParam().reminder);
    EXPECT_EQ(event.completed, GetParam().completed);
    EXPECT_EQ(FormatCalendarInfo(event), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Info, CalendarInfoCases,
    testing::Values(
        InfoCase { "RedWithReminder", u"b=FF0000/r=900/c=0"_s, 0x0000FF, 900, false, u"b=FF0000/r=900/c=0"_s },
        InfoCase { "Empty", u""_s, 0xDDF8D5, -1, false, u"b=D5F8DD/r=-1/c=0"_s },
        InfoCase { "KeysInAnotherCaseAndOrder", u"C=1/R=60/B=00ff00"_s, 0x00FF00, 60, true, u"b=00FF00/r=60/c=1"_s },
        InfoCase { "NoReminder", u"r=-1"_s, 0xDDF8D5, -1, false, u"b=D5F8DD/r=-1/c=0"_s },
        InfoCase { "LeadingDigitsOnly", u"r=15min/c=2x"_s, 0xDDF8D5, 15, true, u"b=D5F8DD/r=15/c=1"_s },
        InfoCase { "NoDigits", u"r=soon/c="_s, 0xDDF8D5, 0, false, u"b=D5F8DD/r=0/c=0"_s },
        InfoCase { "FirstItemOfAKeyCounts", u"rr=5/r=7/r=9"_s, 0xDDF8D5, 7, false, u"b=D5F8DD/r=7/c=0"_s },
        InfoCase {
            "BeyondThirtyTwoBits", u"r=99999999999"_s, 0xDDF8D5, 2147483647, false, u"b=D5F8DD/r=2147483647/c=0"_s }),
    [](const testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

const QDateTime kNow(QDate(2009, 3, 10), QTime(8, 0));

// Calendar documents in an account folder of the test's own.
class CalendarEventsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetTestEnvironment().ClearLog();
        ASSERT_TRUE(database_.CreateFolder(folder_.path() + u'/'));
    }

    // A document as the sync stores one: version 1, its params' MD5 up to date.
    DocumentRecord AddEvent(const QString& title, const QString& start, const QString& end, const QString& info)
    {
        DocumentRecord document;
        document.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        document.title = title;
        document.name = title + u".ouz"_s;
        document.location = u"/My Events/"_s;
        document.version = 1;
        EXPECT_TRUE(database_.InsertDocument(document));
        const QPair<QStringView, QString> params[]
            = { { kCalendarStartParam, start }, { kCalendarEndParam, end }, { kCalendarInfoParam, info } };
        for (const auto& [name, value] : params) {
            if (!value.isEmpty()) {
                EXPECT_TRUE(database_.SetDocumentParam(document, name.toString(), value, false));
            }
        }
        EXPECT_TRUE(database_.UpdateDocumentParamMD5(document));
        EXPECT_TRUE(database_.SetObjectVersion(document.guid, u"document"_s, 1));
        document.version = 1;
        return document;
    }

    DocumentRecord Stored(const DocumentRecord& document)
    {
        DocumentRecord stored;
        EXPECT_TRUE(database_.DocumentFromGuid(document.guid, stored));
        return stored;
    }

    QString Param(const DocumentRecord& document, QStringView name)
    {
        QString value;
        EXPECT_TRUE(database_.GetDocumentParam(document.guid, name.toString(), value));
        return value;
    }

    QTemporaryDir folder_;
    AccountDatabase database_;
};

TEST_F(CalendarEventsTest, RemindersOfThePeriodAroundNowThatHaveOneAndAreNotCompleted)
{
    const DocumentRecord dentist
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/r=900/c=0"_s);
    AddEvent(u"NoReminder"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/r=-1/c=0"_s);
    AddEvent(u"ReminderMissing"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/c=0"_s);
    AddEvent(u"Completed"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/c=1"_s);
    const DocumentRecord yesterday
        = AddEvent(u"Yesterday"_s, u"2009-03-09 12:00:00"_s, u"2009-03-09 13:00:00"_s, u"r=60"_s);
    const DocumentRecord later = AddEvent(u"Later"_s, u"2009-04-04 08:00:00"_s, u"2009-04-04 09:00:00"_s, u"r=3600"_s);
    AddEvent(u"Backwards"_s, u"2009-03-10 12:00:00"_s, u"2009-03-10 12:00:00"_s, u"r=60"_s);

    QList<ScheduledReminder> reminders = FindReminders(database_, kNow);
    std::sort(reminders.begin(), reminders.end(),
        [](const ScheduledReminder& a, const ScheduledReminder& b) { return a.time < b.time; });
    EXPECT_EQ(reminders,
        (QList<ScheduledReminder> { { yesterday.guid, QDateTime(QDate(2009, 3, 9), QTime(11, 59)) },
            { dentist.guid, QDateTime(QDate(2009, 3, 10), QTime(9, 45)) } }))
        << "an event 25 days ahead is not looked at yet, a passed reminder is kept";
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get document event: Backwards"_s));

    EXPECT_EQ(FindReminders(database_, kNow.addDays(5)),
        (QList<ScheduledReminder> { { later.guid, QDateTime(QDate(2009, 4, 4), QTime(7, 0)) } }))
        << "five days on, the period reaches it";
}

TEST_F(CalendarEventsTest, AnUnreadableTimeIsLoggedAndTakenAsNow)
{
    const DocumentRecord document = AddEvent(u"Odd"_s, u"2009-13-10 10:00:00"_s, u"2049-03-10 11:00:00"_s, u"r=60"_s);
    const QDateTime before = NowInWholeSeconds();
    CalendarEvent event;
    ASSERT_TRUE(ReadCalendarEvent(database_, document, event));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Invalid date time format (month)"_s));
    EXPECT_GE(event.start, before);
    EXPECT_EQ(event.end, QDateTime(QDate(2049, 3, 10), QTime(11, 0)));
    EXPECT_EQ(event.title, u"Odd"_s);
    EXPECT_EQ(event.reminder, 60);

    CalendarEvent none;
    EXPECT_FALSE(ReadCalendarEvent(database_, AddEvent(u"Plain"_s, {}, {}, {}), none))
        << "without params start and end are both now";
}

TEST_F(CalendarEventsTest, CompletingAnEventWritesItsInfoForTheNextSync)
{
    const DocumentRecord event
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/b=FF0000"_s);
    const QString paramMD5 = Stored(event).paramMD5;
    DocumentRecord document = event;
    ASSERT_TRUE(MarkEventCompleted(database_, document));
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"b=FF0000/r=900/c=1"_s);
    EXPECT_EQ(Param(event, kCalendarStartParam), u"2009-03-10 10:00:00"_s);
    EXPECT_EQ(Param(event, kCalendarEndParam), u"2009-03-10 11:00:00"_s);
    const DocumentRecord stored = Stored(event);
    EXPECT_EQ(stored.version, -1);
    EXPECT_NE(stored.paramMD5, paramMD5);

    // Completed already: nothing is written again.
    ASSERT_TRUE(database_.SetObjectVersion(event.guid, u"document"_s, 4));
    document = Stored(event);
    EXPECT_TRUE(MarkEventCompleted(database_, document));
    EXPECT_EQ(Stored(event).version, 4);

    DocumentRecord plain = AddEvent(u"Plain"_s, {}, {}, {});
    EXPECT_FALSE(MarkEventCompleted(database_, plain)) << "a document that is no event";
    EXPECT_EQ(Stored(plain).version, 1);
}

// Params changed without their stamp would never be uploaded, and the reminder not shown again.
TEST_F(CalendarEventsTest, AnEventWhoseStampFailsKeepsItsParams)
{
    const DocumentRecord event
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/b=FF0000"_s);
    ASSERT_TRUE(database_.ExecSQL(
        u"create trigger refused before update on NUO_DOCUMENT begin select raise(abort, 'refused'); end"_s));
    DocumentRecord document = event;
    EXPECT_FALSE(MarkEventCompleted(database_, document));
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"r=900/b=FF0000"_s);
    EXPECT_EQ(document.version, event.version);
}

} // namespace
