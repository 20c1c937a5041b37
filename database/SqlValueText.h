#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// A colour as the styles and the calendar keep it: 0x00BBGGRR, red in the low byte.
using ColorRef = quint32;

// The time text "yyyy-MM-dd hh:mm:ss", as every DT_ column stores it: a clock reading (see
// common/WallClock.h) as it reads, a moment as the local clock reads it; an unset (invalid) time
// gives the empty text.
QString TimeToString(const QDateTime& time);
// The local clock's reading now in the whole seconds the time text keeps, so a record stamped with
// it compares equal to its row once stored.
QDateTime NowInWholeSeconds();
// Reads a time text as the clock reading it names, whatever the local clock did then. Every
// character counts: a text that is no date of the calendar (day 30 of February, second 60, a zone
// suffix) fails with the reason in `message` ("NULL pointer", "Invalid date time format" or one
// of its "(year)" .. "(second)" forms) and leaves `time` alone.
bool StringToTime(const QString& text, QDateTime& time, QString& message);

// Six upper-case hexadecimal digits, red, green, blue.
QString ColorToString(ColorRef color);
// RRGGBB text (optionally "0x"-prefixed, any case) to a colour; unreadable digits count as 0.
ColorRef StringToColor(const QString& text);

// The one quoting function for values written into SQL text: the text between single quotes with
// every single quote doubled, or NULL for the empty text.
QString StringToSQL(const QString& text);
// An unset time is written as NULL, like an empty text.
QString TimeToSQL(const QDateTime& time);
QString ColorToSQL(ColorRef color);

// SQLite reads and writes UTF-8.
QByteArray WideToUtf8(const QString& text);
QString Utf8ToWide(QByteArrayView text);
