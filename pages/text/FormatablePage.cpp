#include "pages/text/FormatablePage.h"

// Placeholder bodies: the normalisation and the translation walk follow.
FormatablePage::FormatablePage(const Tesk::String& html)
{
    SplitParagraphs(html);
}

void FormatablePage::Translate(const Tesk::Map<Tesk::String, Tesk::String>& dictionary)
{
    TranslateLines(dictionary);
}

void FormatablePage::SplitParagraphs(const Tesk::String& html)
{
    text = html;
}

void FormatablePage::TranslateLines(const Tesk::Map<Tesk::String, Tesk::String>&) {}
