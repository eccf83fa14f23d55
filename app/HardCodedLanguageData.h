#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

/** The data built into the program for one of the six languages: the names of the six languages
    written in it, the message a failed translations download reports in it, and the two flag
    colours that tint the pages of a course in it.

    The map part holds one entry per language: the key is the language's name written in this
    record's language (a static UTF-8 text), the value its English name. Readers walk the entries;
    nothing looks one up by its key.

    The application keeps one table of these records, keyed by English language name, filled once
    on the start-up thread and only read afterwards, without a lock.
*/
class HardCodedLanguageData : public Tesk::Map<Tesk::String, const char*>
{
public:
    HardCodedLanguageData(const char* connectionErrorText, const Tesk::String& secondFlagHex,
                          const Tesk::String& firstFlagHsla, const Tesk::String& secondFlagHsla);

    Tesk::String GetFirstHsla() const { return firstFlagHsla; }
    Tesk::String GetSecondHsla() const { return secondFlagHsla; }
    Tesk::String GetConnectionErrorText() const { return Tesk::String(connectionErrorText); }

    const char* connectionErrorText; // static
    Tesk::String secondFlagHex;      // "#" and six upper-case hexadecimal digits
    Tesk::String firstFlagHsla;      // "hsla(h, s%, l%, 1)"
    Tesk::String secondFlagHsla;     // the same colour as secondFlagHex
};

/** The message a failed translations download reports, in language (an English name), straight
    from the built-in rows, so that it needs no table filled first; the English message for a
    name that is not one of the six. The one source of that text, whoever reports the failure. */
Tesk::String ConnectionFailureText(const Tesk::String& language);

/** What a request that found no server tells the user when the reason is that the program's own
    content server could not be started (the installed program), in language (an English name),
    English for any other name; built in, since the translations come from that server. */
Tesk::String OwnServerFailureText(const Tesk::String& language);

/** The English name of the language that name named in an earlier version of the built-in
    names (the Dutch "Franse", the French "Française", the German "Französische", all French; the
    German "Holländisch", Dutch), spelt exactly; empty for any other text. Labels and values
    written by such a version still name their language through it. */
Tesk::String LanguageOfFormerName(const Tesk::String& name);

/** The message a translations download reports, in language (an English name; English for any
    other name), when what the server sent arrived damaged or would unpack to too much and was
    refused: the connection was not at fault, and trying again later may help. */
Tesk::String TranslationsRefusedText(const Tesk::String& language);

/** What a second instance tells the user when another instance, started from another login,
    already runs on the data folder: in language (an English name), English for any other name. */
Tesk::String DataFolderInUseText(const Tesk::String& language);

/** Adds the records of the six languages, in the order Dutch, English, French, German, Italian,
    Spanish, to table under their English names; the table is not emptied first. */
void BuildHardCodedLanguageData(Tesk::Map<HardCodedLanguageData, Tesk::String>& table);
