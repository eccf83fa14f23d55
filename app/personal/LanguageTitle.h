#pragma once

#include "app/HardCodedLanguageData.h"
#include "core/containers/Map.h"
#include "core/text/String.h"

/** Reads the language a first-run button names ("Learn French", "Spanisch lernen", "Aprender
    inglés") from its label, through the language names of the built-in language table, the
    names as each language writes them inside a sentence, and the names earlier versions wrote.

    Owned by the application, which hands it its language table and forwards
    DovrelApp::GetLanguageFromTitle here; it holds nothing but the table. The table is filled on
    the start-up thread before any label is read and is read-only afterwards, so any thread may
    call it without a lock.
*/
class LanguageTitle
{
public:
    explicit LanguageTitle(const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData);

    LanguageTitle(const LanguageTitle&) = delete;
    LanguageTitle& operator=(const LanguageTitle&) = delete;

    /** The English name of the language title names; empty when it names none. */
    Tesk::String GetLanguageFromTitle(const Tesk::String& title) const;

private:
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData;
};
