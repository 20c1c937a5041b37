#include "explorer/core/WallClock.h"

#include "database/SqlValueText.h"

#include <cstdlib>

namespace {

// What the local clock shows at the moment, as seconds of a clock that never changes its offset.
qint64 ClockReading(qint64 moment)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(moment).toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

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
    const QDateTime shown(date, time, Qt::LocalTime);
    if (shown.isValid() && shown.date() == date && shown.time() == time)
        return shown;
    // The clock skips it: the first moment whose reading is at or past it. Around a skipped time the
    // reading only grows, so halving the span finds that moment.
    const qint64 wanted = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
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
