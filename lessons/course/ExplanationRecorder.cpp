#include "lessons/course/ExplanationRecorder.h"

#include "core/text/HtmlEscape.h"
#include "core/text/TextTokenizer.h"
#include "core/text/Translate.h"
#include "lessons/animation/AnimationSequence.h"
#include "lessons/course/CourseHost.h"
#include "lessons/course/LessonPageParts.h"
#include "speech/tts/TTS.h"

#include <cstdint>
#include <initializer_list>

using Tesk::String;
using namespace LessonPageParts;

namespace
{

constexpr int sectionStartPauseMs = 1200;
constexpr int sentencePauseMs = 700;
constexpr int highlightPauseMs = 500;
constexpr int resetPauseMs = 500;

/** One side of a sentence pair as the explanation handles it. */
struct Side
{
    String sentence;                        // as generated, notes included: the phrases are cut from it
    String shown;                           // without its notes, filtered: what the frames show and speak
    String search;                          // the shown text lower-cased, each highlighted part blanked
    String language;                        // the course language it is spoken in
    String colour;                          // its highlight colour
    LessonDictionary::WordPairList glosses; // (phrase, translation) in sentence order
};

bool BeginsWith(const String& text, wchar_t c)
{
    return !text.IsEmpty() && text[0] == c;
}

/** The search text of the phrase at index of count phrases: blanks on the sides where the
    neighbouring words lie, so that a word is not found inside another one. */
String MakeSearchText(const String& phrase, std::uint64_t index, std::uint64_t count)
{
    const String lower = phrase.ToLower();
    if (count == 0)
        return lower + L" ";
    if (index + 1 == count)
        return String(L" ") + lower;
    if (index == 0)
        return lower + L" ";
    return String(L" ") + lower + L" ";
}

/** Where the search text's phrase begins in copy: the first of the search text itself and of the
    search text ending in "?", "!", "." or ","; 0 when it is found nowhere, so that a position
    never lies before the sentence. */
unsigned long FindPhrase(const String& copy, const String& searchText)
{
    int best = copy.Find(searchText);
    if (!searchText.IsEmpty())
    {
        for (const wchar_t* mark : {L"?", L"!", L".", L","})
        {
            const String variant = searchText.Left(searchText.Length() - 1) + mark;
            const int at = copy.Find(variant);
            if (at >= 0 && (best < 0 || at < best))
                best = at;
        }
    }
    if (BeginsWith(searchText, L' '))
        ++best;
    return best > 0 ? static_cast<unsigned long>(best) : 0;
}

/** Whether the search copy holds the phrase at position: a phrase found nowhere sits at 0, and
    one that the topic's filters rewrote (" a orange " to " an orange ") is no longer there. */
bool Holds(const String& copy, unsigned long position, const String& phrase)
{
    const String lower = phrase.ToLower();
    return !lower.IsEmpty() && copy.Mid(position, lower.Length()) == lower;
}

/** Whether a phrase is highlighted at position: one the copy does not hold there is neither shown
    lit nor spoken, since whatever stands there is another word. An empty phrase (a note's empty
    translation) lights nothing and keeps its frame's pause. */
bool Lights(const String& copy, unsigned long position, const String& phrase)
{
    return phrase.IsEmpty() || Holds(copy, position, phrase);
}

/** Blanks the phrase in the search copy so that its next occurrence is found next time; only
    where the copy holds the phrase itself, since blanking the start of the copy for a phrase
    found nowhere would hide the words that really are there. Never past the copy's end. */
void BlankFound(String& copy, unsigned long position, const String& phrase)
{
    if (!Holds(copy, position, phrase))
        return;
    const String lower = phrase.ToLower();
    for (unsigned long i = position; i < position + lower.Length() && i < copy.Length(); ++i)
        copy[i] = L' ';
}

/** Records one sentence pair's frames into the animation. */
class Explanation
{
public:
    Explanation(CourseManager& manager, AnimationSequence& sequence, bool nativeFirst)
        : course(manager), animation(sequence), nativeOnTop(nativeFirst)
    {
    }

