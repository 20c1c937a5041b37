#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Calendar times are kept as what the local clock shows (date and time, no zone); a reminder
// needs the real moment. The two meet here, and only here.

// The moment the local clock shows the date and time. A time the clock skips (the hour lost when
// daylight saving begins, a day a zone left out) gives the first moment the clock shows after it;
// a time it shows twice gives the first of the two. An invalid date or time gives an invalid
// moment.
QDateTime WallClockMoment(QDate date, QTime time);

// The date and time a stored time text ("yyyy-MM-dd hh:mm:ss") names, read by the rules of every
// stored time: a day past the month's end runs on into the next month. False with the reason, as
// those rules give it, for a text they refuse.
bool ReadWallClockText(const QString& text, QDate& date, QTime& time, QString& message);
