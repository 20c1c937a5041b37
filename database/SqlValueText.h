#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// A colour as the styles and the calendar keep it: 0x00BBGGRR, red in the low byte.
using ColorRef = quint32;

// The time text "yyyy-MM-dd hh:mm:ss" in local time, as every DT_ column stores it; an unset
// (invalid) time gives the empty text.
QString TimeToString(const QDateTime& time);
// Now in the whole seconds the time text keeps, so a record stamped with it compares equal to its
// row once stored.
QDateTime NowInWholeSeconds();
// Parses a time text. On failure returns false with the reason in `message` ("NULL pointer",
// "Invalid date time format" or one of its "(year)" .. "(second)" forms) and leaves `time` alone.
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
