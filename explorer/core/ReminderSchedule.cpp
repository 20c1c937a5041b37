/*
 * Loads the events of the window around now and keeps one entry for each event with an open
 * reminder, timed back from its start.
 */
#include "explorer/core/ReminderSchedule.h"

#include "explorer/core/CalendarEvents.h"

namespace {

constexpr int kDaysBefore = 1;
constexpr int kDaysAhead = 21;

bool HasReminder(const CalendarEvent& event)
{
    return event.reminder != kNoReminder && !event.completed;
}

QDateTime GetReminderTime(const CalendarEvent& event)
{
    // The reminder is a count of seconds: 900 on a start at 10:00 gives 09:45.
    return event.start.addSecs(-qint64(event.reminder));
}

} // namespace

QList<ScheduledReminder> FindReminders(IndexBase& database, const QDateTime& now)
{
    QList<CalendarEvent> events;
    LoadCalendarEvents(database, now.addDays(-kDaysBefore), now.addDays(kDaysAhead), events);
    QList<ScheduledReminder> reminders;
    for (const CalendarEvent& event : std::as_const(events)) {
        if (HasReminder(event))
            reminders.append({ event.documentGuid, GetReminderTime(event) });
    }
    return reminders;
}
