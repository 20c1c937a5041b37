#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class IndexBase;

// Which calendar events remind, and when. The period looked at runs from a day before now to three
// weeks after it; the reminders are set again at every refresh, so a later event is reached in
// time.

struct ScheduledReminder
{
    QString documentGuid;
    QDateTime time;

    bool operator==(const ScheduledReminder&) const = default;
};

// The reminders of the events of the period around now that have one and are not completed, in
// the order the events were read: each the reminder's seconds before its event's start. A time
// already passed is kept: that reminder is due.
QList<ScheduledReminder> FindReminders(IndexBase& database, const QDateTime& now);
