#include "explorer/core/WallClock.h"

#include "database/SqlValueText.h"

#include <cstdlib>
#include <optional>

namespace {

// What the local clock shows at the moment, as seconds of a clock that never changes its offset.
qint64 ClockReading(qint64 moment)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment).toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

constexpr qint64 kSecondsPerDay = 24 * 3600;

// A zone is never more than fourteen hours off UTC, and no zone has left out more than a day: the
// moment sought lies within this many seconds of the clock reading taken as UTC.
constexpr qint64 kSearchSeconds = 40 * 3600;

// A number where the stored text's rules read one: leading blanks and a sign taken, digits up to
// the first other character.
int NumberAt(const QByteArray& text, qsizetype position)
{
    return int(std::strtol(text.constData() + position, nullptr, 10));
}

} // namespace

QDateTime WallClockMoment(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wanted = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // The clock shows the time at the moment it names less the offset then in force. Near a change
    // of offset that may be the offset of either side, which a day before and a day after give;
    // a time shown twice is shown at both, the first counts. (The C library's own choice between
    // the two depends on what it was last asked.)
    std::optional<qint64> first;
    for (const qint64 near : { wanted - kSecondsPerDay, wanted, wanted + kSecondsPerDay }) {
        const qint64 moment = wanted - QDateTime::fromSecsSinceEpoch(near).toLocalTime().offsetFromUtc();
        if (ClockReading(moment) == wanted && (!first || moment < *first))
            first = moment;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first).toLocalTime();
    // The clock skips it: the first moment whose reading is at or past it. Around a skipped time the
    // reading only grows, so halving the span finds that moment.
    qint64 before = wanted - kSearchSeconds;
    qint64 after = wanted + kSearchSeconds;
    while (after - before > 1) {
        const qint64 middle = before + (after - before) / 2;
        (ClockReading(middle) >= wanted ? after : before) = middle;
    }
    return QDateTime::fromSecsSinceEpoch(after).toLocalTime();
}

bool ReadWallClockText(const QString& text, QDate& date, QTime& time, QString& message)
{
    // The stored rules decide which texts are times and why the others are not.
    QDateTime checked;
    if (!StringToTime(text, checked, message))
        return false;
    // Those rules passed every field as in range, the day at most 31.
    const QByteArray latin = text.toLatin1();
    date = QDate(NumberAt(latin, 0), NumberAt(latin, 5), 1).addDays(NumberAt(latin, 8) - 1);
    time = QTime(NumberAt(latin, 11), NumberAt(latin, 14), NumberAt(latin, 17));
    return true;
}
