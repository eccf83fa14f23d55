#pragma once

#include "core/text/String.h"

/** What the lesson recorders (LessonRecorder, ExplanationRecorder, WordListRecorder) write alike
    onto a lesson page: the divisions they fill, the two languages' row colours and a replacement.
    The texts they translate stay in each recorder's own file, beside the call that translates
    them, where the inventory of translated texts finds them. Private to lessons/course/;
    constants and a free function without state, safe on any thread. */
namespace LessonPageParts
{

/** The divisions of the lesson page: the section heading, and the two rows a sentence or a word
    and its translation stand in. */
extern const wchar_t* const titleId;
extern const wchar_t* const topRowId;
extern const wchar_t* const bottomRowId;
/** The colour a text in the learning language, and one in the native language, is shown on. */
extern const wchar_t* const learningColour;
extern const wchar_t* const nativeColour;
/** The colours the section headings alternate in, the first one first: a dark red and a dark
    blue, dark enough to read on the lesson panel in every language's colours. */
extern const wchar_t* const headingColours[2];

/** The first from in page becomes to; nothing without one, or when from is empty. */
void ReplaceFirst(Tesk::String& page, const Tesk::String& from, const Tesk::String& to);

} // namespace LessonPageParts
