#pragma once

// Changing the process's environment for one scope of a test: a variable, or the local time zone
// that date tests read. Both put the old state back when they go, so that tests stay independent
// of their order; neither is safe while another thread reads the environment.

#include <cstdlib>
#include <ctime>
#include <string>

namespace Tesk::Testing
{

/** Sets variable to value (nullptr unsets it) for the life of the object, then restores it. */
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* variable, const char* value) : name(variable)
    {
        if (const char* old = std::getenv(variable))
        {
            hadValue = true;
            oldValue = old;
        }
        if (value != nullptr)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    }

    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv(name.c_str(), oldValue.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};

/** Pins the local time zone (a TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3") for the life of
    the object, so that dates read the same on every machine. */
class PinnedTimeZone
{
public:
    explicit PinnedTimeZone(const char* zone) : variable("TZ", zone) { ::tzset(); }

    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    // Declared first, so that it goes last: the library rereads TZ after the old value is back.
    struct Reread
    {
        ~Reread() { ::tzset(); }
    } reread;
    ScopedEnvironment variable;
};

} // namespace Tesk::Testing
