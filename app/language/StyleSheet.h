#pragma once

#include "app/HardCodedLanguageData.h"
#include "core/containers/Map.h"
#include "core/text/String.h"

namespace Tesk
{
class ProxyApp;
}

/** The pages' style sheet, "styles.css" of the page folder, in the flag colours of the language
    being learnt: its background rules rewritten for a language, and the pages' links to it given
    a new version so that the browser fetches the new sheet. The please-wait page builds the same
    background rules into a page of its own; the lesson pages and the catalogue take the second
    flag colour.

    Owned by the application, which hands it to the parts that change the learning language or
    build pages in its colours. It holds the frame (the page folder) and the built-in language
    table, filled on the start-up thread before any colour is asked for and read-only afterwards.

    Threads: any thread; it keeps no state of its own, and the callers that rewrite the sheet
    (start-up, the first run and a language change) run one at a time. No lock.
*/
class StyleSheet
{
public:
    StyleSheet(Tesk::ProxyApp& frame, const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData);

    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    /** Rewrites the sheet for language's flag colours (each background rule: its opening line,
        four new declarations, one empty line), then versions the style-sheet link of the page
        files but "native.htm", "learning.htm" and the names holding "_placeholder" or
        "course_skeleton". Every file is written as UTF-8 ending in one NUL. Errors are logged; a
        sheet that cannot be read or written leaves every page as it was, and a language without
        built-in data changes nothing. */
    void Update(const Tesk::String& language);
    /** Appends the four background declarations of the ".content" rule (contentRule) or of the
        ".form" rule for language's flag colours to out. A language without built-in data throws
        the keyed-map error. */
    void MakeBackgroundStyle(const Tesk::String& language, bool contentRule, Tesk::String& out) const;
    /** Gives the first style-sheet link of every line of page a version query ("?v=1", or the
        next number), each line then ending in CR LF. Nothing changes when language is empty or
        has no built-in data. */
    void VersionStyleSheetLink(Tesk::String& page, const Tesk::String& language) const;
    /** The second flag colour of language as "#RRGGBB"; empty for a language without data. */
    Tesk::String GetSecondFlagColour(const Tesk::String& language) const;
    /** Whether language has flag colours of its own: one of the six, once the table is filled. */
    bool HasColours(const Tesk::String& language) const;

private:
    // Update's two steps: the sheet's background rules rewritten for language, then each page's
    // link to the sheet given a new version, so that the browser fetches the new one.
    Tesk::ErrorInfo* RewriteSheet(const Tesk::String& language);
    void VersionPages(const Tesk::String& language);

    Tesk::ProxyApp& frame;
    const Tesk::Map<HardCodedLanguageData, Tesk::String>& languageData;
};
