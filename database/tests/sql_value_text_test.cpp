#include "database/SqlValueText.h"
#include "platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

QDateTime Local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(TimeText, FormatsLocalFieldsAndDropsMilliseconds)
{
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(TimeToString(Local(2009, 3, 3, 10, 0, 5).addMSecs(999)), u"2009-03-03 10:00:05"_s);
    // A UTC value is shown in local time.
    EXPECT_EQ(TimeToString(QDateTime(QDate(2020, 7, 1), QTime(12, 0), Qt::UTC)), u"2020-07-01 14:00:00"_s);
    EXPECT_TRUE(TimeToString(QDateTime()).isEmpty());
}

// A date far from now is a date all the same, as long as its text holds it.
TEST(TimeText, RoundTripsAcrossTheAcceptedYears)
{
    ScopedTimeZone zone("Europe/Berlin");
    for (const QDateTime& time :
        { Local(1990, 1, 1, 0, 0, 0), Local(2000, 2, 29, 23, 59, 59), Local(2019, 3, 31, 3, 0, 0),
            Local(2019, 7, 14, 12, 34, 56), Local(2050, 12, 31, 23, 59, 59), Local(1970, 1, 1, 0, 0, 0),
            Local(1989, 12, 31, 23, 59, 59), Local(2051, 1, 1, 0, 0, 0), Local(2999, 7, 1, 12, 0, 0) }) {
        const QString text = TimeToString(time);
        ASSERT_EQ(text.size(), 19) << qPrintable(text);
        QDateTime back;
        QString message;
        ASSERT_TRUE(StringToTime(text, back, message)) << qPrintable(text) << ": " << qPrintable(message);
        EXPECT_EQ(back, time) << qPrintable(text);
        EXPECT_TRUE(message.isEmpty());
    }
}

struct ParseCase
{
    const char* text;
    const char16_t* message;
};

void PrintTo(const ParseCase& parseCase, std::ostream* out)
{
    *out << '"' << parseCase.text << '"';
}

class TimeTextErrors : public testing::TestWithParam<ParseCase>
{
};

TEST_P(TimeTextErrors, FailWithTheirMessageAndLeaveTheTimeAlone)
{
    const QDateTime before = Local(2001, 1, 1, 1, 1, 1);
    QDateTime time = before;
    QString message;
    EXPECT_FALSE(StringToTime(QString::fromUtf8(GetParam().text), time, message));
    EXPECT_EQ(message, QString::fromUtf16(GetParam().message));
    EXPECT_EQ(time, before);
}

INSTANTIATE_TEST_SUITE_P(SqlValueText, TimeTextErrors,
    testing::Values(ParseCase { "", u"Invalid date time format" },
        ParseCase { "2009-03-03 10:00:0", u"Invalid date time format" },
        ParseCase { "2009-03-03 10:00:000", u"Invalid date time format" },
        // Years a time text cannot hold.
        ParseCase { "0000-01-01 00:00:00", u"Invalid date time format (year)" },
        ParseCase { "10000-1-01 00:00:00", u"Invalid date time format (year)" },
        ParseCase { "-001-01-01 00:00:00", u"Invalid date time format (year)" },
        ParseCase { "abcd-01-01 00:00:00", u"Invalid date time format (year)" },
        ParseCase { "2009-00-01 00:00:00", u"Invalid date time format (month)" },
        ParseCase { "2009-13-01 00:00:00", u"Invalid date time format (month)" },
        ParseCase { "2009-01-00 00:00:00", u"Invalid date time format (day)" },
        ParseCase { "2009-01-32 00:00:00", u"Invalid date time format (day)" },
        ParseCase { "2009-01-01 24:00:00", u"Invalid date time format (hour)" },
        ParseCase { "2009-01-01 -1:00:00", u"Invalid date time format (hour)" },
        ParseCase { "2009-01-01 00:60:00", u"Invalid date time format (minute)" },
        ParseCase { "2009-01-01 00:00:60", u"Invalid date time format (second)" },
        // The first failing field names the error.
        ParseCase { "2009-13-32 25:61:61", u"Invalid date time format (month)" }));

