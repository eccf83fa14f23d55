/*
 * Keeps a length of time in a heap object of the platform that one span owns: constructors create
 * or adopt it, copies clone it, the destructor deletes it.
 */
#include "core/time/TimeSpan.h"

namespace Tesk
{

TimeSpan::TimeSpan() : imp(MakeTimeSpanImpFromMilliseconds(0)) {}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds)
    : imp(MakeTimeSpanImp(days, hours, minutes, seconds))
{
}

TimeSpan::TimeSpan(TimeSpanImpInterface* owned) : imp(owned) {}

TimeSpan::TimeSpan(const TimeSpan& other) : imp(other.imp->Clone()) {}

TimeSpan& TimeSpan::operator=(const TimeSpan& other)
{
    if (this != &other)
    {
        // Cloned before the delete, so a Clone that throws leaves the old length in place.
        TimeSpanImpInterface* copy = other.imp->Clone();
        delete imp;
        imp = copy;
    }
    return *this;
}

TimeSpan::~TimeSpan()
{
    delete imp;
}

std::int64_t TimeSpan::GetHours() const
{
    return imp->GetHours();
}
std::int64_t TimeSpan::GetMinutes() const
{
    return imp->GetMinutes();
}
std::int64_t TimeSpan::GetSeconds() const
{
    return imp->GetSeconds();
}

bool TimeSpan::operator<(const TimeSpan& other) const
{
    // Fractions of a second do not count: 1200 and 1700 ms tie at 1 second, so neither is less.
    if (GetHours() != other.GetHours())
        return GetHours() < other.GetHours();
    if (GetMinutes() != other.GetMinutes())
        return GetMinutes() < other.GetMinutes();
    return GetSeconds() < other.GetSeconds();
}

bool TimeSpan::operator==(const TimeSpan& other) const
{
    return imp->IsEqual(*other.imp);
}

} // namespace Tesk
