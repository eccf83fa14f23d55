#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

class LanguagePair;

namespace Tesk
{
class ProxyApp;
}

/** The user interface's texts in the user's native language: the translation table that
    Tesk::Translate consults, the country list of the personal details (codes by translated name)
    and the four tab labels.

    Owned by the application, which hands it to the parts that load or read them (the content
    manager's translations, the course start, the personal details, the home page and the phrase
    player's pages). It holds the frame (the data folder, the tab labels and buttons) and the
    language pair (the native language a page is translated into), besides the two tables.

    Threads: the tables are filled on the start-up task and the form-query thread, one operation at
    a time, and read by the pages built on those threads; no lock guards them.
*/
class InterfaceTexts
{
public:
    InterfaceTexts(Tesk::ProxyApp& frame, LanguagePair& pair);

    InterfaceTexts(const InterfaceTexts&) = delete;
    InterfaceTexts& operator=(const InterfaceTexts&) = delete;

    /** Empties the translation table and, unless language is "English", fills it from
        D/"ResStrings"/language"_html.txt", then language".txt" (the first pair for a text wins);
        the table is then the one Tesk::Translate consults. A missing file is logged and adds
        nothing; a name other than the six course languages is logged and loads nothing. */
    void LoadTranslations(const Tesk::String& language);
    /** The translation table LoadTranslations fills: translated texts by English text. */
    const Tesk::Map<Tesk::String, Tesk::String>& GetTranslations() const { return translations; }
    /** Replaces the visible English texts of text by their translations into the native
        language; in English nothing changes. */
    void TranslatePage(Tesk::String& text);

    /** Refills the country list with translated names. */
    void LoadCountryLists();
    /** The country codes by translated country name. */
    const Tesk::Map<Tesk::String, Tesk::String>& GetCountryList() const { return countryList; }

    /** Sets the four tab labels, untranslated: the buttons translate them when refreshed. */
    void SetTabNames();
    /** Sets four blank tab labels and refreshes the buttons: the first run's pages before its
        translations arrive. */
    void ClearTabNames();

private:
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    Tesk::Map<Tesk::String, Tesk::String> countryList;  // codes by translated name
    Tesk::Map<Tesk::String, Tesk::String> translations; // user-interface texts, by English text
};
