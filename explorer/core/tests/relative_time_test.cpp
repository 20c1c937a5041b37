/*
 * Checks how long ago a time was, as text against a fixed noon. Clock times count whole units,
 * days count by calendar date, and times later than now on the same day show as no time at all.
 * Each case installs the explorer's strings and clears them afterwards.
 */
#include "common/DateTimeText.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/RelativeTime.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct RelativeCase
{
    const char* name;
    QDateTime time;
    QDateTime now;
    QString shown;
};

// The "now" of most cases; relative cases are built from it with addSecs and addDays.
const QDateTime kNoon(QDate(2009, 3, 10), QTime(12, 0, 0));

class RelativeTimeCases : public testing::TestWithParam<RelativeCase>
{
protected:
    void SetUp() override { SetExplorerStringResources(); }
    void TearDown() override { SetStringResources({}); }
};

TEST_P(RelativeTimeCases, ShowsHowLongAgo)
{
    EXPECT_EQ(FormatRelativeTime(GetParam().time, GetParam().now), GetParam().shown);
}

// Units are truncated: 90 minutes shows as "1 hours ago" and 310 seconds as 5 minutes. Two minutes
// across midnight is already "Yesterday". Three days back, or a day ahead, falls back to the short
// date. A time later today reads "0 seconds ago", and an unset time gives an empty string.
INSTANTIATE_TEST_SUITE_P(Clock, RelativeTimeCases,
    testing::Values(RelativeCase { "NinetyMinutes", kNoon.addSecs(-90 * 60), kNoon, u"1 hours ago"_s },
        RelativeCase { "FiveMinutesTenSeconds", kNoon.addSecs(-310), kNoon, u"5 minutes ago"_s },
        RelativeCase { "FiftyNineSeconds", kNoon.addSecs(-59), kNoon, u"59 seconds ago"_s },
        RelativeCase { "ThisVerySecond", kNoon, kNoon, u"0 seconds ago"_s },
        RelativeCase { "LaterTodayByThirtySeconds", kNoon.addSecs(30), kNoon, u"0 seconds ago"_s },
        RelativeCase { "LaterTodayByHours", kNoon.addSecs(3 * 3600 + 17), kNoon, u"0 seconds ago"_s },
        RelativeCase { "MidnightPassed", QDateTime(QDate(2009, 3, 9), QTime(23, 59)),
            QDateTime(QDate(2009, 3, 10), QTime(0, 1)), u"Yesterday"_s },
        RelativeCase { "TwoDays", kNoon.addDays(-2), kNoon, u"The day before yesterday"_s },
        RelativeCase { "ThreeDays", kNoon.addDays(-3), kNoon, FormatShortDate(kNoon.addDays(-3)) },
        RelativeCase { "Tomorrow", kNoon.addDays(1), kNoon, FormatShortDate(kNoon.addDays(1)) },
        RelativeCase { "Unset", QDateTime(), kNoon, u""_s }),
    [](const testing::TestParamInfo<RelativeCase>& info) { return info.param.name; });

} // namespace
