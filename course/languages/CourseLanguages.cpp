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

} // namespace Tesk
