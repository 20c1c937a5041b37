/*
 * Records and checks reminder answers as META values keyed by the document's GUID, reading the
 * event back through the calendar-event code. The completed mark carries the start in UTC, so
 * IsReminderAnswered compares it with the event's current start.
 */
#include "explorer/core/ReminderAnswer.h"

#include "database/IndexBase.h"
#include "explorer/core/CalendarEvents.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEventNotified = u"EventNotified"_s;
const QString kCancelled = u"0"_s;

// "1", a '/' and the start as a moment in UTC, which no change of the machine's zone moves.
QString CompletedMark(const CalendarEvent& event)
{
    return u"1/"_s + event.start.toUTC().toString(Qt::ISODate);
}

} // namespace

bool IsReminderAnswered(IndexBase& database, const DocumentRecord& document)
{
    CalendarEvent event;
    return ReadCalendarEvent(database, document, event) && event.completed
        && database.GetMeta(kEventNotified, document.guid) == CompletedMark(event);
}

bool AnswerReminderCompleted(IndexBase& database, DocumentRecord& document)
{
    CalendarEvent event;
    // The event is read only after completing it, so the mark holds the start as stored once
    // completed; a failed read leaves no mark.
    if (!MarkEventCompleted(database, document) || !ReadCalendarEvent(database, document, event))
        return false;
    database.SetMeta(kEventNotified, document.guid, CompletedMark(event));
    return true;
}

void AnswerReminderCancelled(IndexBase& database, const QString& documentGuid)
{
    database.SetMeta(kEventNotified, documentGuid, kCancelled);
}
