#include "common/DateTimeText.h"

#include "common/WallClock.h"

#include <QLocale>

namespace {

// Drops a field (every unquoted run of the letter) from a time format, together with the separator
// before it: "HH:mm:ss t" without 't' is "HH:mm:ss", and without 's' too "HH:mm".
QString WithoutField(const QString& format, QChar letter)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != letter) {
            result += c;
            continue;
        }
        while (!result.isEmpty() && !result.back().isLetter() && result.back() != u'\'')
            result.chop(1);
    }
    return result.trimmed();
}

// The time as the locale writes it, without the time zone that Qt's long format adds: a time text
// shows the local clock, as the date next to it does. Qt's short format is no guide to the seconds
// (it keeps them in some locales), so both forms come from the long one.
QString FormatTime(const QDateTime& value, bool noSeconds)
{
    const QLocale locale = QLocale::system();
    QString format = WithoutField(locale.timeFormat(QLocale::LongFormat), u't');
    if (noSeconds)
        format = WithoutField(format, u's');
    return locale.toString(value.time(), format);
}

QString FormatDateTime(const QDateTime& value, QLocale::FormatType dateFormat, bool noSeconds)
{
    if (!value.isValid())
        return {};
    return QLocale::system().toString(value.date(), dateFormat) + u' ' + FormatTime(value, noSeconds);
}

} // namespace

QString FormatShortDate(const QDateTime& value)
{
    return value.isValid() ? QLocale::system().toString(value.date(), QLocale::ShortFormat) : QString();
}

QString FormatShortDateTime(const QDateTime& value, bool noSeconds)
{
    return FormatDateTime(value, QLocale::ShortFormat, noSeconds);
}

QString FormatLongDateTime(const QDateTime& value, bool noSeconds)
{
    return FormatDateTime(value, QLocale::LongFormat, noSeconds);
}

QDateTime GetCurrentDateTime()
{
    return WallClockNow();
}
