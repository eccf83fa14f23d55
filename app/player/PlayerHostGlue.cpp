#include "app/player/PlayerHostGlue.h"

#include "app/DovrelApp.h"

bool PlayerHostGlue::IsBadAccentPractice(bool course)
{
    return course ? app.GetCourseManager().IsBadAccentLesson() : app.GetContentManager().IsBadAccentModule();
}

int PlayerHostGlue::GetCurrentModuleNumber()
{
    return app.GetContentManager().GetCurrentModuleNumber();
}

Tesk::SVArray<int, int> PlayerHostGlue::GetSelectedTopicPositions()
{
    return app.GetContentManager().GetSelectedTopicPositions();
}

Tesk::NonSortableVArray<Tesk::String, Tesk::String> PlayerHostGlue::GetModuleTopicTitles(int module)
{
    return app.GetPurchaseManager().GetModuleTopicNamesOrNone(module);
}

bool PlayerHostGlue::GetCourseTopic(int& module, int& position)
{
    return app.GetCourseManager().FindLessonPosition(module, position);
}

Tesk::String PlayerHostGlue::GetModuleNativeTitle(int module)
{
    return app.GetPurchaseManager().GetModuleNativeTitle(module);
}

int PlayerHostGlue::GetCharsPerLine()
{
    return app.GetCharsPerLine();
}

Tesk::String PlayerHostGlue::GetLocalLanguageName(const Tesk::String& englishName,
                                                  const Tesk::String& nativeLanguage)
{
    return app.GetLocalLanguageName(englishName, nativeLanguage);
}

void PlayerHostGlue::TranslatePage(Tesk::String& text)
{
    app.TranslatePage(text);
}

//==============================================================================
// The play chain's part.

Tesk::TTS* PlayerHostGlue::GetSpeaker(const Tesk::String& language)
{
    return app.GetSpeaker(language);
}

int PlayerHostGlue::GetSpeakingOrder() const
{
    return app.GetSpeakingOrder();
}

void PlayerHostGlue::SetSpeakingOrder(int order)
{
    app.SetSpeakingOrder(order);
}

void PlayerHostGlue::RestoreSpeakingOrder()
{
    app.RestoreSpeakingOrder();
}

void PlayerHostGlue::GetPracticeModules(Tesk::Module*& learning, Tesk::Module*& native)
{
    const ContentManager& content = app.GetContentManager();
    learning = content.currentLearningModule;
    native = content.currentNativeModule;
}

void PlayerHostGlue::GetCourseTopics(Tesk::Topic*& learning, Tesk::Topic*& native)
{
    CourseManager& course = app.GetCourseManager();
    learning = course.GetLearningTopic();
    native = course.GetNativeTopic();
}

Tesk::ThreadPool& PlayerHostGlue::GetThreadPool()
{
    return app.GetThreadPool();
}

int PlayerHostGlue::AskUser(const Tesk::String& text, bool okOnly)
{
    return app.AskBox(text, okOnly);
}
