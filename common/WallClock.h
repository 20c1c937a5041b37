#pragma once

#include <QDateTime>

// A record's time is what a clock read, without a zone: a served "20270328T02:30:00" stays
// 02:30 on that day whatever the local clock did then, and goes back as it came. Such a time is a
// QDateTime in Qt::UTC used as a plain clock reading, so no local-time rule (a daylight-saving gap,
// a skipped day) can move it. It becomes a moment only where it meets the running clock, through
// WallClockMoment, and only there; "now" for records is the local clock's reading, WallClockNow.

// The local clock's reading now, in whole seconds.
QDateTime WallClockNow();
// The local clock's reading at a moment, in whole seconds; invalid for an invalid moment.
QDateTime WallClockAt(const QDateTime& moment);
// The moment the local clock shows a reading. A reading the clock skips (the hour lost when
// daylight saving begins, a day a zone left out) gives the first moment the clock shows after it;
// a reading it shows twice gives the first of the two. An invalid reading gives an invalid moment.
QDateTime WallClockMoment(const QDateTime& reading);
