#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Runs a test in a zone (one with daylight saving, so gaps and rollovers are real); restores the
// zone before.
class ScopedTimeZone final
{
public:
    explicit ScopedTimeZone(const char* zone)
        : old_(qgetenv("TZ"))
        , hadOld_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray old_;
    bool hadOld_ = false;
};
