#include "common/WallClock.h"

#include <optional>

namespace {

constexpr qint64 kSecondsPerDay = 24 * 3600;

// A zone is never more than fourteen hours off UTC, and no zone has left out more than a day: the
// moment sought lies within this many seconds of the reading taken as UTC.
constexpr qint64 kSearchSeconds = 40 * 3600;

// What the local clock shows at the moment, as seconds of a clock that never changes its offset.
qint64 ClockReading(qint64 moment)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment).toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

QDateTime WallClockNow()
{
    return WallClockAt(QDateTime::currentDateTime());
}

QDateTime WallClockAt(const QDateTime& moment)
{
    if (!moment.isValid())
        return {};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment.toSecsSinceEpoch());
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime WallClockMoment(const QDateTime& reading)
{
    if (!reading.isValid())
        return {};
    const qint64 wanted = QDateTime(reading.date(), reading.time(), Qt::UTC).toSecsSinceEpoch();
    // The clock shows the reading at the moment it names less the offset then in force. Near a
    // change of offset that may be the offset of either side, which a day before and a day after
    // give; a reading shown twice is shown at both, the first counts. (The C library's own choice
    // between the two depends on what it was last asked.)
    std::optional<qint64> first;
    for (const qint64 near : { wanted - kSecondsPerDay, wanted, wanted + kSecondsPerDay }) {
        const qint64 moment = wanted - QDateTime::fromSecsSinceEpoch(near).toLocalTime().offsetFromUtc();
        if (ClockReading(moment) == wanted && (!first || moment < *first))
            first = moment;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first).toLocalTime();
    // The clock skips it: the first moment whose reading is at or past it. Around a skipped reading
    // the reading only grows, so halving the span finds that moment.
    qint64 before = wanted - kSearchSeconds;
    qint64 after = wanted + kSearchSeconds;
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        (ClockReading(middle) >= wanted ? after : before) = middle;
    }
    return QDateTime::fromSecsSinceEpoch(after).toLocalTime();
}
