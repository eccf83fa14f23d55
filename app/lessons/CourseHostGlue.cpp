#include "app/lessons/CourseHostGlue.h"

#include "app/DovrelApp.h"
#include "app/language/StyleSheet.h"
#include "app/navigation/Navigator.h"

CourseHostGlue::CourseHostGlue(DovrelApp& application, HomePage& home, Tesk::ThreadPool& pool,
                               StyleSheet& sheet)
    : AppHostGlue(application), homePage(home), threadPool(pool), styleSheet(sheet)
{
}

Tesk::AppConfig* CourseHostGlue::GetCourseConfig()
{
    return app.GetConfig();
}

Tesk::ErrorInfo* CourseHostGlue::EnsureModuleSelected(const Tesk::String& key)
{
    return app.GetContentManager().EnsureModuleSelected(key);
}

void CourseHostGlue::LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule)
{
    app.GetContentManager().LoadModule(number, learningModule, nativeModule);
}

Tesk::SafeItem<Tesk::CatalogueCombo> CourseHostGlue::GetCombo(const Tesk::String& pairKey)
{
    return app.GetPurchaseManager().GetCombo(pairKey);
}

void CourseHostGlue::LoadTopicsHelp(Tesk::Module* module, int mode)
{
    app.GetHelpManager().LoadTopicsHelp(module, mode);
}

void CourseHostGlue::ShowHelp(int step, int mode)
{
    navigator.ShowHelp(step, mode);
}

Tesk::String CourseHostGlue::GetLevelName(int grade)
{
    return homePage.GetLevelName(grade);
}

Tesk::String CourseHostGlue::GetSecondFlagColour(const Tesk::String& language)
{
    return styleSheet.GetSecondFlagColour(language);
}

PhrasePlayer& CourseHostGlue::GetPlayer()
{
    return app.GetPhrasePlayer();
}

int CourseHostGlue::GetCharsPerLine()
{
    return homePage.GetCharsPerLine();
}

Tesk::String CourseHostGlue::MakeLessonHelpHtml()
{
    return app.GetHelpManager().MakeLessonHelpHtml();
}

Tesk::String CourseHostGlue::GetLessonPageTail()
{
    return app.GetHelpManager().GetLessonPageTail();
}

AnimationHost& CourseHostGlue::GetLessonAnimationHost()
{
    return app.GetLessonAnimationHost();
}

Tesk::ThreadPool* CourseHostGlue::GetAnimationPool()
{
    return &threadPool;
}

void CourseHostGlue::RetryQuit()
{
    app.RetryQuit();
}
