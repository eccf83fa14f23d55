#pragma once

#include "core/text/String.h"

#include <functional>

/** What the application's own work classes ask of the application beyond the frame's services and
    the managers they are handed: the current pair of languages, the pages every screen may end
    on, the country list and the application's pool. The application implements it; the home and help pages
   stay virtual there, so that a test which replaces them sees every call a work class makes.

    Ownership: the application owns every work class and outlives it. Threads: those of the
    application's members of the same names. */
class AppSide
{
public:
    /** The English name of the user's native language; empty until it is known. */
    virtual Tesk::String GetNativeLanguage() = 0;
    /** The English name of the language being learnt; empty until the user has chosen one. */
    virtual Tesk::String GetLearningLanguage() = 0;
    /** Builds and shows the home page of the current pair. */
    virtual void ShowHomePage() = 0;
    /** Moves the help page index by step and shows the help page of mode. */
    virtual void ShowHelp(int step, int mode) = 0;
    /** The More page. */
    virtual void ShowCustomisePage() = 0;
    /** Refills the country list with translated names. */
    virtual void LoadCountryLists() = 0;
    /** Runs task later on the application's pool, never on the calling thread; a task that cannot
        be started is logged and dropped. */
    virtual void RunOnPool(const Tesk::String& taskName, std::function<void()> task) = 0;

    virtual ~AppSide() = default;
};
