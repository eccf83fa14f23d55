#pragma once

#include "course/languages/CourseLanguages.h"

namespace Tesk
{

/** How one language writes the six names inside a sentence, in the order of courseLanguages.
    Every form begins with an ASCII letter, which is all the capital at a sentence's start needs. */
struct SentenceNames
{
    const wchar_t* bare[courseLanguageCount];
    const wchar_t* withArticle[courseLanguageCount];
};

/** One row per writing language, in the order of courseLanguages. German writes no article before
    a language's name in these sentences ("Stimmen für Englisch"); the names are those of the
    built-in language data, in lower case where the language writes them so, which that data checks
    as it compiles. A constant expression; constant data: any thread may read it. */
inline constexpr SentenceNames sentenceNames[courseLanguageCount] = {
    {{L"Nederlands", L"Engels", L"Frans", L"Duits", L"Italiaans", L"Spaans"},
     {L"het Nederlands", L"het Engels", L"het Frans", L"het Duits", L"het Italiaans", L"het Spaans"}},
    {{L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"},
     {L"Dutch", L"English", L"French", L"German", L"Italian", L"Spanish"}},
    {{L"n\u00E9erlandais", L"anglais", L"fran\u00E7ais", L"allemand", L"italien", L"espagnol"},
     {L"le n\u00E9erlandais", L"l'anglais", L"le fran\u00E7ais", L"l'allemand", L"l'italien", L"l'espagnol"}},
    {{L"Niederl\u00E4ndisch", L"Englisch", L"Franz\u00F6sisch", L"Deutsch", L"Italienisch", L"Spanisch"},
     {L"Niederl\u00E4ndisch", L"Englisch", L"Franz\u00F6sisch", L"Deutsch", L"Italienisch", L"Spanisch"}},
    {{L"olandese", L"inglese", L"francese", L"tedesco", L"italiano", L"spagnolo"},
     {L"l'olandese", L"l'inglese", L"il francese", L"il tedesco", L"l'italiano", L"lo spagnolo"}},
    {{L"holand\u00E9s", L"ingl\u00E9s", L"franc\u00E9s", L"alem\u00E1n", L"italiano", L"espa\u00F1ol"},
     {L"el holand\u00E9s", L"el ingl\u00E9s", L"el franc\u00E9s", L"el alem\u00E1n", L"el italiano",
      L"el espa\u00F1ol"}},
};

namespace Detail
{

/** Whether text ends with tail. A constant expression. */
constexpr bool EndsWith(const wchar_t* text, const wchar_t* tail)
{
    int textLength = 0, tailLength = 0;
    while (text[textLength] != L'\0')
        ++textLength;
    while (tail[tailLength] != L'\0')
        ++tailLength;
    if (tailLength > textLength)
        return false;
    for (int i = 0; i < tailLength; ++i)
        if (text[textLength - tailLength + i] != tail[i])
            return false;
    return true;
}

} // namespace Detail

/** Whether every row holds every name, each form with the article ending with the bare form. */
constexpr bool SentenceNamesAreWhole()
{
    for (const SentenceNames& row : sentenceNames)
        for (int i = 0; i < courseLanguageCount; ++i)
            if (row.bare[i] == nullptr || row.withArticle[i] == nullptr ||
                !Detail::EndsWith(row.withArticle[i], row.bare[i]))
                return false;
    return true;
}

static_assert(SentenceNamesAreWhole(),
              "every name in every row, the article's form ending with the bare one");

} // namespace Tesk
