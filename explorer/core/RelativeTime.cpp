/*
 * Turns a creation time into the list's wording by comparing calendar dates first, and measures
 * the span in seconds only on today's date. The one-argument form passes the current time.
 */
#include "explorer/core/RelativeTime.h"

#include "common/DateTimeText.h"
#include "common/MessageText.h"
#include "common/NumberText.h"
#include "explorer/core/ExplorerStrings.h"

#include <algorithm>

QString FormatRelativeTime(const QDateTime& time, const QDateTime& now)
{
    const QDate day = time.date();
    const QDate today = now.date();
    if (day.isValid() && day == today) {
        const qint64 span = std::max<qint64>(0, time.secsTo(now));
        const qint64 hours = span / 3600;
        // A span of 3725 seconds gives hours 1 and minutes 2, so "1 hours ago"; 125 seconds gives
        // "2 minutes ago".
        const qint64 minutes = span % 3600 / 60;
        if (hours > 0)
            return FormatMessageText(IdsHoursAgo, Int64ToString(hours));
        if (minutes > 0)
            return FormatMessageText(IdsMinutesAgo, Int64ToString(minutes));
        return FormatMessageText(IdsSecondsAgo, Int64ToString(span % 60));
    }
    // An invalid date fails every comparison and ends at the short date.
    if (day.isValid() && day == today.addDays(-1))
        return FormatMessageText(IdsYesterday);
    if (day.isValid() && day == today.addDays(-2))
        return FormatMessageText(IdsDayBeforeYesterday);
    return FormatShortDate(time);
}

QString FormatRelativeTime(const QDateTime& time)
{
    return FormatRelativeTime(time, GetCurrentDateTime());
}
