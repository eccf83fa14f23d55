#include "app/DovrelApp.h"
#include "app/metrics/MetricEvent.h"
#include "core/log/ErrorLog.h"

#include <cstdlib>
#include <memory>
#include <string>

void DovrelApp::ShowHelpFromStart(int step, int mode)
{
    helpManager.ShowHelpFromStart(step, mode);
}

void DovrelApp::ShowFaqIndex()
{
    helpManager.ShowFaqIndex();
}

void DovrelApp::ShowFaqPage(int step)
{
    helpManager.ShowFaqPage(step);
}

// The parts below the application record usage by kind name and value text; each kind has its
// own record class here.
void DovrelApp::RecordUsage(const Tesk::String& kind, const Tesk::String& value)
{
    const auto number = [&value]
    {
        const std::string text = value.ToStdString();
        return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    };
    if (kind == Tesk::String(L"Play"))
        PlayMetric().Record();
    else if (kind == Tesk::String(L"ButtonPress"))
        ButtonPressMetric(value).Record();
    else if (kind == Tesk::String(L"SpeakingSpeed"))
        SpeakingSpeedMetric(number()).Record();
    else if (kind == Tesk::String(L"ThinkingTime"))
        ThinkingTimeMetric(number()).Record();
    else if (kind == Tesk::String(L"LessonChange"))
        LessonChangeMetric().Record();
    else if (kind == Tesk::String(L"GetHelp"))
        GetHelpMetric().Record();
    else if (kind == Tesk::String(L"FAQ"))
        FAQMetric(number()).Record();
    else if (kind == Tesk::String(L"Account"))
        AccountMetric().Record();
    else if (kind == Tesk::String(L"VoiceChange"))
        VoiceChangeMetric(value).Record();
    else
    {
        Tesk::ErrorInfo* error =
            Tesk::MakeErrorInfo(Tesk::String(L"Usage record of unknown kind \"") + kind + L"\"");
        Tesk::LogError(error);
    }
}

// The help manager's view of the guided course.
bool DovrelApp::HasPreviousLesson()
{
    return courseManager.HasPreviousLesson();
}

bool DovrelApp::HasNextLesson()
{
    return courseManager.HasNextLesson();
}

int DovrelApp::GetSelectedCourseModule()
{
    return courseManager.GetSelectedModule();
}

int DovrelApp::GetSelectedCourseTopic()
{
    return courseManager.GetSelectedTopic();
}

void DovrelApp::SetSelectedCourseTopic(int topic)
{
    courseManager.SetSelectedTopic(topic);
}

void DovrelApp::RunOnPool(const Tesk::String& taskName, std::function<void()> task)
{
    auto* owned = new std::function<void()>(std::move(task));
    const Tesk::ThreadPool::TaskFunction run = [](void* argument)
    {
        const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(argument));
        (*job)();
    };
    if (Tesk::ErrorInfo* error = threadPool.RunTask(taskName, run, owned, nullptr))
    {
        delete owned;
        Tesk::LogError(error);
    }
}
