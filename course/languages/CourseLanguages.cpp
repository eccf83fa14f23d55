/*
 * Finds course languages by exact name and settles which language of a pair its script is written
 * in.
 */
#include "course/languages/CourseLanguages.h"

namespace Tesk
{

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

bool LearningIsListA(const String& learningLanguage)
{
    return !(learningLanguage == L"English");
}

String ScriptLanguage(const String& learningLanguage, const String& nativeLanguage)
{
    // Spanish for English speakers and English for Spanish speakers both give "Spanish".
    return LearningIsListA(learningLanguage) ? learningLanguage : nativeLanguage;
}

} // namespace Tesk
