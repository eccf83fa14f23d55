#include "lessons/course/CourseWaitPage.h"

#include "core/log/ErrorLog.h"
#include "shell/app/ProxyApp.h"
#include "speech/voices/VoiceLanguages.h"

void ShowCourseWaitPage(const wchar_t* prefix, const Tesk::String& native, const wchar_t* context)
{
    if (!IsCourseLanguage(native))
    {
        Tesk::ErrorInfo* error = Tesk::MakeErrorInfo(
            Tesk::String(context) + L": no wait page for native language \"" + native + L"\"");
        Tesk::LogError(error);
        return;
    }
    if (Tesk::ProxyApp* app = Tesk::ProxyApp::GetProxyApp())
        app->DisplayLocalPage(Tesk::String(prefix) + native + L".htm");
}
