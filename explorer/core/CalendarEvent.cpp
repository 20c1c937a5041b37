/*
 * Reads and writes an event's colour, reminder and completed flag as the key-value text of its
 * Calendar_Info param, under the keys b, r and c.
 */
#include "explorer/core/CalendarEvent.h"

#include "explorer/core/KeyValueList.h"

using namespace Qt::StringLiterals;

void ParseCalendarInfo(CalendarEvent& event, const QString& text)
{
    const KeyValueList items(text);
    event.color = items.GetColor(u"b"_s, kDefaultEventColor);
    event.reminder = items.GetInt(u"r"_s, kNoReminder);
    event.completed = items.GetBool(u"c"_s, false);
}

QString FormatCalendarInfo(const CalendarEvent& event)
{
    KeyValueList items;
    items.SetColor(u"b"_s, event.color);
    items.SetInt(u"r"_s, event.reminder);
    items.SetBool(u"c"_s, event.completed);
    return items.Join();
}
