#pragma once

// Makes the C library read the system's time zone once per process. With TZ unset, glibc (and Qt
// through it) stats /etc/localtime on every local-time conversion, which made each several times
// slower. Call once at start-up, before any thread starts.
void PinLocalTimeZone();
