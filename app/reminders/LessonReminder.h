#pragma once

#include "core/text/String.h"

namespace Tesk
{
class AppConfig;
}

/** The lesson reminder that the course settings ask for: due once a day, from the alarm minute
    on, until it is given.

    Reads the course reminder's settings (Tesk::Settings::courseReminder, courseAlarmTime and
    courseAlarmGiven) from config.
    When the reminder is on ("on", exactly), an alarm time is stored, no reminder was given on
    today's date and the clock's local time of day is not before the alarm time (as texts), the
    result is the reminder's text and today's date is stored as "Course AlarmGiven" (a failed write
    is not reported: the reminder then comes again at the next check). Otherwise the result is
    empty.

    An entry that is there but cannot be read gives no reminder: a lost "Course AlarmGiven" must
    not bring one every minute. The first such failure is logged; failureLogged remembers it, so
    that a configuration that stays unreadable does not write a record a minute, and is cleared by
    the next check that reads every entry. A day that cannot be recorded is logged the same way,
    once for a run of failing checks; the reminder is still given.

    Any thread; the caller keeps failureLogged to itself (the timer thread, for the application). */
Tesk::String TakeDueLessonReminder(Tesk::AppConfig& config, bool& failureLogged);
