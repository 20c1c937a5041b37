#pragma once

#include <QDateTime>
#include <QString>

// Dates and times as texts of the user's locale (the default QLocale). A time holds the hours and
// minutes, and the seconds unless noSeconds is set, in the locale's own words, and nothing else: no
// time zone. An invalid value gives an empty text.

// The locale's short date.
QString FormatShortDate(const QDateTime& value);
// The short date, a blank and the time, without seconds when noSeconds is set.
QString FormatShortDateTime(const QDateTime& value, bool noSeconds);
// The long date, a blank and the time, without seconds when noSeconds is set.
QString FormatLongDateTime(const QDateTime& value, bool noSeconds);

// The local clock's reading now in whole seconds, as record times are kept (common/WallClock.h).
QDateTime GetCurrentDateTime();
