#pragma once

#include <QtGlobal>

// Milliseconds of the system's monotonic clock as a signed 32-bit count: it wraps to negative
// values after about 24.8 days of uptime, and log lines and temporary names show it that way.
qint32 GetTickCount();
