#include "database/SqlValueText.h"
#include "platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

QDateTime Local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

QDateTime Reading(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(TimeText, FormatsReadingsAsTheyReadAndMomentsByTheLocalClock)
{
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(TimeToString(Local(2009, 3, 3, 10, 0, 5).addMSecs(999)), u"2009-03-03 10:00:05"_s);
    EXPECT_EQ(TimeToString(QDateTime::fromSecsSinceEpoch(1593604800)), u"2020-07-01 14:00:00"_s);
    // A clock reading is no moment: it is written as it reads, whatever the zone.
    EXPECT_EQ(TimeToString(Reading(2020, 7, 1, 12, 0, 0)), u"2020-07-01 12:00:00"_s);
    EXPECT_TRUE(TimeToString(QDateTime()).isEmpty());
}

// Every date of the calendar's four-digit years reads back as its own text under every zone,
// whether or not the local clock ever showed it: a spring-forward gap, a day a zone skipped, the
// repeated hour of autumn.
TEST(TimeText, RoundTripsUnderEveryZone)
{
    const char* const zones[] = { "UTC", "Europe/Berlin", "America/New_York", "Pacific/Kiritimati",
        "Australia/Lord_Howe" };
    const char16_t* const texts[] = { u"2027-03-28 02:30:00", u"2026-03-08 02:30:00", u"1994-12-31 12:00:00",
        u"2026-10-25 02:30:00", u"2000-02-29 23:59:59", u"0001-01-01 00:00:00", u"9999-12-31 23:59:59",
        u"1970-01-01 00:00:00", u"2026-10-04 02:15:00" };
    for (const char* name : zones) {
        ScopedTimeZone zone(name);
        for (const char16_t* text : texts) {
            const QString served = QString::fromUtf16(text);
            QDateTime time;
            QString message;
            ASSERT_TRUE(StringToTime(served, time, message)) << name << ' ' << qPrintable(served) << ": "
                                                             << qPrintable(message);
            EXPECT_EQ(TimeToString(time), served) << name;
            EXPECT_EQ(TimeToSQL(time), u'\'' + served + u'\'') << name;
        }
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
        // Five digits of year push the month out of its place.
        ParseCase { "10000-1-01 00:00:00", u"Invalid date time format (month)" },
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
        // Days past the month's end are no days; rolled over they would be other dates.
        ParseCase { "2026-02-30 00:00:00", u"Invalid date time format (day)" },
        ParseCase { "2026-02-29 00:00:00", u"Invalid date time format (day)" },
        ParseCase { "2026-04-31 12:00:00", u"Invalid date time format (day)" },
        // Every character counts: blanks, signs and other separators make no time text.
        ParseCase { "2009- 3-03 10:00:05", u"Invalid date time format (month)" },
        ParseCase { "2009-03-03 +1:00:05", u"Invalid date time format (hour)" },
        ParseCase { "2009/03/03T10:00:05", u"Invalid date time format" },
        ParseCase { "2009-03-03 10.00.05", u"Invalid date time format" },
        ParseCase { "2009\xc3\xa4" "03\xc3\xa4" "03 10:00:05", u"Invalid date time format" },
        // A zone suffix makes the text longer than a time text.
        ParseCase { "2009-03-03 10:00:05Z", u"Invalid date time format" },
        // The first failing field names the error.
        ParseCase { "2009-13-32 25:61:61", u"Invalid date time format (month)" }));

TEST(TimeText, NullTextIsItsOwnError)
{
    QDateTime time;
    QString message;
    EXPECT_FALSE(StringToTime(QString(), time, message));
    EXPECT_EQ(message, u"NULL pointer"_s);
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
