/*
 * Holds the ids and colours that the recorders build a lesson page with, and the single
 * replacement they edit its HTML text by.
 */
#include "lessons/course/LessonPageParts.h"

namespace LessonPageParts
{

const wchar_t* const titleId = L"fixed-title";
const wchar_t* const topRowId = L"learning-words";
const wchar_t* const bottomRowId = L"native-words";
const wchar_t* const learningColour = L"Thistle";
const wchar_t* const nativeColour = L"GreenYellow";
const wchar_t* const headingColours[2] = {L"#B8000F", L"#0050C0"};

void ReplaceFirst(Tesk::String& page, const Tesk::String& from, const Tesk::String& to)
{
    if (from.IsEmpty())
        return;
    const int at = page.Find(from);
    if (at < 0)
        return;
    const auto start = static_cast<unsigned long>(at);
    // A match of length 3 at 5 keeps characters 0 to 4 and resumes at 8; the inserted text is not
    // searched again.
    page = page.Left(start) + to + page.Mid(start + from.Length());
}

} // namespace LessonPageParts
