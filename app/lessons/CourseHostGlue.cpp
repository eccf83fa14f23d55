/*
 * Gives the course controller one interface to many parts of the application. Each call goes
 * straight to the part that owns the answer, and results and errors come back unchanged. The glue
 * keeps only references, so it has no state to guard. Quitting is the exception: it is posted as a
 * message.
 */
#include "app/lessons/CourseHostGlue.h"

#include "app/content/ContentManager.h"
#include "app/home/HomePage.h"
#include "app/language/StyleSheet.h"
#include "app/lessons/RetryQuitMessage.h"
#include "app/navigation/Navigator.h"
#include "pages/catalogue/PurchaseManager.h"
#include "pages/help/HelpManager.h"
#include "shell/app/ProxyApp.h"

// The base takes the shared parts, among them the frame and the navigator used below; the rest are
// references that must stay valid as long as this object is used.
CourseHostGlue::CourseHostGlue(const Parts& parts, HomePage& home, Tesk::ThreadPool& pool, StyleSheet& sheet,
                               ContentManager& content, PurchaseManager& catalogue, HelpManager& help,
                               PhrasePlayer& player, AnimationHost& animationHost)
    : AppHostGlue(parts), homePage(home), threadPool(pool), styleSheet(sheet), contentManager(content),
      purchaseManager(catalogue), helpManager(help), phrasePlayer(player), lessonAnimationHost(animationHost)
{
}

Tesk::AppConfig* CourseHostGlue::GetCourseConfig()
{
    return frame.GetConfig();
}

// The error is handed back unlogged, so the caller has to deal with it.
Tesk::ErrorInfo* CourseHostGlue::EnsureModuleSelected(const Tesk::String& key)
{
    return contentManager.EnsureModuleSelected(key);
}

// Both pointers are passed on by reference, so the content manager sets the caller's own
// variables.
void CourseHostGlue::LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule)
{
    contentManager.LoadModule(number, learningModule, nativeModule);
}

Tesk::SafeItem<Tesk::CatalogueCombo> CourseHostGlue::GetCombo(const Tesk::String& pairKey)
{
    return purchaseManager.GetCombo(pairKey);
}

void CourseHostGlue::LoadTopicsHelp(Tesk::Module* module, int mode)
{
    helpManager.LoadTopicsHelp(module, mode);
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
    return phrasePlayer;
}

int CourseHostGlue::GetCharsPerLine()
{
    return homePage.GetCharsPerLine();
}

Tesk::String CourseHostGlue::MakeLessonHelpHtml()
{
    return helpManager.MakeLessonHelpHtml();
}

Tesk::String CourseHostGlue::GetLessonPageTail()
{
    return helpManager.GetLessonPageTail();
}

AnimationHost& CourseHostGlue::GetLessonAnimationHost()
{
    return lessonAnimationHost;
}

Tesk::ThreadPool* CourseHostGlue::GetAnimationPool()
{
    return &threadPool;
}

// The request is queued with the frame instead of being carried out inside this call, so the
// caller's thread does not run the quit itself.
void CourseHostGlue::RetryQuit()
{
    // Dropped when the application is quitting already.
    frame.PostMessage(new RetryQuitMessage());
}