TEST(TimeText, NullTextIsItsOwnError)
{
    QDateTime time;
    QString message;
    EXPECT_FALSE(StringToTime(QString(), time, message));
    EXPECT_EQ(message, u"NULL pointer"_s);
}

TEST(TimeText, ReadsOnlyTheNumberPositions)
{
    ScopedTimeZone zone("Europe/Berlin");
    struct Case
    {
        const char16_t* text;
        QDateTime expected;
    };
    const Case cases[] = {
        { u"2009/03/03T10:00:05", Local(2009, 3, 3, 10, 0, 5) },
        { u"2009\u00e403\u00e403 10.00.05", Local(2009, 3, 3, 10, 0, 5) },
        { u"2009- 3- 3 10:00:05", Local(2009, 3, 3, 10, 0, 5) },
        // Days past the month's end roll over as the C runtime does.
        { u"2009-02-31 10:00:00", Local(2009, 3, 3, 10, 0, 0) },
        // A time inside the spring-forward gap still gives a time, an hour later.
        { u"2019-03-31 02:30:00", Local(2019, 3, 31, 3, 30, 0) },
    };
    for (const Case& c : cases) {
        QDateTime time;
        QString message;
        ASSERT_TRUE(StringToTime(QString::fromUtf16(c.text), time, message)) << qPrintable(message);
        EXPECT_TRUE(time.isValid());
        EXPECT_EQ(time, c.expected) << qPrintable(QString::fromUtf16(c.text));
    }
}

TEST(ColorText, ConvertsBetweenColorRefAndRrggbb)
{
    EXPECT_EQ(ColorToString(0x000080FFu), u"FF8000"_s);
    EXPECT_EQ(ColorToString(0xFF0000FFu), u"FF0000"_s); // the top byte is ignored
    EXPECT_EQ(ColorToString(0x00D5F8DDu), u"DDF8D5"_s);
    struct Case
    {
        const char16_t* text;
        ColorRef expected;
    };
    const Case cases[] = {
        { u"FF8000", 0x000080FFu },
        { u"ff8000", 0x000080FFu },
        { u"0xFF8000", 0x000080FFu },
        { u"0XfF8000", 0x000080FFu },
        { u"FF0000", 0x000000FFu },
        { u"1g2", 0x00010000u }, // digits up to the first non-hex character
        { u" 0xFF", 0u }, // the prefix is only recognised at the very start
        { u"", 0u },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToColor(QString::fromUtf16(c.text)), c.expected) << qPrintable(QString::fromUtf16(c.text));
    EXPECT_EQ(ColorToSQL(0x000080FFu), u"'FF8000'"_s);
}

TEST(SqlLiteral, QuotesTextAndWritesEmptyAndUnsetAsNull)
{
    EXPECT_EQ(StringToSQL(QString()), u"NULL"_s);
    EXPECT_EQ(StringToSQL(u""_s), u"NULL"_s);
    EXPECT_EQ(StringToSQL(u"O'Brien"_s), u"'O''Brien'"_s);
    EXPECT_EQ(StringToSQL(u"''"_s), u"''''''"_s);
    EXPECT_EQ(StringToSQL(u"a\"b %1 -- ; \\ \u00fcber"_s), u"'a\"b %1 -- ; \\ \u00fcber'"_s);
    EXPECT_EQ(TimeToSQL(QDateTime()), u"NULL"_s);
    const QString time = TimeToSQL(Local(2009, 3, 3, 10, 0, 5));
    EXPECT_EQ(time, u"'2009-03-03 10:00:05'"_s);
    EXPECT_EQ(time.size(), 21);
}

TEST(Utf8, RoundTripsOutsideTheBasicPlane)
{
    const QString text = u"\u00fcber \u4e2d\u6587 \U0001F600"_s;
    const QByteArray utf8 = WideToUtf8(text);
    EXPECT_EQ(utf8,
        QByteArray("\xc3\xbc"
                   "ber \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"));
    EXPECT_EQ(Utf8ToWide(utf8), text);
}
