/*
 * Tests the calendar code over an account index in a temporary folder. It covers reading and
 * writing the info param, finding the reminders to schedule around a given now, and reading events
 * whose times are bad or fall into a skipped hour. It also covers marking an event completed and
 * deciding whether a reminder counts as answered. Each test starts with a cleared log and a fresh
 * index. AddEvent stores a document that looks freshly synced, version 1 with its param MD5
 * current, so any later change of version or MD5 shows what the code under test wrote.
 */
#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "explorer/core/CalendarEvent.h"
#include "explorer/core/CalendarEvents.h"
#include "explorer/core/ReminderAnswer.h"
#include "explorer/core/ReminderSchedule.h"
#include "platform/tests/ScopedTimeZone.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace Qt::StringLiterals;

// Lets gtest print a reminder as its document GUID and ISO time when a comparison of reminder
// lists fails.
void PrintTo(const ScheduledReminder& reminder, std::ostream* out)
{
    *out << reminder.documentGuid.toStdString() << " at " << reminder.time.toString(Qt::ISODate).toStdString();
}

namespace {

// One info text, the values read from it, and the text written back.
struct InfoCase
{
    const char* name;
    QString info;
    // Held with the bytes reversed from the text: b=FF0000 reads as 0x0000FF, and the default
    // 0xDDF8D5 is written as D5F8DD.
    ColorRef color;
    // Seconds before the start, as the reminder times below show; -1 for none, which is also what
    // a missing item gives.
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

// Keys match in any case and order, and only the first item of a key counts. A value's leading
// digits are read, none gives 0, and past the int range gives its maximum. Any nonzero completed
// flag is written as 1, and the written text always has b, r and c in that order.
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

// The now of the reminder search: the event 25 days after it lies outside the period searched,
// while five days later it falls inside.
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
        // Empty values are skipped, so an event can be stored without a start, an end or an info.
        const QPair<QStringView, QString> params[]
            = { { kCalendarStartParam, start }, { kCalendarEndParam, end }, { kCalendarInfoParam, info } };
        for (const auto& [name, value] : params) {
            if (!value.isEmpty()) {
                EXPECT_TRUE(database_.SetDocumentParam(document, name.toString(), value, false));
            }
        }
        // MD5 and version are set last, so the stored document matches a synced one and the tests
        // can read changes against them.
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
    // At 10:00 with 900 seconds it reminds at 9:45; a reminder of -1, a missing one or a completed
    // event give nothing.
    const DocumentRecord dentist
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/r=900/c=0"_s);
    AddEvent(u"NoReminder"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/r=-1/c=0"_s);
    AddEvent(u"ReminderMissing"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/c=0"_s);
    AddEvent(u"Completed"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/c=1"_s);
    // 12:00 the day before with 60 seconds gives 11:59: a reminder already passed is still
    // returned.
    const DocumentRecord yesterday
        = AddEvent(u"Yesterday"_s, u"2009-03-09 12:00:00"_s, u"2009-03-09 13:00:00"_s, u"r=60"_s);
    const DocumentRecord later = AddEvent(u"Later"_s, u"2009-04-04 08:00:00"_s, u"2009-04-04 09:00:00"_s, u"r=3600"_s);
    // A start equal to its end is refused and logged by title, not scheduled.
    AddEvent(u"Backwards"_s, u"2009-03-10 12:00:00"_s, u"2009-03-10 12:00:00"_s, u"r=60"_s);

    QList<ScheduledReminder> reminders = FindReminders(database_, kNow);
    // The order of the results is not fixed, so they are sorted by time before comparing.
    std::sort(reminders.begin(), reminders.end(),
        [](const ScheduledReminder& a, const ScheduledReminder& b) { return a.time < b.time; });
    EXPECT_EQ(reminders,
        (QList<ScheduledReminder> { { yesterday.guid, QDateTime(QDate(2009, 3, 9), QTime(11, 59)) },
            { dentist.guid, QDateTime(QDate(2009, 3, 10), QTime(9, 45)) } }))
        << "an event 25 days ahead is not looked at yet, a passed reminder is kept";
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get document event: Backwards"_s));

    // From 2009-03-15 the April event, 20 days away, comes in at 7:00 (3600 seconds before 8:00),
    // while the reminders of five days before drop out.
    EXPECT_EQ(FindReminders(database_, kNow.addDays(5)),
        (QList<ScheduledReminder> { { later.guid, QDateTime(QDate(2009, 4, 4), QTime(7, 0)) } }))
        << "five days on, the period reaches it";
}

TEST_F(CalendarEventsTest, AnUnreadableTimeIsLoggedAndTakenAsNow)
{
    // Month 13 cannot be read, so the start falls back to the current time while the end is read
    // normally.
    const DocumentRecord document = AddEvent(u"Odd"_s, u"2009-13-10 10:00:00"_s, u"2049-03-10 11:00:00"_s, u"r=60"_s);
    // Now cut to whole seconds, so a start taken as now is never earlier than it.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    CalendarEvent event;
    ASSERT_TRUE(ReadCalendarEvent(database_, document, event));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Invalid date time format (month)"_s));
    EXPECT_GE(event.start, before);
    EXPECT_EQ(event.end, QDateTime(QDate(2049, 3, 10), QTime(11, 0)));
    EXPECT_EQ(event.title, u"Odd"_s);
    EXPECT_EQ(event.reminder, 60);

    CalendarEvent none;
    // Without params, start and end both become now, and an event that does not end after its
    // start is refused.
    EXPECT_FALSE(ReadCalendarEvent(database_, AddEvent(u"Plain"_s, {}, {}, {}), none))
        << "without params start and end are both now";
}

TEST_F(CalendarEventsTest, CompletingAnEventWritesItsInfoForTheNextSync)
{
    const DocumentRecord event
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/b=FF0000"_s);
    // The stored MD5 before completing, to show that completing recomputes it.
    const QString paramMD5 = Stored(event).paramMD5;
    DocumentRecord document = event;
    ASSERT_TRUE(MarkEventCompleted(database_, document));
    // The info is rewritten in b/r/c order with c=1, while start and end stay as stored.
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"b=FF0000/r=900/c=1"_s);
    EXPECT_EQ(Param(event, kCalendarStartParam), u"2009-03-10 10:00:00"_s);
    EXPECT_EQ(Param(event, kCalendarEndParam), u"2009-03-10 11:00:00"_s);
    const DocumentRecord stored = Stored(event);
    // A version of -1 and a new MD5 are the stamp the next sync goes by.
    EXPECT_EQ(stored.version, -1);
    EXPECT_NE(stored.paramMD5, paramMD5);

    // Completed already: nothing is written again.
    ASSERT_TRUE(database_.SetObjectVersion(event.guid, u"document"_s, 4));
    // Re-read so the record brings c=1 and version 4 into the second call.
    document = Stored(event);
    EXPECT_TRUE(MarkEventCompleted(database_, document));
    EXPECT_EQ(Stored(event).version, 4);

    DocumentRecord plain = AddEvent(u"Plain"_s, {}, {}, {});
    // A document without event params is not completed and keeps its version.
    EXPECT_FALSE(MarkEventCompleted(database_, plain)) << "a document that is no event";
    EXPECT_EQ(Stored(plain).version, 1);
}

// Params changed without their stamp would never be uploaded, and the reminder not shown again.
TEST_F(CalendarEventsTest, AnEventWhoseStampFailsKeepsItsParams)
{
    const DocumentRecord event
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"r=900/b=FF0000"_s);
    // Every update of NUO_DOCUMENT now aborts, so the version and MD5 cannot be written; the info
    // param must stay as it was and the record's version unchanged.
    ASSERT_TRUE(database_.ExecSQL(
        u"create trigger refused before update on NUO_DOCUMENT begin select raise(abort, 'refused'); end"_s));
    DocumentRecord document = event;
    EXPECT_FALSE(MarkEventCompleted(database_, document));
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"r=900/b=FF0000"_s);
    EXPECT_EQ(document.version, event.version);
}

// The hour from 02:00 is skipped in Berlin that night: an event written into it still reminds,
// at the first moment the clock shows after its start, and keeps its times as they were served.
TEST_F(CalendarEventsTest, AnEventStartingInASkippedHourRemindsWhenTheClockShowsTheNextMoment)
{
    const ScopedTimeZone zone("Europe/Berlin");
    // Berlin goes from 02:00 CET straight to 03:00 CEST, so 02:30 maps to 03:00 CEST, which is
    // 01:00 UTC, and r=0 reminds then.
    const DocumentRecord inGap
        = AddEvent(u"InTheGap"_s, u"2027-03-28 02:30:00"_s, u"2027-03-28 03:30:00"_s, u"r=0"_s);
    // Start and end both map to 03:00, the same moment, yet the event is accepted, because the
    // end-after-start check goes by the written times; 600 seconds before 01:00 UTC is 00:50.
    const DocumentRecord allInGap
        = AddEvent(u"AllInTheGap"_s, u"2027-03-28 02:00:00"_s, u"2027-03-28 02:45:00"_s, u"r=600"_s);
    // 03:00 CEST is 01:00 UTC, and 900 seconds earlier gives 00:45.
    const DocumentRecord after
        = AddEvent(u"JustAfter"_s, u"2027-03-28 03:00:00"_s, u"2027-03-28 04:00:00"_s, u"r=900"_s);
    // Both times lie in the gap, but the end is written before the start, so it is refused and
    // logged.
    AddEvent(u"BackwardsInTheGap"_s, u"2027-03-28 02:45:00"_s, u"2027-03-28 02:15:00"_s, u"r=0"_s);

    QList<ScheduledReminder> reminders
        = FindReminders(database_, QDateTime(QDate(2027, 3, 27), QTime(12, 0), Qt::LocalTime));
    for (ScheduledReminder& reminder : reminders)
        reminder.time = reminder.time.toUTC();
    std::sort(reminders.begin(), reminders.end(),
        [](const ScheduledReminder& a, const ScheduledReminder& b) { return a.time < b.time; });
    EXPECT_EQ(reminders,
        (QList<ScheduledReminder> { { after.guid, QDateTime(QDate(2027, 3, 28), QTime(0, 45), Qt::UTC) },
            { allInGap.guid, QDateTime(QDate(2027, 3, 28), QTime(0, 50), Qt::UTC) },
            { inGap.guid, QDateTime(QDate(2027, 3, 28), QTime(1, 0), Qt::UTC) } }));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to get document event: BackwardsInTheGap"_s));
    EXPECT_FALSE(GetTestEnvironment().LogContains(u"Failed to get document event: InTheGap"_s));

    DocumentRecord document = inGap;
    ASSERT_TRUE(MarkEventCompleted(database_, document));
    // Completing rewrites only the info: the gap times stay as served, not as the moments they map
    // to.
    EXPECT_EQ(Param(inGap, kCalendarStartParam), u"2027-03-28 02:30:00"_s);
    EXPECT_EQ(Param(inGap, kCalendarEndParam), u"2027-03-28 03:30:00"_s);
    EXPECT_EQ(Param(inGap, kCalendarInfoParam), u"b=D5F8DD/r=0/c=1"_s);
}

// What a notification finds after the reminder's dialog was answered, or never was, and a sync
// may since have brought the event's params from another install.
enum class Answer { None, Completed, Cancel, ShownByAnEarlierRelease };

// One way the reminder's dialog ended, what a later sync changes, and whether the reminder must be
// shown again.
struct AnswerCase
{
    const char* name;
    Answer answer;
    // Params the sync stores afterwards; empty ones are left as they are.
    QString start;
    QString info;
    // True when IsReminderAnswered must say no.
    bool showsAgain;
};

class ReminderAnswerCases : public CalendarEventsTest, public testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ReminderAnswerCases, ShowNothingOnlyForAnAnswerCompletedForTheEventsTime)
{
    const AnswerCase& c = GetParam();
    DocumentRecord event
        = AddEvent(u"Dentist"_s, u"2009-03-10 10:00:00"_s, u"2009-03-10 11:00:00"_s, u"b=FF0000/r=900/c=0"_s);
    // A fresh event counts as unanswered.
    ASSERT_FALSE(IsReminderAnswered(database_, event));
    switch (c.answer) {
    case Answer::None:
        break;
    case Answer::Completed:
        ASSERT_TRUE(AnswerReminderCompleted(database_, event));
        break;
    case Answer::Cancel:
        AnswerReminderCancelled(database_, event.guid);
        break;
    case Answer::ShownByAnEarlierRelease:
        // An earlier release's marker in the meta table is not enough to count as an answer.
        ASSERT_TRUE(database_.SetMeta(u"EventNotified"_s, event.guid, u"1"_s));
        break;
    }
    if (!c.start.isEmpty()) {
        ASSERT_TRUE(database_.SetDocumentParam(event, kCalendarStartParam.toString(), c.start, false));
    }
    if (!c.info.isEmpty()) {
        ASSERT_TRUE(database_.SetDocumentParam(event, kCalendarInfoParam.toString(), c.info, false));
    }
    // Read back from the index, so the params the sync stored above are what the answer is checked
    // against.
    EXPECT_EQ(!IsReminderAnswered(database_, Stored(event)), c.showsAgain);
}

// Only a completed answer silences the reminder, and only while the stored info still says
// completed; reopening it, with or without a new start, shows it again.
INSTANTIATE_TEST_SUITE_P(Answers, ReminderAnswerCases,
    testing::Values(AnswerCase { "NeverAnsweredAsAfterAKill", Answer::None, {}, {}, true },
        AnswerCase { "ShownOnlyByAnEarlierRelease", Answer::ShownByAnEarlierRelease, {}, {}, true },
        AnswerCase { "Cancelled", Answer::Cancel, {}, {}, true },
        AnswerCase { "Completed", Answer::Completed, {}, {}, false },
        AnswerCase { "CompletedThenSyncedUnchanged", Answer::Completed, u"2009-03-10 10:00:00"_s,
            u"b=FF0000/r=900/c=1"_s, false },
        AnswerCase { "CompletedThenReopened", Answer::Completed, {}, u"b=FF0000/r=900/c=0"_s, true },
        AnswerCase { "CompletedThenMovedAndReopened", Answer::Completed, u"2009-03-11 10:00:00"_s,
            u"b=FF0000/r=900/c=0"_s, true }),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

} // namespace
