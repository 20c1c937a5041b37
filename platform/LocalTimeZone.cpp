#include "platform/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

void PinLocalTimeZone()
{
    constexpr const char* kSystemZoneFile = "/etc/localtime";
    // A TZ value that names the file itself means the same zone, but is compared as text and
    // read only once.
    if (std::getenv("TZ") == nullptr && access(kSystemZoneFile, R_OK) == 0)
        setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
