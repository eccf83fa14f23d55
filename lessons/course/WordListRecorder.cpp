#include "lessons/course/WordListRecorder.h"

#include "core/text/HtmlEscape.h"
#include "core/text/Translate.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/LessonPageParts.h"

#include <cstdint>

using Tesk::String;
using namespace LessonPageParts;

namespace
{

const wchar_t* const tableId = L"dictionary";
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
String ListHeading(const wchar_t* text, const String& colour)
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

String Alternatives(const String& joined, const wchar_t* separator)
{
    String text;
    for (unsigned long c = 0; c < joined.Length(); ++c)
    {
        if (joined[c] == L'+')
            text << separator;
        else
            text << joined[c];
    }
    return text;
}

/** The dictionary joins alternatives with "+": on the page they stand apart, as "to / in", so
    that one word of two meanings does not read as a phrase. */
String Shown(const String& joined)
{
    return Alternatives(joined, L" / ");
}

/** In speech, each alternative by itself, with a short pause between; a hyphen is a blank, as
    the spoken operations make it. */
String Spoken(const String& joined)
{
    String spoken = Alternatives(joined, L", ");
    for (unsigned long c = 0; c < spoken.Length(); ++c)
        if (spoken[c] == L'-')
            spoken[c] = L' ';
    return spoken;
}

/** A pair of the table with its place in the layout. */
struct TableEntry
{
    String key;
    String value;
    bool present = false;

    void Take(const LessonDictionary::WordMap& dictionary, std::uint64_t i)
    {
        key = dictionary.GetKey(i);
        value = dictionary.GetValue(i);
        present = true;
    }
    void Clear() { *this = TableEntry(); }

    unsigned long Width() const { return Shown(key).Length() + Shown(value).Length(); }
    /** A "{" note is laid out but never shown. */
    bool IsShown() const { return key[0] != L'{' && value[0] != L'{'; }
};

/** The frame pass: four frames per shown pair, appended to the lesson's animation. */
class TableFrames
{
public:
    TableFrames(AnimationSequence* sequence, const String& firstBoxId, const String& secondBoxId,
                const String& tableDivId, const String& firstColourName, const String& secondColourName,
                const String& firstLanguageName, const String& secondLanguageName)
        : animation(sequence), firstBox(firstBoxId), secondBox(secondBoxId), table(tableDivId),
          firstColour(firstColourName), secondColour(secondColourName), firstLanguage(firstLanguageName),
          secondLanguage(secondLanguageName)
    {
    }

    /** secondOfLine: the pair follows another on its line; lineBreak: it ends the line. */
    void Show(const TableEntry& entry, bool secondOfLine, bool lineBreak)
    {
        if (animation == nullptr || !entry.IsShown())
            return;
        const String noMute;
        // The spoken operations escape what they show; the words are spoken as written, each
        // alternative by itself.
        String key = Shown(entry.key);
        AnimationFrame* frame = animation->NewFrame();
        frame->ReplaceSpokenSpan(firstLanguage, key, firstBox, firstColour, false);
        frame->spokenText = Spoken(entry.key);
        frame->pauseAfterMs = 700;

        String value = Shown(entry.value);
        frame = animation->NewFrame();
        frame->ReplaceSpokenSpan(secondLanguage, value, secondBox, secondColour, false);
        frame->spokenText = Spoken(entry.value);
        frame->pauseAfterMs = 200;

        // The table takes markup: the words are escaped before the blanks are put in front.
        String line;
        if (secondOfLine)
            line << L"&nbsp;&nbsp;&nbsp;&nbsp;";
        line << Tesk::EscapeHtml(Shown(entry.key)) << L" = " << Tesk::EscapeHtml(Shown(entry.value));
        frame = animation->NewFrame();
        frame->AppendSpan(line, table, String(L"white"), lineBreak, noMute);
        frame->pauseAfterMs = 900;

        frame = animation->NewFrame();
        String empty;
        frame->ReplaceSpan(empty, firstBox, String(), false, noMute);
        frame->ReplaceSpan(empty, secondBox, String(), false, noMute);
    }

private:
    AnimationSequence* animation;
    const String& firstBox;
    const String& secondBox;
    const String& table;
    const String& firstColour;
    const String& secondColour;
    const String firstLanguage;
    const String secondLanguage;
};

} // namespace

