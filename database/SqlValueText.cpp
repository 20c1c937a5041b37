#include "database/SqlValueText.h"

#include "platform/LocalTimeZone.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kTimeTextLength = 19;

// Reads a decimal number the way the C runtime does (leading blanks and a sign accepted, digits
// up to the first non-digit), starting at a fixed position of the time text.
int NumberAt(const QByteArray& text, qsizetype position)
{
    const long value = std::strtol(text.constData() + position, nullptr, 10);
    // Overlong digit runs saturate instead of wrapping into the accepted ranges.
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

struct FieldRule
{
    qsizetype position;
    int low;
    int high;
    const char16_t* message;
};

// Every year of four digits is read; the time text of the time must still be its own (below).
constexpr FieldRule kYearRule = { 0, 1, 9999, u"Invalid date time format (year)" };
// The years whose times are known to come back from their text unchanged.
constexpr int kCheckedYearsFrom = 1990;
constexpr int kCheckedYearsTo = 2050;

// In the order the checks run: the first field out of range names the error.
constexpr FieldRule kFieldRules[] = {
    kYearRule,
    { 5, 1, 12, u"Invalid date time format (month)" },
    { 8, 1, 31, u"Invalid date time format (day)" },
    { 11, 0, 23, u"Invalid date time format (hour)" },
    { 14, 0, 59, u"Invalid date time format (minute)" },
    { 17, 0, 59, u"Invalid date time format (second)" },
};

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
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

namespace {

// The seconds of a time text, or false with the reason.
bool ReadTimeText(const QString& text, qint64& seconds, int& year, QString& message)
{
    if (text.size() != kTimeTextLength) {
        message = u"Invalid date time format"_s;
        return false;
    }
    // Only the six number positions are read; the separators are not examined. Characters outside
    // Latin-1 become '?', which ends a number like any other non-digit.
    const QByteArray latin = text.toLatin1();
    int fields[std::size(kFieldRules)] = {};
    for (std::size_t i = 0; i < std::size(kFieldRules); ++i) {
        const FieldRule& rule = kFieldRules[i];
        fields[i] = NumberAt(latin, rule.position);
        if (fields[i] < rule.low || fields[i] > rule.high) {
            message = QString::fromUtf16(rule.message);
            return false;
        }
    }
    // A day beyond the month's end rolls over into the next month and a time inside a
    // daylight-saving gap moves forward, as mktime does, so every text that passed the checks
    // gives a time.
    seconds = LocalTimeToEpochSeconds(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    year = fields[0];
    return true;
}

} // namespace

bool StringToTime(const QString& text, QDateTime& time, QString& message)
{
    if (text.isNull()) {
        message = u"NULL pointer"_s;
        return false;
    }
    qint64 seconds = 0;
    int year = 0;
    if (!ReadTimeText(text, seconds, year, message))
        return false;
    const QDateTime read = QDateTime::fromSecsSinceEpoch(seconds);
    // A time is taken only when the time text it is stored as reads back as the same time: the
    // columns keep the text, and every program reads them. Far from now the calendar's local time
    // may not agree with the C library's, or the year may leave the four digits a row holds.
    if (year < kCheckedYearsFrom || year > kCheckedYearsTo) {
        qint64 storedSeconds = 0;
        int storedYear = 0;
        QString storedMessage;
        if (!ReadTimeText(TimeToString(read), storedSeconds, storedYear, storedMessage) || storedSeconds != seconds) {
            message = QString::fromUtf16(kYearRule.message);
            return false;
        }
    }
    time = read;
    return true;
}

QDateTime NowInWholeSeconds()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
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
