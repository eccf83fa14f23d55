#pragma once

#include "shell/app/AppHost.h"

/** Shows host's local wait page prefix + native + ".htm" (as "coursewait_English.htm") while a
    lesson is being built, native being the host's native language. The native language becomes
    part of a file name, so a name that is no course language shows no page: the problem is
    logged, headed by context ("Course", "Lesson change"), and the caller goes on without the
    wait page. Called on the form-query thread. */
void ShowCourseWaitPage(AppHost& host, const wchar_t* prefix, const wchar_t* context);
