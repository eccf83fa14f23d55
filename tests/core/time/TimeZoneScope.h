#pragma once

#include "core/time/PortableTime.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace TeskTest
{

/** Puts the process into a time zone for one test and builds the daylight-saving table for a
    fixed current year, so that the rows do not depend on the day the tests run. Restores TZ and
    empties the table when it goes. */
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone, int currentYear = 2026)
    {
        if (const char* old = std::getenv("TZ"))
        {
            hadZone = true;
            oldZone = old;
        }
        setenv("TZ", zone, 1);
        tzset();
        Tesk::PortableTime::InitialiseDaylightSaving(currentYear);
    }

    ~TimeZoneScope()
    {
        Tesk::PortableTime::ReleaseDaylightSaving();
        if (hadZone)
            setenv("TZ", oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool hadZone = false;
    std::string oldZone;
};

inline std::string Stamp(const Tesk::PortableTime& time)
{
    return time.FormatDateTimeSeconds(true).ToStdString();
}

} // namespace TeskTest
