#pragma once

#include <QDateTime>
#include <QString>

// Dates and times as texts of the user's locale. An invalid value gives an empty text.

// The locale's short date.
QString FormatShortDate(const QDateTime& value);
// The short date, a blank and the time, without seconds when noSeconds is set.
QString FormatShortDateTime(const QDateTime& value, bool noSeconds);
// The long date, a blank and the time, without seconds when noSeconds is set.
QString FormatLongDateTime(const QDateTime& value, bool noSeconds);

// The local clock's reading now in whole seconds, as record times are kept (common/WallClock.h).
QDateTime GetCurrentDateTime();
