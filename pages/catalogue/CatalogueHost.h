#pragma once

#include "core/containers/VarArray.h"
#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"
#include "shell/app/AppHost.h"

/** What the catalogue keeper needs of the application: the language pair of the moment, the names
    of grades and languages, the learning language's colour, the please-wait page, the identity
    texts of its server requests, the pairs installed and the refresh of the course files; and of
    the frame's services (AppHost) the data folder its files are kept in, the page folder its
    templates are read from and the server link. A glue class of the application implements it;
    tests give a stand-in. Called on the callers' threads. */
class CatalogueHost : public virtual AppHost
{
public:
    virtual ~CatalogueHost() = default;

    /** The translated display name of a grade: 1 "Beginners", 2 "Intermediate", else "Advanced". */
    virtual Tesk::String GetLevelName(int grade) = 0;
    /** The second flag colour of language as "#RRGGBB"; empty for a language without data. */
    virtual Tesk::String GetSecondFlagColour(const Tesk::String& language) = 0;
    /** Shows the please-wait page with the caption, and ends it again. */
    virtual void ShowWait(const Tesk::String& caption) = 0;
    virtual void EndWait() = 0;

    /** The language englishName as written in nativeLanguage; empty when it names none. */
    virtual Tesk::String GetLocalLanguageName(const Tesk::String& englishName,
                                              const Tesk::String& nativeLanguage) = 0;
    /** The identity texts that requests send as "Rg" and "ID"; empty when none is stored. */
    virtual Tesk::String GetEmail() = 0;
    virtual Tesk::String GetDeviceID() = 0;
    /** The keys (learning + "_" + native) of the language pairs whose courses are installed. */
    virtual Tesk::VArray<Tesk::String, Tesk::String> GetInstalledPairKeys() = 0;
    /** Asks the server for the current pair's course files and catalogue and installs what comes
        ("php/purchasesget.php"); the request's or the storing's error. Blocks while it runs. */
    [[nodiscard]] virtual Tesk::ErrorInfo* RefreshCourseFiles() = 0;
};
