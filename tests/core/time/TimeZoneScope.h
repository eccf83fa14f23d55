#pragma once

#include "core/time/PortableTime.h"
#include "tests/support/Environment.h"

#include <string>

namespace TeskTest
{

/** Puts the process into a time zone for one test and builds the daylight-saving table for a
    fixed current year, so that the rows do not depend on the day the tests run. Restores TZ and
    empties the table when it goes. */
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* zone, int currentYear = 2026) : pinned(zone)
    {
        Tesk::PortableTime::InitialiseDaylightSaving(currentYear);
    }

    ~TimeZoneScope() { Tesk::PortableTime::ReleaseDaylightSaving(); }

    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    Tesk::Testing::PinnedTimeZone pinned;
};

inline std::string Stamp(const Tesk::PortableTime& time)
{
    return time.FormatDateTimeSeconds(true).ToStdString();
}

} // namespace TeskTest
