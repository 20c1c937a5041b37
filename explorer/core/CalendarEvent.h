#pragma once

#include "database/SqlValueText.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// A calendar event: a document with the params "Calendar_Start", "Calendar_End" (time texts) and
// "Calendar_Info", which holds the event's colour, reminder and completed flag as
// "b=<RRGGBB>/r=<seconds>/c=<0 or 1>".

inline constexpr QStringView kCalendarStartParam = u"Calendar_Start";
inline constexpr QStringView kCalendarEndParam = u"Calendar_End";
inline constexpr QStringView kCalendarInfoParam = u"Calendar_Info";

// The pale green of an event that names no colour.
inline constexpr ColorRef kDefaultEventColor = 0xDDF8D5;
// A reminder of -1 seconds before the start means none.
inline constexpr int kNoReminder = -1;

struct CalendarEvent
{
    QString documentGuid;
    QString title;
    // The moments the event starts and ends.
    QDateTime start;
    QDateTime end;
    ColorRef color = kDefaultEventColor;
    // Seconds before the start at which to remind.
    int reminder = kNoReminder;
    bool completed = false;
};

// Reads "b", "r" and "c" in any order and letter case; a missing key gives its default.
void ParseCalendarInfo(CalendarEvent& event, const QString& text);
QString FormatCalendarInfo(const CalendarEvent& event);
