#include "database/SqlValueText.h"

#include "common/WallClock.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kTimeTextLength = 19;

struct FieldRule
{
    qsizetype position;
    qsizetype digits;
    int low;
    int high;
    const char16_t* message;
};

// In the order the checks run: the first field that is not a number in range names the error.
constexpr FieldRule kFieldRules[] = {
    { 0, 4, 1, 9999, u"Invalid date time format (year)" },
    { 5, 2, 1, 12, u"Invalid date time format (month)" },
    { 8, 2, 1, 31, u"Invalid date time format (day)" },
    { 11, 2, 0, 23, u"Invalid date time format (hour)" },
    { 14, 2, 0, 59, u"Invalid date time format (minute)" },
    { 17, 2, 0, 59, u"Invalid date time format (second)" },
};
constexpr qsizetype kDayRule = 2;

// The separators of "yyyy-MM-dd hh:mm:ss" and where they stand.
constexpr struct
{
    qsizetype position;
    char16_t separator;
} kSeparators[] = { { 4, u'-' }, { 7, u'-' }, { 10, u' ' }, { 13, u':' }, { 16, u':' } };

// The field's digits as a number, or -1 when any of them is not an ASCII digit.
int FieldAt(const QString& text, const FieldRule& rule)
{
    int value = 0;
    for (qsizetype i = rule.position; i < rule.position + rule.digits; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

QString TimeToString(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // A clock reading keeps its own fields; a moment of the running clock is written as the local
    // clock reads it.
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool StringToTime(const QString& text, QDateTime& time, QString& message)
{
    if (text.isNull()) {
        message = u"NULL pointer"_s;
        return false;
    }
    if (text.size() != kTimeTextLength) {
        message = u"Invalid date time format"_s;
        return false;
    }
    int fields[std::size(kFieldRules)] = {};
    for (std::size_t i = 0; i < std::size(kFieldRules); ++i) {
        const FieldRule& rule = kFieldRules[i];
        fields[i] = FieldAt(text, rule);
        if (fields[i] < rule.low || fields[i] > rule.high) {
            message = QString::fromUtf16(rule.message);
            return false;
        }
    }
    for (const auto& separator : kSeparators) {
        if (text[separator.position] != separator.separator) {
            message = u"Invalid date time format"_s;
            return false;
        }
    }
    // A day past the month's end is no day: rolled over, it would be stored as another date.
    const QDate date(fields[0], fields[1], fields[2]);
    if (!date.isValid()) {
        message = QString::fromUtf16(kFieldRules[kDayRule].message);
        return false;
    }
    time = QDateTime(date, QTime(fields[3], fields[4], fields[5]), Qt::UTC);
    return true;
}

QDateTime NowInWholeSeconds()
{
    return WallClockNow();
}

QString ColorToString(ColorRef color)
{
    const ColorRef red = color & 0xFF;
    const ColorRef green = (color >> 8) & 0xFF;
    const ColorRef blue = (color >> 16) & 0xFF;
    return u"%1"_s.arg((red << 16) | (green << 8) | blue, 6, 16, QLatin1Char('0')).toUpper();
}

ColorRef StringToColor(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(u"0x", Qt::CaseInsensitive))
        digits = digits.mid(2);
    digits = digits.trimmed();
    const auto end = std::find_if_not(digits.begin(), digits.end(), IsHexDigit);
    const ColorRef value = digits.first(end - digits.begin()).toUInt(nullptr, 16);
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

QString StringToSQL(const QString& text)
{
    if (text.isEmpty())
        return u"NULL"_s;
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

QString TimeToSQL(const QDateTime& time)
{
    return StringToSQL(TimeToString(time));
}

QString ColorToSQL(ColorRef color)
{
    return StringToSQL(ColorToString(color));
}

QByteArray WideToUtf8(const QString& text)
{
    return text.toUtf8();
}

QString Utf8ToWide(QByteArrayView text)
{
    return QString::fromUtf8(text);
}
