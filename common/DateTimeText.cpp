#include "common/DateTimeText.h"

#include "common/WallClock.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The end of the first unquoted run of the letter in a time format, or -1 when there is none.
qsizetype FieldEnd(const QString& format, QChar letter, qsizetype from = 0, qsizetype* start = nullptr)
{
    bool quoted = false;
    for (qsizetype i = from; i < format.size(); ++i) {
        if (format[i] == u'\'')
            quoted = !quoted;
        if (quoted || format[i] != letter)
            continue;
        if (start)
            *start = i;
        while (i < format.size() && format[i] == letter)
            ++i;
        return i;
    }
    return -1;
}

// The format with each day-period field written as the locale writes its morning and afternoon
// ("Ap"): Qt's own data asks for them in capitals ("AP", "E PASDITES" for "e pasdites"), and
// writes a flexible day period ('B', "下午" in Taiwan) as the letter itself.
QString WithLocalesDayPeriod(const QString& format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || (c != u'a' && c != u'A' && c != u'B')) {
            result += c;
            continue;
        }
        if (c == u'B') {
            while (i + 1 < format.size() && format[i + 1] == u'B')
                ++i;
        } else if (i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P')) {
            ++i;
        }
        result += u"Ap"_s;
    }
    return result;
}

// Whether a text between two fields is a mere separator (":", ".", a blank), with no word in it.
bool IsPlainSeparator(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPunct() || c.isSpace(); })
        && !text.contains(u'\'');
}

// The locale's time of hours and minutes, with seconds when asked, built from its fields rather
// than by cutting fields out of a longer format: cutting leaves behind what went with them (the
// bracket around a time zone, the word after the seconds). The short format is the locale's own
// hours and minutes, with its day period and words; the seconds follow the minutes after the
// separator the hours and minutes have, or a colon where that separator is a word.
QString TimeFormat(const QLocale& locale, bool withSeconds)
{
    const QString shortFormat = WithLocalesDayPeriod(locale.timeFormat(QLocale::ShortFormat));
    qsizetype hourEnd = FieldEnd(shortFormat, u'H');
    if (hourEnd < 0)
        hourEnd = FieldEnd(shortFormat, u'h');
    qsizetype minuteStart = 0;
    const qsizetype minuteEnd = hourEnd < 0 ? -1 : FieldEnd(shortFormat, u'm', hourEnd, &minuteStart);
    // A short format that already has seconds (the C locale's), or that is not hours then minutes:
    // the neutral form, which every locale reads.
    if (minuteEnd < 0 || FieldEnd(shortFormat, u's') >= 0)
        return withSeconds ? u"HH:mm:ss"_s : u"HH:mm"_s;
    if (!withSeconds)
        return shortFormat;
    const QStringView between = QStringView(shortFormat).mid(hourEnd, minuteStart - hourEnd);
    const QString separator = IsPlainSeparator(between) ? between.toString() : u":"_s;
    return shortFormat.left(minuteEnd) + separator + u"ss"_s + shortFormat.mid(minuteEnd);
}

QString FormatDateTime(const QDateTime& value, QLocale::FormatType dateFormat, bool noSeconds)
{
    if (!value.isValid())
        return {};
    const QLocale locale;
    return locale.toString(value.date(), dateFormat) + u' ' + locale.toString(value.time(), TimeFormat(locale, !noSeconds));
}

} // namespace

QString FormatShortDate(const QDateTime& value)
{
    return value.isValid() ? QLocale().toString(value.date(), QLocale::ShortFormat) : QString();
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
