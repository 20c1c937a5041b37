#include "explorer/core/CalendarEvents.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/WallClock.h"
#include "database/IndexBase.h"
#include "database/SqlValueText.h"

using namespace Qt::StringLiterals;

namespace {

// An event's time as the clock shows it, or now's when the event has none or one that is no time
// (which is logged).
QDateTime ReadEventTime(IndexBase& database, const QString& documentGuid, QStringView name, const QDateTime& now)
{
    QString text;
    database.GetDocumentParam(documentGuid, name.toString(), text);
    QDateTime time = now;
    QString message;
    if (!text.isEmpty() && !StringToTime(text, time, message))
        GetAppEnvironment()->WriteLog(message);
    return time;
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
    const QDateTime start = ReadEventTime(database, document.guid, kCalendarStartParam, now);
    const QDateTime end = ReadEventTime(database, document.guid, kCalendarEndParam, now);
    // Compared as written: an event's end may not come before its start even when both fall into
    // an hour the clock skips and so share one moment.
    if (start >= end)
        return false;
    event.start = WallClockMoment(start);
    event.end = WallClockMoment(end);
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
