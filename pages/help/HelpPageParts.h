#pragma once

#include "core/errors/ErrorInfo.h"
#include "core/text/String.h"

/** The pieces the help pages and the FAQ pages build alike: their button block, the check on
    the language that names their files, and a text file read whole. Private to pages/help/; the
    help manager's sources are its only users. Free functions without state, safe on any thread. */
namespace HelpPageParts
{

/** The temporary page base every help and FAQ page is written under. */
extern const wchar_t* const pageBaseName;
/** The template line before which (FAQs) or after which (help) the buttons and the text go. */
extern const wchar_t* const markerTag;
/** The colour of the lesson help slide's heading: a dark teal that reads on the lesson panel in
    every language's colours. */
extern const wchar_t* const slideHeadingColour;

/** The opening of the button block: its division, the form posting to the action handler, and
    the hidden source field the handler reads. */
void OpenButtonBlock(Tesk::String& page);
/** One submit button of the block, its label translated and HTML-escaped: a translation is
    text from outside and ends up inside an attribute value. */
void AppendButton(Tesk::String& page, const wchar_t* label);
/** A button label as it goes into a value attribute: translated, then HTML-escaped. */
Tesk::String ButtonLabel(const wchar_t* label);
void CloseButtonBlock(Tesk::String& page);

/** Null when language may name a page-folder file (one of the course languages); otherwise an
    error naming it, for the caller to return or log. Anything else could carry a path. */
[[nodiscard]] Tesk::ErrorInfo* CheckPageLanguage(const Tesk::String& language);

/** The whole text of the file at path; an error when it cannot be opened, read or closed. */
[[nodiscard]] Tesk::ErrorInfo* ReadWholeFile(const Tesk::String& path, Tesk::String& text);

} // namespace HelpPageParts
