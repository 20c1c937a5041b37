#pragma once

#include <QDateTime>

// A record's time is what a clock read, without a zone: a served "20270328T02:30:00" stays
// 02:30 on that day whatever the local clock did then, and goes back as it came. Such a time is a
// QDateTime in Qt::UTC used as a plain clock reading, so no local-time rule (a daylight-saving gap,
// a skipped day) can move it. It becomes a moment only where it meets the running clock, through
// WallClockMoment; "now" for records is the local clock's reading, WallClockNow.

// The local clock's reading now, in whole seconds.
QDateTime WallClockNow();
// The local clock's reading at a moment, in whole seconds; invalid for an invalid moment.
QDateTime WallClockAt(const QDateTime& moment);
// The moment the local clock shows a reading (a reading inside a daylight-saving gap, which the
// local clock never shows, gives the moment just after the gap at the same distance); invalid for
// an invalid reading.
QDateTime WallClockMoment(const QDateTime& reading);