WordListRecorder::WordListRecorder(CourseManager& manager, CourseHost& courseHost,
                                   AnimationSequence* animation)
    : course(manager), host(courseHost), sequence(animation)
{
}

//==============================================================================
String WordListRecorder::MakePracticeForm()
{
    String form;
    form << L"<form id=\"form_2\" method=\"get\" action=\"http://coursehandler_placeholder.htm\">"
         << Tesk::CrLf << L"<input type=\"hidden\" name=\"src\" value=\"course.htm\" />" << Tesk::CrLf
         << L"<input class=\"roundbutton\" type=\"submit\" name=\"Decision\" autocorrect=\"off\" value=\""
         << Label(getAnswer) << L"\" />" << Tesk::CrLf << L"</form> " << Tesk::CrLf;
    return form;
}

void WordListRecorder::SetTableHeight(String& page, int lines)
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
void WordListRecorder::RecordTopicWords(const String& headingColour)
{
    if (sequence == nullptr)
        return;
    AnimationFrame* frame = sequence->NewFrame();
    frame->SetDivText(ListHeading(L"The words used in this topic", headingColour), String(titleId));
    frame->pauseAfterMs = headingPauseMs;

    const String top(topRowId), bottom(bottomRowId), table(tableId);
    const String first(learningColour), second(nativeColour);
    // The table is measured first so that the page keeps one height while it grows.
    LessonDictionary::WordMap words = course.GetLessonWords().GetLearningTable();
    SetTableHeight(frame->pageText, BuildWordTable(words, top, bottom, table, first, second, false, false));
    BuildWordTable(words, top, bottom, table, first, second, true, false);
    sequence->AddSkipFrame();
}

String WordListRecorder::RecordFixedWords(const LessonDictionary::FixedWordList& fixedWords,
                                          const String& headingColour)
{
    if (sequence == nullptr || fixedWords.GetCount() == 0)
        return String();
    AnimationFrame* frame = sequence->NewFrame();
    frame->SetDivText(ListHeading(L"Words used in every sentence", headingColour), String(titleId));
    const String savedTable = SaveTable(frame->pageText);
    Clear(frame, tableId);
    frame->pauseAfterMs = headingPauseMs;

    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    for (std::uint64_t k = 0; k < fixedWords.GetCount(); ++k)
    {
        const String& word = fixedWords[k];
        const String* value = course.GetLearningToNativeWords().FindValue(word);
        if (value == nullptr)
            continue; // its place in the list still counts for the layout
        const bool secondOfLine = k % 2 == 1;

        frame = sequence->NewFrame();
        ShowSentence(frame, learning, word, topRowId, learningColour, true);
        frame->pauseAfterMs = fixedWordPauseMs;

        // The translation's alternatives as the word tables give them.
        frame = sequence->NewFrame();
        ShowSentence(frame, native, Shown(*value), bottomRowId, nativeColour, true);
        frame->spokenText = Spoken(*value);
        frame->pauseAfterMs = fixedWordPauseMs;

        // Each word goes in front of those before it; the six blanks set off the second of a line.
        String line;
        if (secondOfLine)
            line << L"&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
        line << Tesk::EscapeHtml(word) << L" = " << Tesk::EscapeHtml(Shown(*value));
        frame = sequence->NewFrame();
        frame->PrependSpan(line, String(tableId), String(tableColour), secondOfLine, String());
        frame->pauseAfterMs = fixedLinePauseMs;

        if (k != 1)
            ClearRows(sequence->NewFrame());
    }

    sequence->NewFrame()->pauseAfterMs = fixedListPauseMs;
    sequence->AddSkipFrame();
    return savedTable;
}