    void Record(const String& learning, const String& native, Side& top, Side& other)
    {
        top.sentence = nativeOnTop ? native : learning;
        other.sentence = nativeOnTop ? learning : native;
        Cut(top, nativeOnTop);
        Cut(other, !nativeOnTop);
        // The phrases come from the sentences as generated, which the dictionary knows; what is
        // shown is the sentence as the course writes it, its filters applied.
        String cleanLearning;
        String cleanNative;
        course.CleanSentencePair(learning, native, cleanLearning, cleanNative);
        top.shown = nativeOnTop ? cleanNative : cleanLearning;
        other.shown = nativeOnTop ? cleanLearning : cleanNative;
        for (Side* side : {&top, &other})
            side->search = side->shown.ToLower();

        ShowBoth(top, other, sentencePauseMs);

        const std::uint64_t count = top.glosses.GetCount();
        for (std::uint64_t k = 0; k < count; ++k)
        {
            const String phrase = top.glosses[k].first;
            String translation = top.glosses[k].second;

            // In the second section every phrase gets its frame, a note's an unchanged copy.
            const bool note = BeginsWith(phrase, L'{');
            if (!note || nativeOnTop)
            {
                AnimationFrame* frame = animation.NewFrame();
                const unsigned long at = FindPhrase(top.search, MakeSearchText(phrase, k, count));
                if (!note && Lights(top.search, at, phrase))
                    Highlight(*frame, top, topRowId, at, phrase.Length());
                BlankFound(top.search, at, phrase);
            }

            AnimationFrame* frame = animation.NewFrame();
            const std::uint64_t match = MatchTranslation(other.glosses, translation);
            const bool noteTranslation = BeginsWith(translation, L'{');
            unsigned long at = 0;
            if (!noteTranslation || nativeOnTop)
                at = FindPhrase(other.search, MakeSearchText(translation, match, other.glosses.GetCount()));
            if (!noteTranslation && Lights(other.search, at, translation))
                Highlight(*frame, other, bottomRowId, at, translation.Length());
            BlankFound(other.search, at, translation);

            ShowBoth(top, other, resetPauseMs);
        }

        animation.NewFrame()->ReplaceSpokenSpan(top.language, top.shown, String(topRowId), top.colour, false);
        animation.NewFrame()->ReplaceSpokenSpan(other.language, other.shown, String(bottomRowId),
                                                other.colour, false);
        AnimationFrame* frame = animation.NewFrame();
        String empty;
        frame->ReplaceSpan(empty, String(topRowId), String(), false, String());
        frame->ReplaceSpan(empty, String(bottomRowId), String(), false, String());
    }

private:
    /** The side's sentence, notes included, cut into the shortest phrases its dictionary knows. */
    void Cut(Side& side, bool native)
    {
        side.glosses.RemoveAll();
        LessonDictionary::WordList words;
        Tesk::TextTokenizer splitter(side.sentence);
        for (String word; splitter.GetNextToken(word);)
            words.Add(word);
        while (words.GetCount() > 0)
        {
            LessonDictionary::WordPair gloss;
            if (native)
                course.TakeNativePhrase(0, words, gloss);
            else
                course.TakeLearningPhrase(0, words, gloss);
            side.glosses.Add(gloss);
        }
    }

    /** Both shown sentences, plain, in their rows. */
    void ShowBoth(const Side& top, const Side& other, int pauseMs)
    {
        AnimationFrame* frame = animation.NewFrame();
        String topText = Tesk::EscapeHtml(top.shown);
        String otherText = Tesk::EscapeHtml(other.shown);
        frame->ReplaceSpan(topText, String(topRowId), String(), false, String());
        frame->ReplaceSpan(otherText, String(bottomRowId), String(), false, String());
        frame->pauseAfterMs = pauseMs;
    }

