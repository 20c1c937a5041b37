#pragma once

#include "database/Records.h"
#include "explorer/core/CalendarEvent.h"

#include <QDateTime>
#include <QList>

class IndexBase;

// Calendar events as their documents' params hold them.

// The events whose period overlaps [from, to]; a document that is no readable event is logged and
// left out. False when the documents cannot be read.
bool LoadCalendarEvents(IndexBase& database, const QDateTime& from, const QDateTime& to, QList<CalendarEvent>& events);

// The document's event: a missing or unreadable start or end is taken as now (an unreadable one
// logged). The start and end are read as the local clock shows them; a time the clock skips is
// taken as the first moment it shows after it. False when the start, as written, is not before
// the end.
bool ReadCalendarEvent(IndexBase& database, const DocumentRecord& document, CalendarEvent& event);

// Sets the event's completed flag and stamps the params' MD5 in one transaction, so the change is
// uploaded by the next sync; on failure nothing of it is stored and the document is left as it
// was. True at once for an event completed already.
bool MarkEventCompleted(IndexBase& database, DocumentRecord& document);
