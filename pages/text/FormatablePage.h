#pragma once

#include "core/containers/Map.h"
#include "core/text/String.h"

#include <vector>

/** The text of one generated page, rewritten once and read back.

    Construction normalises the HTML so that the elements the rewrites look for stand on lines of
    their own: every line then ends in CR LF and none is empty or blank. Translate then replaces
    the page's visible English texts (paragraphs, labels, headings, links, button values and
    placeholders) by their entries in a dictionary; texts without an entry stay as written. Reflow
    instead breaks the plain paragraphs of the page's formatable regions into balanced lines, each
    ended by an explicit break, for a browser that shows a given number of characters per line.

    A page object is used by the one thread that builds the page; the dictionary is only read. */
class FormatablePage
{
public:
    explicit FormatablePage(const Tesk::String& html);

    /** Replaces text by its translation through dictionary (English text as written on the page
        -> its translation). */
    void Translate(const Tesk::Map<Tesk::String, Tesk::String>& dictionary);

    /** Every text Translate would look up in a dictionary, in page order, repeats included: the
        list of what a translation of this page must hold. The page itself is left unchanged. */
    std::vector<Tesk::String> TextsToTranslate() const;

    /** Breaks every "<p>" paragraph inside a region opened by a `<div id="formatable"` tag into
        lines of balanced length that fit maxLineChars characters where its words allow, each line
        followed by " <br />"; a negative measure sets no limit. Text outside the regions, and
        paragraphs whose tag carries attributes, stay as the normalisation left them. */
    void Reflow(int maxLineChars);

    /** The page's HTML; read directly after a rewrite. */
    Tesk::String text;

private:
    using Dictionary = Tesk::Map<Tesk::String, Tesk::String>;

    /** What one translation walk builds; it lives for one call of Translate. */
    struct Translation
    {
        const Dictionary& dictionary;
        Tesk::String output;
        Tesk::String held; // the text lines of the open paragraph, each followed by CR LF
        bool inParagraph = false;
        std::vector<Tesk::String>* looked = nullptr; // every key looked up, when wanted
    };

    void SplitParagraphs(const Tesk::String& html);
    /** The translation of page; each key looked up is appended to looked when that is not null. */
    static Tesk::String TranslateLines(Tesk::String page, const Dictionary& dictionary,
                                       std::vector<Tesk::String>* looked);

    /** Rewrites one source line so that the tags the rewrites look for begin lines of their own;
        the pieces come back joined by CR LF, blank ones included. */
    static Tesk::String SplitLine(Tesk::String line);

    /** Translates one normalised line into walk: a label, heading or link at once, a button label
        or placeholder in its field, any other text as part of the open paragraph. */
    static void TranslateLine(const Tesk::String& line, Translation& walk);
    /** A line with a label at label: its text when it closes on the line, else the line is part of
        the paragraph text. */
    static void TranslateLabel(const Tesk::String& line, unsigned long label, Translation& walk);
    /** A line with a value or placeholder: button labels and placeholders are translated; choices
        and hidden fields keep the values the handlers compare. Ends the open paragraph's text. */
    static void TranslateField(const Tesk::String& line, Translation& walk);
    /** A line of no element that is translated by itself: it opens or closes a paragraph, is held
        as the open paragraph's text, or (a form control, or outside a paragraph) goes out as it is. */
    static void TakeParagraphLine(const Tesk::String& line, Translation& walk);
    /** Writes the held paragraph text, trimmed, as one line (translated when it has an entry). */
    static void FlushParagraph(Translation& walk);
    /** Appends to out line with key replaced by its translation: the translation alone when key is
        the whole line, else its first occurrence; line itself when key is empty, has no entry or
        does not occur. */
    static void TranslateText(const Tesk::String& key, const Tesk::String& line, const Translation& walk,
                              Tesk::String& out);
    /** Writes line, translated as TranslateText does, as one line of the output. */
    static void WriteTranslated(const Tesk::String& key, const Tesk::String& line, Translation& walk);
};
