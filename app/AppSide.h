#pragma once

#include "core/text/String.h"

/** What the application's own work classes ask of the application beyond the frame's services and
    the managers they are handed: the current pair of languages and what a new pair changes, the
    stored state start-up reads, the tab labels, the pages every screen may end on and
   the country list. The application implements it; the home and help pages stay virtual there, so that a test
   which replaces them sees every call a work class makes.

    Ownership: the application owns every work class and outlives it. Threads: those of the
    application's members of the same names. */
class AppSide
{
public:
    /** The English name of the user's native language; empty until it is known. */
    virtual Tesk::String GetNativeLanguage() = 0;
    /** The English name of the language being learnt; empty until the user has chosen one. */
    virtual Tesk::String GetLearningLanguage() = 0;
    /** The language englishName as written in nativeLanguage; empty when it names no such
        language. */
    virtual Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                              const Tesk::String& nativeLanguage) = 0;
    /** Keep the language and store it; any name but the six course languages is logged and
        ignored. */
    virtual void SetLearningLanguage(const Tesk::String& language) = 0;
    virtual void SetNativeLanguage(const Tesk::String& language) = 0;
    /** Rewrites the page folder's style sheet for language's flag colours and versions the pages'
        links to it. */
    virtual void UpdateStyleSheet(const Tesk::String& language) = 0;
    /** Empties the cached local language names (the languages changed). */
    virtual void ClearLocalNames() = 0;
    /** Keeps both languages as start-up read them from the store, without storing them again. */
    virtual void KeepStoredLanguages(const Tesk::String& native, const Tesk::String& learning) = 0;
    /** Sets four blank tab labels: the first run's pages before its translations arrive. */
    virtual void ClearTabNames() = 0;
    /** In the native language, that the program's own content server could not be started, when
        it could not; empty otherwise. */
    virtual Tesk::String GetOwnServerFailureText() = 0;
    /** Builds and shows the home page of the current pair. */
    virtual void ShowHomePage() = 0;
    /** Moves the help page index by step and shows the help page of mode. */
    virtual void ShowHelp(int step, int mode) = 0;
    /** The More page. */
    virtual void ShowCustomisePage() = 0;
    /** Refills the country list with translated names. */
    virtual void LoadCountryLists() = 0;

    virtual ~AppSide() = default;
};
