#pragma once

#include "core/text/String.h"

/** Shows the local wait page prefix + native + ".htm" (as "coursewait_English.htm") while a
    lesson is being built. The native language becomes part of a file name, so a name that is no
    course language shows no page: the problem is logged, headed by context ("Course", "Lesson
    change"), and the caller goes on without the wait page. Called on the form-query thread. */
void ShowCourseWaitPage(const wchar_t* prefix, const Tesk::String& native, const wchar_t* context);
