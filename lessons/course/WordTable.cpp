#include "lessons/course/CourseManager.h"

#include "core/text/HtmlEscape.h"
#include "lessons/animation/AnimationSequence.h"

#include <cstdint>
#include <initializer_list>

using Tesk::String;

namespace
{

/** A pair of the table with its place in the layout. */
struct TableEntry
{
    String key;
    String value;
    bool present = false;

    void Take(const CourseManager::WordMap& dictionary, std::uint64_t i)
    {
        key = dictionary.GetKey(i);
        value = dictionary.GetValue(i);
        present = true;
        // The dictionary joins alternatives with "+"; on the page and in speech they are words.
        for (String* text : {&key, &value})
            for (unsigned long c = 0; c < text->Length(); ++c)
                if ((*text)[c] == L'+')
                    (*text)[c] = L' ';
    }
    void Clear() { *this = TableEntry(); }

    unsigned long Width() const { return key.Length() + value.Length(); }
    /** A "{" note is laid out but never shown. */
    bool IsShown() const { return key[0] != L'{' && value[0] != L'{'; }
};

/** The frame pass: four frames per shown pair, appended to the lesson's animation. */
class TableFrames
{
public:
    TableFrames(AnimationSequence* sequence, const String& firstBoxId, const String& secondBoxId,
                const String& tableId, const String& firstColourName, const String& secondColourName,
                const String& firstLanguageName, const String& secondLanguageName)
        : animation(sequence), firstBox(firstBoxId), secondBox(secondBoxId), table(tableId),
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
        // The spoken operations escape what they show and speak the words as written.
        String key = entry.key;
        AnimationFrame* frame = animation->NewFrame();
        frame->ReplaceSpokenSpan(firstLanguage, key, firstBox, firstColour, false);
        frame->pauseAfterMs = 700;

        String value = entry.value;
        frame = animation->NewFrame();
        frame->ReplaceSpokenSpan(secondLanguage, value, secondBox, secondColour, false);
        frame->pauseAfterMs = 200;

        // The table takes markup: the words are escaped before the blanks are put in front.
        String line;
        if (secondOfLine)
            line << L"&nbsp;&nbsp;&nbsp;&nbsp;";
        line << Tesk::EscapeHtml(entry.key) << L" = " << Tesk::EscapeHtml(entry.value);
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

int CourseManager::BuildWordTable(WordMap& dictionary, const String& firstBox, const String& secondBox,
                                  const String& table, const String& firstColour, const String& secondColour,
                                  bool makeFrames, bool nativeFirst)
{
    const std::uint64_t count = dictionary.GetCount();
    if (count == 0)
        return 1;
    const long width = host.GetCharsPerLine();
    const String learning = host.GetLearningLanguage();
    const String native = host.GetNativeLanguage();
    TableFrames frames(makeFrames ? animation : nullptr, firstBox, secondBox, table, firstColour,
                       secondColour, nativeFirst ? native : learning, nativeFirst ? learning : native);
    // Without an animation there is nothing to append to: the pass only measures.
    makeFrames = makeFrames && animation != nullptr;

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