    /** The row shows the side's sentence with length characters from position highlighted and
        spoken. The split is made on the plain sentence and each piece escaped by itself, so that
        a cut never falls inside an entity; the pieces are clipped to the sentence. */
    static void Highlight(AnimationFrame& frame, const Side& side, const wchar_t* row, unsigned long position,
                          unsigned long length)
    {
        const String divId(row);
        String before = Tesk::EscapeHtml(side.shown.Left(position));
        String middle = side.shown.Mid(position, length);
        String after = Tesk::EscapeHtml(side.shown.Mid(position + length));
        const bool command = BeginsWith(middle, L'[');
        if (!before.IsEmpty())
        {
            frame.ReplaceSpan(before, divId, String(), false, String());
            frame.AppendSpokenSpan(side.language, middle, divId, side.colour, false);
        }
        else
            frame.ReplaceSpokenSpan(side.language, middle, divId, side.colour, false);
        if (!Tesk::TTS::SupportsEmbeddedCommands() || command)
            frame.pauseAfterMs = highlightPauseMs;
        if (!after.IsEmpty())
            frame.AppendSpanLarge(after, divId, String(), false, String());
    }

    /** Uses the first unused gloss of the other sentence that translation names and returns the
        index of a plain match (the count when the scan ran to the end). With alternatives ("+")
        the first gloss equal to one of them narrows translation to it and the scan goes on. */
    static std::uint64_t MatchTranslation(LessonDictionary::WordPairList& glosses, String& translation)
    {
        const std::uint64_t count = glosses.GetCount();
        for (std::uint64_t i = 0; i < count; ++i)
        {
            String& phrase = glosses[i].first;
            if (phrase.IsEmpty())
                continue;
            if (translation.Find(String(L"+")) < 0)
            {
                if (phrase.ToLower() == translation.ToLower())
                {
                    phrase.Clear();
                    return i;
                }
                continue;
            }
            if (phrase.Length() < 2)
                continue;
            const String compared = phrase.Left(1).ToLower() + phrase.Mid(1);
            Tesk::TextTokenizer alternatives(translation);
            alternatives.splitPlus = true;
            for (String alternative; alternatives.GetNextToken(alternative);)
            {
                if (compared == alternative)
                {
                    translation = alternative;
                    phrase.Clear();
                    break;
                }
            }
        }
        return count;
    }

    CourseManager& course;
    AnimationSequence& animation;
    const bool nativeOnTop;
};

} // namespace

ExplanationRecorder::ExplanationRecorder(CourseManager& manager, CourseHost& courseHost,
                                         AnimationSequence* animation)
    : course(manager), host(courseHost), sequence(animation)
{
}

void ExplanationRecorder::RecordSection(const LessonDictionary::WordPairList& sentencePairs, bool nativeOnTop,
                                        const String& headingColour)
{
    if (sequence == nullptr)
        return;

    AnimationFrame* frame = sequence->NewFrame();
    String heading(L"<h3 style=\"color:");
    heading << headingColour << L";\">"
            << Tesk::EscapeHtml(Tesk::Translate(String(L"Making sentences from words"))) << L":</h3>";
    frame->SetDivText(heading, String(titleId));
    String wordsList(L"<b>");
    wordsList << Tesk::EscapeHtml(Tesk::Translate(String(L"Words List"))) << L"</b>";
    frame->PrependSpan(wordsList, String(L"dictionary"), String(L"white"), true, String());
    frame->pauseAfterMs = sectionStartPauseMs;
    // The instructions make room for the explanation; a page without them keeps what it has.
    const int instructions = frame->pageText.Find(String(L"<div id=\"instructions\">"));
    if (instructions >= 0)
    {
        const String closing(L"</div>");
        const int end = frame->pageText.Find(closing, static_cast<unsigned long>(instructions));
        if (end >= 0)
            frame->pageText = frame->pageText.Left(static_cast<unsigned long>(instructions)) +
                              frame->pageText.Mid(static_cast<unsigned long>(end) + closing.Length());
    }

    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    Side top;
    Side other;
    top.language = nativeOnTop ? native : learning;
    top.colour = nativeOnTop ? nativeColour : learningColour;
    other.language = nativeOnTop ? learning : native;
    other.colour = nativeOnTop ? learningColour : nativeColour;

    Explanation explanation(course, *sequence, nativeOnTop);
    for (std::uint64_t i = 0; i < sentencePairs.GetCount(); ++i)
        explanation.Record(sentencePairs[i].first, sentencePairs[i].second, top, other);
}
