/*
 * Converts the monotonic clock to milliseconds and keeps the low 32 bits, signed.
 */
#include "common/TickCount.h"

#include <ctime>

qint32 GetTickCount()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const quint64 milliseconds = quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000;
    return qint32(quint32(milliseconds));
}
