#pragma once

#include <QDateTime>
#include <QString>

// How long ago a document was created, as the document list shows it, all dates being calendar
// dates in local time: on today's date "%1 hours ago", "%1 minutes ago" or "%1 seconds ago" by the
// largest non-zero part of the span; "Yesterday"; "The day before yesterday"; else the short date.
// A time later than now on today's date shows "0 seconds ago", never a negative count.
QString FormatRelativeTime(const QDateTime& time, const QDateTime& now);

// The same against the current time.
QString FormatRelativeTime(const QDateTime& time);
