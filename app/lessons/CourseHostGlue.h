#pragma once

#include "app/AppHostGlue.h"
#include "lessons/course/CourseHost.h"

class ContentManager;
class HelpManager;
class HomePage;
class PurchaseManager;
class StyleSheet;

/** The course controller's view of the application: the configuration, the content manager's
    modules, the catalogue, the help pages and the lesson help slide, the phrase player, the pool
    and the lesson animations' own glue, and the quit that waited for a lesson's animation.

    Owned by the application, which hands it to its course controller; it outlives the controller
    and the pool, so that no lesson or stop task outlives it. It asks the home page for the line
    width and the grade names and the style sheet for the colour, holds the content manager, the
    catalogue, the help manager, the phrase player and the animations' glue, and hands out the
    pool; the retried quit is a message to the frame. The calls come on
   the controller's callers' threads (CourseManager.h). */
class CourseHostGlue final : public CourseHost, public AppHostGlue
{
public:
    CourseHostGlue(const Parts& parts, HomePage& home, Tesk::ThreadPool& pool, StyleSheet& styleSheet,
                   ContentManager& content, PurchaseManager& catalogue, HelpManager& help,
                   PhrasePlayer& player, AnimationHost& animationHost);

    Tesk::AppConfig* GetCourseConfig() override;
    [[nodiscard]] Tesk::ErrorInfo* EnsureModuleSelected(const Tesk::String& key) override;
    void LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule) override;
    Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey) override;
    void LoadTopicsHelp(Tesk::Module* module, int mode) override;
    void ShowHelp(int step, int mode) override;
    Tesk::String GetLevelName(int grade) override;
    Tesk::String GetSecondFlagColour(const Tesk::String& language) override;
    PhrasePlayer& GetPlayer() override;
    int GetCharsPerLine() override;
    Tesk::String MakeLessonHelpHtml() override;
    Tesk::String GetLessonPageTail() override;
    AnimationHost& GetLessonAnimationHost() override;
    Tesk::ThreadPool* GetAnimationPool() override;
    void RetryQuit() override;

private:
    HomePage& homePage;
    Tesk::ThreadPool& threadPool;
    StyleSheet& styleSheet;
    ContentManager& contentManager;
    PurchaseManager& purchaseManager;
    HelpManager& helpManager;
    PhrasePlayer& phrasePlayer;
    AnimationHost& lessonAnimationHost;
};
