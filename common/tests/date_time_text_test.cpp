#include "common/DateTimeText.h"
#include "platform/tests/ScopedTimeZone.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DateTimeText, InvalidValuesGiveEmptyTexts)
{
    EXPECT_EQ(FormatShortDate(QDateTime()), QString());
    EXPECT_EQ(FormatShortDateTime(QDateTime(), true), QString());
    EXPECT_EQ(FormatLongDateTime(QDateTime(), false), QString());
}

TEST(DateTimeText, DateAndTimeOfTheUsersLocale)
{
    const QLocale locale = QLocale::system();
    const QDateTime value(QDate(2009, 3, 14), QTime(13, 45, 7));
    const QString shortDate = locale.toString(value.date(), QLocale::ShortFormat);
    const QString longDate = locale.toString(value.date(), QLocale::LongFormat);
    EXPECT_EQ(FormatShortDate(value), shortDate);

    const QString withSeconds = FormatLongDateTime(value, false);
    ASSERT_TRUE(withSeconds.startsWith(longDate + u' ')) << withSeconds.toStdString();
    const QString time = withSeconds.mid(longDate.size() + 1);
    EXPECT_TRUE(time.contains(u"45"_s) && time.contains(u"07"_s)) << time.toStdString();
    // The time zone that Qt's long time format carries is left out.
    EXPECT_FALSE(time.contains(value.timeZoneAbbreviation())) << time.toStdString();
    EXPECT_EQ(time, time.trimmed());
    EXPECT_EQ(FormatShortDateTime(value, false), shortDate + u' ' + time);

    const QString withoutSeconds = FormatShortDateTime(value, true);
    ASSERT_TRUE(withoutSeconds.startsWith(shortDate + u' ')) << withoutSeconds.toStdString();
    const QString shortTime = withoutSeconds.mid(shortDate.size() + 1);
    EXPECT_TRUE(shortTime.contains(u"45"_s) && !shortTime.contains(u"07"_s)) << shortTime.toStdString();
    EXPECT_TRUE(time.startsWith(shortTime.left(shortTime.indexOf(u"45"_s) + 2))) << shortTime.toStdString();
}

TEST(DateTimeText, CurrentTimeIsTheLocalClocksReadingInWholeSeconds)
{
    const ScopedTimeZone zone("Asia/Kathmandu");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = GetCurrentDateTime();
    EXPECT_EQ(now.time().msec(), 0);
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    const QDateTime clock(before.date(), before.time(), Qt::UTC);
    EXPECT_LE(qAbs(now.secsTo(clock)), 1);
}

} // namespace
