#include "lessons/course/CourseManager.h"

#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "lessons/animation/AnimationSequence.h"

#include <cstdint>

using Tesk::String;

namespace
{

const wchar_t* const titleId = L"fixed-title";
const wchar_t* const topRowId = L"learning-words";
const wchar_t* const bottomRowId = L"native-words";
const wchar_t* const tableId = L"dictionary";
const wchar_t* const learningColour = L"Thistle";
const wchar_t* const nativeColour = L"GreenYellow";
const wchar_t* const tableColour = L"white";
const wchar_t* const tableOpening = L"<br /><div id=\"dictionary\" class=\"dictionary\">";
/** The practice form goes just before the table. */
const wchar_t* const formPlace = L"<br /><div id=\"dictionary\"";

const wchar_t* const getAnswer = L"Get Answer";
const wchar_t* const nextSentence = L"Next Sentence";

// A section's first frame gives the reader time for its heading.
constexpr int headingPauseMs = 1200;
// The fixed words go by quickly; the finished list stays up a while.
constexpr int fixedWordPauseMs = 150;
constexpr int fixedLinePauseMs = 200;
constexpr int fixedListPauseMs = 2000;
// A lesson practises at most eight sentence pairs, half in each practice section.
constexpr std::uint64_t practisedPairs = 8;

/** The heading markup around the translated text, which is escaped. */
String MakeHeading(const wchar_t* text, const String& colour)
{
    String heading(L"<h3 style=\"color:");
    heading << colour << L";\">" << Tesk::EscapeHtml(Tesk::Translate(String(text))) << L":</h3>";
    return heading;
}

/** A button label as the page holds it: translated, then escaped. */
String Label(const wchar_t* english)
{
    return Tesk::EscapeHtml(Tesk::Translate(String(english)));
}

/** The first from in page becomes to; nothing without one. */
void ReplaceFirst(String& page, const String& from, const String& to)
{
    if (from.IsEmpty())
        return;
    const int at = page.Find(from);
    if (at < 0)
        return;
    const auto start = static_cast<unsigned long>(at);
    page = page.Left(start) + to + page.Mid(start + from.Length());
}

/** An empty large span in division id, without colour and speech. */
void Clear(AnimationFrame* frame, const wchar_t* id)
{
    String empty;
    frame->ReplaceSpan(empty, String(id), String(), false, String());
}

void ClearRows(AnimationFrame* frame)
{
    Clear(frame, topRowId);
    Clear(frame, bottomRowId);
}

/** The frame shows text, escaped, in row on colour and speaks it in language, or stays silent. */
void ShowSentence(AnimationFrame* frame, const String& language, const String& text, const wchar_t* row,
                  const wchar_t* colour, bool spoken)
{
    String shown = text;
    frame->ReplaceSpokenSpan(language, shown, String(row), String(colour), false);
    if (!spoken)
        frame->spokenText.Clear();
}

/** The content of the table division, from the end of its opening up to the first "</div>";
    empty when either is missing. */
String SaveTable(const String& page)
{
    const String opening(tableOpening);
    const int at = page.Find(opening);
    if (at < 0)
        return String();
    const unsigned long start = static_cast<unsigned long>(at) + opening.Length();
    const int end = page.Find(String(L"</div>"), start);
    if (end < 0)
        return String();
    return page.Mid(start, static_cast<unsigned long>(end) - start);
}

} // namespace

//==============================================================================
String CourseManager::MakePracticeForm()
{
    String form;
    form << L"<form id=\"form_2\" method=\"get\" action=\"http://coursehandler_placeholder.htm\">"
         << Tesk::CrLf << L"<input type=\"hidden\" name=\"src\" value=\"course.htm\" />" << Tesk::CrLf
         << L"<input class=\"roundbutton\" type=\"submit\" name=\"Decision\" autocorrect=\"off\" value=\""
         << Label(getAnswer) << L"\" />" << Tesk::CrLf << L"</form> " << Tesk::CrLf;
    return form;
}

void CourseManager::SetTableHeight(String& page, int lines)
{
    const String rule(L"div.dictionary {");
    const int at = page.Find(rule);
    if (at < 0)
        return;
    const unsigned long start = static_cast<unsigned long>(at) + rule.Length();
    const int unit = page.Find(String(L"px"), start);
    if (unit < 0)
        return;
    String height;
    height << Tesk::CrLf << L"  height:" << lines * 18 + 20 << L"px";
    page = page.Left(start) + height + page.Mid(static_cast<unsigned long>(unit) + 2);
}

//==============================================================================
void CourseManager::RecordTopicWords(const String& headingColour)
{
    if (animation == nullptr)
        return;
    AnimationFrame* frame = animation->NewFrame();
    frame->SetDivText(MakeHeading(L"The words used in this topic", headingColour), String(titleId));
    frame->pauseAfterMs = headingPauseMs;

    const String top(topRowId), bottom(bottomRowId), table(tableId);
    const String first(learningColour), second(nativeColour);
    // The table is measured first so that the page keeps one height while it grows.
    SetTableHeight(frame->pageText,
                   BuildWordTable(learningToNativeWords, top, bottom, table, first, second, false, false));
    BuildWordTable(learningToNativeWords, top, bottom, table, first, second, true, false);
    animation->AddSkipFrame();
}

