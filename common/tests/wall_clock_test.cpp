#include "common/WallClock.h"
#include "platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace {

// A clock reading, and a moment given as UTC, are made alike.
QDateTime Reading(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

QDateTime Utc(int y, int mo, int d, int h, int mi, int s)
{
    return Reading(y, mo, d, h, mi, s);
}

// A reading meets the running clock at the moment the local clock shows it; one the local clock
// skips gives the moment just past the gap, and nothing moves the reading itself.
TEST(WallClock, ReadingsBecomeMomentsOfTheLocalClock)
{
    struct Case
    {
        const char* zone;
        QDateTime reading;
        QDateTime moment; // as UTC
        QDateTime readBack; // the local clock's reading at that moment
    };
    const Case cases[] = {
        { "Europe/Berlin", Reading(2026, 7, 1, 14, 0, 0), Utc(2026, 7, 1, 12, 0, 0), Reading(2026, 7, 1, 14, 0, 0) },
        { "Europe/Berlin", Reading(2027, 3, 28, 2, 30, 0), Utc(2027, 3, 28, 1, 30, 0),
            Reading(2027, 3, 28, 3, 30, 0) },
        { "America/New_York", Reading(2026, 3, 8, 2, 30, 0), Utc(2026, 3, 8, 7, 30, 0),
            Reading(2026, 3, 8, 3, 30, 0) },
        { "Pacific/Kiritimati", Reading(1995, 1, 1, 12, 0, 0), Utc(1994, 12, 31, 22, 0, 0),
            Reading(1995, 1, 1, 12, 0, 0) },
        { "UTC", Reading(1994, 12, 31, 12, 0, 0), Utc(1994, 12, 31, 12, 0, 0), Reading(1994, 12, 31, 12, 0, 0) },
    };
    for (const Case& c : cases) {
        const ScopedTimeZone zone(c.zone);
        const QDateTime moment = WallClockMoment(c.reading);
        EXPECT_EQ(moment.toSecsSinceEpoch(), c.moment.toSecsSinceEpoch())
            << c.zone << ' ' << qPrintable(c.reading.toString(Qt::ISODate));
        EXPECT_EQ(WallClockAt(moment), c.readBack) << c.zone;
    }
    EXPECT_FALSE(WallClockMoment(QDateTime()).isValid());
    EXPECT_FALSE(WallClockAt(QDateTime()).isValid());
}

TEST(WallClock, NowIsTheLocalClocksReading)
{
    const ScopedTimeZone zone("Asia/Kathmandu");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = WallClockNow();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_EQ(now.time().msec(), 0);
    // Kathmandu runs 5:45 ahead of UTC all year.
    EXPECT_LE(qAbs(now.secsTo(before.toUTC().addSecs(5 * 3600 + 45 * 60))), 1);
    EXPECT_LE(qAbs(WallClockMoment(now).secsTo(before)), 1);
}

} // namespace
