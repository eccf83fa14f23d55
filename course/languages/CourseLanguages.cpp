#include "course/languages/CourseLanguages.h"

namespace Tesk
{

// One language a line.
const CourseLanguage courseLanguages[courseLanguageCount] = {
    {L"Dutch", L"nl", L"Ik spreek uw taal.", L"NL"},
    {L"English", L"en", L"I speak your language.", L"GB"},
    {L"French", L"fr", L"Je parle votre langue.", L"FR"},
    {L"German", L"de", L"Ich spreche Ihre Sprache.", L"DE"},
    {L"Italian", L"it", L"Parlo la tua lingua.", L"IT"},
    {L"Spanish", L"es", L"Hablo tu idioma.", L"ES"},
};

const CourseLanguage* FindCourseLanguage(const String& name)
{
    for (const CourseLanguage& language : courseLanguages)
        if (name == language.name)
            return &language;
    return nullptr;
}

bool IsCourseLanguage(const String& name)
{
    return FindCourseLanguage(name) != nullptr;
}

} // namespace Tesk
