#include "explorer/core/CalendarEvents.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/WallClock.h"
#include "database/IndexBase.h"

using namespace Qt::StringLiterals;

namespace {

// A time of an event: what the clock shows, and the moment it shows it.
struct EventTime
{
    QDateTime reading;
    QDateTime moment;

    // Events are ordered as their times are written: an event's end may not come before its start
    // even when both fall into an hour the clock skips and so share one moment.
    bool operator<(const EventTime& other) const { return reading < other.reading; }
};

// An event's time, or now's when the event has none or one that is no time (which is logged).
EventTime ReadEventTime(IndexBase& database, const QString& documentGuid, QStringView name, const QDateTime& now)
{
    QString text;
    database.GetDocumentParam(documentGuid, name.toString(), text);
    EventTime read;
    QString message;
    if (!text.isEmpty() && StringToTime(text, read.reading, message)) {
        read.moment = WallClockMoment(read.reading);
        return read;
    }
    if (!text.isEmpty())
        GetAppEnvironment()->WriteLog(message);
    return { now, WallClockMoment(now) };
}

} // namespace

bool LoadCalendarEvents(IndexBase& database, const QDateTime& from, const QDateTime& to, QList<CalendarEvent>& events)
{
    DocumentList documents;
    if (!database.GetCalendarDocuments(from, to, documents)) {
        GetAppEnvironment()->WriteLog(u"Failed to get calendar events!"_s);
        return false;
    }
    for (const DocumentBundle& document : std::as_const(documents)) {
        CalendarEvent event;
        if (ReadCalendarEvent(database, document, event))
            events.append(event);
        else
            GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to get document event: %1"_s, document.title));
    }
    return true;
}

bool ReadCalendarEvent(IndexBase& database, const DocumentRecord& document, CalendarEvent& event)
{
    const QDateTime now = NowInWholeSeconds();
    event.documentGuid = document.guid;
    event.title = document.title;
    const EventTime start = ReadEventTime(database, document.guid, kCalendarStartParam, now);
    const EventTime end = ReadEventTime(database, document.guid, kCalendarEndParam, now);
    if (!(start < end))
        return false;
    event.start = start.moment;
    event.end = end.moment;
    QString info;
    database.GetDocumentParam(document.guid, kCalendarInfoParam.toString(), info);
    ParseCalendarInfo(event, info);
    return true;
}

bool MarkEventCompleted(IndexBase& database, DocumentRecord& document)
{
    CalendarEvent event;
    if (!ReadCalendarEvent(database, document, event))
        return false;
    if (event.completed)
        return true;
    event.completed = true;
    // Only the info changes: the start and end stay as they were served, also where the clock
    // skips them. The param and its stamp go in together: a param without the stamp would never
    // be uploaded.
    DocumentRecord changed = document;
    const bool written = database.RunInTransaction([&] {
        return database.SetDocumentParam(changed, kCalendarInfoParam.toString(), FormatCalendarInfo(event), false)
            && database.UpdateDocumentParamMD5(changed);
    });
    if (written)
        document = changed;
    return written;
}