void WordListRecorder::RecordPractice(const LessonDictionary::WordPairList& sentencePairs, bool fromNative,
                                      const String& headingColour, const String* savedTable)
{
    if (sequence == nullptr)
        return;
    AnimationFrame* frame = sequence->NewFrame();
    frame->SetDivText(ListHeading(L"Now try to translate", headingColour), String(titleId));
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
        course.CleanSentencePair(sentencePairs[i].first, sentencePairs[i].second, cleanLearning, cleanNative);

        // Only the learning sentence is ever spoken: the user says the other one.
        frame = sequence->NewFrame();
        if (fromNative)
            ShowSentence(frame, native, cleanNative, topRowId, nativeColour, false);
        else
            ShowSentence(frame, learning, cleanLearning, topRowId, learningColour, true);
        ReplaceFirst(frame->pageText, nextLabel, askLabel);
        sequence->AddPauseFrame();

        frame = sequence->NewFrame();
        if (fromNative)
            ShowSentence(frame, learning, cleanLearning, bottomRowId, learningColour, true);
        else
            ShowSentence(frame, native, cleanNative, bottomRowId, nativeColour, false);
        ReplaceFirst(frame->pageText, askLabel, nextLabel);
        sequence->AddPauseFrame();

        ClearRows(sequence->NewFrame());
    }
    sequence->AddSkipFrame();
}

void WordListRecorder::RecordNativeWords(const String& headingColour)
{
    if (sequence == nullptr)
        return;
    AnimationFrame* frame = sequence->NewFrame();
    // The section starts again from the prepared page: instructions back, practice form gone.
    frame->pageText = sequence->GetInitialPage();
    frame->SetDivText(ListHeading(L"Native language words used", headingColour), String(titleId));
    frame->pauseAfterMs = headingPauseMs;

    const String top(topRowId), bottom(bottomRowId), table(tableId);
    const String first(nativeColour), second(learningColour);
    LessonDictionary::WordMap words = course.GetLessonWords().GetNativeTable();
    SetTableHeight(frame->pageText, BuildWordTable(words, top, bottom, table, first, second, false, false));
    BuildWordTable(words, top, bottom, table, first, second, true, true);
    sequence->AddSkipFrame();
}

//==============================================================================
int WordListRecorder::BuildWordTable(LessonDictionary::WordMap& dictionary, const String& firstBox,
                                     const String& secondBox, const String& table, const String& firstColour,
                                     const String& secondColour, bool makeFrames, bool nativeFirst)
{
    const std::uint64_t count = dictionary.GetCount();
    if (count == 0)
        return 1;
    const long width = host.GetCharsPerLine();
    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    TableFrames frames(makeFrames ? sequence : nullptr, firstBox, secondBox, table, firstColour, secondColour,
                       nativeFirst ? native : learning, nativeFirst ? learning : native);
    // Without an animation there is nothing to append to: the pass only measures.
    makeFrames = makeFrames && sequence != nullptr;

    TableEntry a;
    TableEntry b;
    int turns = 0;
    std::uint64_t i = 0;
    do
    {
        if (!a.present)
        {
            a.Take(dictionary, i);
            if (i + 1 < count)
                b.Take(dictionary, ++i);
        }
        else
            b.Take(dictionary, i);

        // 3 is " = ", 7 is " = " and the four blanks before the second pair of a line.
        const bool alone = !b.present || static_cast<long>(a.Width() + 3 + b.Width() + 7) > width;
        if (makeFrames)
            frames.Show(a, false, alone);
        if (alone)
        {
            a = b;
            b.Clear();
        }
        else
        {
            if (makeFrames)
                frames.Show(b, true, true);
            a.Clear();
            b.Clear();
        }
        ++i;
        ++turns;
    } while (i < count);

    if (a.present && makeFrames)
        frames.Show(a, false, true);
    return turns + 1;
}
