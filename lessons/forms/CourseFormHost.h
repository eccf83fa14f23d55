#pragma once

#include "core/text/String.h"

namespace Tesk
{
class AppConfig;
}

class CourseManager;
class PhrasePlayer;

/** What the course form handler needs of the application: the course controller and the phrase
    player it steers, the configuration the course settings go to, the pages it leaves for (home,
    play), the tabs, the speaking order, the module-format check with its message box, the native
    language that names the wait pages, and the usage diary. The application object implements
    it; tests give a stand-in. Called on the form-query thread. */
class CourseFormHost
{
public:
    virtual ~CourseFormHost() = default;

    virtual CourseManager& GetCourseManager() = 0;
    virtual PhrasePlayer& GetPlayer() = 0;
    /** Starts the player's next phrase (a pool task speaks it). */
    virtual void PlayNextPhrase() = 0;
    /** The configuration store, or null when there is none. */
    virtual Tesk::AppConfig* GetCourseConfig() = 0;

    virtual void ShowHomePage() = 0;
    /** Has the phrase player rebuild and show its play page. */
    virtual void ShowPlayPage() = 0;
    /** All four tabs disabled. */
    virtual void DisableAllTabs() = 0;
    /** Keeps the speaking order (0 learning first, 1 native first, 2 alternating). */
    virtual void SetSpeakingOrder(int order) = 0;

    /** Whether this program reads the format of course module number module. */
    virtual bool IsModuleVersionSupported(int module) = 0;
    /** Shows text in a message box and returns once the user has confirmed it. */
    virtual int ShowMessage(const Tesk::String& text) = 0;
    /** The product's web site address, as the unsupported-module message names it. */
    virtual Tesk::String GetProductWebSite() = 0;

    /** The English name of the user's native language; empty until it is known. */
    virtual Tesk::String GetNativeLanguage() = 0;
    /** Records one usage-diary entry of kind ("LessonChange") with its value. */
    virtual void RecordUsage(const Tesk::String& kind, const Tesk::String& value) = 0;
};
