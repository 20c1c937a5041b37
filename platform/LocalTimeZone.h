#pragma once

#include <QtGlobal>

// Makes the C library read the system's time zone once per process. With TZ unset, glibc (and Qt
// through it) stats /etc/localtime on every local-time conversion, which made each several times
// slower. Call once at start-up, before any thread starts.
void PinLocalTimeZone();

// The seconds since the epoch of a local clock time, as mktime gives them with the daylight-saving
// flag left to it: a day past the month's end rolls over into the next month, and a time inside
// a daylight-saving gap is moved on. Each thread remembers, per hour of the local clock, the
// instant the hour begins when the zone's offset stays the same through the whole hour, so most
// times cost no call into the C library; an hour with a change of offset in it is always handed
// to mktime. The memory is dropped when TZ changes.
qint64 LocalTimeToEpochSeconds(int year, int month, int day, int hour, int minute, int second);
