#include "common/WallClock.h"
#include "platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Clock readings and moments alike are given as UTC fields.
QDateTime Utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

struct WallClockCase
{
    const char* name;
    const char* zone;
    QDateTime reading;
    QDateTime moment;
    // What the local clock reads at that moment: the reading itself unless the clock skips it.
    QDateTime readBack;
};

std::ostream& operator<<(std::ostream& out, const WallClockCase& c)
{
    return out << c.name;
}

class WallClockCases : public testing::TestWithParam<WallClockCase>
{
};

// A reading meets the running clock at the moment the local clock shows it, the first of two, or
// the first moment after a gap; the reading itself is never moved.
TEST_P(WallClockCases, IsTheMomentTheClockShowsItOrTheFirstAfterIt)
{
    const WallClockCase& c = GetParam();
    const ScopedTimeZone zone(c.zone);
    const QDateTime moment = WallClockMoment(c.reading);
    EXPECT_EQ(moment.toUTC(), c.moment) << moment.toUTC().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(WallClockAt(moment), c.readBack);
}

INSTANTIATE_TEST_SUITE_P(Zones, WallClockCases,
    testing::Values(
        WallClockCase { "Shown", "Europe/Berlin", Utc(2027, 3, 28, 10, 0), Utc(2027, 3, 28, 8, 0), Utc(2027, 3, 28, 10, 0) },
        WallClockCase { "LastSecondBeforeTheGap", "Europe/Berlin", Utc(2027, 3, 28, 1, 59, 59),
            Utc(2027, 3, 28, 0, 59, 59), Utc(2027, 3, 28, 1, 59, 59) },
        WallClockCase { "InTheSkippedHour", "Europe/Berlin", Utc(2027, 3, 28, 2, 30), Utc(2027, 3, 28, 1, 0),
            Utc(2027, 3, 28, 3, 0) },
        WallClockCase { "InTheSkippedHourOfNewYork", "America/New_York", Utc(2026, 3, 8, 2, 30), Utc(2026, 3, 8, 7, 0),
            Utc(2026, 3, 8, 3, 0) },
        WallClockCase { "ShownTwiceGivesTheFirst", "Europe/Berlin", Utc(2027, 10, 31, 2, 30), Utc(2027, 10, 31, 0, 30),
            Utc(2027, 10, 31, 2, 30) },
        WallClockCase { "HalfAnHourSkipped", "Australia/Lord_Howe", Utc(2027, 10, 3, 2, 15), Utc(2027, 10, 2, 15, 30),
            Utc(2027, 10, 3, 2, 30) },
        WallClockCase { "MidnightSkipped", "America/Sao_Paulo", Utc(2018, 11, 4, 0, 20), Utc(2018, 11, 4, 3, 0),
            Utc(2018, 11, 4, 1, 0) },
        WallClockCase { "DaySkipped", "Pacific/Apia", Utc(2011, 12, 30, 12, 0), Utc(2011, 12, 30, 10, 0),
            Utc(2011, 12, 31, 0, 0) },
        WallClockCase { "DaySkippedEastward", "Pacific/Kiritimati", Utc(1994, 12, 31, 12, 0), Utc(1994, 12, 31, 10, 0),
            Utc(1995, 1, 1, 0, 0) },
        WallClockCase { "DayAfterTheSkippedDay", "Pacific/Kiritimati", Utc(1995, 1, 1, 12, 0), Utc(1994, 12, 31, 22, 0),
            Utc(1995, 1, 1, 12, 0) },
        WallClockCase { "Utc", "UTC", Utc(1994, 12, 31, 12, 0), Utc(1994, 12, 31, 12, 0), Utc(1994, 12, 31, 12, 0) }),
    [](const testing::TestParamInfo<WallClockCase>& info) { return info.param.name; });

TEST(WallClock, AnInvalidTimeStaysInvalid)
{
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
