#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

/** What the course manager's files (CourseManager, CoursePages, CourseSettings and the lesson
    recorders) name alike: the base name of the course pages, the marker between
    a word's male and female forms, and the error of a failed keyed lookup. Private to lessons/course/;
   constants and a function without state, safe on any thread. */
namespace CourseKeys
{

inline const wchar_t* const pageBaseName = L"course";
inline const wchar_t* const genderMarker = L"-MALE/FEMALE-";

/** The error a keyed lookup of the catalogue throws; also thrown when there is no catalogue or no
    colour at all, so that the callers catch one kind of failure. */
[[noreturn]] inline void ThrowMissingItem()
{
    throw Tesk::MakeErrorInfo(Tesk::String(L"Unable to find keyed item in map"));
}

} // namespace CourseKeys
