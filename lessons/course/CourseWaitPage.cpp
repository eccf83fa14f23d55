/*
 * Checks the native language against the course languages before building a file name from it, so
 * a rejected name is logged and ShowLocalPage is not called.
 */
#include "lessons/course/CourseWaitPage.h"

#include "core/log/ErrorLog.h"
#include "course/languages/CourseLanguages.h"

void ShowCourseWaitPage(AppHost& host, const wchar_t* prefix, const wchar_t* context)
{
    const Tesk::String native = host.GetNativeLanguage();
    if (!Tesk::IsCourseLanguage(native))
    {
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(
            Tesk::String(context) + L": no wait page for native language \"" + native + L"\"");
        Tesk::LogError(error);
        return;
    }
    host.ShowLocalPage(Tesk::String(prefix) + native + L".htm");
}
