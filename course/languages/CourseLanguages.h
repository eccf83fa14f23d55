#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** One language that the courses teach and the interface speaks.

    The English name is the language's name everywhere in the program and on the server: in
    configuration keys, pair keys ("Spanish_English"), pair folders, script folders, file names and
    form fields. The code is the language's two-letter code. The sample sentence is what the voice
    pages speak so that the user can hear a voice before choosing it. The main country is the
    country code that the personal details offer first to a speaker of the language. */
struct CourseLanguage
{
    const wchar_t* name;           // "Dutch"
    const wchar_t* code;           // "nl"
    const wchar_t* sampleSentence; // "Ik spreek uw taal."
    const wchar_t* mainCountry;    // "NL"
};

constexpr int courseLanguageCount = 6;

/** The course languages, in the order of their English names: Dutch, English, French, German,
    Italian, Spanish. Tables kept per language elsewhere (the built-in language data, say) follow
    this order. Constant data: any thread may read it. */
extern const CourseLanguage courseLanguages[courseLanguageCount];

/** Whether name is the English name of a course language, spelt exactly, case included. A name
    from outside (a form field, a folder name, a script's LANGUAGE line) that becomes part of a path
    or a configuration entry is checked with this first. */
bool IsCourseLanguage(const String& name);

/** The course language of that English name, spelt exactly; null when there is none. */
const CourseLanguage* FindCourseLanguage(const String& name);

} // namespace Tesk
