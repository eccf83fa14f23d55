#pragma once

#include "core/text/String.h"

namespace Tesk
{

/** One language that the courses teach and the interface speaks.

    The English name is the language's name everywhere in the program and on the server: in
    configuration keys, pair keys ("Spanish_English"), pair folders, script folders, file names and
    form fields. The code is the language's two-letter code. The sample sentence is what the voice
    pages speak so that the user can hear a voice before choosing it: the learner of the language
    hears it as well as its native speaker, so it addresses the listener only where the course and
    the interface say the same "you" (Italian and Spanish tu, English you). The main country is the
    country code that the personal details offer first to a speaker of the language. */
struct CourseLanguage
{
    const wchar_t* name;           // "Dutch"
    const wchar_t* code;           // "nl"
    const wchar_t* sampleSentence; // "Hallo, zo klinkt mijn stem."
    const wchar_t* mainCountry;    // "NL"
};

constexpr int courseLanguageCount = 6;

/** The course languages, in the order of their English names: Dutch, English, French, German,
    Italian, Spanish. Tables kept per language elsewhere (the built-in language data, say) follow
    this order; a constant expression, so that they can check it as they compile. Constant data:
    any thread may read it. One language a line. */
inline constexpr CourseLanguage courseLanguages[courseLanguageCount] = {
    {L"Dutch", L"nl", L"Hallo, zo klinkt mijn stem.", L"NL"},
    {L"English", L"en", L"I speak your language.", L"GB"},
    {L"French", L"fr", L"Bonjour, voici ma voix.", L"FR"},
    {L"German", L"de", L"Guten Tag, so klingt meine Stimme.", L"DE"},
    {L"Italian", L"it", L"Parlo la tua lingua.", L"IT"},
    {L"Spanish", L"es", L"Hablo tu idioma.", L"ES"},
};

/** The place in courseLanguages of the language of that English name, spelt exactly; -1 when there
    is none. A constant expression, so that a table kept per language can check its rows' order as
    it compiles. */
constexpr int CourseLanguageIndex(const wchar_t* name)
{
    for (int i = 0; name != nullptr && i < courseLanguageCount; ++i)
    {
        const wchar_t* a = name;
        const wchar_t* b = courseLanguages[i].name;
        for (; *a != L'\0' && *a == *b; ++a, ++b)
        {
        }
        if (*a == *b)
            return i;
    }
    return -1;
}

/** Whether name is the English name of a course language, spelt exactly, case included. A name
    from outside (a form field, a folder name, a script's LANGUAGE line) that becomes part of a path
    or a configuration entry is checked with this first. */
bool IsCourseLanguage(const String& name);

/** The course language of that English name, spelt exactly; null when there is none. */
const CourseLanguage* FindCourseLanguage(const String& name);

/** Whether the course of a learner of learningLanguage gives the learning language's text first:
    in every pair of its script, and so in the first of the two sentence lists generated from it.
    English is taught from the other language's own script, whose first texts are then the
    learner's native language: not in a course of English. Everything that reads a script's
    pairs as the learner's two languages asks this. */
bool LearningIsListA(const String& learningLanguage);

/** The language whose script a course of the pair is written in: the learning language, or the
    native one in a course of English. */
String ScriptLanguage(const String& learningLanguage, const String& nativeLanguage);

} // namespace Tesk
