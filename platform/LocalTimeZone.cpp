#include "platform/LocalTimeZone.h"

#include <QHash>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

constexpr qint64 kSecondsPerHour = 3600;
constexpr qint64 kSecondsPerDay = 86400;
// Far more hours than the times of a knowledge base fall into; the memory stays small.
constexpr qsizetype kMaxRememberedHours = 16384;
// An hour the offset changes in.
constexpr qint64 kIrregularHour = std::numeric_limits<qint64>::min();

// Days since 1970-01-01 of a proleptic Gregorian date; the day may lie past the month's end.
qint64 DaysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The clock time as if it were UTC: what the local clock reads, in seconds.
qint64 ClockSeconds(const std::tm& fields)
{
    return DaysFromCivil(qint64(fields.tm_year) + 1900, fields.tm_mon + 1, fields.tm_mday) * kSecondsPerDay
        + fields.tm_hour * kSecondsPerHour + fields.tm_min * 60 + fields.tm_sec;
}

std::tm ClockFields(qint64 clockSeconds)
{
    const std::time_t asUtc = std::time_t(clockSeconds);
    std::tm fields {};
    gmtime_r(&asUtc, &fields);
    fields.tm_isdst = -1;
    return fields;
}

// True when the local clock reads the given clock time at the instant.
bool ClockReads(qint64 instant, qint64 clockSeconds, long& offset)
{
    const std::time_t time = std::time_t(instant);
    std::tm fields {};
    if (!localtime_r(&time, &fields))
        return false;
    offset = fields.tm_gmtoff;
    return ClockSeconds(fields) == clockSeconds;
}

// The instant the clock hour begins, when the clock runs evenly through the whole hour: it reads
// the hour's first second at that instant and its last second 3599 seconds later, with one offset.
qint64 EvenHourStart(qint64 hourStart)
{
    std::tm fields = ClockFields(hourStart);
    const std::time_t instant = std::mktime(&fields);
    long startOffset = 0;
    long endOffset = 0;
    if (instant == std::time_t(-1) || !ClockReads(instant, hourStart, startOffset)
        || !ClockReads(instant + kSecondsPerHour - 1, hourStart + kSecondsPerHour - 1, endOffset)
        || startOffset != endOffset)
        return kIrregularHour;
    return instant;
}

struct RememberedHours
{
    bool zoneSet = false;
    std::string zone;
    QHash<qint64, qint64> starts;

    // Forgets everything when TZ has changed (or when full); compared without copying it.
    void KeepForZone(const char* tz)
    {
        if (zoneSet == (tz != nullptr) && (!tz || zone == tz) && starts.size() < kMaxRememberedHours)
            return;
        starts.clear();
        zoneSet = tz != nullptr;
        zone = tz ? tz : "";
    }
};

} // namespace

void PinLocalTimeZone()
{
    constexpr const char* kSystemZoneFile = "/etc/localtime";
    // A TZ value that names the file itself means the same zone, but is compared as text and
    // read only once.
    if (std::getenv("TZ") == nullptr && access(kSystemZoneFile, R_OK) == 0)
        setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

qint64 LocalTimeToEpochSeconds(int year, int month, int day, int hour, int minute, int second)
{
    thread_local RememberedHours remembered;
    remembered.KeepForZone(std::getenv("TZ"));
    const qint64 clock
        = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * kSecondsPerHour + minute * 60 + second;
    const qint64 hourStart = clock - (clock % kSecondsPerHour + kSecondsPerHour) % kSecondsPerHour;
    auto found = remembered.starts.constFind(hourStart);
    if (found == remembered.starts.constEnd())
        found = remembered.starts.insert(hourStart, EvenHourStart(hourStart));
    if (*found != kIrregularHour)
        return *found + (clock - hourStart);
    std::tm fields = ClockFields(clock);
    return std::mktime(&fields);
}
