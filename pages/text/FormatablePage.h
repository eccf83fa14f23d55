#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

/** The text of one generated page, rewritten once and read back.

    Construction normalises the HTML so that the elements the rewrites look for stand on lines of
    their own: every line then ends in CR LF and none is empty or blank. Translate then replaces
    the page's visible English texts (paragraphs, labels, headings, links, button values and
    placeholders) by their entries in a dictionary; texts without an entry stay as written.

    A page object is used by the one thread that builds the page; the dictionary is only read. */
class FormatablePage
{
public:
    explicit FormatablePage(const Tesk::String& html);

    /** Replaces text by its translation through dictionary (English text as written on the page
        -> its translation). */
    void Translate(const Tesk::Map<Tesk::String, Tesk::String>& dictionary);

    /** The page's HTML; read directly after a rewrite. */
    Tesk::String text;

private:
    void SplitParagraphs(const Tesk::String& html);
    void TranslateLines(const Tesk::Map<Tesk::String, Tesk::String>& dictionary);
};
