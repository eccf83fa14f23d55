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
    /** Sets four blank tab labels: the first run's pages before its translations arrive. */
    virtual void ClearTabNames() = 0;
    /** In the native language, that the program's own content server could not be started, when
        it could not; empty otherwise. */
    virtual Tesk::String GetOwnServerFailureText() = 0;
    /** Refills the country list with translated names. */
    virtual void LoadCountryLists() = 0;

    virtual ~AppSide() = default;
};