String CourseManager::RecordFixedWords(const FixedWordList& fixedWords, const String& headingColour)
{
    if (animation == nullptr || fixedWords.GetCount() == 0)
        return String();
    AnimationFrame* frame = animation->NewFrame();
    frame->SetDivText(MakeHeading(L"Words used in every sentence", headingColour), String(titleId));
    const String savedTable = SaveTable(frame->pageText);
    Clear(frame, tableId);
    frame->pauseAfterMs = headingPauseMs;

    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    for (std::uint64_t k = 0; k < fixedWords.GetCount(); ++k)
    {
        const String& word = fixedWords[k];
        const String* value = learningToNativeWords.FindValue(word);
        if (value == nullptr)
            continue; // its place in the list still counts for the layout
        const bool secondOfLine = k % 2 == 1;

        frame = animation->NewFrame();
        ShowSentence(frame, learning, word, topRowId, learningColour, true);
        frame->pauseAfterMs = fixedWordPauseMs;

        frame = animation->NewFrame();
        ShowSentence(frame, native, *value, bottomRowId, nativeColour, true);
        frame->pauseAfterMs = fixedWordPauseMs;

        // Each word goes in front of those before it; the six blanks set off the second of a line.
        String line;
        if (secondOfLine)
            line << L"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
        line << Tesk::EscapeHtml(word) << L" = " << Tesk::EscapeHtml(*value);
        frame = animation->NewFrame();
        frame->PrependSpan(line, String(tableId), String(tableColour), secondOfLine, String());
        frame->pauseAfterMs = fixedLinePauseMs;

        if (k != 1)
            ClearRows(animation->NewFrame());
    }

    animation->NewFrame()->pauseAfterMs = fixedListPauseMs;
    animation->AddSkipFrame();
    return savedTable;
}

void CourseManager::RecordPractice(const WordPairList& sentencePairs, bool fromNative,
                                   const String& headingColour, const String* savedTable)
{
    if (animation == nullptr)
        return;
    AnimationFrame* frame = animation->NewFrame();
    frame->SetDivText(MakeHeading(L"Now try to translate", headingColour), String(titleId));
    if (!fromNative)
    {
        // The first practice follows the fixed words: the topic's own table comes back.
        ClearRows(frame);
        if (savedTable != nullptr)
        {
            Clear(frame, tableId);
            String table = *savedTable;
            frame->AppendSpan(table, String(tableId), String(tableColour), false, String());
        }
    }
    frame->pauseAfterMs = headingPauseMs;
    const int place = frame->pageText.Find(String(formPlace));
    if (place >= 0)
    {
        const auto at = static_cast<unsigned long>(place);
        frame->pageText = frame->pageText.Left(at) + MakePracticeForm() + frame->pageText.Mid(at);
    }

    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    const String askLabel = Label(getAnswer);
    const String nextLabel = Label(nextSentence);
    const std::uint64_t count =
        sentencePairs.GetCount() < practisedPairs ? sentencePairs.GetCount() : practisedPairs;
    for (std::uint64_t i = fromNative ? 1 : 0; i < count; i += 2)
    {
        String cleanLearning, cleanNative;
        CleanSentencePair(sentencePairs[i].first, sentencePairs[i].second, cleanLearning, cleanNative);

        // Only the learning sentence is ever spoken: the user says the other one.
        frame = animation->NewFrame();
        if (fromNative)
            ShowSentence(frame, native, cleanNative, topRowId, nativeColour, false);
        else
            ShowSentence(frame, learning, cleanLearning, topRowId, learningColour, true);
        ReplaceFirst(frame->pageText, nextLabel, askLabel);
        animation->AddPauseFrame();

        frame = animation->NewFrame();
        if (fromNative)
            ShowSentence(frame, learning, cleanLearning, bottomRowId, learningColour, true);
        else
            ShowSentence(frame, native, cleanNative, bottomRowId, nativeColour, false);
        ReplaceFirst(frame->pageText, askLabel, nextLabel);
        animation->AddPauseFrame();

        ClearRows(animation->NewFrame());
    }
    animation->AddSkipFrame();
}

void CourseManager::RecordNativeWords(const String& headingColour)
{
    if (animation == nullptr)
        return;
    AnimationFrame* frame = animation->NewFrame();
    // The section starts again from the prepared page: instructions back, practice form gone.
    frame->pageText = animation->GetInitialPage();
    frame->SetDivText(MakeHeading(L"Native language words used", headingColour), String(titleId));
    frame->pauseAfterMs = headingPauseMs;

    const String top(topRowId), bottom(bottomRowId), table(tableId);
    const String first(nativeColour), second(learningColour);
    SetTableHeight(frame->pageText,
                   BuildWordTable(nativeToLearningWords, top, bottom, table, first, second, false, false));
    BuildWordTable(nativeToLearningWords, top, bottom, table, first, second, true, true);
    animation->AddSkipFrame();
}
