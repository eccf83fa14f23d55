#pragma once

#include "core/text/String.h"

/** What the catalogue keeper needs of the application: the language pair of the moment, the
    names of grades, the learning language's colour and the please-wait page. The application
    object implements it; tests give a stand-in. Called on the callers' threads. */
class CatalogueHost
{
public:
    virtual ~CatalogueHost() = default;

    /** The English names of the two course languages; empty before they are known. */
    virtual Tesk::String GetLearningLanguage() = 0;
    virtual Tesk::String GetNativeLanguage() = 0;
    /** The translated display name of a grade: 1 "Beginners", 2 "Intermediate", else "Advanced". */
    virtual Tesk::String GetLevelName(int grade) = 0;
    /** The second flag colour of language as "#RRGGBB"; empty for a language without data. */
    virtual Tesk::String GetSecondFlagColour(const Tesk::String& language) = 0;
    /** Shows the please-wait page with the caption, and ends it again. */
    virtual void ShowWait(const Tesk::String& caption) = 0;
    virtual void EndWait() = 0;
};
