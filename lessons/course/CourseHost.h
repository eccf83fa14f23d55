#pragma once

#include "core/containers/Refcounted.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "course/catalogue/CatalogueCombo.h"
#include "shell/app/AppHost.h"

namespace Tesk
{
class AppConfig;
class Module;
class ThreadPool;
} // namespace Tesk

class AnimationHost;
class PhrasePlayer;

/** What the course controller needs of the application: the language pair of the moment, the
    configuration store, the modules of the content manager, the pair's catalogue, the help pages,
    and for the course pages the grade names, the language colours and the phrase player; and of the
    frame's services (AppHost) the tabs (the Course tab is disabled while a course page shows) and
    the window's size (a lesson page in a full-screen window leaves its instructions out). A glue
    class of the application implements it; tests give a stand-in. The controller calls it on its
    own callers' threads (see CourseManager.h). */
class CourseHost : public virtual AppHost
{
public:
    virtual ~CourseHost() = default;

    /** The configuration store, or null when there is none (before start-up has made it). */
    virtual Tesk::AppConfig* GetCourseConfig() = 0;

    /** Makes sure the configuration entry key of section "Application" names an installed module
        of the current pair. */
    [[nodiscard]] virtual Tesk::ErrorInfo* EnsureModuleSelected(const Tesk::String& key) = 0;
    /** Finds or builds module number of the current pair and sets its learning-side and
        native-side objects (one object for both when one language is English). Both stay null
        when the module cannot be loaded; a module whose script failed has no topics. The objects
        belong to the content manager and live until the application ends. */
    virtual void LoadModule(int number, Tesk::Module*& learningModule, Tesk::Module*& nativeModule) = 0;

    /** The catalogue of the pair learning + "_" + native; an empty handle when it has none. */
    virtual Tesk::SafeItem<Tesk::CatalogueCombo> GetCombo(const Tesk::String& pairKey) = 0;

    /** Refills the topic-help pages from module's topics: mode 1 phrase practice, 2 the course.
        module may be null (nothing could be loaded). */
    virtual void LoadTopicsHelp(Tesk::Module* module, int mode) = 0;
    /** Moves the help page index by step and shows the help page of mode (0 application help, 1
        topic help, 2 course help). */
    virtual void ShowHelp(int step, int mode) = 0;
    /** The help mode of the course help pages, for LoadTopicsHelp and ShowHelp. */
    static constexpr int courseHelpMode = 2;

    /** The translated display name of a grade: 1 "Beginners", 2 "Intermediate", else "Advanced". */
    virtual Tesk::String GetLevelName(int grade) = 0;
    /** The second flag colour of language as "#RRGGBB"; empty for a language without data. */
    virtual Tesk::String GetSecondFlagColour(const Tesk::String& language) = 0;
    /** The phrase player, whose timed course the first lesson page restarts. */
    virtual PhrasePlayer& GetPlayer() = 0;
    /** The characters that fit one line of the browser; the lesson's word table is laid out by it. */
    virtual int GetCharsPerLine() = 0;

    // For the lesson controls:
    /** Writes and shows the lesson help slide of the current course topic and keeps the lesson
        page base for the lesson page; returns a copy of the base, empty on failure. */
    virtual Tesk::String MakeLessonHelpHtml() = 0;
    /** A copy of the lesson page base that the last lesson help slide kept; empty before the
        first. */
    virtual Tesk::String GetLessonPageTail() = 0;
    /** The side a lesson's animation shows and speaks through (owned by the application). */
    virtual AnimationHost& GetLessonAnimationHost() = 0;
    /** The pool the animation runs on, and the quit's stop task too; null when there is none. */
    virtual Tesk::ThreadPool* GetAnimationPool() = 0;
    /** Called on a pool thread once the animation that a quit request stopped has ended: the
        application asks again whether it may quit (on its message thread) and closes if so. */
    virtual void RetryQuit() = 0;
};
