#include "common/WallClock.h"

#include "platform/LocalTimeZone.h"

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
    const QDate date = reading.date();
    const QTime time = reading.time();
    return QDateTime::fromSecsSinceEpoch(LocalTimeToEpochSeconds(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()));
}
