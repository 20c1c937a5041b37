#include "platform/LocalTimeZone.h"
#include "platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

bool ReadsAs(std::time_t instant, const std::tm& clock)
{
    std::tm fields {};
    localtime_r(&instant, &fields);
    return fields.tm_year == clock.tm_year && fields.tm_mon == clock.tm_mon && fields.tm_mday == clock.tm_mday
        && fields.tm_hour == clock.tm_hour && fields.tm_min == clock.tm_min && fields.tm_sec == clock.tm_sec;
}

} // namespace

// Every clock time of the months with changes of offset, in zones that change by an hour at 2:00
// or 3:00, by half an hour, and at 2:45, read one after another (so the remembered hours are
// used) and after a change of TZ (so they are dropped): each gives mktime's instant, or, for a
// clock time that occurs twice, an instant at which the clock reads it too.
TEST(LocalTimeToEpochSeconds, AgreesWithMktimeAcrossChangesOfOffset)
{
    for (const char* zone : { "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Pacific/Chatham" }) {
        const ScopedTimeZone scoped(zone);
        for (const int month : { 3, 4, 9, 10, 11 }) {
            // A step of 7 min 13 s meets every minute of the hour and many seconds.
            for (int offset = 0; offset < 31 * 86400; offset += 433) {
                std::tm clock {};
                clock.tm_year = 2019 - 1900;
                clock.tm_mon = month - 1;
                clock.tm_mday = 1 + offset / 86400;
                clock.tm_hour = offset / 3600 % 24;
                clock.tm_min = offset / 60 % 60;
                clock.tm_sec = offset % 60;
                clock.tm_isdst = -1;
                std::tm normalised = clock;
                const std::time_t expected = std::mktime(&normalised);
                const qint64 got
                    = LocalTimeToEpochSeconds(2019, month, clock.tm_mday, clock.tm_hour, clock.tm_min, clock.tm_sec);
                // Days past the month's end roll over as mktime has rolled them.
                if (ReadsAs(expected, normalised))
                    EXPECT_TRUE(ReadsAs(std::time_t(got), normalised)) << zone << ' ' << month << ' ' << offset;
                else
                    EXPECT_EQ(got, qint64(expected)) << zone << ' ' << month << ' ' << offset;
            }
        }
    }
}

TEST(LocalTimeToEpochSeconds, MovesATimeInTheSpringGapOnAndReadsBothSidesOfIt)
{
    const ScopedTimeZone scoped("Europe/Berlin");
    // 2019-03-31 01:59:59 CET is 00:59:59 UTC; 03:00:00 CEST is the next second.
    EXPECT_EQ(LocalTimeToEpochSeconds(2019, 3, 31, 1, 59, 59), 1553993999);
    EXPECT_EQ(LocalTimeToEpochSeconds(2019, 3, 31, 3, 0, 0), 1553994000);
    EXPECT_EQ(LocalTimeToEpochSeconds(2019, 3, 31, 2, 30, 0), 1553995800);
    // A day past the month's end: 2019-02-31 is 2019-03-03.
    EXPECT_EQ(LocalTimeToEpochSeconds(2019, 2, 31, 12, 0, 0), LocalTimeToEpochSeconds(2019, 3, 3, 12, 0, 0));
}
